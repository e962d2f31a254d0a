// The kit's configuration reader: keyword lines, the kit's own keywords applied, every line handed to the
// module's extra-keyword callback.
#include "door/config_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <strings.h>

#include "door/door.h"
#include "door/regular_file.h"

namespace door {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

int to_int(long value) { return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX)); }
int not_negative(long value) { return value < 0 ? 0 : to_int(value); }

std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// A directory keeps no trailing separator, except a root ("/", "C:/") or a single character.
std::string without_slash(std::string dir) {
  bool root = dir == "/" || (dir.size() == 3 && dir[1] == ':' && dir[2] == '/');
  if (dir.size() > 1 && !root && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string cut(std::string_view text, size_t length) { return std::string(text.substr(0, length)); }

// Each handler applies one keyword and returns the value as it leaves it.
using Apply = std::string (*)(const std::string& value);

std::string set_node(const std::string& v) {
  od_control.node = static_cast<uint8_t>(not_negative(config_number(v)) & 0xFF);
  return v;
}
// A directory from the file, made absolute against the current directory: while the file is read that is
// still the directory the program was started in (DoorDir is changed to only afterwards).
std::string start_relative(const std::string& dir) {
  bool dos_drive = dir.size() >= 2 && dir[1] == ':';  // names no place here; kept as written
  if (dir.empty() || dir[0] == '/' || dos_drive) return dir;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return dir;
  return with_slash(cwd) + dir;
}

std::string bbs_dir_value(const std::string& v) { return with_slash(start_relative(config_path(v))); }
std::string door_dir_value(const std::string& v) { return without_slash(start_relative(config_path(v))); }

std::string set_bbs_dir(const std::string& v) {
  if (!v.empty()) od_control.info_path = bbs_dir_value(v);
  return v;
}
std::string set_door_dir(const std::string& v) {
  if (v.empty()) return v;
  od_control.door_dir = door_dir_value(v);
  return od_control.door_dir;
}
// A relative log name is taken from the start directory too, not from DoorDir, where the kit moves.
std::string set_log_file_name(const std::string& v) {
  if (!v.empty()) od_control.log_file_name = start_relative(config_path(v));
  return v;
}
std::string set_disable_logging(const std::string& v) {
  od_control.disable_logging = true;
  return v;
}
std::string set_maximum_door_time(const std::string& v) {
  od_control.max_door_time = not_negative(config_number(v));
  return v;
}
std::string set_sysop_name(const std::string& v) {
  od_control.sysop_name = cut(v, kConfigNameMax);
  return v;
}
std::string set_system_name(const std::string& v) {
  od_control.system_name = cut(v, kConfigNameMax);
  return v;
}
std::string set_inactivity_timeout(const std::string& v) {
  od_control.inactivity_seconds = not_negative(config_number(v));
  return v;
}
std::string set_local_mode(const std::string& v) {
  od_control.force_local = true;
  return v;
}
std::string set_port_address(const std::string& v) {
  od_control.port_address = static_cast<unsigned>(config_hex(v) & 0xFFFF);
  return v;
}
std::string set_port_irq(const std::string& v) {
  od_control.irq = not_negative(config_number(v));
  return v;
}

// RowShifts Yes: the callers' terminals delete and insert characters in a line (the sysop knows they all
// do); No: never use that. Any other value asks each caller's terminal.
// Sets a terminal feature from a Yes or No; any other value leaves it to the terminal's answer.
void set_terminal_feature(const std::string& v, bool& on, bool& configured) {
  std::string word = upper(v);
  bool yes = word == "YES" || word == "ON" || word == "TRUE" || word == "1";
  bool no = word == "NO" || word == "OFF" || word == "FALSE" || word == "0";
  configured = yes || no;
  on = yes;
}
std::string set_row_shifts(const std::string& v) {
  set_terminal_feature(v, od_control.user_row_shifts, od_control.row_shifts_configured);
  return v;
}
// Margins Yes: the callers' terminals have left and right margins and scroll inside them; No: never use
// them. Any other value asks each caller's terminal.
std::string set_margins(const std::string& v) {
  set_terminal_feature(v, od_control.user_margins, od_control.margins_configured);
  return v;
}

struct KitKeyword {
  const char* name;
  Apply apply;  // nullptr: known and accepted, but nothing of ours to set (paging, swapping, colours...)
};

constexpr KitKeyword kKitKeywords[] = {
    {"Node", set_node},
    {"BBSDir", set_bbs_dir},
    {"DoorDir", set_door_dir},
    {"LogFileName", set_log_file_name},
    {"DisableLogging", set_disable_logging},
    {"SundayPagingHours", nullptr},
    {"MondayPagingHours", nullptr},
    {"TuesdayPagingHours", nullptr},
    {"WednesdayPagingHours", nullptr},
    {"ThursdayPagingHours", nullptr},
    {"FridayPagingHours", nullptr},
    {"SaturdayPagingHours", nullptr},
    {"MaximumDoorTime", set_maximum_door_time},
    {"SysopName", set_sysop_name},
    {"SystemName", set_system_name},
    {"SwappingDisable", nullptr},
    {"SwappingDir", nullptr},
    {"SwappingNoEMS", nullptr},
    {"LockedBPS", nullptr},
    {"SerialPort", nullptr},
    {"CustomFileName", nullptr},
    {"CustomFileLine", nullptr},
    {"InactivityTimeout", set_inactivity_timeout},
    {"PageDuration", nullptr},
    {"ChatUserColour", nullptr},
    {"ChatSysopColour", nullptr},
    {"FileListTitleColour", nullptr},
    {"FileListNameColour", nullptr},
    {"FileListSizeColour", nullptr},
    {"FileListDescriptionColour", nullptr},
    {"FileListOfflineColour", nullptr},
    {"Personality", nullptr},
    {"NoFossil", nullptr},
    {"PortAddress", set_port_address},
    {"PortIRQ", set_port_irq},
    {"ReceiveBuffer", nullptr},
    {"TransmitBuffer", nullptr},
    {"PagePromptColour", nullptr},
    {"LocalMode", set_local_mode},
    {"PopupMenuTitleColour", nullptr},
    {"PopupMenuBorderColour", nullptr},
    {"PopupMenuTextColour", nullptr},
    {"PopupMenuKeyColour", nullptr},
    {"PopupMenuHighlightColour", nullptr},
    {"PopupMenuHighKeyColour", nullptr},
    {"NoFIFO", nullptr},
    {"FIFOTriggerSize", nullptr},
    {"DisableDTR", nullptr},
    {"NoDTRDisable", nullptr},
    {"RowShifts", set_row_shifts},
    {"Margins", set_margins},
};

// Opens the file, or its bare name in the current directory when the full name cannot be opened. Only a
// regular file is a configuration file: a FIFO, a device or a directory counts as missing.
std::FILE* open_config(const std::string& path) {
  if (std::FILE* file = read_regular_file(path)) return file;
  size_t separator = path.find_last_of("\\:/");
  if (separator == std::string::npos || separator + 1 >= path.size()) return nullptr;
  return read_regular_file(path.substr(separator + 1));
}

// One line of the file, up to its line feed: the characters that count (kConfigLineMax) are kept, the
// rest of the line is read and dropped. False at the end of the file.
bool read_config_line(std::FILE* file, std::string& line) {
  line.clear();
  int c = std::fgetc(file);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(file))
    if (line.size() < kConfigLineMax) line += static_cast<char>(c);
  return true;
}

void change_to_door_dir() {
  if (od_control.door_dir.empty()) return;
  if (chdir(od_control.door_dir.c_str()) != 0) {
    std::string line = "Unable to change to DoorDir " + od_control.door_dir;
    od_log_write(line.c_str());
  }
}

}  // namespace

