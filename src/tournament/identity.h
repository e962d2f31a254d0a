// Who this module is among the host game's modules: its program name, its title, its number and its
// status-line help. The SDK serves any module; main hands these in before anything else runs.
#pragma once

void SetModuleIdentity();
