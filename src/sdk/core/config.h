// The module's own keywords in KELMORA.CFG, handed over by the kit's reader line by line.
#pragma once

void MyConfig(const char* keyword, const char* value);