int kit_keyword_count() { return static_cast<int>(std::size(kKitKeywords)); }

int find_kit_keyword(std::string_view keyword) {
  for (int i = 0; i < kit_keyword_count(); ++i) {
    std::string_view name = kKitKeywords[i].name;
    if (name.size() == keyword.size() && strncasecmp(name.data(), keyword.data(), name.size()) == 0) return i;
  }
  return -1;
}

bool split_config_line(std::string_view line, ConfigLine& out) {
  line = line.substr(0, kConfigLineMax);
  line = line.substr(0, line.find_first_of("\n\r;"));
  size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  if (start == line.size()) return false;
  size_t keyword_end = start;
  while (keyword_end < line.size() && !is_blank(line[keyword_end])) ++keyword_end;
  out.keyword = cut(line.substr(start, keyword_end - start), kConfigKeywordMax);
  size_t value_start = keyword_end;
  while (value_start < line.size() && is_blank(line[value_start])) ++value_start;
  size_t value_end = line.size();
  while (value_end > value_start && is_blank(line[value_end - 1])) --value_end;
  out.value = std::string(line.substr(value_start, value_end - value_start));
  return true;
}

long config_number(std::string_view value) {
  size_t digit = 0;
  while (digit < value.size() && !std::isdigit(static_cast<unsigned char>(value[digit]))) ++digit;
  bool negative = digit > 0 && digit < value.size() && value[digit - 1] == '-';
  long number = 0;
  for (; digit < value.size() && std::isdigit(static_cast<unsigned char>(value[digit])); ++digit)
    number = std::min<long>(number * 10 + (value[digit] - '0'), INT_MAX);
  return negative ? -number : number;
}

