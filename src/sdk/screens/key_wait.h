// The module's key wait: one key at a time, with the idle upkeep between keys, and the pause.
#pragma once

#include "sdk/core/module.h"

// The services run between keys (the actions other nodes sent, the life watch) install themselves in
// igm().idle_work; while a slot is empty nothing is done for it. Every menu pass and GetMenu's wait run them.

// Both, once: how every menu pass begins.
void NodeUpkeep();

// One key, upper case, never 0. Keys typed before the call are dropped. With polltime 0 it waits
// blocking and runs the upkeep once after the key. Otherwise it runs passes: each pass reads a key
// without waiting, takes actions when they are due and runs the life watch, and returns the key it
// read only then. Between passes it sleeps until something can have changed: a key, this node's ACTION
// file (watched with od_watch_file), the caller's minutes, or the life watch's next deadline; actions
// are due when the file changed. Where the file cannot be watched it waits polltime ms between passes
// and actions are due every third pass.
char GetMenu();
// The pause: "< Press any key to continue >" and one key. (Named g_pause: the C library's pause()
// from <unistd.h> takes the plain name.)
void g_pause();
// The same pause, giving back the key that ended it.
char g_pause_key();
