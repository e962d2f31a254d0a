// Colour descriptions between backquotes: what the caller sees, and what each terminal kind receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_fixture.h"

namespace {

// Checks the path from a text with colour descriptions to the bytes a caller receives. Each row of
// kColourCases goes through od_printf three times, for an ANSI, an AVATAR and a plain caller, and
// is read back from the fake link and from the kit's own copy of the screen. The second half takes
// door::ansi_attrib_change by itself: sgr_params turns its output into numbers, and
// door::interpret plays it onto a screen to see where it lands. A test that wants another kind of
// caller selects it before its first output, since the kind decides what is sent.
struct ColourCase {
  const char* name;
  const char* format;
  const char* argument;          // substituted for %s; colour codes in it work too
  const char* shows;             // the text on row 1
  // The low three bits are the foreground, 0x08 is bright, the next three bits are the background
  // and 0x80 is flashing. 0xCF is therefore flashing, red (4) behind bright white (15).
  std::vector<uint8_t> attribs;  // one attribute per character shown
};

// The first colour named is the foreground and a later one the background, with or without "on".
// In "red blue green" red gives 4, blue gives background 1 and green replaces it with 2, hence
// 0x24. Words that are no known colour are passed over, so "gray" leaves the default 0x07.
const ColourCase kColourCases[] = {
    {"BrightGreen", "`bright green`X", "", "X", {0x0A}},
    {"DarkGreenIsGreen", "`dark green`X", "", "X", {0x02}},
    {"Green", "`green`X", "", "X", {0x02}},
    {"BrightCyan", "`bright cyan`X", "", "X", {0x0B}},
    {"Cyan", "`cyan`X", "", "X", {0x03}},
    {"BrightRedOnBlue", "`bright red on blue`X", "", "X", {0x1C}},
    {"BrightWhiteOnBlue", "`bright white on blue`X", "", "X", {0x1F}},
    {"BrownOnGrey", "`brown on grey`X", "", "X", {0x76}},
    {"BlackOnBlack", "`black on black`X", "", "X", {0x00}},
    {"BrightBlackOnCyan", "`bright black on cyan`X", "", "X", {0x38}},
    {"DarkGreyIsGrey", "`dark grey on black`X", "", "X", {0x07}},
    {"BrightRedFlashing", "`Bright red flashing`X", "", "X", {0x8C}},
    {"EmptyResets", "`red```X", "", "X", {0x07}},
    {"FlashingBesideBackground", "`bright white on flashing red`X", "", "X", {0xCF}},
    {"ThirdColourIsBackground", "`red blue green`X", "", "X", {0x24}},
    {"BrightAlone", "`BRIGHT`X", "", "X", {0x0F}},
    {"OnFirstIsForeground", "`on blue`X", "", "X", {0x01}},
    {"NoGrayInTable", "`gray`X", "", "X", {0x07}},
    {"TabsAndRunsOfBlanks", "`\tbright \t  red  `X", "", "X", {0x0C}},
    {"LongWordCutTo39", "`red yellowxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx`X", "", "X", {0x04}},
    {"ThenBackToGrey", "`bright green`A``B", "", "AB", {0x0A, 0x07}},
    {"UnclosedSwallowsTheRest", "x`red and more", "", "x", {0x07}},
    {"LoneTrailingBackquoteDropped", "x`", "", "x", {0x07}},
    {"CodeInsideArgument", "%s!", "`red`Bob", "Bob!", {0x04, 0x04, 0x04, 0x04}},
    {"ColourKeptBetweenRuns", "`yellow`ab`blue on red`c", "", "abc", {0x06, 0x06, 0x41}},
    {"PercentInArgumentIsText", "%s", "100%s `green`d", "100%s d", {7, 7, 7, 7, 7, 7, 2}},
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing row instead
// of the raw bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

// KitTest already brings the ::testing::Test base, so the parameter comes from WithParamInterface;
// TestWithParam would add that base a second time.
class ColourText : public KitTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourText, ShowsTheTextInItsColours) {
  const ColourCase& c = GetParam();
  // The argument is passed even when the format has no %s, where it has no effect. Colour codes
  // are read after the substitution, which is why a code inside the argument works, while a %s
  // inside it stays text.
  od_printf(c.format, c.argument);
  EXPECT_EQ(row_text(1), c.shows);
  // Must stop the test on a mismatch: the loop below runs over attribs, so a list that is too
  // short would leave characters unchecked.
  ASSERT_EQ(c.attribs.size(), std::string(c.shows).size());
  for (size_t i = 0; i < c.attribs.size(); ++i)
    EXPECT_EQ(attrib_at(1, static_cast<int>(i) + 1), c.attribs[i]) << "character " << i;
}

TEST_P(ColourText, AvatarCallerSeesTheSame) {
  caller_avatar();
  const ColourCase& c = GetParam();
  od_printf(c.format, c.argument);
  EXPECT_EQ(row_text(1), c.shows);
  for (size_t i = 0; i < c.attribs.size(); ++i) EXPECT_EQ(attrib_at(1, static_cast<int>(i) + 1), c.attribs[i]);
  // No escape byte at all may go out, so the colours seen above can only have come from AVATAR
  // commands.
  EXPECT_EQ(link.sent().find('\x1b'), std::string::npos);
}

TEST_P(ColourText, PlainCallerGetsTheTextAlone) {
  caller_plain();
  const ColourCase& c = GetParam();
  od_printf(c.format, c.argument);
  // Compares every byte sent, so neither a colour sequence nor a leftover backquote could slip
  // through.
  EXPECT_EQ(link.sent(), c.shows);
  for (size_t i = 0; i < c.attribs.size(); ++i) EXPECT_EQ(attrib_at(1, static_cast<int>(i) + 1), 0x07);
}

// The name field becomes part of the test name, so it has to be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Descriptions, ColourText, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitTest, PlainCallerReceivesExactlyHelloAndNoGraphicsIsReported) {
  caller_plain();
  od_printf("`bright red`Hello");
  EXPECT_EQ(link.sent(), "Hello");
  EXPECT_EQ(od_control.od_error, ERR_NOGRAPHICS);
}

