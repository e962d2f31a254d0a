// The daily maintenance: LORD's TIME.DAT against the module's FAIRTIME.DAT, the payout on entry to the
// main menu, and eight nodes entering on a new day at once.
#include <unistd.h>

#include <ostream>

#include "busy_machine.h"
#include "door/kit.h"
#include "tournament/maintenance.h"
#include "tournament/menus.h"
#include "tournament/scores.h"
#include "tournament_fixture.h"

using namespace tournament_test;

namespace {

struct DayCase {
  const char* name;
  const char* time_dat;     // nullptr: LORD has no TIME.DAT
  const char* fairtime;     // nullptr: the module has never paid
  int due;
  const char* time_after;
  const char* fairtime_after;  // nullptr: still none
  const char* log;             // a line the log must hold, or nullptr
};

void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

const DayCase kDays[] = {
    {"FirstRunOfTheModuleIsDue", "42\r\n", nullptr, 1, "42\r\n", "42\r\n", "Creating NEW FAIRTIME.DAT file"},
    {"EmptyDayFileIsLikeNone", "42\r\n", "", 1, "42\r\n", "42\r\n", "Creating NEW FAIRTIME.DAT file"},
    {"LordsNewDayIsDue", "42\r\n", "41\r\n", 1, "42\r\n", "42\r\n", nullptr},
    {"SameDayIsNotDue", "42\r\n", "42\r\n", 0, "42\r\n", "42\r\n", nullptr},
    {"LineFeedOnlyDay", "43\n", "42\r\n", 1, "43\n", "43\r\n", nullptr},
    {"ShorterDayReplacesLonger", "99\r\n", "100\r\n", 1, "99\r\n", "99\r\n", nullptr},
    {"MissingLordDayStartsAtZero", nullptr, "5\r\n", 1, "0\r\n", "0\r\n", "Creating NEW LORD's TIME.DAT file"},
    {"LordDayWithoutANumberIsAnError", "soon\r\n", "42\r\n", 0, "soon\r\n", "42\r\n",
     "ERROR Opening: LORD's TIME.DAT file"},
};

class MaintenanceFiles : public TournamentFiles {
 protected:
  std::string time_path() const { return host_dir + "TIME.DAT"; }
  std::string fairtime_path() const { return module_dir + "FAIRTIME.DAT"; }
  void days(const char* lord_day, const char* paid_day) {
    if (lord_day) write_bytes(time_path(), lord_day);
    if (paid_day) write_bytes(fairtime_path(), paid_day);
  }
  // Three leaders on level 3, so a payout leaves mail.
  void leaders() {
    add_player(0, "Gold", 3);
    add_player(1, "Silver", 3);
    add_player(2, "Bronze", 3);
    write_scores({{EVENT_JOUST, {{300, 0}, {200, 1}, {100, 2}}}});
  }
  // How many bonus mails an account holds.
  size_t mails(int account) const {
    std::string text = read_bytes(host_dir + "MAIL" + std::to_string(account) + ".DAT");
    size_t count = 0;
    for (size_t at = text.find("Congratulations!"); at != std::string::npos; at = text.find("Congratulations!", at + 1))
      ++count;
    return count;
  }
  size_t news_lines() const {
    std::string text = read_bytes(host_dir + "LOGNOW.TXT");
    size_t count = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) ++count;
    return count;
  }
};

