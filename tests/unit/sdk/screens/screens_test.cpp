// Screen files and archives: which form a caller gets, the archive reader's display, the pause after a
// screen for terminals that answer Ctrl-E, and the clear for RIP callers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "sdk/screens/archive.h"
#include "sdk/core/module.h"
#include "sdk/screens/screens.h"

namespace {

namespace fs = std::filesystem;

// A module directory of its own for each test.
class ScreenTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    igm() = Module{};
    igm().executable = "qarnair";  // the archives are named after the program
    char pattern[] = "/tmp/qarnair-screens-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    igm().doorpath = dir_.string() + "/";
  }
  void TearDown() override {
    fs::remove_all(dir_);
    igm() = Module{};
    KitTest::TearDown();
  }

  void Write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  // An archive of the given entries, each given as the lines of a screen file.
  void WriteArchive(const std::string& name, const std::map<std::string, std::string>& entries, ArchiveText text) {
    std::string archive = "lines before the first entry are ignored\r\n", error;
    for (const auto& [entry, content] : entries) ASSERT_TRUE(PackArchiveEntry(entry, content, text, archive, error)) << error;
    Write(name, archive);
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_ / name); }

  fs::path dir_;
};

// Where each form of the screen "JOUSBACK" may be found; each says its own name when shown.
enum Place : unsigned {
  kRipFile = 1, kRipArchive = 2, kAnsiFile = 4, kAnsiArchive = 8, kPlainFile = 16, kPlainArchive = 32,
};

struct FallbackCase {
  const char* name;
  bool rip, ansi;
  unsigned places;
  const char* shown;  // what row 1 shows; "" when nothing was found
  friend void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }
};

class SendFileFallback : public ScreenTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(SendFileFallback, ShowsTheFirstFormFound) {
  const FallbackCase& c = GetParam();
  od_control.user_rip = c.rip;
  od_control.user_ansi = c.ansi;
  if (c.places & kRipFile) Write("JOUSBACK.RIP", "rip file\r\n");
  if (c.places & kAnsiFile) Write("JOUSBACK.ANS", "\x1b[1mansi file\r\n");
  if (c.places & kPlainFile) Write("JOUSBACK.ASC", "plain file\r\n");
  // Every archive exists and holds another entry; only some hold the screen.
  auto entries = [&](Place place, const char* text) {
    std::map<std::string, std::string> e{{"QARNMAIN", "another screen\r\n"}};
    if (c.places & place) e["JOUSBACK"] = text;
    return e;
  };
  WriteArchive("QARNRIP.ART", entries(kRipArchive, "rip archive\r\n"), ArchiveText::kCoded);
  WriteArchive("QARNANS.ART", entries(kAnsiArchive, "\x1b[1mansi archive\r\n"), ArchiveText::kCoded);
  WriteArchive("QARNASC.ART", entries(kPlainArchive, "plain archive\n"), ArchiveText::kPlain);

