// The program's start: the command-line forms and the order of a visit's start.
#include "tournament/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/door.h"
#include "door/regular_file.h"
#include "sdk/core/config.h"
#include "sdk/files/files.h"
#include "sdk/visit/handover.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"
#include "sdk/core/paths.h"
#include "sdk/nodes/presence.h"
#include "sdk/visit/security.h"
#include "sdk/nodes/npc.h"
#include "sdk/visit/visit.h"
#include "tournament/league/league.h"
#include "tournament/maintenance.h"
#include "tournament/setup_screen.h"

namespace {

constexpr const char* kProgramName = "The Brenwick Tournament of Kelmora v2.00";
constexpr const char* kUserLocation = "The Brenwick Tournament IGM";

std::string running_program() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

const char* argument(int argc, const char* const* argv, int index) { return argc > index ? argv[index] : nullptr; }

// The kit's and the module's settings every form starts with.
void set_up_paths(int argc, char** argv) {
  od_control.prog_name = kProgramName;
  od_control.user_location = kUserLocation;
  igm().doorpath = ModuleDirectory(argument(argc, argv, 0), current_directory(), running_program());
  od_control.log_file_name = igm().doorpath + LogFileName(argument(argc, argv, 1));
  igm().configfile = host_file(igm().doorpath + "KELMORA.CFG");
  od_control.config_file = igm().configfile;
}

// One module directory serves the whole visit: a DoorDir in the configuration is found before the first
// module file is read (the kit applies it again when it starts), so the extension record, the day file
// and the presence file are loaded, saved and removed in the same place.
void find_module_directory() {
  std::optional<std::string> door_dir = od_config_value("DoorDir");
  if (door_dir) MyConfig("DOORDIR", door_dir->c_str());
}

// A caller's visit, from the hand-over up to the main menu.
void start_visit(const VisitArguments& visit) {
  find_module_directory();
  // One live visit per node: the node is taken before any of its files is touched.
  ClaimNodeOrEnd();
  od_control.info_path = visit.info_path;
  igm().majorbbs = visit.majorbbs;
  if (visit.host_form) {
    // The host game makes its own answerback test quietly and hands over its own minutes.
    InitLord(0, visit.minutes);
  } else {
    RemoveTempFiles();  // what a crashed earlier visit on this node left behind
    InitLord(1);
    InitNPC();
    AnswerbackTest();
  }
  igm().exit_on_death = 1;
}

// A door run as root can be made to harm the whole system by whatever a caller finds in it; the files it
// makes still go to the owner of their directory, but the sysop is told.
constexpr const char* kRootWarning =
    "WARNING: running as root; a door run as root puts the whole system at risk: run it as the BBS's account";

void warn_when_root(bool on_standard_error) {
  if (::geteuid() != 0) return;
  if (on_standard_error) std::fprintf(stderr, "%s\n", kRootWarning);
  if (!od_config_value("DisableLogging")) log_line("%s", kRootWarning);
}

// The installed program's own folder (PREFIX/lib/qarnair beside PREFIX/share/qarnair) is no module
// directory: nothing may be written into the installed tree.
bool in_installed_tree(const std::string& directory) {
  const std::string kLibFolder = "/lib/qarnair/";
  if (directory.size() < kLibFolder.size() ||
      directory.compare(directory.size() - kLibFolder.size(), kLibFolder.size(), kLibFolder) != 0)
    return false;
  struct stat info;
  std::string data = directory + "../../share/qarnair";
  return ::stat(data.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Said on standard error and in the log, for a form that runs without a caller's screen.
void report_batch_refusal(const char* form, const std::string& reason) {
  std::fprintf(stderr, "%s %s: %s; nothing was written.\n", igm().executable.c_str(), form, reason.c_str());
  if (od_config_value("DisableLogging")) od_control.disable_logging = true;
  log_line("%s refused: %s", form, reason.c_str());
}

// Empty when KELMORA.CFG can be read; otherwise why not.
std::string config_unreadable() {
  int fd = door::open_regular_file(igm().configfile, O_RDONLY);
  if (fd < 0) return "cannot read " + igm().configfile + " (" + FailureReason() + ")";
  ::close(fd);
  return {};
}

// MAINTAIN and VERIFY run from cron or by hand, with nobody to see a screen: before anything is opened
// for writing, the configuration must be readable and name LORD's directory, or the run writes nothing
// and ends with errorlevel 1 (cron and the timer report it).
bool batch_can_run(const char* form) {
  if (std::string unreadable = config_unreadable(); !unreadable.empty()) {
    report_batch_refusal(form, unreadable + "; run " + igm().doorpath + igm().executable + " config first");
    return false;
  }
  std::optional<std::string> lord = od_config_value("BBSDir");
  if (!lord || lord->empty()) {
    report_batch_refusal(form, igm().configfile + " has no BBSDir line naming LORD's directory");
    return false;
  }
  std::string players = host_file(*lord + "PLAYER.DAT");
  if (!file_exists(players)) {
    report_batch_refusal(form, "no LORD PLAYER.DAT in " + *lord + " (BBSDir in " + igm().configfile +
                                   " must name LORD's directory)");
    return false;
  }
  od_control.info_path = *lord;
  return true;
}

}  // namespace

bool ValidNode(const char* text) {
  if (!text) return false;
  size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (length == 4 || !std::isalnum(static_cast<unsigned char>(text[length]))) return false;
  }
  return length > 0;
}

StartForm ChooseForm(int argc, const char* const* argv) {
  const char* first = argument(argc, argv, 1);
  if (!first) return StartForm::kUsage;
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) return StartForm::kHelp;
  if (std::strcmp(first, "--version") == 0 || std::strcmp(first, "-V") == 0) return StartForm::kVersion;
  if (strcasecmp(first, "config") == 0) return StartForm::kSetup;
  if (strcasecmp(first, "MAINTAIN") == 0) return StartForm::kMaintenance;
  if (strcasecmp(first, "VERIFY") == 0) return StartForm::kVerify;
  if (strcasecmp(first, "LEAGUE") == 0) return StartForm::kLeague;
  return ValidNode(first) ? StartForm::kVisit : StartForm::kUsage;
}

