// Entry: the module's identity, the start the command line asks for, the tournament, the end.
#include "door/door.h"
#include "tournament/identity.h"
#include "tournament/menus.h"
#include "tournament/startup.h"

int main(int argc, char** argv) {
  SetModuleIdentity();
  StartOutcome start = StartProgram(argc, argv);
  if (!start.visit_on) return start.errorlevel;
  Title();
  od_exit(0, false);
}
