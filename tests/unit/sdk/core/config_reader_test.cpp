// The kit's configuration reader and the module's extra keywords, read from real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "door/config_reader.h"
#include "door/door.h"
#include "door/kit.h"
#include "fresh_module.h"
#include "sdk/core/config.h"
#include "sdk/core/module.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Everything the file can change, kit and module alike.
struct Settings {
  // The defaults are the state that set_start_state() leaves, so a table row names only what its
  // file changes, and the comparison also proves that nothing else moved. A value changed in one
  // of the two places must be changed in the other.
  std::string info_path = "/cmdline/lord/";
  std::string log_file_name = "/door/QARN001.LOG";
  bool disable_logging = false;
  int node = 1;
  // Not assigned by set_start_state(): this is what a fresh OdControl holds, as with the other kit
  // fields it leaves alone.
  int inactivity = 300;
  bool force_local = false;
  int max_door_time = 0;
  std::string sysop_name = "";
  std::string system_name = "";
  unsigned port_address = 0;
  int irq = 0;
  std::string doorpath = "/door/";
  int nodes = 0;
  int total_npcs = 10;
  int polltime = 50;
  int time_op = 0;
  // Compares every member, but a new one counts only once current() fills it in as well; until
  // then it keeps its default on both sides and proves nothing.
  bool operator==(const Settings&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Settings& s) {
  return os << "{info_path=" << s.info_path << " log=" << s.log_file_name << " disable_logging=" << s.disable_logging
            << " node=" << s.node << " inactivity=" << s.inactivity << " local=" << s.force_local
            << " max_time=" << s.max_door_time << " sysop=" << s.sysop_name << " system=" << s.system_name
            << " port=" << s.port_address << " irq=" << s.irq << " doorpath=" << s.doorpath << " nodes=" << s.nodes
            << " total_npcs=" << s.total_npcs << " polltime=" << s.polltime << " time_op=" << s.time_op << "}";
}

// Collects the settings from the two places they end up in: od_control for the kit's keywords,
// igm() for the module's.
Settings current() {
  Settings s;
  s.info_path = od_control.info_path;
  s.log_file_name = od_control.log_file_name;
  s.disable_logging = od_control.disable_logging;
  s.node = od_control.node;
  s.inactivity = od_control.inactivity_seconds;
  s.force_local = od_control.force_local;
  s.max_door_time = od_control.max_door_time;
  s.sysop_name = od_control.sysop_name;
  s.system_name = od_control.system_name;
  s.port_address = od_control.port_address;
  s.irq = od_control.irq;
  s.doorpath = igm().doorpath;
  s.nodes = igm().nodes;
  s.total_npcs = igm().total_npcs;
  s.polltime = igm().polltime;
  s.time_op = igm().time_op;
  return s;
}

// A visit's state just before the kit reads the file: command-line settings and the module's defaults.
void set_start_state() {
  // Replaces the whole structure, so it has to come before the single assignments.
  od_control = OdControl{};
  od_control.info_path = "/cmdline/lord/";
  od_control.log_file_name = "/door/QARN001.LOG";
  od_control.node = 1;
  // The module's keywords (Nodes, Total_NPCs, PollTime, Multitasker) reach igm() through this
  // callback; without it the kit would read the file and leave them as they were.
  od_control.config_function = MyConfig;
  fresh_module();
  igm().doorpath = "/door/";
  igm().total_npcs = 10;
  igm().polltime = 50;
}

// Runs each test inside its own temporary directory, because the reader resolves relative names
// and the bare-name fallback against the current directory.
class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(tmp_.path());
    set_start_state();
  }
  void TearDown() override {
    // A DoorDir line moves the whole process, so the old directory is restored here, while tmp_
    // still exists, and later tests do not start in a removed one.
    fs::current_path(old_cwd_);
    // Some tests install a callback that holds references to their local vectors; a new OdControl
    // drops it once those are gone.
    od_control = OdControl{};
    fresh_module();
  }
  std::string write(const std::string& name, const std::string& text) { return tmp_.write(name, text); }
  TempDir tmp_;
  // Refers into tmp_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  const fs::path& dir_ = tmp_.path();
  fs::path old_cwd_;
};

struct ConfigCase {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  std::string file;
  // Written with designated initialisers, which must follow the order of the fields in Settings.
  Settings want;
};
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

// Fills lines up to the limit of 256 characters. "SysopName " and 245 letters make 255, so only
// the D of "DisableLogging" still counts, and the name is then cut to 39. "Nodes" and 250 blanks
// make 255 too, so of "78" only the 7 is read.
std::string long_text(char c, size_t n) { return std::string(n, c); }