// The result is bright (8) plus red (4). Reading on past the backquote would take blue as the
// background and give 0x1C.
TEST_F(KitTest, ColourConfigStopsAtTheClosingBackquote) {
  EXPECT_EQ(od_color_config("bright red`blue"), 0x0C);
  EXPECT_EQ(od_color_config(""), 0x07);
}

// The 89 characters over the limit are dropped, not sent as a second piece. Text without a colour
// code also goes out with no attribute sequence in front.
TEST_F(KitTest, FormattedTextIsCutAt511Characters) {
  std::string long_text(600, 'a');
  od_printf("%s", long_text.c_str());
  EXPECT_EQ(link.sent(), std::string(511, 'a'));
}

// ---- From attribute to terminal ----

struct SgrCase {
  const char* name;
  int from;  // -1: nothing sent yet
  int to;
  std::vector<int> params;  // the parameters sent, in order; empty: nothing is sent
};

// Terminals number red 1 and blue 4, the attribute byte the other way round, so background 4 is
// sent as 41. From 0x9F to 0x17 both flashing and bright must go: the reset leaves 0x07, whose
// foreground is already right, and only 44 follows.
const SgrCase kSgrCases[] = {
    {"FirstAttributeStartsWithReset", -1, 0x07, {0}},
    {"FirstBrightGreen", -1, 0x0A, {0, 1, 32}},
    {"Unchanged", 0x1C, 0x1C, {}},
    {"ForegroundOnly", 0x07, 0x04, {31}},
    {"BackgroundOnly", 0x1F, 0x4F, {41}},
    {"BrightOnAddsOne", 0x02, 0x0A, {1}},
    {"BrightOffNeedsReset", 0x0A, 0x02, {0, 32}},
    {"FlashingOffNeedsReset", 0x8C, 0x0C, {0, 1, 31}},
    {"FlashingOn", 0x0C, 0x8C, {5}},
    {"ResetThenOnlyWhatDiffersFromGrey", 0x9F, 0x17, {0, 44}},
    {"AllAtOnce", 0x07, 0xCE, {5, 1, 33, 41}},
};

// Uses EXPECT because the ASSERT macros need a function returning void. A parameter without digits
// makes std::stoi throw, so a reset has to be written as an explicit 0.
std::vector<int> sgr_params(const std::string& sequence) {
  std::vector<int> params;
  if (sequence.empty()) return params;
  EXPECT_EQ(sequence.substr(0, 2), "\x1b[");
  EXPECT_EQ(sequence.back(), 'm');
  std::string body = sequence.substr(2, sequence.size() - 3);
  size_t start = 0;
  // For "0;1;32" start takes the values 0, 2 and 4, then 7, which is past the size of 6 and ends
  // the loop.
  while (start <= body.size()) {
    size_t end = body.find(';', start);
    if (end == std::string::npos) end = body.size();
    params.push_back(std::stoi(body.substr(start, end - start)));
    start = end + 1;
  }
  return params;
}

