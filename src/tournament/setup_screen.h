// The sysop setup screen (`qarnair config`): a form on the local console that edits KELMORA.CFG and adds
// the module to LORD's list of in-game modules, 3RDPARTY.DAT, or takes it out.
#pragma once

#include <string>

// LORD's directory when the configuration does not say: where a Linux BBS keeps its doors.
constexpr const char* kDefaultLordDirectory = "/bbs/lord/";

// The form's own copy of the settings: nothing reaches the file until the sysop saves.
struct SetupFields {
  std::string sysop_name = "No Name";
  std::string bbs_name = "No Board";
  std::string lord_directory = kDefaultLordDirectory;
  char use_logging = 'Y';
  std::string nodes = "2";
  std::string total_npcs = "10";
  char show_uninstalled = 'Y';
  char major_bbs = 'N';
  std::string poll_time = "50";
  char multitasker = 'N';  // O)S/2, D)esqView, W)indows or N)one
  std::string install_marker = ";FALSE";
};

// KELMORA.CFG read by keyword, as a visit reads it (the last line naming a keyword wins; comments count
// for nothing), and the install marker from its own comment line; what the file lacks keeps the default.
SetupFields ReadSetupFile(const std::string& path);
// The eleven lines of a new KELMORA.CFG in their fixed order, with CR LF line ends.
std::string SetupFileText(const SetupFields& fields);
// A KELMORA.CFG that held old_text, with the eleven lines written in place: each where the line it
// replaces stands (the last one naming its keyword), the ones the file lacked added at its end in the
// fixed order, and every other line as it was, to the byte.
std::string SetupFileText(const std::string& old_text, const SetupFields& fields);

// The module's command line in LORD's module list: module directory, program, " * ", LORD's directory,
// and " MBBS" on a Major BBS system. LORD puts the node number for the "*".
std::string ModuleCommandLine(const SetupFields& fields);
// The module list with the module's entry (command line and title) added at the end.
std::string WithModuleEntry(const std::string& module_list, const SetupFields& fields);
// The module list without any entry whose command line is command_line (without regard to case), each
// taken with the title line after it; every other line stays, in order.
std::string WithoutModuleEntry(const std::string& module_list, const std::string& command_line, int& removed);

enum class SetupEnd { Save, Discard };
// Shows the form and acts on the sysop's keys (installing and uninstalling at once) until Q is answered.
SetupEnd SetupForm(SetupFields& fields);

// The `config` form: starts the kit on the local console, runs the form, saves when asked, and ends the
// program with errorlevel 0.
[[noreturn]] void Config();