// Module numbers must start with the number: "Total_NPCs x5" gives 0, while the kit skips to the
// first digit and reads 45 from "MaximumDoorTime x45". Nodes and PollTime wrap at 16 bits with a
// sign (40000 becomes -25536, 70000 becomes 4464); Total_NPCs and Node keep eight bits (300
// becomes 44, 258 becomes 2). Port numbers are hexadecimal from the first hex digit, so "IRQ3"
// gives 3.
const ConfigCase kConfigCases[] = {
    {"BBSDirWithBlankAndComment", "BBSDir C:\\LORD\\ ;LORD lives here\n", {.info_path = "C:/LORD/"}},
    {"BBSDirGetsTrailingSeparator", "BBSDir /srv/lord\n", {.info_path = "/srv/lord/"}},
    {"CommentedDisableLoggingKeepsLog", ";DisableLogging\n", {}},
    {"DisableLogging", "DisableLogging\n", {.disable_logging = true}},
    {"DisableLoggingLowerCase", "disablelogging\n", {.disable_logging = true}},
    {"MultitaskerWinLowerCase", "Multitasker win\n", {.time_op = 6}},
    {"MultitaskerNoneAfterDV", "Multitasker DV\nMultitasker NONE\n", {.time_op = 0}},
    {"MultitaskerOS2TrailingBlanks", "Multitasker\tOS2 \t \n", {.time_op = 7}},
    {"NamesTrimmedAndTabs", "\t SysopName \t Jane Doe \t\nSystemName The Keep\n",
     {.sysop_name = "Jane Doe", .system_name = "The Keep"}},
    {"SetupScreenOrder",
     "SysopName Jane\nSystemName Keep\nBBSDir /srv/lord/\nNodes 4\nTotal_NPCs 12\n;DisableLogging\n;TRUE\n"
     "ShowUninstalled FALSE\nMBBS FALSE\nPollTime 80\nMultitasker NONE\n",
     {.info_path = "/srv/lord/", .sysop_name = "Jane", .system_name = "Keep", .nodes = 4, .total_npcs = 12,
      .polltime = 80}},
    {"ShuffledLinesReadTheSame",
     "Multitasker NONE\nPollTime 80\n;TRUE\nTotal_NPCs 12\nMBBS FALSE\nSystemName Keep\n;DisableLogging\n"
     "Nodes 4\nBBSDir /srv/lord/\nShowUninstalled FALSE\nSysopName Jane\n",
     {.info_path = "/srv/lord/", .sysop_name = "Jane", .system_name = "Keep", .nodes = 4, .total_npcs = 12,
      .polltime = 80}},
    {"LaterLineOverrides", "Nodes 4\nNodes 9\n", {.nodes = 9}},
    {"UnknownAndIgnoredKeywords",
     "FooBar 12\nShowUninstalled TRUE\nMBBS TRUE\nSwappingDir C:\\SWAP\nChatUserColour bright red\n"
     "MondayPagingHours 8:00 22:00\nPersonality Standard\nNoFossil\nLockedBPS 38400\n",
     {}},
    {"NonNumericModuleNumbers", "Nodes abc\nTotal_NPCs x5\nPollTime\n", {.nodes = 0, .total_npcs = 0, .polltime = 0}},
    {"ModuleNumbersTakeSign", "Nodes -3\nPollTime +20\n", {.nodes = -3, .polltime = 20}},
    {"ModuleNumbersCutToFields", "Total_NPCs 300\nPollTime 70000\nNodes 40000\n",
     {.nodes = 40000 - 65536, .total_npcs = 300 - 256, .polltime = 70000 - 65536}},
    {"KitNumbersFromFirstDigit", "Node node#7\nInactivityTimeout about 120s\nMaximumDoorTime x45\n",
     {.node = 7, .inactivity = 120, .max_door_time = 45}},
    {"KitNumberNotNumeric", "InactivityTimeout never\n", {.inactivity = 0}},
    {"NegativeInactivityIsZero", "InactivityTimeout -30\n", {.inactivity = 0}},
    {"NodeCutToEightBits", "Node 258\n", {.node = 2}},
    {"HexFromFirstHexDigit", "PortAddress $2F8\nPortIRQ IRQ3\n", {.port_address = 0x2F8, .irq = 3}},
    {"LocalModeAndLogFileName", "LocalMode\nLogFileName C:\\LOGS\\QARN.LOG\n",
     {.log_file_name = "C:/LOGS/QARN.LOG", .force_local = true}},
    {"EmptyDirectoriesKeepTheirs", "BBSDir\nLogFileName   \n", {}},
    {"OverLongNamesCut", "SysopName " + long_text('s', 50) + "\nSystemName " + long_text('b', 300) + "\n",
     {.sysop_name = long_text('s', 39), .system_name = long_text('b', 39)}},
    // Only the first 256 characters of a line count; the rest is not read as a line of its own.
    {"OverLongLineTailIgnored", "SysopName " + long_text('a', 245) + "DisableLogging\nNodes 2\n",
     {.sysop_name = long_text('a', 39), .nodes = 2}},
    {"TheTwoHundredFiftySixthCharacterCounts", "Nodes" + long_text(' ', 250) + "78\n", {.nodes = 7}},
    {"CrLfLineEnds", "Nodes 3\r\nPollTime 10\r\n", {.nodes = 3, .polltime = 10}},
    // A carriage return ends what counts of a line: the rest of that line is no keyword of its own.
    {"CrInsideALineDropsItsRest", "SysopName Bob\rDisableLogging\r\nPollTime 10\rTotal_NPCs 4\r\nNodes 3\n",
     {.sysop_name = "Bob", .nodes = 3, .polltime = 10}},
    {"EmptyAndBlankLines", "\n   \n\t\n;only a comment\nNodes 6", {.nodes = 6}},
};

