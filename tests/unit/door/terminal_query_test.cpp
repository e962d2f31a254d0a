// The kit asks the caller's terminal what it is: the answer switches row shifts on for the terminals that
// have them and is never taken for keys; a terminal that does not answer (ANSI.SYS) keeps frames
// without them, and the sysop's RowShifts setting decides without asking. Only a cterm has margins; the
// Margins setting decides them instead.
#include <gtest/gtest.h>

#include <string>

#include "door/config_reader.h"
#include "kit_fixture.h"

namespace {

class TerminalQuery : public KitTest {
 protected:
  // Asks, lets the terminal's bytes come in over the next second, and returns the keys they made.
  std::string ask_and_read() {
    od_ask_terminal();
    mswait(1000);
    std::string keys;
    for (char key; (key = od_get_key(false)) != 0;) keys += key;
    return keys;
  }
};

struct Answer {
  const char* name;
  const char* bytes;
  bool row_shifts;
};

void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

class Answers : public TerminalQuery, public ::testing::WithParamInterface<Answer> {};

const Answer kAnswers[] = {
    {"Cterm", "\x1b[=67;84;101;114;109;1;316c", true},
    {"CtermWithoutItsRevision", "\x1b[=67;84;101;114;109c", true},
    {"Vt102", "\x1b[?6c", true},
    {"Vt220", "\x1b[?62;1;2;6;7;8;9c", true},
    {"Vt420", "\x1b[?64;1;2;6;9;15;18;21;22c", true},
    {"LevelTwoItself", "\x1b[?62c", true},
    {"TheHighestLevel", "\x1b[?69;1c", true},
    {"BelowLevelTwo", "\x1b[?61;1c", false},
    {"AboveTheHighestLevel", "\x1b[?70;1c", false},
    {"Vt100", "\x1b[?1;2c", false},
    {"Vt101WithNoOptions", "\x1b[?1;0c", false},
    {"AnotherTerminalsOwnName", "\x1b[=1;2;3;4;5c", false},
    {"NoAnswer", "", false},
};

TEST_P(Answers, NameATerminalWithRowShiftsOrNot) {
  const Answer& a = GetParam();
  od_clr_scr();
  if (*a.bytes) link.type(a.bytes, 150);
  EXPECT_EQ(ask_and_read(), "") << "an answer is no key";
  EXPECT_EQ(od_control.user_row_shifts, a.row_shifts);
  EXPECT_EQ(od_control.user_margins, std::string(a.name).starts_with("Cterm"));
  EXPECT_NE(link.sent().find("\x1b[c"), std::string::npos);
  EXPECT_EQ(row_text(1), "") << "the question shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, Answers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalQuery, KeysTypedAroundTheAnswerStayKeys) {
  link.type("x", 100);
  link.type("\x1b[=67;84;101;114;109;1;316c", 50);
  link.type("y\x1b[A", 50);  // a key and a cursor key: Up
  EXPECT_EQ(ask_and_read(), "xy\x1b[A");
  EXPECT_TRUE(od_control.user_row_shifts);
}

TEST_F(TerminalQuery, AnAnswerInPiecesIsPutTogether) {
  link.type("\x1b[=67;8", 100);
  link.type("4;101;114;1", 200);
  link.type("09;1;316c", 200);
  EXPECT_EQ(ask_and_read(), "");
  EXPECT_TRUE(od_control.user_row_shifts);
}

// An Escape typed while the answer may still be on its way waits for what follows; when nothing does,
// it is a key once the time for the answer is over.
TEST_F(TerminalQuery, ALoneEscapeIsAKeyOnceTheAnswerIsNoLongerAwaited) {
  link.type("\x1b", 100);
  od_ask_terminal();
  mswait(1000);
  EXPECT_EQ(od_get_key(false), 0);
  link.type("z", 2500);
  EXPECT_EQ(od_get_key(true), '\x1b');
  EXPECT_EQ(od_get_key(true), 'z');
  EXPECT_FALSE(od_control.user_row_shifts);
}

TEST_F(TerminalQuery, AnAnswerThatComesLateStillCountsAndIsNoKey) {
  od_ask_terminal();
  link.type("\x1b[?6c", 5000);
  link.type("k", 10);
  EXPECT_EQ(od_get_key(true), 'k');
  EXPECT_TRUE(od_control.user_row_shifts);
}

TEST_F(TerminalQuery, AnAnswerNobodyAskedForChangesNothingAndIsNoKey) {
  link.type("\x1b[=67;84;101;114;109;1;316ck", 100);
  EXPECT_EQ(od_get_key(true), 'k');
  EXPECT_FALSE(od_control.user_row_shifts);
}

TEST_F(TerminalQuery, PlainAndAvatarCallersAreNotAsked) {
  for (auto kind : {&KitTest::caller_plain, &KitTest::caller_avatar}) {
    restart();
    kind();
    od_ask_terminal();
    EXPECT_EQ(link.sent(), "");
  }
}

struct Setting {
  const char* name;
  const char* value;
  bool asked;
  bool row_shifts;  // with a terminal that answers as cterm
};

void PrintTo(const Setting& s, std::ostream* os) { *os << s.name; }

class RowShiftsSetting : public TerminalQuery, public ::testing::WithParamInterface<Setting> {};

const Setting kSettings[] = {
    {"Yes", "Yes", false, true},
    {"On", "on", false, true},
    {"No", "No", false, false},
    {"Off", "OFF", false, false},
    {"AnythingElseAsks", "maybe", true, true},
};

TEST_P(RowShiftsSetting, DecidesWithoutAsking) {
  const Setting& s = GetParam();
  door::apply_config_line(door::ConfigLine{"RowShifts", s.value});
  link.type("\x1b[=67;84;101;114;109;1;316c", 100);
  ask_and_read();
  EXPECT_EQ(link.sent().find("\x1b[c") != std::string::npos, s.asked);
  EXPECT_EQ(od_control.user_row_shifts, s.row_shifts);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowShiftsSetting, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// Margins Yes or No decides over a cterm's answer; anything else leaves it to the answer.
class MarginsSetting : public TerminalQuery, public ::testing::WithParamInterface<Setting> {};

TEST_P(MarginsSetting, DecidesOverTheAnswer) {
  const Setting& s = GetParam();
  door::apply_config_line(door::ConfigLine{"Margins", s.value});
  link.type("\x1b[=67;84;101;114;109;1;316c", 100);
  ask_and_read();
  EXPECT_EQ(od_control.user_margins, s.row_shifts);
  EXPECT_TRUE(od_control.user_row_shifts) << "the row shifts are the answer's still";
}

INSTANTIATE_TEST_SUITE_P(Cases, MarginsSetting, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