std::string LogFileName(const char* node_argument) {
  char name[32];
  std::snprintf(name, sizeof name, "QARN%3.3d.LOG", node_argument ? std::atoi(node_argument) : 0);
  return name;
}

std::string ModuleDirectory(const char* argv0, const std::string& cwd, const std::string& running_program) {
  std::string program = argv0 ? argv0 : "";
  if (program.find('/') == std::string::npos) {
    program = running_program;
  } else if (program[0] != '/') {
    while (program.compare(0, 2, "./") == 0) program.erase(0, 2);
    program = cwd.empty() ? running_program : cwd + program;
  }
  return program.substr(0, program.rfind('/') + 1);
}

std::string CommandLineDirectory(const char* argument, const std::string& cwd) {
  return with_separator(absolute_from(cwd, argument ? argument : ""));
}

int MinutesArgument(const char* text) {
  errno = 0;
  long minutes = std::strtol(text, nullptr, 10);
  if (errno == ERANGE) minutes = minutes < 0 ? 0 : LONG_MAX;
  return static_cast<int>(std::clamp<long>(minutes, 0, kMinutesMax));
}

VisitArguments ReadVisitArguments(int argc, const char* const* argv, bool host_form, const std::string& cwd) {
  VisitArguments visit;
  visit.host_form = host_form;
  if (host_form) {
    const char* fifth = argument(argc, argv, 5);
    bool has_directory = fifth && strcasecmp(fifth, "MBBS") != 0;
    visit.info_path = CommandLineDirectory(has_directory ? fifth : nullptr, cwd);
    visit.majorbbs = fifth ? 1 : 0;
    if (const char* minutes = argument(argc, argv, 4)) visit.minutes = MinutesArgument(minutes);
  } else {
    visit.info_path = CommandLineDirectory(argument(argc, argv, 2), cwd);
    visit.majorbbs = argc == 4 ? 1 : 0;
  }
  return visit;
}

void command_line() {
  // The example is this module's own path, as LORD's list of modules holds it.
  const std::string program = igm().doorpath + igm().executable;
  std::printf("\n\nThe required line parameters are:\n\n");
  std::printf("  1- Node Number or CONFIG \n\n");
  std::printf("  2- Path to LORD directory \n\n");
  std::printf("  e.g. %s * /bbs/lord/ (in 3RDPARTY.DAT)\n", program.c_str());
  std::printf("       %s config  (to config %s)\n\n\n", program.c_str(), kProgramName);
}

