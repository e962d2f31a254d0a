// The life watch: the one place that notices the caller has died and decides what follows (a fairy,
// the Sibyl woman Minerva for a price, or the end of the visit), and that ends spell bonuses whose time
// has run out. The key wait runs it between keys; menus and events run it after anything that hurts.
#pragma once

// Resurrections a day without limit.
inline constexpr int kUnlimitedResurrections = 255;

// Checks the caller's life. A caller who dies for good leaves through the kit's exit (errorlevel 0),
// which runs the end-of-visit work first.
void Alive();
// Makes Alive the idle wait's life watch.
void InstallLifeWatch();
