// The line editors with scripted keys: what ends up in the buffer and on the caller's screen.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/kit.h"
#include "kit_fixture.h"

namespace {

// ---- od_input_str ----

struct InputCase {
  const char* name;
  std::string keys;
  // The most characters the field takes, without the terminating zero, so the buffer needs one
  // more.
  int length;
  // Unsigned, so that 0xE9 counts as 233 and not as a negative number. DEL (127) lies inside the
  // usual range and still erases instead of being stored.
  unsigned char lowest, highest;
  std::string result;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// In BackspaceInFullField the d finds three characters and is refused, the backspace removes c, x
// takes its place and y is refused again, leaving "abx". Literals are split, as in "\x01" "b",
// where the next letter would otherwise be read as part of the hex number.
const InputCase kInputCases[] = {
    {"PlainLine", "hello\r", 20, ' ', 127, "hello"},
    {"BackspaceErases", "abc\b\bx\r", 20, ' ', 127, "ax"},
    {"DelIsBackspace", "abc\x7f\r", 20, ' ', 127, "ab"},
    {"BackspaceOnEmptyDoesNothing", "\b\bab\r", 20, ' ', 127, "ab"},
    {"OutOfRangeRefused", "1a2-3 4\r", 9, '0', '9', "1234"},
    {"ControlCharactersRefused", "a\x05\x16\x01" "b\r", 20, ' ', 127, "ab"},
    {"HighCharactersWhenInRange", "\x82t\xE9\r", 20, ' ', 255, "\x82t\xE9"},
    {"HighCharactersOutOfRange", "\x82t\xE9\r", 20, ' ', 127, "t"},
    {"FullFieldTakesNoMore", "abcdef\r", 3, ' ', 127, "abc"},
    {"BackspaceInFullField", "abcd\bxy\r", 3, ' ', 127, "abx"},
    {"LfEndsTooForTerminalsThatSendIt", "ab\ncd\r", 20, ' ', 127, "ab"},
    {"CursorKeysAreNotText", "a\x1b[Db\x1bOC\r", 20, ' ', 127, "ab"},
    {"EmptyLine", "\r", 20, ' ', 127, ""},
    {"CallerGoneKeepsWhatWasTyped", "abc", 20, ' ', 127, "abc"},
};

class InputStr : public KitTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputStr, ReadsTheLine) {
  const InputCase& c = GetParam();
  link.type(c.keys);
  // Ends the input after the scripted keys, so a case without Enter returns instead of waiting for
  // more.
  link.hang_up_when_done();
  od_set_cursor(5, 10);
  char buffer[64];
  // Filled with Z so that the buffer holds no zero byte by chance; the comparison below depends on
  // the editor writing its own terminator.
  std::memset(buffer, 'Z', sizeof buffer);
  od_input_str(buffer, c.length, c.lowest, c.highest);
  EXPECT_EQ(std::string(buffer), c.result);
  // What the caller sees is what was kept, echoed where the cursor stood; Enter goes to the next line.
  EXPECT_EQ(row_text(5), c.result.empty() ? "" : std::string(9, ' ') + c.result);
  // Holds for CallerGoneKeepsWhatWasTyped as well, where no Enter was received.
  EXPECT_EQ(cursor(), std::make_pair(6, 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, InputStr, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

// The line feed after the carriage return has to be swallowed. If it were left over, the second
// call would take it for Enter and return an empty line.
TEST_F(KitTest, InputStrCrLfIsOneEnter) {
  link.type("ab\r\ncd\r");
  char first[8], second[8];
  od_input_str(first, 7, ' ', 127);
  od_input_str(second, 7, ' ', 127);
  EXPECT_STREQ(first, "ab");
  EXPECT_STREQ(second, "cd");
}

TEST_F(KitTest, InputStrWorksForPlainCallers) {
  caller_plain();
  link.type("ab\bc\r");
  char buffer[8];
  od_input_str(buffer, 7, ' ', 127);
  EXPECT_STREQ(buffer, "ac");
  // Erasing must work without any escape sequence here, and the b has to vanish from the screen as
  // well as from the buffer.
  EXPECT_EQ(row_text(1), "ac");
}

// ---- od_edit_str ----

struct EditCase {
  const char* name;
  std::string initial;  // the buffer before the call
  // One mask character for each cell, so its length is the width of the field. 9 takes digits, A
  // takes letters in either case, and ? takes text including high characters but no control
  // characters.
  std::string format;
  unsigned flags;
  std::string keys;
  int result;
  std::string buffer;  // after the call
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Without this flag the old content is ignored and the field starts empty: "junk" followed by
// Enter gives an empty buffer.
constexpr unsigned kEdit = EDIT_FLAG_EDIT_STRING;
constexpr unsigned kCancel = EDIT_FLAG_ALLOW_CANCEL;
constexpr unsigned kAuto = EDIT_FLAG_AUTO_ENTER;

// WordStarLeftRight types "ac", moves left onto c with Ctrl-S, inserts b, moves right past c with
// Ctrl-D (the second one has nowhere to go) and adds d. In ControlCharactersRefused the a is lost
// because \x19 is Ctrl-Y, which clears the field. AutoEnterWaitsForTyping begins with a full field
// and still waits; it ends once the typed d fills it again.
const EditCase kEditCases[] = {
    {"NewText", "junk", "??????????", 0, "hi there\r", EDIT_RETURN_ACCEPT, "hi there"},
    {"StartsEmptyWithoutEditFlag", "junk", "?????", 0, "\r", EDIT_RETURN_ACCEPT, ""},
    {"EditsExistingContent", "hello", "??????????", kEdit, "\b\bp!\r", EDIT_RETURN_ACCEPT, "help!"},
    {"ExistingContentCutToField", "abcdefgh", "?????", kEdit, "\r", EDIT_RETURN_ACCEPT, "abcde"},
    {"BackspaceOnEmpty", "", "?????", 0, "\b\bok\r", EDIT_RETURN_ACCEPT, "ok"},
    {"DigitMask", "", "999", 0, "1a2-b3\r", EDIT_RETURN_ACCEPT, "123"},
    {"LetterMask", "", "AAAA", 0, "a1B c\r", EDIT_RETURN_ACCEPT, "aBc"},
    {"ControlCharactersRefused", "", "??????", 0, "a\x05\x16\x19" "b\x01\r", EDIT_RETURN_ACCEPT, "b"},
    {"HighCharactersAccepted", "", "??????", 0, "\x82t\xE9\r", EDIT_RETURN_ACCEPT, "\x82t\xE9"},
    {"FullFieldTakesNoMore", "", "???", 0, "abcdef\r", EDIT_RETURN_ACCEPT, "abc"},
    {"FullFieldEndsByItself", "", "???", kAuto, "abc", EDIT_RETURN_ACCEPT, "abc"},
    {"AutoEnterWaitsForTyping", "abc", "???", kEdit | kAuto, "\bd\r", EDIT_RETURN_ACCEPT, "abd"},
    {"EscapeCancelsAndRestores", "old", "??????", kEdit | kCancel, "xyz\x1b", EDIT_RETURN_CANCEL, "old"},
    {"EscapeIgnoredWithoutCancel", "", "??????", kEdit, "ab\x1b" "c\r", EDIT_RETURN_ACCEPT, "abc"},
    {"ArrowsMoveTheCursor", "", "??????", 0, "abc\x1b[D\x1b[DX\r", EDIT_RETURN_ACCEPT, "aXbc"},
    {"HomeAndEnd", "", "??????", 0, "bc\x1b[HA\x1b[FD\r", EDIT_RETURN_ACCEPT, "AbcD"},
    {"HomeEndVariants", "", "??????", 0, "bc\x1b[1~A\x1bOFD\r", EDIT_RETURN_ACCEPT, "AbcD"},
    {"DeleteKey", "", "??????", 0, "abc\x1b[H\x1b[3~\r", EDIT_RETURN_ACCEPT, "bc"},
    {"ArrowsDoNotCancel", "", "??????", kCancel, "ab\x1b[Dc\r", EDIT_RETURN_ACCEPT, "acb"},
    {"WordStarLeftRight", "", "??????", 0, "ac\x13" "b\x04\x04" "d\r", EDIT_RETURN_ACCEPT, "abcd"},
    {"CtrlYClears", "", "??????", 0, "abc\x19xy\r", EDIT_RETURN_ACCEPT, "xy"},
    {"InsertInFullFieldRefused", "", "???", 0, "abc\x1b[HX\r", EDIT_RETURN_ACCEPT, "abc"},
    {"CallerGoneRestores", "old", "??????", kEdit, "new", EDIT_RETURN_ERROR, "old"},
};

class EditStr : public KitTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditStr, EditsTheField) {
  const EditCase& c = GetParam();
  link.type(c.keys);
  link.hang_up_when_done();
  char buffer[64];
  std::memset(buffer, 0, sizeof buffer);
  // Copies no terminator; the zeros written just before supply it.
  std::memcpy(buffer, c.initial.data(), c.initial.size());
  // The field starts at row 20, column 12, with 0x03 as the normal attribute, 0x21 as the
  // highlight and \xB1 as the filler.
  EXPECT_EQ(od_edit_str(buffer, c.format.c_str(), 20, 12, 0x03, 0x21, '\xB1', c.flags), c.result);
  EXPECT_EQ(std::string(buffer), c.buffer);
  // Afterwards the field shows the buffer in the normal attribute, the rest of it blank-filled.
  std::string shown;
  for (size_t i = 0; i < c.format.size(); ++i) {
    // The cells are indexed from zero, so row 20, column 12 is [19][11].
    const door::Cell& cell = door::kit().screen.cells[19][11 + i];
    shown += static_cast<char>(cell.ch);
    EXPECT_EQ(cell.attrib, 0x03) << i;
  }
  // Also covers cancelling and a lost caller: the screen must return to the old text just as the
  // buffer does. The subtraction cannot wrap, as no expected buffer is longer than its format.
  EXPECT_EQ(shown, c.buffer + std::string(c.format.size() - c.buffer.size(), '\xB1'));
  // The cell right after the field must still be blank, which catches a filler drawn one cell too
  // far.
  EXPECT_EQ(cell(20, 12 + static_cast<int>(c.format.size())).ch, ' ');
}

INSTANTIATE_TEST_SUITE_P(Cases, EditStr, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// A link that notes the field as the caller sees it each time the kit waits for a key.
class WatchingLink : public door::Link {
 public:
  // Keeps only a reference, so the inner link must outlive this one.
  explicit WatchingLink(door::FakeLink& inner) : inner_(inner) {}
  void send(const char* data, size_t length) override { inner_.send(data, length); }
  // Takes its snapshot before asking the inner link, so each entry shows the screen as it stood
  // before the next keys were known.
  int receive(char* buffer, size_t capacity, int timeout_ms) override {
    std::string text;
    std::string attribs;
    for (int column = 12; column < 17; ++column) {
      const door::Cell& c = door::kit().screen.cells[19][column - 1];
      text += static_cast<char>(c.ch);
      // H marks the highlight, n the normal attribute and ? anything else, so one wrong cell shows
      // up at its place in the string.
      attribs += c.attrib == 0x21 ? 'H' : c.attrib == 0x03 ? 'n' : '?';
    }
    seen.push_back(text + "|" + attribs + "|" + std::to_string(door::kit().screen.column));
    return inner_.receive(buffer, capacity, timeout_ms);
  }
  std::vector<std::string> seen;

 private:
  door::FakeLink& inner_;
};

TEST_F(KitTest, EditStrHighlightsTheFieldWhileEditing) {
  WatchingLink watching(link);
  door::kit_attach(&watching, &clock);
  link.type("ab");
  link.type("\b", 10);
  link.type("\r", 10);
  char buffer[8] = "";
  EXPECT_EQ(od_edit_str(buffer, "?????", 20, 12, 0x03, 0x21, '.', 0), EDIT_RETURN_ACCEPT);
  // One entry for each wait. The cursor starts at column 12, stands at 14 after "ab" and goes back
  // to 13 after the backspace, when the erased cell shows the filler again.
  EXPECT_EQ(watching.seen, (std::vector<std::string>{".....|HHHHH|12", "ab...|HHHHH|14", "a....|HHHHH|13"}));
  EXPECT_EQ(row_text(20), std::string(11, ' ') + "a....");
  EXPECT_EQ(attrib_at(20, 12), 0x03);
}

// The telegram window's field: 53 characters at row 20, column 12, ending by itself when full.
TEST_F(KitTest, EditStrTelegramLineEndsWhenFull) {
  std::string typed;
  for (int i = 0; i < 53; ++i) typed += static_cast<char>('a' + i % 26);
  // Sends four keys more than fit, all at once, to show that the editor stops taking keys at the
  // 53rd.
  link.type(typed + "next");
  // Room for 53 characters and the terminating zero.
  char buffer[54] = "";
  EXPECT_EQ(od_edit_str(buffer, std::string(53, '?').c_str(), 20, 12, 3, 0x21, '\xB1',
                        kEdit | kCancel | kAuto),
            EDIT_RETURN_ACCEPT);
  EXPECT_EQ(std::string(buffer), typed);
  EXPECT_EQ(row_text(20), std::string(11, ' ') + typed);
  EXPECT_EQ(od_get_key(false), 'n');  // the next line's keys are left for it
}

TEST_F(KitTest, EditStrRefusesFieldsItCannotShow) {
  char buffer[8] = "";
  // Five cells from column 77 would reach column 81, one past the edge.
  EXPECT_EQ(od_edit_str(buffer, "?????", 1, 77, 3, 0x21, ' ', 0), EDIT_RETURN_ERROR);
  EXPECT_EQ(od_control.od_error, ERR_PARAMETER);
  // The field would end at row 25, column 80, and writing a character there scrolls the whole
  // screen.
  EXPECT_EQ(od_edit_str(buffer, "?????", 25, 76, 3, 0x21, ' ', 0), EDIT_RETURN_ERROR);  // the corner cell
  EXPECT_EQ(od_edit_str(buffer, "", 5, 5, 3, 0x21, ' ', 0), EDIT_RETURN_ERROR);
  EXPECT_EQ(od_edit_str(buffer, "?????", 0, 5, 3, 0x21, ' ', 0), EDIT_RETURN_ERROR);
  caller_plain();
  EXPECT_EQ(od_edit_str(buffer, "?????", 5, 5, 3, 0x21, ' ', 0), EDIT_RETURN_ERROR);
  EXPECT_EQ(od_control.od_error, ERR_NOGRAPHICS);
  // None of the refused calls may have drawn anything, so the checks have to come before the first
  // output.
  EXPECT_EQ(link.sent(), "");
}

}  // namespace
