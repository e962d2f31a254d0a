// The .ART archive format: line scrambling, the writer and the reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sdk/screens/archive.h"

namespace {

using namespace std::string_literals;

// What the reader needs of a stored line: no byte that ends a line, no leading white space, no "@#".
void ExpectReadable(const std::string& stored) {
  // Must come first, because the checks below read stored[0].
  ASSERT_FALSE(stored.empty());
  // The s suffix keeps the leading NUL in the set; as a plain C string the set would end there and
  // match nothing.
  EXPECT_EQ(stored.find_first_of("\0\n\r"s), std::string::npos);
  EXPECT_EQ(std::string(" \t\v\f").find(stored[0]), std::string::npos) << "leading white space";
  EXPECT_NE(stored.compare(0, 2, "@#"), 0);
}

struct AwkwardLine {
  const char* name;
  std::string line;
  // Prints the case name in failure messages instead of the raw bytes of the line.
  friend void PrintTo(const AwkwardLine& c, std::ostream* os) { *os << c.name; }
};

class ScrambleRoundTrip : public ::testing::TestWithParam<AwkwardLine> {};

TEST_P(ScrambleRoundTrip, DescramblesToTheLine) {
  const std::string& line = GetParam().line;
  std::optional<std::string> stored = ScrambleArchiveLine(line);
  ASSERT_TRUE(stored.has_value());
  ExpectReadable(*stored);
  EXPECT_EQ(DescrambleArchiveLine(*stored), line);
}

// Several cases aim at the first stored byte, since the reader would skip white space there or
// take "@#" for a header. In "x%\b" the order changes so that % comes first: 25 + 1B is 40, the @,
// and 08 + 1B is 23, the #.
INSTANTIATE_TEST_SUITE_P(
    Archive, ScrambleRoundTrip,
    ::testing::Values(
        AwkwardLine{"Empty", ""},                                   // the reader skips empty lines
        AwkwardLine{"OneByte", "x"},
        AwkwardLine{"FiveBytes", "abcde"},                          // fewer than the swapped bytes
        AwkwardLine{"AnsiRowWithCrLf", "\x1b[0;1;44m\xdb\xdb\xb2 Brenwick \x1b[0m\r\n"},
        AwkwardLine{"LoneLineFeed", "\xc4\xc4\xc4\n"},
        AwkwardLine{"OnlyCrLf", "\r\n"},
        AwkwardLine{"StoredBlankFirst", "a\x05z"},                  // 05 + 27 is a blank
        AwkwardLine{"StoredTabFirst", "\xeez"},                     // EE + 27 is a tab
        AwkwardLine{"StoredHeaderFirst", "x%\b"},                   // would be stored as "@#..."
        AwkwardLine{"OneByteStoredBlank", "\x05"},
        AwkwardLine{"BlanksInside", "   a   b"},
        AwkwardLine{"EscapeAtEnd", "text\x1b"},
        AwkwardLine{"HighGlyphs", "\xb0\xb1\xb2\xdb\xdc\xdd\xde\xdf\xfe\xff"},
        AwkwardLine{"ControlGlyphs", "\x01\x02\x03\x04\x06\x0e\x0f\x10\x1e\x1f\x7f"},
        AwkwardLine{"LongLine", std::string(300, '\xcd') + "!"}),
    [](const ::testing::TestParamInfo<AwkwardLine>& info) { return std::string(info.param.name); });

struct Unstorable {
  const char* name;
  std::string line;
  friend void PrintTo(const Unstorable& c, std::ostream* os) { *os << c.name; }
};

class ScrambleRefuses : public ::testing::TestWithParam<Unstorable> {};

TEST_P(ScrambleRefuses, LinesItCannotKeep) { EXPECT_FALSE(ScrambleArchiveLine(GetParam().line).has_value()); }

// The offset of 27 wraps within a byte, so E5 + 1B becomes 00, EF + 1B becomes 0A and F2 + 1B
// becomes 0D, each of which would break the stored line. A line ending in a blank is refused too.
INSTANTIATE_TEST_SUITE_P(
    Archive, ScrambleRefuses,
    ::testing::Values(Unstorable{"TrailingBlank", "score "}, Unstorable{"OnlyBlanks", "   "},
                      Unstorable{"Sigma", "a\xe5z"},           // would be stored as NUL
                      Unstorable{"Intersection", "a\xefz"},    // would be stored as LF
                      Unstorable{"GreaterOrEqual", "a\xf2z"},  // would be stored as CR
                      Unstorable{"Nul", "a\0z"s}),
    [](const ::testing::TestParamInfo<Unstorable>& info) { return std::string(info.param.name); });

// Every byte but the four refused ones, in seeded random lines of random length.
TEST(Scramble, RandomLinesRoundTrip) {
  std::mt19937 random(20240601);
  std::string alphabet;
  // Starts at 1 to leave out NUL; the other three refused bytes are skipped by value.
  for (int c = 1; c < 256; ++c) {
    if (c != 0xe5 && c != 0xef && c != 0xf2) alphabet.push_back(static_cast<char>(c));
  }
  for (int n = 0; n < 2000; ++n) {
    std::string line(random() % 40, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    // A trailing blank would be refused, so it is replaced. Lengths run from 0 to 39, and back()
    // may not be called on an empty line.
    if (!line.empty() && line.back() == ' ') line.back() = '.';
    std::optional<std::string> stored = ScrambleArchiveLine(line);
    ASSERT_TRUE(stored.has_value()) << n;
    ExpectReadable(*stored);
    ASSERT_EQ(DescrambleArchiveLine(*stored), line) << n;
  }
}

// Archives already written must stay readable: the offset and the swap count are part of the format.
TEST(Scramble, StoredFormIsStable) {
  // Each byte goes up by 27 and the order changes: the letters are stored as C, K, B, A, U, S, O,
  // J, which become ^, f, ], \, p, n, j, e.
  EXPECT_EQ(ScrambleArchiveLine("JOUSBACK"), std::optional<std::string>("^f]\\pnje"));
  EXPECT_EQ(DescrambleArchiveLine("^f]\\pnje"), "JOUSBACK");
}

// Reads an archive held in memory.
class MemoryArchive {
 public:
  explicit MemoryArchive(const std::string& bytes)
      : bytes_(bytes), file_(fmemopen(bytes_.data(), bytes_.size(), "r")) {}
  // The stream closes before bytes_ is destroyed, as it reads straight from that buffer.
  ~MemoryArchive() {
    if (file_) std::fclose(file_);
  }
  // A copy would close the same stream twice.
  MemoryArchive(const MemoryArchive&) = delete;
  MemoryArchive& operator=(const MemoryArchive&) = delete;

  // The lines of entry `name`, or nothing when it is not found.
  std::optional<std::vector<std::string>> entry(const std::string& name) {
    // Goes back to the start so that one archive can be asked for several entries in any order.
    std::rewind(file_);
    ArchiveReader reader(file_);
    if (!reader.find(name)) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (reader.next_line(line)) lines.push_back(line);
    return lines;
  }

 private:
  // Must stay declared before file_: members are initialised in this order, and fmemopen needs the
  // finished copy.
  std::string bytes_;
  FILE* file_;
};

// Returns one packed entry, so results can be joined with + into a larger archive. It uses EXPECT
// because ASSERT cannot be used in a function that returns a value.
std::string Pack(const std::string& name, const std::string& content, ArchiveText text) {
  std::string archive, error;
  EXPECT_TRUE(PackArchiveEntry(name, content, text, archive, error)) << error;
  return archive;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line;
  return all;
}

// Mixes the line ends: CR LF, a lone LF after the long line, and none after the last. The long
// line is 120 + 7 + 200 bytes and its LF, 328 in all.
const std::string kAnsiScreen =
    "\x1b[2J\x1b[1;44m\xc9" + std::string(77, '\xcd') + "\xbb\r\n" +
    "\x1b[0;33m  The \x1b[1mJoust\x1b[0m   \r\n" +  // blanks before the line end stay
    "\r\n" + std::string(120, 'x') + "\x1b[0;32m" + std::string(200, '^') + "\n" +  // cut in pieces
    "\x1b[0m";

TEST(ArchiveRoundTrip, AnsiEntryComesBackByteForByte) {
  MemoryArchive archive(Pack("JOUSBACK", kAnsiScreen, ArchiveText::kCoded));
  std::optional<std::vector<std::string>> lines = archive.entry("JOUSBACK");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(Joined(*lines), kAnsiScreen);
  // Uncut, the screen has five lines, so a sixth shows that the long one was split.
  EXPECT_GT(lines->size(), 5u) << "the long line is cut into pieces of the format's length";
}

TEST(ArchiveRoundTrip, PlainEntryLinesComeBackWithoutLineEnds) {
  MemoryArchive archive(Pack("QARNMAIN", "  Brenwick  \r\n\r\n+---+\nlast", ArchiveText::kPlain));
  // Plain text loses trailing blanks but keeps leading ones, empty lines stay as entries, and the
  // last line needs no line end.
  EXPECT_EQ(archive.entry("QARNMAIN"), (std::vector<std::string>{"  Brenwick", "", "+---+", "last"}));
}

TEST(ArchiveRoundTrip, NamesMatchWithoutRegardToCase) {
  MemoryArchive archive(Pack("JOUSBACK", "field\n", ArchiveText::kPlain));
  EXPECT_TRUE(archive.entry("jousback").has_value());
  EXPECT_TRUE(archive.entry("JousBack").has_value());
  // The whole name has to match: neither a shorter nor a longer one will do.
  EXPECT_FALSE(archive.entry("JOUSBAC").has_value());
  EXPECT_FALSE(archive.entry("JOUSBACKS").has_value());
}

TEST(ArchiveRoundTrip, AnEntryEndsAtTheNextHeader) {
  MemoryArchive archive(Pack("FIRST", "one\ntwo\n", ArchiveText::kPlain) +
                        Pack("SECOND", "three\n", ArchiveText::kPlain));
  EXPECT_EQ(archive.entry("FIRST"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(archive.entry("second"), (std::vector<std::string>{"three"}));
}

TEST(ArchiveRoundTrip, LinesBeforeTheFirstHeaderAndEmptyNamesAreIgnored) {
  // Stored lines that would descramble to plausible names, placed where no entry begins.
  std::string stored_name = *ScrambleArchiveLine("LOST");
  std::string junk = stored_name + "\r\n\r\n   \t\r\n";
  // Two headers without a name, one bare and one holding the stored form of an empty line. Neither
  // may open an entry, so the LOST line after the first stays hidden and a search for "" finds
  // nothing.
  std::string nameless = "@#\r\n" + stored_name + "\r\n" + "@#" + *ScrambleArchiveLine("") + "\r\n";
  MemoryArchive archive(junk + nameless + Pack("FOUND", "here\n", ArchiveText::kPlain));
  EXPECT_FALSE(archive.entry("LOST").has_value());
  EXPECT_FALSE(archive.entry("").has_value());
  EXPECT_EQ(archive.entry("FOUND"), (std::vector<std::string>{"here"}));
}

TEST(ArchiveRoundTrip, ReadsArchivesWithLineFeedsOnly) {
  std::string archive = Pack("A", "x\n\ny\n", ArchiveText::kPlain);
  std::string unix_ends;
  for (char c : archive) {
    // Only line ends change here, because a stored line never holds a CR itself.
    if (c != '\r') unix_ends.push_back(c);
  }
  MemoryArchive memory(unix_ends);
  EXPECT_EQ(memory.entry("A"), (std::vector<std::string>{"x", "", "y"}));
}

TEST(ArchiveRoundTrip, EveryStoredLineFitsTheFormat) {
  std::string archive = Pack("JOUSBACK", kAnsiScreen, ArchiveText::kCoded) +
                        Pack("QARNINST", std::string(250, '-') + "\n", ArchiveText::kPlain);
  size_t start = 0;
  while (start < archive.size()) {
    size_t end = archive.find("\r\n", start);
    // Has to stop the test: with npos, end + 2 would wrap round to 1 and the loop would start
    // again.
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    std::string stored = archive.substr(start, end - start);
    EXPECT_LE(stored.size(), kArchiveLineMax);
    // Headers begin with "@#" on purpose, so they are checked for length only.
    if (stored.compare(0, 2, "@#") != 0) ExpectReadable(stored);
    start = end + 2;
  }
}

TEST(ArchiveRoundTrip, TextAfterCtrlZIsNotPartOfTheScreen) {
  MemoryArchive archive(Pack("SAUCE", "art\r\n\x1aSAUCE00 title", ArchiveText::kCoded));
  // The Ctrl-Z (1A) and everything behind it are dropped, while the CR LF before it stays.
  EXPECT_EQ(archive.entry("SAUCE"), (std::vector<std::string>{"art\r\n"}));
}

struct PackFailure {
  const char* name;
  std::string entry;
  std::string content;
  ArchiveText text;
  std::string error;  // the part of the message that says what is wrong
  friend void PrintTo(const PackFailure& c, std::ostream* os) { *os << c.name; }
};

class PackRefuses : public ::testing::TestWithParam<PackFailure> {};

TEST_P(PackRefuses, LeavesTheArchiveUnchanged) {
  const PackFailure& c = GetParam();
  // Starts with some text so that a partly written entry would show. UnstorableByte fails only on
  // its third line, after two good ones that must not be left behind.
  std::string archive = "before", error;
  EXPECT_FALSE(PackArchiveEntry(c.entry, c.content, c.text, archive, error));
  EXPECT_EQ(archive, "before");
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

// Coded text keeps blanks before a line end, but a final line without one cannot end in them. The
// run of 300 blanks fails for a related reason: wherever it is cut, the piece would end in a
// blank. SIXTEENCHARACTER is 16 characters long, which is already too many for a name.
INSTANTIATE_TEST_SUITE_P(
    Archive, PackRefuses,
    ::testing::Values(
        PackFailure{"UnstorableByte", "X", "ok\nok\n\xe5 sigma\n", ArchiveText::kPlain, "line 3: holds the byte 0xE5"},
        PackFailure{"AnsiEndsInBlanks", "X", "row\r\n\x1b[44m   ", ArchiveText::kCoded, "line 2: ends in blanks"},
        PackFailure{"PlainLineTooLong", "X", std::string(300, '=') + "\n", ArchiveText::kPlain,
                    "line 1: longer than 261"},
        PackFailure{"LongRunOfBlanks", "X", "\x1b[44m" + std::string(300, ' ') + "|\r\n", ArchiveText::kCoded,
                    "line 1: too long"},
        PackFailure{"EmptyName", "", "x\n", ArchiveText::kPlain, "entry name"},
        PackFailure{"NameTooLong", "SIXTEENCHARACTER", "x\n", ArchiveText::kPlain, "entry name"},
        PackFailure{"NameWithBlank", "TWO WORDS", "x\n", ArchiveText::kPlain, "entry name"}),
    [](const ::testing::TestParamInfo<PackFailure>& info) { return std::string(info.param.name); });

}  // namespace
