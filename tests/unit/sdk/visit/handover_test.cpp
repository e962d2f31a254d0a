// LORD's hand-over file in and out, the node file, the presence file and the node's leftover files,
// on a LORD directory written byte by byte here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door.h"
#include "host_files_fixture.h"
#include "sdk/core/module.h"
#include "sdk/files/files.h"
#include "sdk/visit/handover.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs lordinfo and WriteLordInfo on a small LORD directory in a temporary root and checks what
// ends up in igm() and od_control and which bytes go back to disk. SetUp writes the player and
// node files and resets both globals; a test then puts its own INFO.1 in place, calls lordinfo,
// and calls WriteLordInfo after that if it checks the way back. Starts that must fail end their
// process, so they run in death-test children: the parent's globals stay as they were, but changes
// to the files are seen by both.
constexpr int kRecord = 236;

// The end follows the last line too, so an empty line still yields a line end and no lines at all
// yield an empty text.
std::string Join(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// A LORD record holding only an alias and a real name (length byte, then the field's bytes).
std::string Record(const std::string& name, const std::string& real_name) {
  // Each replace swaps as many bytes as the text has, so the record stays at 236 bytes and record
  // n starts at n * 236. The alias has bytes 1 to 20, because the length byte of the real name
  // sits at 21.
  std::string record(kRecord, '\0');
  record[0] = static_cast<char>(name.size());
  record.replace(1, name.size(), name);
  record[21] = static_cast<char>(real_name.size());
  record.replace(22, real_name.size(), real_name);
  return record;
}

// EXPECT_EXIT matches standard error only, while the messages of lordinfo go to standard output,
// so descriptor 1 is pointed at standard error first. The flush comes before that, or text
// buffered earlier would land in the matched output. Call it only in a death test's child, since
// the redirection is not undone.
void LordInfoShowingStdout() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  lordinfo();
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(lord_);
    fs::create_directories(kelmora_);
    std::string players;
    // Accounts count from 0, so 13 records end at account 12, the one kJohnSmith names, and 13 is
    // the first account that cannot be loaded.
    for (int account = 0; account < 13; ++account) {
      players += Record("Player " + std::to_string(account), "Real " + std::to_string(account));
    }
    WriteFile(lord_ / "PLAYER.DAT", players);
    WriteFile(lord_ / "NODE1.DAT", "line 1\r\nline 2\r\nline 3\r\n");

    // Both globals outlive a test. They are reset before the paths and the node are set, as a
    // later reset would wipe those again.
    igm() = Module{};
    od_control = OdControl{};
    od_control.disable_logging = true;
    od_control.prog_name = "The Brenwick Tournament of Kelmora v2.00";
    igm().doorpath = kelmora_.string() + "/";
    od_control.info_path = lord_.string() + "/";
    igm().node = "1";
  }
  // The 1 in the name is the node that SetUp puts in igm().node; another node there would need
  // another file name here.
  void WriteHandOver(const std::vector<std::string>& lines, const char* end = "\r\n") {
    WriteFile(lord_ / "INFO.1", Join(lines, end));
  }
  void WriteFile(const fs::path& path, const std::string& bytes) { root_.write(Name(path), bytes); }
  std::string ReadFile(const fs::path& path) { return root_.read(Name(path)); }
  // root_ takes names relative to its own directory, so the full path of lord/INFO.1 is cut back
  // to just that.
  std::string Name(const fs::path& path) { return path.lexically_relative(root_.path()).string(); }

  // Must stay declared before lord_ and kelmora_: members are initialised in the order of
  // declaration, and both paths are built from this one.
  TempDir root_;
  fs::path lord_ = root_.path() / "lord";
  fs::path kelmora_ = root_.path() / "kelmora";
};

// As the cases below use the lines: 1 account, 2 graphics level, 3 RIP, 4 fairy, 5 minutes left, 6
// handle, 7 and 8 first and last name, 9 com port, 10 caller speed, 11 port speed, 14 clean mode.
const std::vector<std::string> kJohnSmith = {"12", "3", "RIP NO", "FAIRY NO", "45", "Johnny", "John",
                                             "Smith", "1", "14400", "0", "FOSSIL", "In the inn",
                                             "CLEAN MODE OFF"};