  EXPECT_EQ(g_send_file("JOUSBACK"), *c.shown ? 1 : 0);
  EXPECT_EQ(row_text(1), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SendFileFallback,
    ::testing::Values(
        FallbackCase{"AnsiFileFirst", false, true, kAnsiFile | kAnsiArchive | kPlainFile | kRipFile, "ansi file"},
        FallbackCase{"AnsiArchiveWithoutTheFile", false, true, kAnsiArchive | kPlainFile, "ansi archive"},
        FallbackCase{"PlainFileWithoutAnyAnsi", false, true, kPlainFile | kPlainArchive, "plain file"},
        FallbackCase{"PlainArchiveLast", false, true, kPlainArchive, "plain archive"},
        FallbackCase{"NoFormAnywhere", false, true, kRipFile | kRipArchive, ""},
        FallbackCase{"RipFileFirst", true, true, kRipFile | kAnsiFile | kPlainFile, "rip file"},
        FallbackCase{"RipArchiveWithoutTheFile", true, true, kRipArchive | kAnsiFile, "rip archive"},
        FallbackCase{"RipCallerWithAnsiGetsAnsi", true, true, kAnsiFile | kPlainFile, "ansi file"},
        FallbackCase{"RipCallerWithoutAnsiGetsPlain", true, false, kAnsiFile | kAnsiArchive | kPlainFile, "plain file"},
        FallbackCase{"PlainCallerGetsPlain", false, false, kRipFile | kAnsiFile | kAnsiArchive | kPlainArchive,
                     "plain archive"}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// Something other than a regular file under a screen's or an archive's name: a FIFO would hold the node
// in its open, /dev/zero would feed it without end, a directory holds nothing. Each counts as missing,
// so the next form is shown.
enum class Hostile { kFifo, kDevZero, kDirectory };

struct HostileCase {
  const char* name;
  Hostile kind;
  bool screen_file;  // in the ANSI screen file's place
  bool archive;      // in the ANSI archive's place
  const char* shown;
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

class HostileScreens : public ScreenTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  void PutInPlace(const std::string& name, Hostile kind) {
    switch (kind) {
      case Hostile::kFifo:
        ASSERT_EQ(mkfifo((dir_ / name).c_str(), 0600), 0);
        break;
      case Hostile::kDevZero:
        fs::create_symlink("/dev/zero", dir_ / name);
        break;
      case Hostile::kDirectory:
        fs::create_directory(dir_ / name);
        break;
    }
  }
};

TEST_P(HostileScreens, CountAsMissing) {
  const HostileCase& c = GetParam();
  if (c.screen_file) {
    PutInPlace("QARNMAIN.ANS", c.kind);
  } else {
    Write("QARNMAIN.ANS", "ansi file\r\n");
  }
  if (c.archive) {
    PutInPlace("QARNANS.ART", c.kind);
  } else {
    WriteArchive("QARNANS.ART", {{"QARNMAIN", "ansi archive\r\n"}}, ArchiveText::kCoded);
  }
  Write("QARNMAIN.ASC", "plain file\r\n");
  EXPECT_EQ(g_send_file("QARNMAIN"), 1);
  EXPECT_EQ(row_text(1), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, HostileScreens,
    ::testing::Values(HostileCase{"FifoFile", Hostile::kFifo, true, false, "ansi archive"},
                      HostileCase{"FifoArchive", Hostile::kFifo, false, true, "ansi file"},
                      HostileCase{"FifoFileAndArchive", Hostile::kFifo, true, true, "plain file"},
                      HostileCase{"DevZeroFile", Hostile::kDevZero, true, false, "ansi archive"},
                      HostileCase{"DevZeroFileAndArchive", Hostile::kDevZero, true, true, "plain file"},
                      HostileCase{"DirectoryFile", Hostile::kDirectory, true, false, "ansi archive"},
                      HostileCase{"DirectoryFileAndArchive", Hostile::kDirectory, true, true, "plain file"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// An archive line longer than the format allows is cut to it; the rest of that line is no line of its own.
TEST_F(ScreenTest, ArchiveLinesAreBoundToTheFormatsLength) {
  std::string archive;
  std::string error;
  ASSERT_TRUE(PackArchiveEntry("LONG", "x\r\n", ArchiveText::kPlain, archive, error)) << error;
  std::string stored_x = archive.substr(archive.find("\r\n") + 2, archive.rfind("\r\n") - archive.find("\r\n") - 2);
  // A stored line of 600 bytes whose first byte is the stored "x" and whose tail would read as "x" lines.
  std::string long_line = stored_x + std::string(kArchiveLineMax - 1, stored_x[0]) + std::string(300, stored_x[0]);
  archive = archive.substr(0, archive.find("\r\n") + 2) + long_line + "\r\n";
  Write("QARNASC.ART", archive);
  std::FILE* file = std::fopen((dir_ / "QARNASC.ART").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  ArchiveReader reader(file);
  ASSERT_TRUE(reader.find("LONG"));
  std::string line;
  ASSERT_TRUE(reader.next_line(line));
  EXPECT_EQ(line.size(), kArchiveLineMax);
  EXPECT_FALSE(reader.next_line(line)) << "the cut tail is not a line";
  std::fclose(file);
}

TEST_F(ScreenTest, FileNamesAreFoundWithoutRegardToCase) {
  Write("empty.ans", "pack\r\n");
  EXPECT_EQ(g_send_file("Empty"), 1);
  EXPECT_EQ(row_text(1), "pack");
}

TEST_F(ScreenTest, MissingArchivesAreNotCreated) {
  EXPECT_EQ(g_send_file("JOUSBACK"), 0);
  EXPECT_FALSE(Exists("QARNANS.ART"));
  EXPECT_FALSE(Exists("QARNASC.ART"));
  EXPECT_FALSE(Exists("QARNRIP.ART"));
}

TEST_F(ScreenTest, ArchiveEntryNamesMatchWithoutRegardToCase) {
  WriteArchive("QARNANS.ART", {{"JOUSBACK", "field\r\n"}}, ArchiveText::kCoded);
  EXPECT_EQ(SendArchive("jousback", -4), 1);
  EXPECT_EQ(row_text(1), "field");
}

TEST_F(ScreenTest, PlainArchiveLinesEachGetALineEnd) {
  WriteArchive("QARNASC.ART", {{"SCORLIST", "one\r\n\r\nthree\r\n"}}, ArchiveText::kPlain);
  EXPECT_EQ(SendArchive("SCORLIST", -5), 1);
  EXPECT_EQ(row_text(1), "one");
  EXPECT_EQ(row_text(2), "");
  EXPECT_EQ(row_text(3), "three");
  EXPECT_EQ(cursor(), std::make_pair(4, 1));
}

TEST_F(ScreenTest, AnsiArchiveLinesGetNoLineEndOfTheirOwn) {
  WriteArchive("QARNANS.ART", {{"SCORLIST", "one\r\ntwo"}}, ArchiveText::kCoded);
  EXPECT_EQ(SendArchive("SCORLIST", -4), 1);
  EXPECT_EQ(row_text(2), "two");
  EXPECT_EQ(cursor(), std::make_pair(2, 4));
}

TEST_F(ScreenTest, AKeyEndsAnArchiveEntryAndIsSpent) {
  std::string long_screen;
  for (int i = 1; i <= 20; ++i) long_screen += "line " + std::to_string(i) + "\n";
  WriteArchive("QARNASC.ART", {{"QARNINST", long_screen}}, ArchiveText::kPlain);
  link.type("x");
  EXPECT_EQ(SendArchive("QARNINST", -5), 1);
  EXPECT_EQ(row_text(1), "line 1");
  EXPECT_EQ(row_text(2), "");
  EXPECT_EQ(od_get_key(false), 0) << "the key that ended the screen is not passed on";
}

TEST_F(ScreenTest, AnUnknownKindOrAMissingEntryShowsNothing) {
  WriteArchive("QARNANS.ART", {{"JOUSBACK", "field\r\n"}}, ArchiveText::kCoded);
  EXPECT_EQ(SendArchive("JOUSBACK", -6), 0);
  EXPECT_EQ(SendArchive("HORSBACK", -4), 0);
  EXPECT_EQ(link.sent(), "");
}

// Terminals that answer Ctrl-E send junk for the ENQ bytes of a screen: half a second after each
// screen the keys that came in meanwhile are thrown away.
TEST_F(ScreenTest, AnsweredPauseSwallowsTheKeysTypedMeanwhile) {
  Write("QARNMAIN.ANS", "menu\r\n");
  igm().answered = 1;
  int64_t start = clock.monotonic_ms();
  link.type("\x05junk", 100);
  link.type("k", 2000);
  EXPECT_EQ(g_send_file("QARNMAIN"), 1);
  EXPECT_GE(clock.monotonic_ms() - start, 440);
  EXPECT_LT(clock.monotonic_ms() - start, 2000);
  EXPECT_EQ(od_get_key(true), 'k');
}

TEST_F(ScreenTest, NoPauseForOtherTerminals) {
  Write("QARNMAIN.ANS", "menu\r\n");
  int64_t start = clock.monotonic_ms();
  link.type("a");
  EXPECT_EQ(g_send_file("QARNMAIN"), 1);
  EXPECT_EQ(clock.monotonic_ms(), start);
  EXPECT_EQ(od_get_key(false), 'a');
}

TEST_F(ScreenTest, AnsweredPauseAlsoFollowsAScreenNotFound) {
  igm().answered = 1;
  link.type("junk", 100);
  EXPECT_EQ(g_send_file("NOWHERE"), 0);
  EXPECT_EQ(od_get_key(false), 0);
}

TEST_F(ScreenTest, ClearShowsTheKeyPadToRipCallers) {
  Write("ZEP_KEYS.RIP", "!|keys");
  od_control.user_rip = true;
  od_printf("old text");
  g_clr_scr();
  EXPECT_NE(link.sent().find("!|keys"), std::string::npos);
  EXPECT_EQ(row_text(1), "!|keys");
  EXPECT_EQ(cursor(), std::make_pair(3, 1));
  EXPECT_EQ(attrib_at(3, 1), 0x07);
}

TEST_F(ScreenTest, ClearIsOnlyAClearForOtherCallers) {
  Write("ZEP_KEYS.RIP", "!|keys");
  od_printf("old text");
  g_clr_scr();
  EXPECT_EQ(link.sent().find("!|keys"), std::string::npos);
  EXPECT_EQ(row_text(1), "");
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

}  // namespace
