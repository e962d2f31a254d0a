// The program's start: which command-line form was asked for, the module's paths, and the order in
// which a visit starts up to the tournament's main menu. main only wires these together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The ways the program is started, told apart by the first argument (after the door's own options).
enum class StartForm {
  kUsage,        // no argument, or a node argument that is not 1 to 4 letters or digits
  kHelp,         // --help or -h: the usage and the door's options, errorlevel 0
  kVersion,      // --version or -V: the version, errorlevel 0
  kSetup,        // "config", in any case: the sysop setup screen
  kMaintenance,  // "MAINTAIN", in any case: the daily payout without a caller
  kVerify,       // "VERIFY", in any case: the kept replays played again against their tables
  kLeague,       // "LEAGUE SEND" or "LEAGUE RECEIVE", in any case: the InterBBS league's packets
  kVisit,        // a node: a caller's visit
};

StartForm ChooseForm(int argc, const char* const* argv);

// The node argument names files: 1 to 4 letters or digits, nothing that could reach another path.
bool ValidNode(const char* text);
// "QARN" and the node in three digits (the first argument read as a number, 0 when it is none), ".LOG".
std::string LogFileName(const char* node_argument);
// The module directory: the directory of the program path as it was started, made absolute against cwd
// (a directory ending in '/'); a module directory may hold a link to an installed program, so links are
// not followed. A program path without a directory is the running program's (running_program).
std::string ModuleDirectory(const char* argv0, const std::string& cwd, const std::string& running_program);
// A directory given on the command line, made absolute against cwd, with a trailing '/'. None is cwd.
std::string CommandLineDirectory(const char* argument, const std::string& cwd);

// What a visit takes from the command line, once the hand-over check has told the two forms apart.
struct VisitArguments {
  bool host_form = false;        // the host game started the module (its hand-over code passed)
  std::string info_path;         // LORD's directory, absolute, with a trailing '/'
  int8_t majorbbs = 0;
  std::optional<int> minutes;    // host form: the caller's minutes, over the hand-over file's
};
// argv[1] is the node. LORD's form: 2 = LORD's directory, 3 = anything (a Major BBS). The host form:
// 2 = hand-over text, 3 = code, 4 = minutes, 5 = LORD's directory or "MBBS".
VisitArguments ReadVisitArguments(int argc, const char* const* argv, bool host_form, const std::string& cwd);
// The host form's minutes argument, held to the minutes a hand-over file can carry.
int MinutesArgument(const char* text);

// The usage text, on standard output (the kit is not running).
void command_line();
// --help: the usage text, then the door's options and where to read more.
void help_text();
// --version: the program's name and version.
void version_text();

// The sysop's forms: the setup screen and the maintenance run without a caller. Each ends the program.
[[noreturn]] int SetupForm();
[[noreturn]] int MaintenanceForm();

// Where the program stands after StartProgram.
struct StartOutcome {
  bool visit_on = false;  // a visit has started: the tournament's main menu comes next
  int errorlevel = 0;     // the form ended: the program ends with this errorlevel
};

// Runs the command line's form: the usage, the setup screen, the maintenance run, or a visit's start up
// to the main menu (the kit running, the caller's record loaded and the node's presence file written).
// Start-up failures of a visit end the program themselves, with their message and errorlevel 1.
StartOutcome StartProgram(int argc, char** argv);
