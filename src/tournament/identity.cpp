/*
 * Writes the program's fixed identity into the Module object that igm() returns by reference.
 */
#include "tournament/identity.h"

#include "sdk/core/module.h"

void SetModuleIdentity() {
  Module& m = igm();
  m.executable = "qarnair";
  m.description = "`$B`%`^renwick `$T`%`^ournament of `#K`5elmora";
  m.thisigm = 5;
  m.status_help = "Brenwick Tournament - [F1]=User Info [F10]=Disable Status Line";
}