// Lines count from 1 and must exist, as nothing checks the index. The list is taken by value, so
// kJohnSmith stays as it is and calls can be nested to change several lines.
std::vector<std::string> With(std::vector<std::string> lines, size_t line, const std::string& value) {
  lines[line - 1] = value;
  return lines;
}

struct HandOverCase {
  const char* name;
  std::vector<std::string> lines;
  const char* line_end;
  int8_t majorbbs;
  // What the kit and the hand-over record take from it.
  int account;
  bool ansi, rip, fairy, clean;
  // Held to 0 through 32767: 2147483648 gives 32767 and a huge negative number gives 0. Text that
  // is no number, such as "lots", gives 60.
  int minutes;
  const char* user_name;
  const char* handle;
  // Counts from 0, so com port 1 becomes 0 and com port 2 becomes 1. Com port 0 gives 0 as well;
  // only a baud of 0 tells that local session apart.
  int port;
  // With both speeds above zero the port speed wins: 2400 and 38400 give 38400. A caller speed of
  // 0 gives 0 whatever the port speed, unless majorbbs is 1: then 0 and 19200 give 19200.
  long baud;
  // Written back at the end; empty: the lines as read.
  std::vector<std::string> written;
};

// Longer than each name field: the handle is cut to 35 characters, the first and last name to 24
// each. The joined user name is cut once more to 35, which leaves 24, a space and 10.
const std::string kLong(40, 'n');

const HandOverCase kHandOverCases[] = {
    {"JohnSmith", kJohnSmith, "\r\n", 0, 12, true, false, false, false, 45, "John Smith", "Johnny", 0, 14400, {}},
    {"LineFeedsOnly", kJohnSmith, "\n", 0, 12, true, false, false, false, 45, "John Smith", "Johnny", 0, 14400, {}},
    {"EmptyLastName", With(kJohnSmith, 8, ""), "\r\n", 0, 12, true, false, false, false, 45, "John", "Johnny", 0,
     14400, {}},
    {"ComPortZeroIsLocal", With(With(kJohnSmith, 9, "0"), 11, "19200"), "\r\n", 0, 12, true, false, false, false,
     45, "John Smith", "Johnny", 0, 0, {}},
    {"ComPortTwo", With(kJohnSmith, 9, "2"), "\r\n", 0, 12, true, false, false, false, 45, "John Smith", "Johnny",
     1, 14400, {}},
    {"BothSpeedsTakeThePortSpeed", With(With(kJohnSmith, 10, "2400"), 11, "38400"), "\r\n", 0, 12, true, false,
     false, false, 45, "John Smith", "Johnny", 0, 38400, {}},
    {"MajorBbsTakesThePortSpeed", With(With(kJohnSmith, 10, "0"), 11, "19200"), "\r\n", 1, 12, true, false, false,
     false, 45, "John Smith", "Johnny", 0, 19200, {}},
    {"NoCallerSpeedIsLocal", With(With(kJohnSmith, 10, "0"), 11, "19200"), "\r\n", 0, 12, true, false, false, false,
     45, "John Smith", "Johnny", 0, 0, {}},
    {"RipYesKeepsAnsiOnAPlainLevel", With(With(kJohnSmith, 2, "1"), 3, "rip yes"), "\r\n", 0, 12, true, true, false,
     false, 45, "John Smith", "Johnny", 0, 14400, With(With(kJohnSmith, 2, "5"), 3, "RIP YES")},
    {"PlainCaller", With(kJohnSmith, 2, "1"), "\r\n", 0, 12, false, false, false, false, 45, "John Smith", "Johnny",
     0, 14400, {}},
    {"FairyAndCleanModeInAnyCase", With(With(kJohnSmith, 4, "Fairy Yes"), 14, "clean mode on"), "\r\n", 0, 12, true,
     false, true, true, 45, "John Smith", "Johnny", 0, 14400,
     With(With(kJohnSmith, 4, "FAIRY YES"), 14, "CLEAN MODE ON")},
    {"InternalPort", With(kJohnSmith, 12, "INTERNAL"), "\r\n", 0, 12, true, false, false, false, 45, "John Smith",
     "Johnny", 0, 14400, {}},
    {"LongTextsAreCutToTheirFields",
     With(With(With(With(kJohnSmith, 6, kLong), 7, kLong), 8, kLong), 13, std::string(70, 's')), "\r\n", 0, 12, true,
     false, false, false, 45, "nnnnnnnnnnnnnnnnnnnnnnnn nnnnnnnnnn", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 0, 14400,
     With(With(With(With(kJohnSmith, 6, std::string(35, 'n')), 7, std::string(24, 'n')), 8, std::string(24, 'n')), 13,
          std::string(59, 's'))},
    // Numbers from outside are held to their fields: more minutes than 16 bits hold would wrap to an
    // immediate end, a speed beyond 32 bits would go back as another number.
    {"NumbersHeldToTheirFields",
     With(With(With(kJohnSmith, 5, "2147483648"), 10, "99999999999999999"), 11, "-7"), "\r\n", 1, 12, true, false,
     false, false, 32767, "John Smith", "Johnny", 0, 2147483647,
     With(With(With(kJohnSmith, 5, "32767"), 10, "2147483647"), 11, "0")},
    {"NumbersBeyondALong", With(With(kJohnSmith, 5, "-99999999999999999999999"), 10, "99999999999999999999999"),
     "\r\n", 0, 12, true, false, false, false, 0, "John Smith", "Johnny", 0, 2147483647,
     With(With(kJohnSmith, 5, "0"), 10, "2147483647")},
    {"CarriageReturnsOnly", kJohnSmith, "\r", 0, 12, true, false, false, false, 45, "John Smith", "Johnny", 0, 14400,
     {}},
    {"UnreadableNumbersLeaveTheirFields", With(With(kJohnSmith, 5, "lots"), 10, "fast"), "\r\n", 0, 12, true, false,
     false, false, 60, "John Smith", "Johnny", 0, 0, With(With(kJohnSmith, 5, "60"), 10, "0")},
};

