// LORD's hand-over file INFO.<node>: read at the start of a visit, written back at its end, so LORD
// gets the caller back with the minutes still left. Also the node file and the presence file.
#include "sdk/visit/handover.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/door.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"
#include "sdk/files/text_file.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/nodes/presence.h"
#include "sdk/files/whole_file.h"

namespace {

constexpr size_t kKitNameLength = 35;      // the kit's user name and handle

std::string hand_over_path() { return host_file(od_control.info_path + "INFO." + igm().node); }

// A decimal number at the start of the line (blanks before it allowed); false when there is none. Every
// number is held to its field's range before use: one beyond a long reads as the long's end.
bool read_number(const std::string& line, long& value) {
  const char* start = line.c_str();
  char* end = nullptr;
  long parsed = std::strtol(start, &end, 10);
  if (end == start) return false;
  value = parsed;
  return true;
}

int minutes(long value) { return static_cast<int>(std::clamp(value, 0L, long{kMinutesMax})); }
// A speed as the 32-bit field holds it; no speed is below 0.
int32_t speed(long value) { return static_cast<int32_t>(std::clamp(value, 0L, long{INT32_MAX})); }

void copy_field(char* field, size_t size, const std::string& text) {
  std::snprintf(field, size, "%s", text.c_str());
}

bool is_word(const std::string& line, const char* word) { return strcasecmp(line.c_str(), word) == 0; }

// Start-up failures end the program before the kit runs: a plain message on standard output.
[[noreturn]] void start_failure(const char* format, const std::string& path) {
  ReleaseNode();  // a start that failed leaves no presence file behind
  if (od_started()) {
    // Once the kit runs, the caller's record and hand-over file go back through its exit.
    od_printf(format, path.c_str());
    od_exit(1, false);
  }
  std::printf(format, path.c_str());
  std::fflush(stdout);
  std::exit(1);
}

// The path and the system's reason its open or write failed, for a start-up failure's message.
std::string with_reason(const std::string& path) {
  std::string reason = FailureReason();
  return reason.empty() ? path : path + ": " + reason;
}

// Something, of whatever kind, stands under the name.
bool stands_in_place(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The kit's connection speed: 0 is a local caller.
long connection_speed() {
  long speed;
  if (igm().lord.caller_baud == 0 && igm().majorbbs == 0) {
    speed = 0;
  } else if (igm().lord.caller_baud != 0 && igm().lord.port_baud == 0) {
    speed = igm().lord.caller_baud;
  } else {
    speed = igm().lord.port_baud;
  }
  if (igm().lord.com_port == '0') speed = 0;
  return speed;
}

// Lines 7 and 8: the names, and the kit's user name made of them.
void apply_names(const std::string& first, const std::string& last) {
  copy_field(igm().lord.first_name, sizeof igm().lord.first_name, first);
  copy_field(igm().lord.last_name, sizeof igm().lord.last_name, last);
  std::string user = igm().lord.first_name;
  if (igm().lord.last_name[0] != '\0') user += std::string(" ") + igm().lord.last_name;
  od_control.user_name = user.substr(0, kKitNameLength);
}

void read_hand_over_lines(FILE* file) {
  std::string line;
  long value;
  std::string first, last;
  for (int number = 1; number <= 14 && read_text_line(file, line); ++number) {
    switch (number) {
      case 1:
        if (read_number(line, value)) igm().lord.account = static_cast<int16_t>(value);
        break;
      case 2:
        if (read_number(line, value) && value >= 3) od_control.user_ansi = true;
        break;
      case 3:
        if (is_word(line, "RIP YES")) od_control.user_ansi = od_control.user_rip = true;
        break;
      case 4:
        if (is_word(line, "FAIRY YES")) igm().lord.has_fairy = 1;
        break;
      case 5:
        if (read_number(line, value)) od_control.user_timelimit = minutes(value);
        break;
      case 6:
        od_control.user_handle = line.substr(0, kKitNameLength);
        break;
      case 7:
        first = line;
        apply_names(first, last);
        break;
      case 8:
        last = line;
        apply_names(first, last);
        break;
      case 9:
        if (!line.empty()) {
          igm().lord.com_port = line[0];
          if (igm().lord.com_port >= '0' && igm().lord.com_port <= '9') {
            int digit = igm().lord.com_port - '0';
            od_control.port = digit == 0 ? 0 : digit - 1;
          }
        }
        break;
      case 10:
        if (read_number(line, value)) igm().lord.caller_baud = speed(value);
        break;
      case 11:
        if (read_number(line, value)) igm().lord.port_baud = speed(value);
        break;
      case 12:
        // Nothing drives a FOSSIL here, but LORD gets back the port driver it handed over.
        od_control.use_fossil = is_word(line, "FOSSIL");
        break;
      case 13:
        copy_field(igm().lord.host_status, sizeof igm().lord.host_status, line);
        break;
      case 14:
        if (is_word(line, "CLEAN MODE ON")) igm().lord.clean_mode = 1;
        break;
    }
  }
  od_control.baud = connection_speed();
}

// NODE<node>.DAT: after three lines, "PORT", the port address in hex and the interrupt line.
void read_node_file() {
  std::string path = host_file(od_control.info_path + "NODE" + igm().node + ".DAT");
  // A FIFO, a device or a directory under the node file's name is no node file: like a missing one, it
  // holds no PORT word (and the shared open could not create one in its place).
  if (stands_in_place(path) && !file_exists(path)) return;
  SharedFile file = gopen(path, G_TEXT, SH_SHARED_READ);
  if (!file) start_failure("ERROR OPENING %s\n\r", with_reason(path));
  std::string line;
  for (int skipped = 0; skipped < 3 && read_text_line(file.get(), line);) ++skipped;
  char word[64] = {};
  if (std::fscanf(file.get(), "%63s", word) == 1 && std::strspn(word, "PORT") == 4) {
    unsigned address;
    int irq;
    if (std::fscanf(file.get(), "%x", &address) == 1) {
      od_control.port_address = address;
      if (std::fscanf(file.get(), "%d", &irq) == 1) od_control.irq = irq;
    }
  }
}

// The caller's record must be in LORD's player file: a visit on a record that was never loaded
// would write an empty record over the player at the end.
void load_caller() {
  std::string path = host_file(od_control.info_path + "PLAYER.DAT");
  struct stat info {};
  bool present = igm().lord.account >= 0 && stat(path.c_str(), &info) == 0 &&
                 info.st_size >= static_cast<off_t>(igm().lord.account + 1) * kLordRecordSize;
  igm().player = PlayerRecord{};
  if (present && GetPlayerInfo(igm().player, igm().lord.account, SOURCE_PLAYER) == 0 && igm().player.name[0] != '\0') return;
  std::printf("ERROR: Account %d could not be loaded from ", igm().lord.account);
  start_failure("%s\n\r", path);
}

// ZEP_IGMS.<node>: who is on this node and where, for the other nodes. The start module takes the node
// before anything else; a visit started without it takes it here.
void write_presence_file() {
  ClaimNodeOrEnd();
  if (WritePresence()) return;
  std::string path = igm().presence.path;
  log_line("ERROR Writing: %s", path.c_str());
  start_failure("ERROR WRITING %s\n\r", path);  // removes the file it could not fill
}

}  // namespace

void lordinfo() {
  igm().lord.has_fairy = 0;
  igm().lord.host_status[0] = '\0';
  igm().lord.clean_mode = 0;
  igm().lord.account = 0;
  od_control.node = static_cast<uint8_t>(std::atoi(igm().node.c_str()));

  std::string path = hand_over_path();
  if (!file_exists(path)) start_failure("ERROR:\a\a %s Does not exist!\n\r", path);
  SharedFile file = gopen(path, G_TEXT, SH_SHARED_READ);
  if (!file) start_failure("ERROR OPENING %s\n\r", with_reason(path));
  std::string first_line;
  // Without a readable account the caller would silently play as account 0.
  long account;
  bool has_account = read_text_line(file.get(), first_line) && read_number(first_line, account) && account >= 0 &&
                     account <= INT16_MAX;
  if (!has_account) {
    file.reset();
    start_failure("ERROR: %s holds no account number\n\r", path);
  }
  std::rewind(file.get());
  read_hand_over_lines(file.get());
  file.reset();

  read_node_file();
  load_caller();
  write_presence_file();
  igm().read_lord = 1;
}

bool WriteLordInfo() {
  std::string path = hand_over_path();
  const int graphics = od_control.user_rip ? 5 : od_control.user_ansi ? 3 : 1;
  const std::string lines[] = {
      std::to_string(igm().lord.account),
      std::to_string(graphics),
      od_control.user_rip ? "RIP YES" : "RIP NO",
      igm().lord.has_fairy ? "FAIRY YES" : "FAIRY NO",
      std::to_string(od_control.user_timelimit),
      od_control.user_handle,
      igm().lord.first_name,
      igm().lord.last_name,
      std::string(1, igm().lord.com_port),
      std::to_string(igm().lord.caller_baud),
      std::to_string(igm().lord.port_baud),
      od_control.use_fossil ? "FOSSIL" : "INTERNAL",
      igm().lord.host_status,
      igm().lord.clean_mode ? "CLEAN MODE ON" : "CLEAN MODE OFF",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // Written whole or not at all: LORD must never find an emptied or cut file for the caller's state.
  WholeFileWrite outcome = write_whole_file(path, text);
  if (outcome == WholeFileWrite::kDone) return true;
  const char* why = std::strerror(errno);
  if (outcome == WholeFileWrite::kNotOpened) {
    od_printf("`bright red`ERROR OPENING %s\n\r", path.c_str());
    od_log_write("Error opening the INFO.[NODE] file for update");
  } else {
    od_printf("`bright red`ERROR WRITING %s\n\r", path.c_str());
    log_line("Error writing the INFO.[NODE] file %s: %s; LORD's file is kept as it was", path.c_str(), why);
  }
  return false;
}
