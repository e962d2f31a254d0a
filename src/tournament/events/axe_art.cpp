#include "tournament/events/axe_art.h"

// CP437 half and full blocks.
const char szAxe1topANS[] = "\x1b[0;1m\xdc\x1b[0m\r\n";
const char szAxe1botANS[] = "\x1b[0m\xdf\x1b[0;33m\xdf\xdf\xdf\xdf\x1b[0m\r\n";
const char szAxe2topANS[] = "\x1b[2C\x1b[0;33;47m\xdc\x1b[0;1m\xdf\x1b[0m\r\n";
const char szAxe2botANS[] = "\x1b[2C\x1b[0;33m\xdb\x1b[0m\r\n";
const char szAxe3topANS[] = "\x1b[0;33m\xdc\xdc\xdc\xdc\x1b[0m\xdc\x1b[0m\r\n";
const char szAxe3botANS[] = "\x1b[4C\x1b[0;1m\xdf\x1b[0m\r\n";
const char szAxe4topANS[] = "\x1b[3C\x1b[0;33m\xdb\x1b[0m\r\n";
const char szAxe4botANS[] = "\x1b[2C\x1b[0;1m\xdc\x1b[0;33;47m\xdf\x1b[0m\r\n";