class HandOverLines : public HandOver, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOverLines, AreReadIntoTheKitAndWrittenBackWithDosLineEnds) {
  const HandOverCase& c = GetParam();
  WriteHandOver(c.lines, c.line_end);
  // Set before lordinfo, which chooses between the two speeds by it.
  igm().majorbbs = c.majorbbs;

  lordinfo();

  EXPECT_EQ(igm().read_lord, 1);
  EXPECT_EQ(igm().lord.account, c.account);
  EXPECT_EQ(igm().player.account, c.account);
  // Each record carries its own index in the alias, so this shows that the right record was loaded
  // and not merely that the number was read.
  EXPECT_STREQ(igm().player.plain_name, ("Player " + std::to_string(c.account)).c_str());
  EXPECT_EQ(od_control.user_ansi, c.ansi);
  EXPECT_EQ(od_control.user_rip, c.rip);
  EXPECT_EQ(igm().lord.has_fairy, c.fairy ? 1 : 0);
  EXPECT_EQ(igm().lord.clean_mode, c.clean ? 1 : 0);
  EXPECT_EQ(od_control.user_timelimit, c.minutes);
  EXPECT_EQ(od_control.user_name, c.user_name);
  EXPECT_EQ(od_control.user_handle, c.handle);
  EXPECT_EQ(od_control.port, c.port);
  EXPECT_EQ(od_control.baud, c.baud);
  EXPECT_EQ(od_control.node, 1);

