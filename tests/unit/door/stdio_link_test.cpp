// The real link on pipes: what reaches the caller's terminal, what comes back as keys, and when the
// connection counts as gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "door/link.h"
#include "temp_dir.h"

namespace {

struct CharsetCase {
  const char* name;
  bool local;
  bool terminal;
  const char* override_env;
  const char* locale;
  bool utf8;
};
void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

const CharsetCase kCharsetCases[] = {
    {"LocalUtf8Terminal", true, true, nullptr, "C.UTF-8", true},
    {"LocalUtf8LowerCase", true, true, nullptr, "en_GB.utf8", true},
    {"LocalLatin1Terminal", true, true, nullptr, "en_US.ISO-8859-1", false},
    {"LocalNoLocale", true, true, nullptr, nullptr, false},
    {"LocalNotATerminal", true, false, nullptr, "C.UTF-8", false},
    {"RemoteNeverTranslated", false, true, nullptr, "C.UTF-8", false},
    {"OverrideCp437", true, true, "cp437", "C.UTF-8", false},
    {"OverrideUtf8ForRemote", false, false, "utf8", nullptr, true},
    {"OverrideUtf8Dash", false, true, "UTF-8", "C", true},
    {"OverrideNonsenseIgnored", true, true, "latin1", "C.UTF-8", true},
};

class CharsetChoice : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetChoice, TranslatesOnlyWhereNobodyElseDoes) {
  const CharsetCase& c = GetParam();
  EXPECT_EQ(door::wants_utf8(c.local, c.terminal, c.override_env, c.locale), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetChoice, ::testing::ValuesIn(kCharsetCases),
                         [](const ::testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

TEST(Cp437Table, GlyphsForTheControlRangeButTerminalControlsStay) {
  EXPECT_EQ(door::cp437_to_utf8(0x05), "\u2663");  // the club the art uses
  EXPECT_EQ(door::cp437_to_utf8(0x01), "\u263A");
  EXPECT_EQ(door::cp437_to_utf8(0x1A), "\u2192");
  EXPECT_EQ(door::cp437_to_utf8(0x7F), "\u2302");
  EXPECT_EQ(door::cp437_to_utf8(0xB1), "\u2592");
  EXPECT_EQ(door::cp437_to_utf8(0xDB), "\u2588");
  EXPECT_EQ(door::cp437_to_utf8(0xFF), "\u00A0");
  EXPECT_EQ(door::cp437_to_utf8('A'), "A");
  for (unsigned char control : {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1B})
    EXPECT_EQ(door::cp437_to_utf8(control), std::string(1, static_cast<char>(control))) << int(control);
}

TEST(Cp437Table, UpperHalfRoundTripsAndControlGlyphsDoNotComeBack) {
  for (int c = 0x80; c < 0x100; ++c) {
    std::string utf8(door::cp437_to_utf8(static_cast<unsigned char>(c)));
    uint32_t cp = 0;
    if (utf8.size() == 2)
      cp = ((utf8[0] & 0x1Fu) << 6) | (utf8[1] & 0x3Fu);
    else
      cp = ((utf8[0] & 0x0Fu) << 12) | ((utf8[1] & 0x3Fu) << 6) | (utf8[2] & 0x3Fu);
    EXPECT_EQ(door::unicode_to_cp437(cp), c);
  }
  EXPECT_EQ(door::unicode_to_cp437('q'), 'q');
  EXPECT_EQ(door::unicode_to_cp437(0x2190), -1);  // the arrow glyph of ESC must not type an ESC
  EXPECT_EQ(door::unicode_to_cp437(0x1F600), -1);
}

// A link whose stdin and stdout are the ends of two pipes.
class PipeLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(to_door_), 0);
    ASSERT_EQ(pipe(from_door_), 0);
    link_ = std::make_unique<door::StdioLink>(to_door_[0], from_door_[1]);
  }
  void TearDown() override {
    link_.reset();
    for (int fd : {to_door_[0], to_door_[1], from_door_[0], from_door_[1]})
      if (fd >= 0) close(fd);
  }
  void type(const std::string& bytes) { ASSERT_EQ(write(to_door_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  std::string shown() {
    link_->flush();
    char buffer[4096];
    ssize_t n = read(from_door_[0], buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  std::string receive(int timeout_ms = 0) {
    char buffer[64];
    int n = link_->receive(buffer, sizeof buffer, timeout_ms);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  int to_door_[2] = {-1, -1};
  int from_door_[2] = {-1, -1};
  std::unique_ptr<door::StdioLink> link_;
};

TEST_F(PipeLink, RemoteCallersGetRawCp437) {
  link_->send("\x1b[1;31m\xDB\x05\r\n", 11);
  EXPECT_EQ(shown(), "\x1b[1;31m\xDB\x05\r\n");
}

TEST_F(PipeLink, LocalUtf8TerminalGetsGlyphs) {
  link_->set_utf8(true);
  link_->send("\x1b[0m\xC9\xCD\xBB\x05\r\n", 10);
  EXPECT_EQ(shown(), "\x1b[0m\u2554\u2550\u2557\u2663\r\n");
}

// A plain caller's clear is a form feed; the local terminal must clear as the shadow screen does, not
// show the glyph or move a line down.
TEST_F(PipeLink, LocalUtf8TerminalIsClearedByAFormFeed) {
  link_->set_utf8(true);
  link_->send("menu\x0c" "sheet", 10);
  EXPECT_EQ(shown(), "menu\x1b[2J\x1b[Hsheet");
}

TEST_F(PipeLink, OutputWaitsUntilTheNextWaitForInput) {
  link_->send("hello", 5);
  type("k");
  EXPECT_EQ(receive(), "k");
  char buffer[16];
  EXPECT_EQ(read(from_door_[0], buffer, sizeof buffer), 5);
}

TEST_F(PipeLink, NothingTypedIsZero) {
  char buffer[4];
  EXPECT_EQ(link_->receive(buffer, sizeof buffer, 0), 0);
}

TEST_F(PipeLink, Utf8KeysComeBackAsCp437EvenWhenSplit) {
  link_->set_utf8(true);
  type("a\xC3");
  EXPECT_EQ(receive(), "a");
  type("\xA9z");
  EXPECT_EQ(receive(), "\x82z");  // é
  type("\xE2\x86\x90!");           // an arrow glyph is no key
  EXPECT_EQ(receive(), "!");
}

TEST_F(PipeLink, EndOfInputIsAHangUpForGood) {
  type("x");
  close(to_door_[1]);
  to_door_[1] = -1;
  EXPECT_EQ(receive(), "x");
  char buffer[4];
  EXPECT_EQ(link_->receive(buffer, sizeof buffer, 0), -1);
  EXPECT_EQ(link_->receive(buffer, sizeof buffer, -1), -1);
}

TEST_F(PipeLink, ClosedReaderStopsOutputWithoutKillingTheDoor) {
  // A started kit ignores SIGPIPE, so a write to nobody fails instead of killing the door.
  auto old = signal(SIGPIPE, SIG_IGN);
  close(from_door_[0]);
  from_door_[0] = -1;
  link_->send("bye", 3);
  link_->flush();
  char buffer[4];
  EXPECT_EQ(link_->receive(buffer, sizeof buffer, 0), -1);
  signal(SIGPIPE, old);
}

// ---- The watched file: another node leaves actions in the module directory ----

class WatchedFile : public PipeLink {
 protected:
  TempDir dir;
  // Waits without a time limit: only a key or the watched file can end it.
  int wait() {
    char buffer[16];
    return link_->receive(buffer, sizeof buffer, -1);
  }
  bool changed_now() {
    char buffer[16];
    link_->receive(buffer, sizeof buffer, 0);
    return link_->take_file_change();
  }
};

TEST_F(WatchedFile, AWriterClosingTheFileEndsTheWait) {
  ASSERT_TRUE(link_->watch_file(dir.path().string(), "ACTION.2", false));
  dir.write("ACTION.2", std::string(392, 'a'));
  EXPECT_EQ(wait(), 0);
  EXPECT_TRUE(link_->take_file_change());
  EXPECT_FALSE(link_->take_file_change()) << "reported once";
}

// A file its writer keeps open (a game written as it is played) wakes its watcher at every write, and only
// a watcher who asked for that.
TEST_F(WatchedFile, EveryWriteCountsOnlyWhenAskedFor) {
  for (bool every_write : {false, true}) {
    std::string name = every_write ? "QARNLIVE.2" : "QARNLIVE.3";
    int fd = ::open(dir.file(name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(link_->watch_file(dir.path().string(), name, every_write));
    ASSERT_EQ(::write(fd, "entry", 5), 5);
    EXPECT_EQ(changed_now(), every_write);
    ::close(fd);
    EXPECT_TRUE(changed_now()) << "closed after writing";
    ::unlink(dir.file(name).c_str());
    EXPECT_EQ(changed_now(), every_write) << "removed";
  }
}

TEST_F(WatchedFile, OnlyItsOwnNameCountsWithoutRegardToCase) {
  ASSERT_TRUE(link_->watch_file(dir.path().string(), "ACTION.2", false));
  dir.write("ACTION.3", "for another node");
  dir.write("QARN002.LOG", "a log line");
  EXPECT_FALSE(changed_now());
  dir.write("action.2", "written by a module with a lower-case name");
  EXPECT_TRUE(changed_now());
}

TEST_F(WatchedFile, ARenameIntoPlaceCountsAndOneAwayDoesNot) {
  ASSERT_TRUE(link_->watch_file(dir.path().string(), "ACTION.2", false));
  std::string staged = dir.write("STAGED", "x");
  EXPECT_FALSE(changed_now());
  ASSERT_EQ(std::rename(staged.c_str(), dir.file("ACTION.2").c_str()), 0);
  EXPECT_TRUE(changed_now());
  ASSERT_EQ(std::rename(dir.file("ACTION.2").c_str(), dir.file("ACTTEMP.2").c_str()), 0);
  EXPECT_FALSE(changed_now()) << "the receiver taking its batch wakes nobody";
}

TEST_F(WatchedFile, AKeyStillComesWithAChange) {
  ASSERT_TRUE(link_->watch_file(dir.path().string(), "ACTION.2", false));
  dir.write("ACTION.2", "x");
  type("k");
  EXPECT_EQ(receive(-1), "k");
  EXPECT_TRUE(link_->take_file_change());
}

TEST_F(WatchedFile, TheWatchEndsWithItsDirectory) {
  std::filesystem::path gone = dir.path() / "kelmora";
  std::filesystem::create_directory(gone);
  ASSERT_TRUE(link_->watch_file(gone.string(), "ACTION.2", false));
  EXPECT_TRUE(link_->watching());
  std::filesystem::remove(gone);
  EXPECT_EQ(wait(), 0);
  EXPECT_TRUE(link_->take_file_change()) << "whoever waits must look again, in passes";
  EXPECT_FALSE(link_->watching());
}

TEST_F(WatchedFile, NoDirectoryNoWatch) {
  EXPECT_FALSE(link_->watch_file(dir.file("missing"), "ACTION.2", false));
  EXPECT_FALSE(link_->watching());
}

TEST(NetworkFileSystems, AreKnownByTheirType) {
  struct Case { int64_t type; bool network; };
  const Case cases[] = {
      {0x6969, true},              // NFS
      {0xFF534D42, true},          // CIFS
      {0xFE534D42, true},          // SMB2
      {0x517B, true},              // SMB
      {0x65735546, true},          // FUSE (sshfs)
      {0xEF53, false},             // ext2/3/4
      {0x58465342, false},         // XFS
      {0x01021994, false},         // tmpfs
      {0x9123683E, false},         // Btrfs
  };
  for (const Case& c : cases) EXPECT_EQ(door::is_network_file_system(c.type), c.network) << std::hex << c.type;
}

}  // namespace

// What the caller's side has not taken yet counts as still on the line (a socket, as a BBS hands a door
// its caller; a pseudo-terminal cannot tell and says 0).
TEST(SocketLink, QueuedCountsWhatTheCallerHasNotTaken) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  {
    door::StdioLink link(ends[0], ends[0]);
    link.send("0123456789", 10);
    EXPECT_EQ(link.queued(), 10u);  // still in the link's own buffer
    link.flush();
    EXPECT_GE(link.queued(), 10u);  // written, not taken
    char buffer[64];
    ssize_t got = 0;
    while (got < 10) {
      ssize_t n = read(ends[1], buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      got += n;
    }
    EXPECT_EQ(link.queued(), 0u);
  }
  close(ends[0]);
  close(ends[1]);
}

// A caller's line that takes nothing (a socket whose peer does not read, a terminal nobody reads) never
// holds the visit in a write: the flush returns with the rest kept, the link says since when the line
// has taken nothing, and once the caller reads again the rest goes out at the next wait.
TEST(StalledLine, AWriteNeverBlocksAndTheLineSaysItTakesNothing) {
  for (bool terminal : {false, true}) {
    int door_end = -1, caller_end = -1;
    if (terminal) {
      caller_end = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(caller_end, 0);
      ASSERT_EQ(grantpt(caller_end), 0);
      ASSERT_EQ(unlockpt(caller_end), 0);
      door_end = open(ptsname(caller_end), O_RDWR | O_NOCTTY);
    } else {
      int ends[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
      door_end = ends[0];
      caller_end = ends[1];
    }
    ASSERT_GE(door_end, 0);
    {
      door::StdioLink link(door_end, door_end);
      link.open();
      const std::string screen(64 * 1024, 'x');
      for (int i = 0; i < 64; ++i) link.send(screen.data(), screen.size());  // far more than any buffer holds
      link.flush();
      EXPECT_GE(link.stalled_since(), 0) << "terminal " << terminal;
      EXPECT_GT(link.queued(), 0u);

      fcntl(caller_end, F_SETFL, fcntl(caller_end, F_GETFL) | O_NONBLOCK);
      char buffer[65536];
      size_t taken = 0;
      for (int i = 0; i < 100000 && link.stalled_since() >= 0; ++i) {  // the caller reads again
        ssize_t n = read(caller_end, buffer, sizeof buffer);
        if (n > 0) taken += static_cast<size_t>(n);
        char key;
        link.receive(&key, 1, 0);
      }
      EXPECT_EQ(link.stalled_since(), -1) << "terminal " << terminal;
      EXPECT_GT(taken, 0u);
      link.close();
    }
    close(door_end);
    close(caller_end);
  }
}
