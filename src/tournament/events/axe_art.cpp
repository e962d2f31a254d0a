#include "tournament/events/axe_art.h"

// CP437 half and full blocks.
const AxeTurn kAxeTurns[kAxeTurnCount] = {
    {.top = "\x1b[0;1m\xdc\x1b[0m\r\n", .bottom = "\x1b[0m\xdf\x1b[0;33m\xdf\xdf\xdf\xdf\x1b[0m\r\n"},
    {.top = "\x1b[2C\x1b[0;33;47m\xdc\x1b[0;1m\xdf\x1b[0m\r\n", .bottom = "\x1b[2C\x1b[0;33m\xdb\x1b[0m\r\n"},
    {.top = "\x1b[0;33m\xdc\xdc\xdc\xdc\x1b[0m\xdc\x1b[0m\r\n", .bottom = "\x1b[4C\x1b[0;1m\xdf\x1b[0m\r\n"},
    {.top = "\x1b[3C\x1b[0;33m\xdb\x1b[0m\r\n", .bottom = "\x1b[2C\x1b[0;1m\xdc\x1b[0;33;47m\xdf\x1b[0m\r\n"},
};
