// Taking in what other nodes did to this node's caller: the batch waiting in this node's ACTION file.
#pragma once

// Applies every waiting action to `player`, shows its texts and saves `player`. inline_display 1 prints
// the texts in the running screen; 0 (what the module passes) shows each action in a window, or on a
// cleared screen for a plain caller. A caller whose hit points are low is warned once for the batch and
// offered the quick heal. The text colour is left green.
void ProcessIGMAction(int inline_display);

// Lets the key wait wake as soon as another node leaves an action for this one: true when that can be
// seen (a local file system), false when the wait must look in passes. Call once the kit has started.
bool WatchActionFile();
