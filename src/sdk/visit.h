// The end of a visit and the node's leftover files.
#pragma once

void BeforeExitFunction();
void RemoveTempFiles();