unsigned long config_hex(std::string_view value) {
  size_t digit = 0;
  while (digit < value.size() && !std::isxdigit(static_cast<unsigned char>(value[digit]))) ++digit;
  unsigned long number = 0;
  for (; digit < value.size() && std::isxdigit(static_cast<unsigned char>(value[digit])); ++digit) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(value[digit])));
    number = std::min<unsigned long>(number * 16 + static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10),
                                     UINT_MAX);
  }
  return number;
}

std::string config_path(std::string_view value) {
  std::string path(value);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string apply_config_line(const ConfigLine& line) {
  int index = find_kit_keyword(line.keyword);
  if (index < 0 || !kKitKeywords[index].apply) return line.value;
  return kKitKeywords[index].apply(line.value);
}

std::optional<std::string> config_value(const std::string& path, std::string_view keyword) {
  std::FILE* file = open_config(path);
  if (!file) return std::nullopt;
  std::string text;
  std::optional<std::string> value;
  while (read_config_line(file, text)) {
    ConfigLine line;
    if (!split_config_line(text, line) || line.keyword.size() != keyword.size() ||
        strncasecmp(line.keyword.data(), keyword.data(), keyword.size()) != 0)
      continue;
    bool door_dir = strcasecmp(line.keyword.c_str(), "DoorDir") == 0;
    bool bbs_dir = strcasecmp(line.keyword.c_str(), "BBSDir") == 0;
    if (line.value.empty() && (door_dir || bbs_dir)) continue;  // an empty directory keeps the one before
    value = door_dir ? door_dir_value(line.value) : bbs_dir ? bbs_dir_value(line.value) : line.value;
  }
  std::fclose(file);
  return value;
}

bool read_config_file(const std::string& path) {
  std::FILE* file = open_config(path);
  if (!file) return false;
  std::string text;
  // A line ends at its line feed; a carriage return ends what counts of it (split_config_line drops the
  // rest), so "SysopName Bob<CR>DisableLogging" is the sysop's name and nothing more.
  while (read_config_line(file, text)) {
    ConfigLine line;
    if (!split_config_line(text, line)) continue;
    std::string value = apply_config_line(line);
    if (od_control.config_function) od_control.config_function(upper(line.keyword).c_str(), value.c_str());
  }
  std::fclose(file);
  change_to_door_dir();
  return true;
}

}  // namespace door

bool od_config_line(const std::string& line, std::string& keyword, std::string& value) {
  door::ConfigLine split;
  if (!door::split_config_line(line, split)) return false;
  keyword = split.keyword;
  value = split.value;
  return true;
}
