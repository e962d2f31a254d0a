#include "tournament/setup_screen.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "door/door.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"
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

bool same_words(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && ::strncasecmp(a.data(), b, a.size()) == 0;
}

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

// The eleven lines the form writes, in their fixed order. The logging switch and the install marker are
// lines of their own kind: the switch stands commented out (";DisableLogging") while logging is on, and
// the marker (";TRUE" or ";FALSE") is a comment for the kit's reader.
enum SetupLine { kSysopName, kSystemName, kBbsDir, kNodes, kTotalNpcs, kLogging, kMarker, kShowUninstalled,
                 kMbbs, kPollTime, kMultitasker, kSetupLines };
constexpr const char* kSetupKeywords[kSetupLines] = {"SysopName", "SystemName", "BBSDir", "Nodes", "Total_NPCs",
                                                      "DisableLogging", nullptr, "ShowUninstalled", "MBBS",
                                                      "PollTime", "Multitasker"};

std::string setup_line_text(const SetupFields& f, int line) {
  switch (line) {
    case kSysopName: return "SysopName " + f.sysop_name;
    case kSystemName: return "SystemName " + f.bbs_name;
    case kBbsDir: return "BBSDir " + f.lord_directory;
    case kNodes: return "Nodes " + f.nodes;
    case kTotalNpcs: return "Total_NPCs " + f.total_npcs;
    case kLogging: return f.use_logging == 'N' ? "DisableLogging" : ";DisableLogging";
    case kMarker: return f.install_marker;
    case kShowUninstalled: return f.show_uninstalled == 'N' ? "ShowUninstalled FALSE" : "ShowUninstalled TRUE";
    case kMbbs: return f.major_bbs == 'Y' ? "MBBS TRUE" : "MBBS FALSE";
    case kPollTime: return "PollTime " + f.poll_time;
    default: return std::string("Multitasker ") + multitasker_word(f.multitasker);
  }
}

// One line of the file as it stands: its text and its line end (none for a last line without one).
struct FileLine {
  std::string text;
  std::string end;
};

std::vector<FileLine> file_lines(const std::string& text) {
  std::vector<FileLine> lines;
  for (size_t at = 0; at < text.size();) {
    size_t feed = text.find('\n', at);
    size_t next = feed == std::string::npos ? text.size() : feed + 1;
    size_t end = feed == std::string::npos ? text.size() : feed;
    if (feed != std::string::npos && end > at && text[end - 1] == '\r') --end;  // CR LF; a lone CR is text
    lines.push_back({text.substr(at, end - at), text.substr(end, next - end)});
    at = next;
  }
  return lines;
}

// The install marker's line: ";TRUE" or ";FALSE", blanks around it aside.
std::string marker_of(const std::string& line) {
  std::string keyword, value;
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line[start] != ';') return {};
  if (!od_config_line(line.substr(start + 1), keyword, value) || !value.empty()) return {};
  if (same_words(keyword, "TRUE")) return ";TRUE";
  if (same_words(keyword, "FALSE")) return ";FALSE";
  return {};
}

// The keyword a line gives a value to, as a visit reads it; empty for a comment or a blank line.
std::string keyword_of(const std::string& line) {
  std::string keyword, value;
  return od_config_line(line, keyword, value) ? keyword : std::string();
}

// The logging switch, on (DisableLogging) or commented out (;DisableLogging).
bool is_logging_line(const std::string& line) {
  size_t start = line.find_first_not_of(" \t;");
  return start != std::string::npos && same_words(keyword_of(line.substr(start)), "DisableLogging");
}

// A value cut to its field, without the blanks the cut leaves at its end (a visit would not read them).
std::string field_value(const std::string& value, size_t length) {
  std::string cut = value.substr(0, length);
  return cut.erase(cut.find_last_not_of(" \t") + 1);
}

