// The kit's reader of its keyword configuration file (KELMORA.CFG). Kit-internal, like kit.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace door {

constexpr size_t kConfigLineMax = 256;    // characters of a line that count
constexpr size_t kConfigKeywordMax = 32;  // characters of a keyword that count
constexpr size_t kConfigNameMax = 39;     // SysopName, SystemName

// One keyword line, split: the keyword as typed (cut to its significant characters) and the value
// with the blanks around it removed.
struct ConfigLine {
  std::string keyword;
  std::string value;
};

// Splits one line; false for a blank or comment line.
bool split_config_line(std::string_view line, ConfigLine& out);
// The kit keyword's place in the kit's list (the 49 every kit of its kind knows, RowShifts and
// Margins), compared
// without regard to case; -1 when unknown.
int find_kit_keyword(std::string_view keyword);
int kit_keyword_count();
// A kit number: read from the first decimal digit on (a minus sign right before it makes it negative).
long config_number(std::string_view value);
// A kit hexadecimal number: read from the first hexadecimal digit on.
unsigned long config_hex(std::string_view value);
// A directory as written in the file, with DOS backslashes turned into '/'. DoorDir and BBSDir are then
// made absolute against the current directory at the time the file is read (the start directory).
std::string config_path(std::string_view value);

// Applies a line to the kit's settings and returns the value as the kit's handling left it (what the
// extra-keyword callback gets).
std::string apply_config_line(const ConfigLine& line);
// The value of the file's last line with keyword, as the kit's own handling leaves it (DoorDir and BBSDir
// made absolute), without applying anything; nothing when no line names it or the file cannot be read.
std::optional<std::string> config_value(const std::string& path, std::string_view keyword);
// Reads the whole file, line by line, handing each line to the callback; then makes DoorDir the current
// directory. False when the file cannot be opened (nor its bare name in the current directory).
bool read_config_file(const std::string& path);

}  // namespace door
