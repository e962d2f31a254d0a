// GetMenu is the module's idle loop: while no key is waiting it takes in the other nodes' actions and
// watches the caller's life, so these reach the caller wherever the caller waits.
#include "sdk/key_wait.h"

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

// One pass of GetMenu's wait, after its key poll: actions on every third pass, the life watch on each.
void upkeep_pass(unsigned pass) {
  if (pass % 3 == 0) take_actions();
  life_watch();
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
  for (unsigned pass = 0; key == 0; ++pass) {
    key = od_get_key(false);
    upkeep_pass(pass);
    // A key in hand is answered at once; otherwise wait for one, at most polltime ms. (A named
    // multitasker needs no time slice given back here: the wait itself leaves the processor idle.)
    if (key == 0) od_wait_key(igm().polltime);
  }
  return upper(key);
}

void g_pause() {
  od_repeat(' ', kPauseIndent);
  od_printf("%s", kPauseText);
  od_get_key(true);
  od_printf("\n\r");
}
