// The kit's time limit, MaximumDoorTime and inactivity timer on the virtual clock, with their warnings on
// the bottom row. A visit the kit ends runs in a death test's child; what the parent checks comes back in
// files that the before-exit callback writes.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <utility>

#include "door/door.h"
#include "door/kit.h"
#include "kit_fixture.h"
#include "temp_dir.h"

namespace {

class VisitTimers : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    od_control.log_file_name = dir_.file("QARN001.LOG");
    od_control.user_timelimit = 60;
    od_control.inactivity_seconds = 0;
    start_ = clock.monotonic_ms();
  }
  // The before-exit callback records when the visit ended and the minutes then left.
  void record_end() {
    od_control.before_exit = [this] {
      dir_.write("end", std::to_string(clock.monotonic_ms() - start_) + " " +
                            std::to_string(od_control.user_timelimit));
    };
  }
  std::string end() const { return dir_.read("end"); }
  std::string log() const { return dir_.read("QARN001.LOG"); }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  TempDir dir_;
  int64_t start_ = 0;
};

TEST_F(VisitTimers, InactivityEndsTheVisit) {
  od_control.inactivity_seconds = 60;
  record_end();
  EXPECT_EXIT(
      {
        od_init();
        od_get_key(true);
      },
      ::testing::ExitedWithCode(OD_EXIT_INACTIVITY), "");
  EXPECT_EQ(end(), "60000 59");
  EXPECT_TRUE(has(log(), "Inactivity timeout")) << log();
  EXPECT_TRUE(has(log(), "End visit, errorlevel 13")) << log();
}