  WriteLordInfo();
  // Line ends come back as CR LF whichever kind was read, and the switch words come back in
  // capitals.
  EXPECT_EQ(ReadFile(lord_ / "INFO.1"), Join(c.written.empty() ? c.lines : c.written, "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, HandOverLines, ::testing::ValuesIn(kHandOverCases),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) { return info.param.name; });

TEST_F(HandOver, TheKitsTimeLimitGoesBackAsTheMinutesLeft) {
  WriteHandOver(kJohnSmith);
  lordinfo();
  // Differs from the 45 that was read, so a line merely kept from the input would be noticed.
  od_control.user_timelimit = 17;
  WriteLordInfo();
  EXPECT_EQ(ReadFile(lord_ / "INFO.1"), Join(With(kJohnSmith, 5, "17"), "\r\n"));
}

TEST_F(HandOver, HostFilesAreFoundWithoutRegardToCase) {
  fs::rename(lord_ / "PLAYER.DAT", lord_ / "player.dat");
  WriteFile(lord_ / "info.1", Join(kJohnSmith, "\r\n"));
  lordinfo();
  EXPECT_STREQ(igm().player.plain_name, "Player 12");
  WriteLordInfo();
  EXPECT_FALSE(fs::exists(lord_ / "INFO.1")) << "the hand-over file goes back where LORD wrote it";
  EXPECT_EQ(ReadFile(lord_ / "info.1"), Join(kJohnSmith, "\r\n"));
}

TEST_F(HandOver, PresenceFileSaysWhoIsOnTheNodeAndWhere) {
  WriteHandOver(kJohnSmith);
  // Longer than the new contents, so the size check below fails if old bytes are left behind the
  // new ones.
  WriteFile(kelmora_ / "ZEP_IGMS.1", std::string(100, 'x'));
  lordinfo();
  std::string presence = ReadFile(kelmora_ / "ZEP_IGMS.1");
  // 21 bytes of player name padded with zeros, 40 of program name, which this one fills exactly,
  // and 2 for account 12, low byte first.
  ASSERT_EQ(presence.size(), 63u);
  EXPECT_EQ(presence.substr(0, 21), std::string("Player 12") + std::string(12, '\0'));
  EXPECT_EQ(presence.substr(21, 40), "The Brenwick Tournament of Kelmora v2.00");
  EXPECT_EQ(presence.substr(61), std::string("\x0c\x00", 2));
}

struct NodeFileCase {
  const char* name;
  const char* text;
  unsigned address;
  int irq;
};

// The word stands after three other lines, and its first four letters decide: PORTS is accepted,
// POR and LOCAL are not. The address is hexadecimal in either case, and the numbers may follow on
// lines of their own.
const NodeFileCase kNodeFileCases[] = {
    {"PortWord", "a\r\nb\r\nc\r\nPORT 3F8 4\r\n", 0x3F8, 4},
    {"PortWordAcrossLines", "a\nb\nc\nPORT\n2f8\n3\n", 0x2F8, 3},
    {"LongerWordStartingWithPort", "a\nb\nc\nPORTS 3E8 5\n", 0x3E8, 5},
    {"OtherWord", "a\nb\nc\nLOCAL 3F8 4\n", 0x111, 9},
    {"ShortWord", "a\nb\nc\nPOR 3F8 4\n", 0x111, 9},
    {"TooFewLines", "a\nb\n", 0x111, 9},
    {"NoNumbers", "a\nb\nc\nPORT none\n", 0x111, 9},
};

class NodeFile : public HandOver, public ::testing::WithParamInterface<NodeFileCase> {};

TEST_P(NodeFile, GivesTheSerialPortOnlyAfterThePortWord) {
  WriteHandOver(kJohnSmith);
  WriteFile(lord_ / "NODE1.DAT", GetParam().text);
  // Values that no case has in its text, so a field left alone can be told from one that was read.
  od_control.port_address = 0x111;
  od_control.irq = 9;
  lordinfo();
  EXPECT_EQ(od_control.port_address, GetParam().address);
  EXPECT_EQ(od_control.irq, GetParam().irq);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeFile, ::testing::ValuesIn(kNodeFileCases),
                         [](const ::testing::TestParamInfo<NodeFileCase>& info) { return info.param.name; });

// A FIFO would hold the start in its open for ever, /dev/zero would feed it without end.
enum class Hostile { kFifo, kDevZero, kDirectory };

// The old entry is removed first because none of the three calls replaces an existing file.
// Removing a name that does not exist is no error, so this also serves for INFO.1, which SetUp
// does not write.
void PutInPlace(const fs::path& path, Hostile kind) {
  fs::remove(path);
  switch (kind) {
    case Hostile::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Hostile::kDevZero:
      fs::create_symlink("/dev/zero", path);
      break;
    case Hostile::kDirectory:
      fs::create_directory(path);
      break;
  }
}

class HostileNodeFile : public HandOver, public ::testing::WithParamInterface<Hostile> {};

// Unlike the hand-over file, an unusable node file does not stop the start: the visit is read and
// the port address keeps its preset value.
TEST_P(HostileNodeFile, CountsAsOneWithoutAPortWord) {
  WriteHandOver(kJohnSmith);
  PutInPlace(lord_ / "NODE1.DAT", GetParam());
  od_control.port_address = 0x111;
  lordinfo();
  EXPECT_EQ(igm().read_lord, 1);
  EXPECT_EQ(od_control.port_address, 0x111u);
}

class HostileHandOverFile : public HandOver, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileHandOverFile, CountsAsMissing) {
  PutInPlace(lord_ / "INFO.1", GetParam());
  EXPECT_EXIT(LordInfoShowingStdout(), ::testing::ExitedWithCode(1), "ERROR:\a\a .*/lord/INFO.1 Does not exist!");
}

const Hostile kHostileKinds[] = {Hostile::kFifo, Hostile::kDevZero, Hostile::kDirectory};
// The enumerator's value is the index, so the names must keep the order of Hostile, and a new kind
// needs a name here as well as a place in kHostileKinds.
std::string HostileName(const ::testing::TestParamInfo<Hostile>& info) {
  const char* names[] = {"Fifo", "DevZero", "Directory"};
  return names[static_cast<int>(info.param)];
}
INSTANTIATE_TEST_SUITE_P(Kinds, HostileNodeFile, ::testing::ValuesIn(kHostileKinds), HostileName);
INSTANTIATE_TEST_SUITE_P(Kinds, HostileHandOverFile, ::testing::ValuesIn(kHostileKinds), HostileName);

TEST_F(HandOver, AMissingNodeFileIsCreatedEmpty) {
  WriteHandOver(kJohnSmith);
  fs::remove(lord_ / "NODE1.DAT");
  lordinfo();
  EXPECT_TRUE(fs::exists(lord_ / "NODE1.DAT"));
  EXPECT_EQ(igm().read_lord, 1);
}

// Start-up failures end the program before the kit runs, with their message on standard output.
using HandOverDeath = HandOver;


// Each step mends the cause before it and sets up another, so every child ends on its own message.
// A cause left in place could end a later child first.
TEST_F(HandOverDeath, EachStartFailureEndsWithErrorlevelOne) {
  EXPECT_EXIT(LordInfoShowingStdout(), ::testing::ExitedWithCode(1), "ERROR:\a\a .*/lord/INFO.1 Does not exist!");

  WriteHandOver(With(kJohnSmith, 1, "twelve"));
  EXPECT_EXIT(LordInfoShowingStdout(), ::testing::ExitedWithCode(1), "holds no account number");

  WriteHandOver(With(kJohnSmith, 1, "13"));
  EXPECT_EXIT(LordInfoShowingStdout(), ::testing::ExitedWithCode(1), "Account 13 could not be loaded");

  WriteHandOver(kJohnSmith);
  {
    // Another program holds the node file for itself throughout the shared open's wait (which passes on
    // a virtual clock).
    int holder = open((lord_ / "NODE1.DAT").c_str(), O_RDWR);
    ASSERT_EQ(take_share_lock(holder, F_WRLCK, 0), 0);
    // Attached in the parent before the child starts, so the child waits for the lock on this
    // clock and not in real time.
    door::VirtualClock clock;
    door::kit_attach(nullptr, &clock);
    EXPECT_EXIT(LordInfoShowingStdout(), ::testing::ExitedWithCode(1), "ERROR OPENING .*/lord/NODE1.DAT");
    // Detached while clock still exists, so the kit is not left with a pointer to it after the
    // block.
    door::kit_attach(nullptr, nullptr);
    // Closing gives up the lock, so the next start gets past the node file and fails at the
    // presence file.
    close(holder);
  }

  igm().doorpath = root_.file("nowhere/");
  EXPECT_EXIT(LordInfoShowingStdout(), ::testing::ExitedWithCode(1), "ERROR OPENING .*/nowhere/ZEP_IGMS.1");
}

// A presence file that cannot be filled (a full disk) is said to be so, and the empty file goes again.
TEST_F(HandOverDeath, APresenceFileThatCannotBeWrittenIsSaidAndRemoved) {
  WriteHandOver(kJohnSmith);
  // Set before the child starts, so that the child's write to the presence file is the one that
  // fails.
  host_test::full_disk_for("ZEP_IGMS.1");
  EXPECT_EXIT(LordInfoShowingStdout(), ::testing::ExitedWithCode(1), "ERROR WRITING .*/kelmora/ZEP_IGMS.1");
  // The child works in the same directory, so its removal of the file can be checked from here.
  EXPECT_FALSE(fs::exists(kelmora_ / "ZEP_IGMS.1"));
}

}  // namespace
