#include "tournament/setup_screen.h"

#include <strings.h>
#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include "door/door.h"
#include "sdk/files/files.h"
#include "sdk/core/module.h"
#include "sdk/core/paths.h"
#include "sdk/files/text_file.h"
#include "sdk/files/whole_file.h"

namespace {

// Both files are written whole: a failed write leaves LORD and the module their old file.
bool replaced(const std::string& path, const std::string& text) {
  return write_whole_file(path, text) == WholeFileWrite::kDone;
}

constexpr size_t kNameLength = 80;
constexpr size_t kDirectoryLength = 128;
constexpr size_t kCountLength = 4;
constexpr size_t kPollLength = 10;
constexpr int kRuleLength = 79;

// ---- KELMORA.CFG ----

std::string after_first_blank(const std::string& line, size_t limit = std::string::npos) {
  size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : line.substr(blank + 1, limit);
}

bool same_words(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

char multitasker_key(const std::string& value) {
  if (same_words(value, "DV")) return 'D';
  if (same_words(value, "WIN")) return 'W';
  if (same_words(value, "OS2")) return 'O';
  return 'N';
}

const char* multitasker_word(char key) {
  switch (key) {
    case 'D': return "DV";
    case 'O': return "OS2";
    case 'W': return "WIN";
    default: return "NONE";
  }
}

// One line of the file, by its number from 1, into the fields.
void read_line(SetupFields& f, int number, const std::string& line) {
  switch (number) {
    case 1: f.sysop_name = after_first_blank(line, kNameLength); break;
    case 2: f.bbs_name = after_first_blank(line, kNameLength); break;
    case 3: f.lord_directory = after_first_blank(line); break;
    case 4: f.nodes = after_first_blank(line, kCountLength); break;
    case 5: f.total_npcs = after_first_blank(line, kCountLength); break;
    case 6: f.use_logging = same_words(line, "DisableLogging") ? 'N' : 'Y'; break;
    case 7: f.install_marker = line; break;
    case 8: f.show_uninstalled = same_words(after_first_blank(line), "FALSE") ? 'N' : 'Y'; break;
    case 9: f.major_bbs = after_first_blank(line) == "TRUE" ? 'Y' : 'N'; break;
    case 10: f.poll_time = after_first_blank(line, kPollLength); break;
    case 11: f.multitasker = multitasker_key(after_first_blank(line)); break;
  }
}

// ---- LORD's module list ----

std::string module_list_path(const SetupFields& f) { return host_file(f.lord_directory + "3RDPARTY.DAT"); }

bool present(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// ---- The form on the screen ----

bool has_graphics() { return od_control.user_ansi || od_control.user_avatar || od_control.user_rip; }

void draw_form(const SetupFields& f) {
  od_clr_scr();
  od_printf("`bright red`                    %s Configuration\n\r", od_control.prog_name.c_str());
  od_printf("`dark red`");
  od_repeat(od_control.user_ansi || od_control.user_avatar ? '\xC4' : '-', kRuleLength);
  od_printf("\n\r`dark green`");
  od_printf("`dark green`  [`bright green`1`dark green`] SysOp Name: `yellow`%s     ", f.sysop_name.c_str());
  od_printf("`dark green`  [`bright green`2`dark green`] BBS Name: `yellow`%s\n\r", f.bbs_name.c_str());
  od_printf("`dark green`  [`bright green`3`dark green`] Lord Directory: `yellow`%s\n\r", f.lord_directory.c_str());
  od_printf("`dark green`  [`bright green`4`dark green`] Use Logging: `yellow`%c\n\r", f.use_logging);
  od_printf("`dark green`  [`bright green`5`dark green`] Total Number of Nodes: `yellow`%s\n\r", f.nodes.c_str());
  od_printf("`dark green`  [`bright green`6`dark green`] Number of Alive NPCs: `yellow`%s\n\r", f.total_npcs.c_str());
  od_printf("`dark green`  [`bright green`7`dark green`] Show Uninstalled Inter-IGMs: `yellow`%c\n\r", f.show_uninstalled);
  od_printf("`dark green`  [`bright green`8`dark green`] Is this a Major BBS System: `yellow`%c\n\r", f.major_bbs);
  od_printf("`dark green`  [`bright green`9`dark green`] Keyboard Polling Rate (in ms): `yellow`%s\n\r", f.poll_time.c_str());
  od_printf("`dark green`  [`bright green`0`dark green`] Multitasker O)S/2, D)esqView, W)indows or N)one: `yellow`%c\n\r",
            f.multitasker);
  od_printf("\n\r`dark green`  [`bright green`I`dark green`] Install %s\n\r", od_control.prog_name.c_str());
  od_printf("`dark green`  [`bright green`U`dark green`] Uninstall %s\n\r", od_control.prog_name.c_str());
  od_printf("`dark green`  [`bright green`Q`dark green`] Quit Configuration");
}

// The box the prompts go in, over the last lines of the form: those lines are cleared first, so no word
// of the form shows through beside a prompt.
void open_prompt_area() {
  if (!has_graphics()) {
    od_printf("\n\r");
    return;
  }
  for (int row = 12; row <= 16; ++row) {
    od_set_cursor(row, 1);
    od_clr_line();
  }
  od_draw_box(5, 12, 75, 16);
  od_set_cursor(14, 7);
}

void second_prompt_line() {
  if (has_graphics())
    od_set_cursor(15, 7);
  else
    od_printf("\n\r");
}

std::string read_text(size_t length, bool digits_only) {
  std::vector<char> buffer(length + 1, '\0');
  od_input_str(buffer.data(), static_cast<int>(length), digits_only ? '0' : 0x20, digits_only ? '9' : 0x7F);
  return buffer.data();
}

// A field typed in: its prompt, and for some a second line the reading starts on.
struct TypedField {
  char key;
  const char* prompt;
  const char* second_prompt;  // nullptr: read on the prompt's own line
  std::string SetupFields::*field;
  size_t length;
  bool digits_only;
};

constexpr TypedField kTypedFields[] = {
    {'1', "`bright green`Enter the SysOp Name: `yellow`", nullptr, &SetupFields::sysop_name, kNameLength, false},
    {'2', "`bright green`Enter the BBS Name: `yellow`", nullptr, &SetupFields::bbs_name, kNameLength, false},
    {'3', "`bright green`Enter the Lord Directory: `yellow`", "", &SetupFields::lord_directory, kDirectoryLength, false},
    {'5', "`bright green`Enter the Total Number of Nodes: `yellow`", nullptr, &SetupFields::nodes, kCountLength, true},
    {'6', "`bright green`Enter the Total Number of NPCs to be alive at once: `yellow`", nullptr, &SetupFields::total_npcs,
     kCountLength, true},
    {'9', "`bright green`Higher poll times reduce CPU usage (0 - wait for user input)`yellow`",
     "`bright green`Enter poll time in milliseconds (50 default): `yellow`", &SetupFields::poll_time, kPollLength, true},
};

struct ToggledField {
  char key;
  char SetupFields::*field;
};

constexpr ToggledField kToggledFields[] = {
    {'4', &SetupFields::use_logging},
    {'7', &SetupFields::show_uninstalled},
    {'8', &SetupFields::major_bbs},
};

void type_field(SetupFields& f, const TypedField& typed) {
  od_printf("%s", typed.prompt);
  if (typed.second_prompt) {
    second_prompt_line();
    od_printf("%s", typed.second_prompt);
  }
  std::string value = read_text(typed.length, typed.digits_only);
  // A directory is kept with its separator, so that file names can follow it.
  if (typed.field == &SetupFields::lord_directory) value = with_separator(value);
  f.*typed.field = value;
}

char next_multitasker(char key) {
  switch (key) {
    case 'O': return 'D';
    case 'D': return 'W';
    case 'W': return 'N';
    default: return 'O';
  }
}

// A message on the prompt's line and one under it; then a key.
void tell(const std::string& first, const std::string& second) {
  od_printf("%s", first.c_str());
  second_prompt_line();
  od_printf("%s", second.c_str());
  od_get_key(true);
}

std::string unable_to_open(const std::string& path) { return "`bright red`Unable to open " + path + ".\n\r"; }

void install(SetupFields& f) {
  // LORD's directory holds LORD's player file: a list of modules anywhere else is read by no LORD, and
  // the visits it would start refuse that directory.
  const std::string player_file = host_file(f.lord_directory + "PLAYER.DAT");
  if (!file_exists(player_file))
    return tell("`bright red`No PLAYER.DAT in " + f.lord_directory + ": that is not LORD's directory.\n\r",
                "Didn't install " + od_control.prog_name + ", Hit any key\n\r");
  const std::string path = module_list_path(f);
  std::string module_list;
  bool done = (!present(path) || ReadWholeFile(path, module_list)) && replaced(path, WithModuleEntry(module_list, f));
  if (!done) return tell(unable_to_open(path), "Didn't install " + od_control.prog_name + ", Hit any key\n\r");
  f.install_marker = ";TRUE";
  tell("`bright red`" + od_control.prog_name + " has been installed!\n\r", "Hit a key\n\r");
}

void uninstall(SetupFields& f) {
  const std::string path = module_list_path(f);
  std::string rest;
  int removed = 0;
  try {
    std::string module_list;
    if (!ReadWholeFile(path, module_list))
      return tell(unable_to_open(path), "Didn't uninstall " + od_control.prog_name + ", Press any key\n\r");
    rest = WithoutModuleEntry(module_list, ModuleCommandLine(f), removed);
  } catch (const std::bad_alloc&) {
    return tell("`bright red`Insufficient memory available to load 3RDPARTY.DAT file.\n\r", "Hit a key\n\r");
  }
  // Nothing to take out leaves the file as it is, to the byte.
  if (removed > 0 && !replaced(path, rest))
    return tell(unable_to_open(path), "Didn't uninstall " + od_control.prog_name + "\n\r");
  f.install_marker = ";FALSE";
  tell("`bright red`" + od_control.prog_name + " has been uninstalled!\n\r", "Hit a key\n\r");
}

bool save(const SetupFields& f) {
  if (replaced(igm().configfile, SetupFileText(f))) return true;
  // The old file stays as it was, and so does the form, with what the sysop typed.
  tell("`bright red`Unable to write " + igm().configfile + ".\n\r", "Nothing was saved.  Hit a key\n\r");
  return false;
}

}  // namespace

SetupFields ReadSetupFile(const std::string& path) {
  SetupFields fields;
  std::string text;
  if (!ReadWholeFile(path, text)) return fields;
  std::vector<std::string> lines = text_lines(text);
  for (size_t i = 0; i < lines.size() && i < 11; ++i) read_line(fields, static_cast<int>(i) + 1, lines[i]);
  return fields;
}

std::string SetupFileText(const SetupFields& f) {
  const std::string lines[] = {
      "SysopName " + f.sysop_name,
      "SystemName " + f.bbs_name,
      "BBSDir " + f.lord_directory,
      "Nodes " + f.nodes,
      "Total_NPCs " + f.total_npcs,
      f.use_logging == 'N' ? "DisableLogging" : ";DisableLogging",
      f.install_marker,
      f.show_uninstalled == 'N' ? "ShowUninstalled FALSE" : "ShowUninstalled TRUE",
      f.major_bbs == 'Y' ? "MBBS TRUE" : "MBBS FALSE",
      "PollTime " + f.poll_time,
      std::string("Multitasker ") + multitasker_word(f.multitasker),
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string ModuleCommandLine(const SetupFields& f) {
  return igm().doorpath + igm().executable + " * " + f.lord_directory + (f.major_bbs == 'Y' ? " MBBS" : "");
}

std::string WithModuleEntry(const std::string& module_list, const SetupFields& f) {
  std::string text = module_list;
  // A last line without its line end must not run into the entry.
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  return text + ModuleCommandLine(f) + "\r\n" + igm().description + "\r\n";
}

std::string WithoutModuleEntry(const std::string& module_list, const std::string& command_line, int& removed) {
  removed = 0;
  std::vector<std::string> lines = text_lines(module_list);
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (same_words(lines[i], command_line.c_str())) {
      ++removed;
      ++i;  // its title goes with it
      continue;
    }
    text += lines[i] + "\r\n";
  }
  return text;
}

SetupEnd SetupForm(SetupFields& f) {
  for (;;) {
    draw_form(f);
    const char key = od_get_answer("1234567890IUQ");
    open_prompt_area();
    bool handled = false;
    for (const TypedField& typed : kTypedFields) {
      if (typed.key != key) continue;
      type_field(f, typed);
      handled = true;
    }
    for (const ToggledField& toggled : kToggledFields) {
      if (toggled.key != key) continue;
      f.*toggled.field = f.*toggled.field == 'Y' ? 'N' : 'Y';
      handled = true;
    }
    if (handled) continue;
    switch (key) {
      case '0': f.multitasker = next_multitasker(f.multitasker); break;
      case 'I': install(f); break;
      case 'U': uninstall(f); break;
      case 'Q':
        od_printf("`green`Save any changes (Choose `bright green`Y`green` if you Installed or Uninstalled)? "
                  "(`bright green`Y`green`/`bright green`N`green`) ");
        return od_get_answer("YN") == 'Y' ? SetupEnd::Save : SetupEnd::Discard;
      default: return SetupEnd::Discard;  // no key comes any more: the console is gone
    }
  }
}

void Config() {
  // The sysop's own console: local, with colours, and no time limit or log of a caller's visit.
  od_control.force_local = true;
  od_control.config_reader = false;
  od_control.disable_logging = true;
  od_control.user_ansi = true;
  od_init();
  od_control.status_help = igm().status_help;
  od_control.time_checks = false;

  SetupFields fields = ReadSetupFile(igm().configfile);
  while (SetupForm(fields) == SetupEnd::Save && !save(fields)) {
  }
  od_exit(0, false);
}