class DayCheck : public MaintenanceFiles, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DayCheck, ComparesAndRecords) {
  const DayCase& c = GetParam();
  days(c.time_dat, c.fairtime);
  EXPECT_EQ(CheckMaintenance(), c.due);
  EXPECT_EQ(read_bytes(time_path()), c.time_after);
  EXPECT_EQ(host_test::exists(fairtime_path()), c.fairtime_after != nullptr);
  if (c.fairtime_after) {
    EXPECT_EQ(read_bytes(fairtime_path()), c.fairtime_after);
  }
  if (c.log) {
    EXPECT_NE(log_text().find(c.log), std::string::npos) << log_text();
  }
  bool announced = c.log && std::string(c.log).rfind("Creating", 0) == 0;
  EXPECT_EQ(times_sent("Creating new "), announced ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DayCheck, ::testing::ValuesIn(kDays),
                         [](const ::testing::TestParamInfo<DayCase>& info) { return info.param.name; });

TEST_F(MaintenanceFiles, OnlyTheFirstCheckOfTheDayIsDue) {
  days("42\r\n", "41\r\n");
  EXPECT_EQ(CheckMaintenance(), 1);
  EXPECT_EQ(CheckMaintenance(), 0);
  write_bytes(time_path(), "43\r\n");
  EXPECT_EQ(CheckMaintenance(), 1);
  EXPECT_EQ(read_bytes(fairtime_path()), "43\r\n");
}

TEST_F(MaintenanceFiles, ADayFileThatCannotBeOpenedIsNotDue) {
  days("42\r\n", "41\r\n");
  host_test::held_file = "FAIRTIME.DAT";
  igm().share_lock = host_test::only_held_file_held;
  EXPECT_EQ(CheckMaintenance(), 0);
  EXPECT_EQ(read_bytes(fairtime_path()), "41\r\n");
  EXPECT_EQ(times_sent("ERROR OPENING " + fairtime_path()), 1u);
  EXPECT_NE(log_text().find("ERROR Opening: FAIRTIME.DAT file"), std::string::npos);
}

TEST_F(MaintenanceFiles, TheFirstCallerOfANewDayPaysOnEnteringTheMainMenu) {
  leaders();
  days("42\r\n", "41\r\n");
  type_keys("j");
  Title();
  EXPECT_EQ(times_sent("Please wait, running daily maintenance...\n\r"), 1u);
  EXPECT_EQ(mails(0), 1u);
  EXPECT_EQ(mails(2), 1u);
  EXPECT_EQ(news_lines(), 4u);

  link.clear_sent();
  type_keys("j");
  Title();
  EXPECT_EQ(times_sent("Please wait"), 0u) << "a later caller of the same day";
  EXPECT_EQ(mails(0), 1u);
  EXPECT_EQ(news_lines(), 4u);
}

TEST_F(MaintenanceFiles, TheModulesFirstRunPaysAtOnce) {
  leaders();
  days("7\r\n", nullptr);
  type_keys("j");
  Title();
  EXPECT_EQ(times_sent("Please wait, running daily maintenance...\n\r"), 1u);
  EXPECT_EQ(mails(1), 1u);
  EXPECT_EQ(read_bytes(fairtime_path()), "7\r\n");
}

// Day after day the first callers of eight nodes enter the main menu at the same moment: each day is
// paid exactly once. Every day's check is an update of FAIRTIME.DAT and leaves its trace: a lost one
// (two nodes finding the same old day) pays twice, a check that could not be made pays nothing.
TEST_F(MaintenanceFiles, EightNodesEnteringOnEachNewDayPayOnce) {
  constexpr int kNodes = 8;
  constexpr int kDays = 20;
  leaders();
  days("100\r\n", "100\r\n");
  BusyMachine busy;
  EXPECT_TRUE(race_rounds(
      kNodes, kDays, [this](int day) { write_bytes(time_path(), std::to_string(101 + day) + "\r\n"); },
      [](int, int) {
        // The waits for the locked files pass on the real clock, as a node's do.
        static door::RealClock real_clock;
        static door::VirtualClock unused_clock;
        static door::FakeLink quiet_link{unused_clock};
        door::kit_attach(&quiet_link, &real_clock);
        DailyMaintenance();
        return 0;
      }));
  EXPECT_EQ(mails(0), size_t{kDays});
  EXPECT_EQ(mails(1), size_t{kDays});
  EXPECT_EQ(mails(2), size_t{kDays});
  EXPECT_EQ(news_lines(), 4u * kDays);
  EXPECT_EQ(read_bytes(fairtime_path()), std::to_string(100 + kDays) + "\r\n");
}

}  // namespace
