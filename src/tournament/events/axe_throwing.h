// Axe throwing: five counted throws at 25, 50 or 75 feet, each distance a table of its own. The axe slides
// down the left edge until a key throws it; it spins across to the target, dropping a row every so many
// columns (fewer in a strong wind), and the row it ends on scores by the target's rings.
#pragma once

#include "tournament/events/event_frame.h"

extern const EventFrame kAxeThrowing;