void help_text() {
  command_line();
  static const char* const kMore[] = {
      "Other forms:\n",
      "  %s MAINTAIN            the daily payout without a caller (for cron or a timer)\n",
      "  %s VERIFY              plays every kept replay again and checks it gives its table's score\n",
      "  %s LEAGUE SEND         sends this system's entries (the hub: the league's tables) to the league\n",
      "  %s LEAGUE RECEIVE      takes in the league packets the mailer received, each game played again\n",
      "  %s NODE TEXT CODE MINUTES [LORD_DIR | MBBS]   started by the Realm of Kelmora\n",
      "  %s --help | --version\n\n",
      "The caller's connection (options before the node, or the environment):\n",
      "  --socket N      QARNAIR_SOCKET=N      run on socket descriptor N, handed over by the BBS\n",
      "  --door32 PATH   QARNAIR_DOOR32=PATH   a DOOR32.SYS: line 1 the kind (0 local, 1 serial,\n",
      "                                        2 telnet), line 2 the descriptor\n",
      "  --telnet MODE   QARNAIR_TELNET=MODE   on, off or auto (auto: telnet on a TCP socket)\n",
      "Without them the caller is on standard input and output.\n\n",
      "Errorlevels: 0 done, 1 refused or failed (no KELMORA.CFG, no LORD PLAYER.DAT, a payout not\n",
      "made whole, ...), 11 carrier lost, 12 time up, 13 inactivity.\n",
      "The sysop's manual: qarnair(6) and /usr/share/doc/qarnair/SYSOP.md (docs/SYSOP.md in the source).\n",
  };
  for (const char* line : kMore) std::printf(line, igm().executable.c_str());
}

void version_text() { std::printf("%s %s\n%s\n", igm().executable.c_str(), QARNAIR_VERSION, kProgramName); }

int SetupForm() { Config(); }

int MaintenanceForm() { RunMaintenanceForm(); }

StartOutcome StartProgram(int argc, char** argv) {
  std::string connection_error;
  argc = od_connection_options(argc, argv, connection_error);
  set_up_paths(argc < 0 ? 1 : argc, argv);
  if (argc < 0) {
    std::fprintf(stderr, "%s: %s\n", igm().executable.c_str(), connection_error.c_str());
    command_line();
    return {false, 1};
  }
  StartForm form = ChooseForm(argc, argv);
  bool writes = form == StartForm::kSetup || form == StartForm::kMaintenance || form == StartForm::kVerify ||
                form == StartForm::kVisit;
  if (writes && in_installed_tree(igm().doorpath)) {
    std::fprintf(stderr,
                 "%s: %s is the installed program's own folder, where nothing is written. Make a module "
                 "directory where the BBS keeps its doors with\n  qarnair-node --install /bbs/lord/kelmora\n"
                 "and start the program through its link there (see qarnair(6)).\n",
                 igm().executable.c_str(), igm().doorpath.c_str());
    return {false, 1};
  }
  switch (form) {
    case StartForm::kUsage:
      command_line();
      return {false, 1};
    case StartForm::kHelp:
      help_text();
      return {false, 0};
    case StartForm::kVersion:
      version_text();
      return {false, 0};
    case StartForm::kSetup:
      return {false, SetupForm()};
    case StartForm::kMaintenance:
      warn_when_root(true);
      if (!batch_can_run("MAINTAIN")) return {false, 1};
      return {false, MaintenanceForm()};
    case StartForm::kVerify:
      warn_when_root(true);
      if (!batch_can_run("VERIFY")) return {false, 1};
      find_module_directory();
      return {false, RunVerifyForm()};
    case StartForm::kLeague:
      find_module_directory();
      return {false, RunLeagueForm(argument(argc, argv, 2))};
    case StartForm::kVisit:
      break;
  }
  igm().node = argv[1];
  if (std::string unreadable = config_unreadable(); !unreadable.empty()) {
    command_line();
    if (file_exists(igm().configfile))
      std::printf("ERROR: %s\n", unreadable.c_str());  // there, but this account may not read it
    else
      std::printf("ERROR: The KELMORA.CFG file was not found, please run %s CONFIG\n", igm().executable.c_str());
    return {false, 1};
  }
  // A connection that cannot carry a visit is found before the node or any file is touched.
  if (!od_check_connection(connection_error)) {
    std::fprintf(stderr, "ERROR: %s; no visit on node %s.\n", connection_error.c_str(), igm().node.c_str());
    log_line("Start refused: %s", connection_error.c_str());
    return {false, 1};
  }
  warn_when_root(false);
  bool host_form = argc > 3 && CheckHandOverCode(igm().doorpath + kHandOverKeyFile, argv[2], argv[3]);
  igm().security = host_form ? 1 : 0;
  start_visit(ReadVisitArguments(argc, argv, host_form, current_directory()));
  return {true, 0};
}
