// GetMenu is the module's idle loop: while no key is waiting it takes in the other nodes' actions and
// watches the caller's life, so these reach the caller wherever the caller waits.
#include "sdk/screens/key_wait.h"

#include "door/door.h"

namespace {

constexpr int kPauseIndent = 25;
constexpr const char* kPauseText = "`dark green`< `bright green`Press any key to continue`dark green` >";

char upper(char key) { return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key; }

void take_actions() {
  if (igm().idle_work.take_actions) igm().idle_work.take_actions();
}

void life_watch() {
  if (igm().idle_work.life_watch) igm().idle_work.life_watch();
}

int64_t next_deadline() {
  return igm().idle_work.next_deadline_ms ? igm().idle_work.next_deadline_ms() : OD_NO_DEADLINE;
}

// Where this node's ACTION file can be watched, the wait sleeps until a key, a change of the file or a
// moment the life watch waits for, and takes actions exactly when the file changed. Elsewhere (a
// network file system) it looks in passes of polltime ms, at the actions on every third pass.
bool actions_due(bool watched, unsigned woke, unsigned pass) {
  return (woke & WAKE_FILE) != 0 || (!watched && pass % 3 == 0);
}

unsigned wait_after_pass(bool watched) {
  if (watched) return od_wait_event(next_deadline());
  return od_wait_key(igm().polltime) ? WAKE_KEY : WAKE_DEADLINE;
}

}  // namespace

void NodeUpkeep() {
  take_actions();
  life_watch();
}

char GetMenu() {
  while (od_get_key(false) != 0) {
  }
  char key = 0;
  if (igm().polltime == 0) {
    while (key == 0) key = od_get_key(true);
    NodeUpkeep();
    return upper(key);
  }
  // The first pass takes what came before the wait. A key read in a pass ends the wait only after the
  // rest of that pass has run. (A named multitasker needs no time slice given back here: the wait
  // itself leaves the processor idle.)
  unsigned woke = WAKE_FILE;
  for (unsigned pass = 0;; ++pass) {
    key = od_get_key(false);
    bool watched = od_watching();
    if (actions_due(watched, woke, pass)) take_actions();
    life_watch();
    if (key != 0) return upper(key);
    woke = wait_after_pass(watched);
  }
}

void g_pause() { g_pause_key(); }

char g_pause_key() {
  od_repeat(' ', kPauseIndent);
  od_printf("%s", kPauseText);
  char key = od_get_key(true);
  od_printf("\n\r");
  return key;
}
