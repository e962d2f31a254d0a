// Entry: the command-line forms of the program and the order of a visit's start.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/door.h"
#include "sdk/files.h"
#include "sdk/module.h"
#include "sdk/handover.h"
#include "sdk/npc.h"
#include "sdk/paths.h"
#include "sdk/receive_actions.h"
#include "sdk/security.h"
#include "sdk/visit.h"
#include "tournament/identity.h"
#include "tournament/maintenance.h"
#include "tournament/menus.h"
#include "tournament/setup_screen.h"

namespace {

constexpr const char* kProgramName = "The Brenwick Tournament of Kelmora v2.00";
constexpr const char* kUserLocation = "The Brenwick Tournament IGM";

void command_line() {
  std::printf("\n\nThe required line parameters are:\n\n");
  std::printf("  1- Node Number or CONFIG \n\n");
  std::printf("  2- Path to LORD directory \n\n");
  std::printf("  e.g. C:\\LORD\\KELMORA\\%s * c:\\lord\\ (in 3RDPARTY.DAT)\n", igm().executable.c_str());
  std::printf("       %s config  (to config %s)\n\n\n", igm().executable.c_str(), kProgramName);
}

// LORD's directory as the command line names it, made absolute: the kit may change the current
// directory (DoorDir) before the hand-over file goes back. No directory is the current one.
std::string InfoPath(const char* argument) {
  std::string directory = argument ? argument : "";
  if (directory.empty() || directory[0] != '/') directory = current_directory() + directory;
  return with_separator(directory);
}

std::string RunningProgram() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

// The module directory is where the program was started from, as it was named: a module directory
// may hold a link to an installed program, so links are not followed.
std::string ModuleDirectory(const char* argv0) {
  std::string program = argv0 ? argv0 : "";
  if (program.find('/') == std::string::npos) {
    program = RunningProgram();
  } else if (program[0] != '/') {
    while (program.compare(0, 2, "./") == 0) program.erase(0, 2);
    std::string cwd = current_directory();
    program = cwd.empty() ? RunningProgram() : cwd + program;
  }
  return program.substr(0, program.rfind('/') + 1);
}

// The node argument names files: 1 to 4 letters or digits, nothing that could reach another path.
bool ValidNode(const char* text) {
  size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (length == 4 || !std::isalnum(static_cast<unsigned char>(text[length]))) return false;
  }
  return length > 0;
}

void LordForm(int argc, char** argv) {
  od_control.info_path = InfoPath(argc > 2 ? argv[2] : nullptr);
  igm().majorbbs = argc == 4 ? 1 : 0;
  RemoveTempFiles();
  InitLord(1);
  InitNPC();
  AnswerbackTest();
}

void HostForm(int argc, char** argv) {
  bool has_directory = argc > 5 && strcasecmp(argv[5], "MBBS") != 0;
  od_control.info_path = InfoPath(has_directory ? argv[5] : nullptr);
  igm().majorbbs = argc > 5 ? 1 : 0;
  InitLord(0);
  if (argc > 4) od_control.user_timelimit = std::max(0, std::atoi(argv[4]));
}

}  // namespace

int main(int argc, char** argv) {
  SetModuleIdentity();
  od_control.prog_name = kProgramName;
  od_control.user_location = kUserLocation;

  igm().doorpath = ModuleDirectory(argc > 0 ? argv[0] : nullptr);
  char log_name[32];
  std::snprintf(log_name, sizeof log_name, "QARN%3.3d.LOG", argc > 1 ? std::atoi(argv[1]) : 0);
  od_control.log_file_name = igm().doorpath + log_name;
  igm().configfile = host_file(igm().doorpath + "KELMORA.CFG");
  od_control.config_file = igm().configfile;

  if (argc < 2) {
    command_line();
    return 1;
  }
  if (strcasecmp(argv[1], "config") == 0) Config();
  if (strcasecmp(argv[1], "MAINTAIN") == 0) RunMaintenanceForm();
  if (!ValidNode(argv[1])) {
    command_line();
    return 1;
  }
  igm().node = argv[1];

  if (!file_exists(igm().configfile)) {
    command_line();
    std::printf("ERROR: The KELMORA.CFG file was not found, please run %s CONFIG\n", igm().executable.c_str());
    return 1;
  }

  igm().security = argc > 3 && CheckHandOverCode(igm().doorpath + kHandOverKeyFile, argv[2], argv[3]) ? 1 : 0;
  if (igm().security == 1) {
    HostForm(argc, argv);
  } else {
    LordForm(argc, argv);
  }

  // Actions from other nodes reach the caller at every key wait, as soon as they are left where the
  // module directory can be watched.
  igm().idle_work.take_actions = [] { ProcessIGMAction(0); };
  WatchActionFile();

  igm().exit_on_death = 1;
  Title();
  od_exit(0, false);
}