TEST_F(VisitTimers, EveryKeyRestartsTheInactivityTimer) {
  od_control.inactivity_seconds = 60;
  record_end();
  link.type("a", 50'000);
  link.type("b", 50'000);
  EXPECT_EXIT(
      {
        od_init();
        for (;;) od_get_key(true);
      },
      ::testing::ExitedWithCode(OD_EXIT_INACTIVITY), "");
  EXPECT_EQ(end(), "160000 58");
}

TEST_F(VisitTimers, TimeLimitEndsTheVisitWithNoMinutesLeft) {
  od_control.user_timelimit = 3;
  od_control.inactivity_seconds = 60;
  record_end();
  for (int second = 40; second < 400; second += 40) link.type("k", 40'000);  // a busy caller
  EXPECT_EXIT(
      {
        od_init();
        for (;;) od_get_key(true);
      },
      ::testing::ExitedWithCode(OD_EXIT_TIMELIMIT), "");
  EXPECT_EQ(end(), "180000 0");
  EXPECT_TRUE(has(log(), "Time limit reached")) << log();
}

TEST_F(VisitTimers, TimeLimitAlsoRunsDuringPauses) {
  od_control.user_timelimit = 2;
  record_end();
  EXPECT_EXIT(
      {
        od_init();
        for (;;) mswait(30000);
      },
      ::testing::ExitedWithCode(OD_EXIT_TIMELIMIT), "");
  EXPECT_EQ(end(), "120000 0");
}

// MaximumDoorTime ends the visit but takes nothing from the caller's minutes beyond the time spent.
TEST_F(VisitTimers, MaximumDoorTimeKeepsTheCallersOtherMinutes) {
  od_control.user_timelimit = 10;
  od_control.max_door_time = 2;
  record_end();
  EXPECT_EXIT(
      {
        od_init();
        od_sleep(10 * 60'000);
      },
      ::testing::ExitedWithCode(OD_EXIT_TIMELIMIT), "");
  EXPECT_EQ(end(), "120000 8");
}

TEST_F(VisitTimers, NoChecksNoEnd) {
  od_control.user_timelimit = 1;
  od_control.inactivity_seconds = 10;
  od_control.time_checks = false;
  od_init();
  od_sleep(30 * 60'000);
  EXPECT_EQ(od_control.user_timelimit, 1);
  EXPECT_EQ(row_text(25), "");
}

// The before-exit work runs once, also when it ends the program itself, and no timer interrupts it.
TEST_F(VisitTimers, BeforeExitRunsOnceEvenWhenItExitsOrWaits) {
  od_control.user_timelimit = 1;
  od_control.before_exit = [this] {
    dir_.write("marks", dir_.read("marks") + "x");
    od_sleep(5 * 60'000);  // past the time limit: must not start a second end
    od_exit(1, false);
  };
  EXPECT_EXIT(
      {
        od_init();
        od_exit(0, false);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(dir_.read("marks"), "x");
  EXPECT_TRUE(has(log(), "End visit, errorlevel 1")) << log();
  EXPECT_FALSE(has(log(), "Time limit")) << log();
}

// A screen the module drew: a status text on the bottom row, the cursor and colour somewhere else.
void draw_game_screen() {
  od_set_cursor(25, 3);
  od_set_attrib(0x0A);
  od_disp_str("Score: 120    Time: 45    Strength: 9 of 12    Press Q to leave the game now");
  od_set_cursor(10, 5);
  od_set_attrib(0x1E);
}

TEST_F(VisitTimers, TimeWarningsAtFiveAndOneMinuteLeaveTheScreenAsItWas) {
  od_control.user_timelimit = 6;
  od_init();
  draw_game_screen();
  const std::string bottom = row_text(25);

  od_sleep(60'000);
  EXPECT_EQ(od_control.user_timelimit, 5);
  EXPECT_TRUE(has(row_text(25), "Only 5 minutes are left for this visit.")) << row_text(25);
  EXPECT_EQ(cursor(), std::make_pair(10, 5));
  EXPECT_EQ(door::kit().screen.attrib, 0x1E);

  od_sleep(10'000);
  EXPECT_EQ(row_text(25), bottom);
  EXPECT_EQ(attrib_at(25, 3), 0x0A);
  EXPECT_EQ(cursor(), std::make_pair(10, 5));
  EXPECT_EQ(door::kit().screen.attrib, 0x1E);

  od_sleep(4 * 60'000 - 10'000);
  EXPECT_EQ(od_control.user_timelimit, 1);
  EXPECT_TRUE(has(row_text(25), "Only 1 minute is left for this visit.")) << row_text(25);
  od_sleep(20'000);
  EXPECT_EQ(row_text(25), bottom);
}

TEST_F(VisitTimers, CallerWithLittleTimeIsWarnedAtOnce) {
  od_control.user_timelimit = 3;
  od_init();
  draw_game_screen();
  mswait(0);
  EXPECT_TRUE(has(row_text(25), "Only 3 minutes are left for this visit.")) << row_text(25);
  od_sleep(60'000);
  EXPECT_FALSE(has(row_text(25), "minute")) << row_text(25);  // no warning at two minutes
  od_sleep(60'000);
  EXPECT_TRUE(has(row_text(25), "Only 1 minute is left for this visit.")) << row_text(25);
}

TEST_F(VisitTimers, InactivityWarningGoesWithTheNextKey) {
  od_control.inactivity_seconds = 100;
  od_init();
  draw_game_screen();
  const std::string bottom = row_text(25);
  link.type("z", 75'000);

  od_sleep(69'000);
  EXPECT_EQ(row_text(25), bottom);
  od_sleep(1'000);
  EXPECT_TRUE(has(row_text(25), "Are you still there? Press a key within 30 seconds")) << row_text(25);
  EXPECT_EQ(cursor(), std::make_pair(10, 5));

  EXPECT_EQ(od_get_key(true), 'z');
  EXPECT_EQ(row_text(25), bottom);
  EXPECT_EQ(cursor(), std::make_pair(10, 5));
  EXPECT_EQ(door::kit().screen.attrib, 0x1E);
}

// What the module draws over a warning stays when the warning goes.
TEST_F(VisitTimers, WarningRemovalKeepsWhatTheModuleDrewOverIt) {
  od_control.user_timelimit = 6;
  od_init();
  draw_game_screen();
  od_sleep(60'000);
  ASSERT_TRUE(has(row_text(25), "Only 5 minutes")) << row_text(25);
  od_set_cursor(25, 40);
  od_disp_str("NEW");
  od_sleep(10'000);
  std::string bottom = row_text(25);
  EXPECT_EQ(bottom.substr(39, 3), "NEW");
  EXPECT_EQ(bottom.substr(0, 12), "  Score: 120");
  EXPECT_FALSE(has(bottom, "minutes")) << bottom;
}

// A link that leaves what the caller received in a file when the kit closes it at the end.
class RecordingLink : public door::Link {
 public:
  RecordingLink(door::FakeLink& inner, std::string path) : inner_(inner), path_(std::move(path)) {}
  void send(const char* data, size_t length) override { inner_.send(data, length); }
  int receive(char* buffer, size_t capacity, int timeout_ms) override {
    return inner_.receive(buffer, capacity, timeout_ms);
  }
  void close() override { std::ofstream(path_, std::ios::binary) << inner_.sent(); }

 private:
  door::FakeLink& inner_;
  std::string path_;
};

// However the visit ends, the caller's terminal is left drawing in its own colours (grey on black).
struct ExitCase {
  const char* name;
  bool avatar;
  int user_timelimit;  // 0: the visit ends normally, else the kit ends it when the minutes run out
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

const ExitCase kExitCases[] = {
    {"AnsiNormalEnd", false, 0},
    {"AvatarNormalEnd", true, 0},
    {"AnsiTimeLimit", false, 1},
};

class VisitEndColour : public VisitTimers, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(VisitEndColour, TerminalIsLeftInGreyOnBlack) {
  const ExitCase& c = GetParam();
  if (c.avatar) caller_avatar();
  od_control.user_timelimit = c.user_timelimit ? c.user_timelimit : 60;
  RecordingLink recording(link, dir_.file("sent"));
  door::kit_attach(&recording, &clock);
  EXPECT_EXIT(
      {
        od_init();
        od_printf("`bright green on blue`Score");
        if (c.user_timelimit) od_sleep(c.user_timelimit * 60'000);
        od_exit(0, false);
      },
      ::testing::ExitedWithCode(c.user_timelimit ? OD_EXIT_TIMELIMIT : 0), "");
  std::string sent = dir_.read("sent");
  ASSERT_TRUE(has(sent, "Score")) << sent;
  door::ShadowScreen terminal;
  door::Emulator emulator;
  door::interpret(terminal, emulator, sent.data(), sent.size(), c.avatar);
  EXPECT_EQ(terminal.attrib, 0x07);
  // An ANSI terminal gets its own default colours back, not grey set by number.
  if (!c.avatar) {
    EXPECT_EQ(sent.substr(sent.size() - 4), "\x1b[0m");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VisitEndColour, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

TEST_F(VisitTimers, PlainCallersGetTheWarningAsALine) {
  caller_plain();
  od_control.user_timelimit = 6;
  od_init();
  link.clear_sent();
  od_sleep(60'000);
  EXPECT_TRUE(has(link.sent(), "Only 5 minutes are left for this visit.")) << link.sent();
  EXPECT_FALSE(has(link.sent(), "\x1b")) << link.sent();
}

}  // namespace