class ConfigTable : public ConfigFileTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigTable, ReadsLikeTheKit) {
  std::string path = write("KELMORA.CFG", GetParam().file);
  ASSERT_TRUE(door::read_config_file(path));
  // Compares all settings and not just those in the file, so a keyword that should be ignored but
  // changes something fails here.
  EXPECT_EQ(current(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigTable, ::testing::ValuesIn(kConfigCases),
                         [](const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.name; });

// DoorDir: the kit drops a trailing separator and changes to the directory after the whole file;
// the module keeps it with exactly one separator.
struct DoorDirCase {
  const char* name;
  const char* written;  // relative to the test directory
};
void PrintTo(const DoorDirCase& c, std::ostream* os) { *os << c.name; }

const DoorDirCase kDoorDirCases[] = {
    {"WithTrailingSeparator", "lord/kelmora/"},
    {"WithoutTrailingSeparator", "lord/kelmora"},
    {"DosBackslashes", "lord\\kelmora\\"},
};

class DoorDirTable : public ConfigFileTest, public ::testing::WithParamInterface<DoorDirCase> {};

TEST_P(DoorDirTable, BecomesDoorpathAndCurrentDirectory) {
  // The directory must exist, as the reader changes into it at the end.
  fs::create_directories(dir_ / "lord" / "kelmora");
  std::vector<std::string> seen;
  // Wraps MyConfig instead of replacing it: the value is noted as the kit hands it over, then
  // passed on, so doorpath and nodes are still set.
  od_control.config_function = [&](const char* keyword, const char* value) {
    if (std::string(keyword) == "DOORDIR") seen.push_back(value);
    MyConfig(keyword, value);
  };
  // The directory change waits for the end of the file: a later line still reads from the old one.
  std::string path = write("KELMORA.CFG", std::string("DoorDir ") + GetParam().written + "\nNodes 5\n");
  // Taken before the file is read, because afterwards the current directory is DoorDir itself.
  std::string absolute = fs::current_path().string() + "/lord/kelmora";
  EXPECT_EQ(door::config_value(path, "doordir"), absolute) << "read ahead, as the kit will take it";
  ASSERT_TRUE(door::read_config_file(path));
  // One entry means the callback saw the keyword once, already absolute, with forward slashes and
  // no separator at the end. From "lord\kelmora\" it gets ".../lord/kelmora", and doorpath then
  // becomes ".../lord/kelmora/".
  EXPECT_EQ(seen, std::vector<std::string>{absolute}) << "relative to the start directory";
  EXPECT_EQ(igm().doorpath, absolute + "/");
  EXPECT_EQ(igm().nodes, 5);
  // The system reports the current directory with symbolic links resolved, so the expected path is
  // resolved too.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_ / "lord" / "kelmora"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DoorDirTable, ::testing::ValuesIn(kDoorDirCases),
                         [](const ::testing::TestParamInfo<DoorDirCase>& info) { return info.param.name; });

// A relative BBSDir is LORD's directory seen from where the program was started, not from DoorDir; so
// is a relative LogFileName, which would otherwise land in DoorDir once the kit has moved there.
TEST_F(ConfigFileTest, RelativeDirectoriesAreTakenFromTheStartDirectory) {
  fs::create_directories(dir_ / "kelmora");
  // Kept as text before the read, which leaves the process in kelmora.
  std::string start = fs::current_path().string();
  std::string path = write("KELMORA.CFG", "DoorDir kelmora\nBBSDir ..\\lord\\\nNodes 2\nLogFileName logs\\QARN.LOG\n");
  // Backslashes are turned and the start directory is put in front, but ".." stays as written.
  // Neither ../lord nor logs exists here: the paths are composed without looking at the disk.
  EXPECT_EQ(door::config_value(path, "BBSDir"), start + "/../lord/");
  EXPECT_EQ(door::config_value(path, "Nodes"), "2");
  // A keyword that is not in the file gives no value at all, which a caller can tell from an empty
  // one.
  EXPECT_EQ(door::config_value(path, "SysopName"), std::nullopt);
  ASSERT_TRUE(door::read_config_file(path));
  EXPECT_EQ(od_control.info_path, start + "/../lord/");
  EXPECT_EQ(od_control.door_dir, start + "/kelmora");
  EXPECT_EQ(od_control.log_file_name, start + "/logs/QARN.LOG");
  EXPECT_EQ(fs::current_path(), fs::path(start) / "kelmora");
}

TEST_F(ConfigFileTest, RootDoorDirKeepsItsSeparator) {
  std::string path = write("KELMORA.CFG", "DoorDir /\n");
  ASSERT_TRUE(door::read_config_file(path));
  // The root is the exception to dropping the trailing separator: without it the name would be
  // empty. The module must not add a second one either, so doorpath is "/" and not "//".
  EXPECT_EQ(od_control.door_dir, "/");
  EXPECT_EQ(igm().doorpath, "/");
  EXPECT_EQ(fs::current_path(), fs::path("/"));
}

// The callback sees every non-empty, non-comment line, known or not, with the keyword upper-cased.
TEST_F(ConfigFileTest, CallbackGetsEveryLineUpperCased) {
  std::vector<std::string> calls;
  // Takes the place of MyConfig, so this test sees the raw calls and no module setting changes.
  od_control.config_function = [&](const char* keyword, const char* value) {
    calls.push_back(std::string(keyword) + "=" + value);
  };
  std::string path = write("KELMORA.CFG",
                           "; a comment\nsysopname  Jane Doe \n\nShowUninstalled FALSE\nDisableLogging\n"
                           "ThisKeywordIsMuchLongerThanThirtyTwoCharacters x\n");
  ASSERT_TRUE(door::read_config_file(path));
  // Blanks around the value are gone, a keyword without a value comes with an empty string, and
  // the long keyword is cut to its first 32 characters, ending in "THIRT".
  EXPECT_EQ(calls, (std::vector<std::string>{"SYSOPNAME=Jane Doe", "SHOWUNINSTALLED=FALSE", "DISABLELOGGING=",
                                             "THISKEYWORDISMUCHLONGERTHANTHIRT=x"}));
}

TEST(KitKeywords, AllFiftyOneAreKnownInAnyCase) {
  const char* names[] = {
      "Node", "BBSDir", "DoorDir", "LogFileName", "DisableLogging", "SundayPagingHours", "MondayPagingHours",
      "TuesdayPagingHours", "WednesdayPagingHours", "ThursdayPagingHours", "FridayPagingHours",
      "SaturdayPagingHours", "MaximumDoorTime", "SysopName", "SystemName", "SwappingDisable", "SwappingDir",
      "SwappingNoEMS", "LockedBPS", "SerialPort", "CustomFileName", "CustomFileLine", "InactivityTimeout",
      "PageDuration", "ChatUserColour", "ChatSysopColour", "FileListTitleColour", "FileListNameColour",
      "FileListSizeColour", "FileListDescriptionColour", "FileListOfflineColour", "Personality", "NoFossil",
      "PortAddress", "PortIRQ", "ReceiveBuffer", "TransmitBuffer", "PagePromptColour", "LocalMode",
      "PopupMenuTitleColour", "PopupMenuBorderColour", "PopupMenuTextColour", "PopupMenuKeyColour",
      "PopupMenuHighlightColour", "PopupMenuHighKeyColour", "NoFIFO", "FIFOTriggerSize", "DisableDTR",
      "NoDTRDisable", "RowShifts", "Margins"};
  ASSERT_EQ(std::size(names), 51u);
  EXPECT_EQ(door::kit_keyword_count(), 51);
  // One mark for each index: 51 names on 51 different indexes, with a count of 51, leave no
  // keyword of the kit unnamed and no two names sharing an entry.
  std::vector<bool> found(51, false);
  for (const char* name : names) {
    std::string shouted(name);
    // The cast to unsigned char is needed because toupper() is undefined for negative values,
    // which a plain char can have.
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int index = door::find_kit_keyword(shouted);
    // Stops the test on an unknown name, since -1 must not be used as an index below.
    ASSERT_GE(index, 0) << name;
    EXPECT_FALSE(found[index]) << name;
    found[index] = true;
  }
  // Nodes and Total_NPCs belong to the module, not the kit. "Nodes" and "Nod" also show that the
  // whole name must match: neither a longer word nor a beginning finds "Node".
  EXPECT_EQ(door::find_kit_keyword("Nodes"), -1);
  EXPECT_EQ(door::find_kit_keyword("Total_NPCs"), -1);
  EXPECT_EQ(door::find_kit_keyword("Nod"), -1);
}

// The file is looked for under its full name, then under its bare name in the current directory.
TEST_F(ConfigFileTest, FallsBackToBareNameInCurrentDirectory) {
  write("KELMORA.CFG", "Nodes 7\n");
  // Three ways to write a directory in front of the bare name: slashes, a DOS path with
  // backslashes, and a drive letter alone. Each must come down to KELMORA.CFG in the test's
  // directory.
  for (const char* name : {"/no/such/dir/KELMORA.CFG", "C:\\LORD\\KELMORA\\KELMORA.CFG", "C:KELMORA.CFG"}) {
    // Cleared on each turn, so that the 7 must come from this read and not from the one before.
    igm().nodes = 0;
    EXPECT_TRUE(door::read_config_file(name)) << name;
    EXPECT_EQ(igm().nodes, 7) << name;
  }
  EXPECT_FALSE(door::read_config_file("/no/such/dir/OTHER.CFG"));
  EXPECT_FALSE(door::read_config_file("OTHER.CFG"));
}

// A FIFO would hold the start in its open for ever, /dev/zero would feed it lines without end: only a
// regular file is a configuration file, under its full name or its bare one.
TEST_F(ConfigFileTest, AnythingButARegularFileIsMissing) {
  // Each kind of file is made twice, in etc and in the current directory, so that the fallback to
  // the bare name meets one as well and must refuse it too.
  fs::create_directory(dir_ / "etc");
  ASSERT_EQ(mkfifo((dir_ / "etc" / "FIFO.CFG").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir_ / "FIFO.CFG").c_str(), 0600), 0);
  // The link shows that what counts is the type of the file it points to.
  fs::create_symlink("/dev/zero", dir_ / "etc" / "ZERO.CFG");
  fs::create_symlink("/dev/zero", dir_ / "ZERO.CFG");
  fs::create_directory(dir_ / "etc" / "DIR.CFG");
  fs::create_directory(dir_ / "DIR.CFG");
  for (const char* name : {"FIFO.CFG", "ZERO.CFG", "DIR.CFG"}) {
    EXPECT_FALSE(door::read_config_file((dir_ / "etc" / name).string())) << name;
  }
}

// od_init with the reader on and no file: the message, a log line, and the critical errorlevel.
TEST_F(ConfigFileTest, MissingFileEndsTheStartWithCriticalErrorlevel) {
  std::string log = tmp_.file("QARN001.LOG");
  // The block runs in a child process, so nothing it changes in memory reaches the parent; the
  // text sent and the log come back as files in the temporary directory.
  EXPECT_EXIT(
      {
        door::VirtualClock clock;
        door::FakeLink link(clock);
        door::kit_attach(&link, &clock);
        od_control.log_file_name = log;
        od_control.config_reader = true;
        od_control.config_file = (dir_ / "missing" / "NOPE.CFG").string();
        od_control.before_exit = [&] {
          // The link is gone with the child, so its output is saved on the way out, after the
          // message was sent.
          tmp_.write("sent.txt", link.sent());
        };
        od_init();
      },
      ::testing::ExitedWithCode(OD_EXIT_CRITICAL), "");
  // The caller gets the message with CR LF, and the log must hold the same text.
  EXPECT_NE(tmp_.read("sent.txt").find("Unable to access configuration file.\r\n"), std::string::npos);
  EXPECT_NE(tmp_.read("QARN001.LOG").find("Unable to access configuration file."), std::string::npos);
}

}  // namespace