void PrintTo(const SgrCase& c, std::ostream* os) { *os << c.name; }

class SgrChange : public ::testing::TestWithParam<SgrCase> {};

TEST_P(SgrChange, SendsOnlyWhatChanged) {
  const SgrCase& c = GetParam();
  EXPECT_EQ(sgr_params(door::ansi_attrib_change(c.from, static_cast<uint8_t>(c.to))), c.params);
}

INSTANTIATE_TEST_SUITE_P(Rules, SgrChange, ::testing::ValuesIn(kSgrCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every change, from every attribute to every other, lands the terminal on the wanted attribute and
// resets only when bright or flashing has to go (or nothing was sent before).
TEST(SgrChange, EveryPairReachesItsTarget) {
  // ASSERT ends the run at the first bad pair; there are 257 times 256 of them, and one broken
  // rule could otherwise print thousands of messages.
  for (int from = -1; from < 256; ++from) {
    for (int to = 0; to < 256; ++to) {
      std::string sequence = door::ansi_attrib_change(from, static_cast<uint8_t>(to));
      door::ShadowScreen screen;
      door::Emulator emulator;
      screen.attrib = from < 0 ? 0x5A : static_cast<uint8_t>(from);  // unknown: anything
      door::interpret(screen, emulator, sequence.data(), sequence.size(), false);
      ASSERT_EQ(screen.attrib, to) << "from " << from << " to " << to;
      std::vector<int> params = sgr_params(sequence);
      // Going from 0x0A to 0x02 loses bright and must reset, while 0x02 to 0x0A only adds it and
      // must not.
      bool must_reset = from < 0 || ((from & 0x08) && !(to & 0x08)) || ((from & 0x80) && !(to & 0x80));
      ASSERT_EQ(!params.empty() && params[0] == 0, must_reset) << "from " << from << " to " << to;
      ASSERT_EQ(sequence.empty(), from == to);
    }
  }
}

TEST_F(KitTest, AnsiCallerGetsEachChangeOnce) {
  od_set_attrib(0x1C);
  od_set_attrib(0x1C);
  // Colour 12 on background 1 is 0x1C again, so this call sends nothing either, and the link holds
  // a single sequence.
  od_set_color(12, 1);
  EXPECT_EQ(sgr_params(link.sent()), (std::vector<int>{0, 1, 31, 44}));
  // A value of -1 leaves the attribute alone, both the one last sent and the one on the screen.
  od_set_attrib(-1);
  EXPECT_EQ(door::kit().sent_attrib, 0x1C);
  EXPECT_EQ(door::kit().screen.attrib, 0x1C);
}

TEST_F(KitTest, AvatarCallerGetsTheAttributeCommand) {
  caller_avatar();
  od_set_attrib(0x1C);
  od_set_attrib(0x1C);
  od_set_attrib(0x8F);
  // Three calls give two commands of three bytes. The command carries the whole attribute, so no
  // reset is needed between them.
  EXPECT_EQ(link.sent(), std::string("\x16\x01\x1C\x16\x01\x8F", 6));
  EXPECT_EQ(door::kit().screen.attrib, 0x8F);
}

TEST_F(KitTest, PlainCallerGetsNoColour) {
  caller_plain();
  od_set_attrib(0x1C);
  od_set_color(2, 0);
  EXPECT_EQ(link.sent(), "");
  EXPECT_EQ(od_control.od_error, ERR_NOGRAPHICS);
  EXPECT_EQ(door::kit().screen.attrib, 0x07);
}

TEST(KitWithoutLink, StartUpMessagesAreShownPlainOnStandardOutput) {
  od_control = OdControl{};
  od_control.user_ansi = true;
  // With no link attached, output goes to standard output. Colour and cursor moves are dropped
  // even though user_ansi is set, and clearing the screen leaves one form feed.
  door::kit_attach(nullptr, nullptr);
  testing::internal::CaptureStdout();
  od_printf("`bright red`Unable to start.\r\n");
  od_set_cursor(5, 5);
  od_clr_scr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to start.\r\n\x0c");
}

}  // namespace