// A keyword's value into its field; a later line overrides an earlier one, as in a visit.
void read_value(SetupFields& f, const std::string& keyword, const std::string& value) {
  if (same_words(keyword, "SysopName")) f.sysop_name = field_value(value, kNameLength);
  if (same_words(keyword, "SystemName")) f.bbs_name = field_value(value, kNameLength);
  if (same_words(keyword, "BBSDir") && !value.empty()) f.lord_directory = value;
  if (same_words(keyword, "Nodes")) f.nodes = field_value(value, kCountLength);
  if (same_words(keyword, "Total_NPCs")) f.total_npcs = field_value(value, kCountLength);
  if (same_words(keyword, "DisableLogging")) f.use_logging = 'N';
  if (same_words(keyword, "ShowUninstalled")) f.show_uninstalled = same_words(value, "FALSE") ? 'N' : 'Y';
  if (same_words(keyword, "MBBS")) f.major_bbs = same_words(value, "TRUE") ? 'Y' : 'N';
  if (same_words(keyword, "PollTime")) f.poll_time = field_value(value, kPollLength);
  if (same_words(keyword, "Multitasker")) f.multitasker = multitasker_key(value);
}

// Where a setting stands in the file: the last line that names it (the one a visit goes by); -1 when
// the file has none.
int line_of(const std::vector<FileLine>& lines, int setting) {
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
    const std::string& text = lines[static_cast<size_t>(i)].text;
    bool found = setting == kMarker    ? !marker_of(text).empty()
                 : setting == kLogging ? is_logging_line(text)
                                       : same_words(keyword_of(text), kSetupKeywords[setting]);
    if (found) return i;
  }
  return -1;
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

// A save that failed is told on a clear screen, where a long path and its reason cannot run into the
// save question, and waits for a key before the form comes back.
void tell_save_failure(const char* action) {
  std::string reason = FailureReason();
  od_clr_scr();
  od_printf("`bright red`Unable to %s %s", action, igm().configfile.c_str());
  if (!reason.empty()) od_printf(":\n\r%s", reason.c_str());
  od_printf(".\n\r\n\r`green`Nothing was saved.  Hit a key\n\r");
  od_get_key(true);
}

bool save(const SetupFields& f) {
  // The sysop's own lines stay as they are: what the file holds now is written back with the form's
  // eleven lines in their places. A file that is there but cannot be read is not written over.
  std::string old_text;
  if (present(igm().configfile) && !ReadWholeFile(igm().configfile, old_text)) {
    tell_save_failure("read");
    return false;
  }
  if (replaced(igm().configfile, SetupFileText(old_text, f))) return true;
  // The old file stays as it was, and so does the form, with what the sysop typed.
  tell_save_failure("write");
  return false;
}

}  // namespace

SetupFields ReadSetupFile(const std::string& path) {
  SetupFields fields;
  std::string text;
  if (!ReadWholeFile(path, text)) return fields;
  for (const FileLine& line : file_lines(text)) {
    std::string marker = marker_of(line.text);
    if (!marker.empty()) fields.install_marker = marker;
    std::string keyword, value;
    if (od_config_line(line.text, keyword, value)) read_value(fields, keyword, value);
  }
  return fields;
}

std::string SetupFileText(const SetupFields& f) { return SetupFileText("", f); }

std::string SetupFileText(const std::string& old_text, const SetupFields& f) {
  std::vector<FileLine> lines = file_lines(old_text);
  std::vector<std::string> missing;
  for (int setting = 0; setting < kSetupLines; ++setting) {
    int at = line_of(lines, setting);
    if (at < 0) {
      missing.push_back(setup_line_text(f, setting));
    } else {
      lines[static_cast<size_t>(at)].text = setup_line_text(f, setting);
    }
  }
  // With logging on, no line may switch it off: the other switches are commented out as well.
  if (f.use_logging != 'N') {
    for (FileLine& line : lines)
      if (same_words(keyword_of(line.text), "DisableLogging")) line.text = ";DisableLogging";
  }
  std::string text;
  for (const FileLine& line : lines) text += line.text + line.end;
  // The lines the file lacked follow the rest, on lines of their own.
  if (!lines.empty() && lines.back().end.empty() && !missing.empty()) text += "\r\n";
  for (const std::string& line : missing) text += line + "\r\n";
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
