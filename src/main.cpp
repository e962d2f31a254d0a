// Entry: the module's identity, the start the command line asks for, the tournament, the end.
#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/nodes/receive_actions.h"
#include "tournament/identity.h"
#include "tournament/menus.h"
#include "tournament/startup.h"

int main(int argc, char** argv) {
  SetModuleIdentity();
  StartOutcome start = StartProgram(argc, argv);
  if (!start.visit_on) return start.errorlevel;
  // Actions from other nodes reach the caller at every key wait, as soon as they are left where the
  // module directory can be watched.
  igm().idle_work.take_actions = [] { ProcessIGMAction(0); };
  WatchActionFile();
  Title();
  od_exit(0, false);
}
