#include "tournament/maintenance.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

#include "door/door.h"
#include "sdk/core/config.h"
#include "sdk/files/files.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"
#include "sdk/screens/screens.h"
#include "sdk/files/text_file.h"
#include "sdk/core/log_line.h"
#include "tournament/events/replay_directory.h"
#include "tournament/events/replay_file.h"
#include "tournament/ranking.h"

namespace {

constexpr uint16_t kTitleWaitMs = 1000;

// The day file's first item: a decimal number, perhaps after blanks. False when there is none.
bool read_day(FILE* file, int& day) {
  std::string line;
  if (std::fseek(file, 0, SEEK_SET) != 0 || !read_text_line(file, line)) return false;
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return false;
  bool negative = line[at] == '-';
  if (line[at] == '-' || line[at] == '+') ++at;
  if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at]))) return false;
  long number = 0;
  for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at) {
    number = number * 10 + (line[at] - '0');
    if (number > INT_MAX) number = INT_MAX;
  }
  day = static_cast<int>(negative ? -number : number);
  return true;
}

// Replaces what the open file holds with the day and a DOS line end.
bool write_day(SharedFile& file, int day) {
  bool emptied = std::fseek(file.get(), 0, SEEK_SET) == 0 && ::ftruncate(::fileno(file.get()), 0) == 0;
  bool written = emptied && write_crlf_line(file.get(), std::to_string(day));
  return close_file(file) && written;
}

void report_open_failure(const std::string& path, const char* log_text) {
  od_printf("`BRIGHT RED`ERROR OPENING %s\n\r", path.c_str());
  od_log_write(log_text);
}

void announce_new_file(const std::string& path, const char* log_text) {
  od_printf("`BRIGHT RED`Creating new %s\n\r", path.c_str());
  od_log_write(log_text);
}

// LORD's day from TIME.DAT in LORD's directory. A missing file is created with day 0 (under the
// exclusive open, so a file LORD writes meanwhile is read, not emptied).
bool read_lord_day(int& day) {
  const char* const kFailure = "ERROR Opening: LORD's TIME.DAT file";
  std::string path = od_control.info_path + "TIME.DAT";
  if (!file_exists(path)) {
    announce_new_file(path, "Creating NEW LORD's TIME.DAT file");
    SharedFile file = gopen(path, G_TEXT, SH_DENYRD_WR);
    if (!file) {
      report_open_failure(path, kFailure);
      return false;
    }
    if (read_day(file.get(), day)) return true;
    day = 0;
    if (write_day(file, day)) return true;
    report_open_failure(path, kFailure);
    return false;
  }
  SharedFile file = myopen(path, "rt", SH_DENYWR);
  if (!file || !read_day(file.get(), day)) {
    report_open_failure(path, kFailure);
    return false;
  }
  return true;
}

}  // namespace

int CheckMaintenance() {
  int lord_day = 0;
  if (!read_lord_day(lord_day)) return 0;

  const char* const kFailure = "ERROR Opening: FAIRTIME.DAT file";
  std::string path = igm().doorpath + "FAIRTIME.DAT";
  // One exclusive open spans the comparison and the update: of two nodes entering on a new day, the
  // second finds the day already recorded.
  SharedFile file = gopen(path, G_TEXT, SH_DENYRD_WR);
  if (!file) {
    report_open_failure(path, kFailure);
    return 0;
  }
  int paid_day = 0;
  bool recorded = read_day(file.get(), paid_day);
  if (recorded && paid_day == lord_day) return 0;
  // A file without a day (the module's first run) is due at once.
  if (!recorded) announce_new_file(path, "Creating NEW FAIRTIME.DAT file");
  if (!write_day(file, lord_day)) {
    // A day that cannot be recorded would pay on every visit.
    report_open_failure(path, kFailure);
    return 0;
  }
  return 1;
}

void InitMaint() {
  od_control.config_reader = true;
  od_control.config_function = MyConfig;
  od_control.disable_logging = false;
  od_init();
  g_srand(static_cast<uint32_t>(od_time()));
  // The window border characters are the kit's own defaults.
  od_control.status_help = igm().status_help;
  od_control.time_checks = false;
  od_control.inactivity_seconds = 0;
  g_clr_scr();
  od_printf("`bright white`%s\n\r", od_control.prog_name.c_str());
  mswait(kTitleWaitMs);
}

int RunVerifyForm() {
  int entries = 0, matching = 0, missing = 0;
  bool read = CheckReplays([&](const ReplayCheck& check) {
    ++entries;
    if (check.matches()) ++matching;
    if (check.state == ReplayState::kMissing) ++missing;
    std::printf("%s\n", DescribeCheck(check).c_str());
  });
  if (!read) {
    std::fprintf(stderr, "ERROR: the score file %sQARNINFO.DAT could not be read\n", igm().doorpath.c_str());
    return 1;
  }
  int failing = entries - matching - missing;
  std::printf("%d entries: %d replays give their scores, %d do not, %d without a replay\n", entries, matching,
              failing, missing);
  int misplaced = 0;
  for (const ReplayDirectoryFault& fault : ReplayDirectoryFaults(igm().doorpath)) {
    if (!fault.left_by_killed_write) ++misplaced;
    std::printf("REPLAYS/%s: %s\n", fault.name.c_str(), fault.what.c_str());
  }
  return failing == 0 && misplaced == 0 ? 0 : 1;
}

void LogReplayMismatches() {
  CheckReplays([](const ReplayCheck& check) {
    if (!check.matches() && check.state != ReplayState::kMissing)
      log_line("Replay check: %s", DescribeCheck(check).c_str());
  });
}

void RunMaintenanceForm() {
  od_control.force_local = true;
  // A nightly batch may run it without a terminal: an input at its end must not end the payout.
  od_control.no_caller = true;
  InitMaint();
  od_control.clear_on_exit = false;
  ListTourneyScores(1);
  od_log_write("Running Maintenance");
  LogReplayMismatches();
  if (int removed = RemoveOldReplayTemporaries(igm().doorpath))
    log_line("Removed %d temporary replay files left by writes that were cut short", removed);
  od_exit(0, false);
}
