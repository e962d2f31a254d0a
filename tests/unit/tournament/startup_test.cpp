// The program's start: the command-line forms, the paths made from them, and a visit's start order.
#include "tournament/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door.h"
#include "fresh_module.h"
#include "kit_fixture.h"
#include "sdk/core/module.h"
#include "sdk/visit/security.h"
#include "temp_dir.h"
#include "tournament/identity.h"

namespace {

namespace fs = std::filesystem;

// argv as main gets it, from a list of words.
struct Args {
  // The pointers lead into the strings held in words_, so the words are moved in first and not
  // changed afterwards, and an Args is used where it was made: a copy's pointers would still lead
  // to the first object's strings. The closing null stands at argv[argc], as main's does, and
  // argc() does not count it.
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// The name becomes the last part of the test's name, so it must be unique in its table and hold
// only letters, digits and underscores.
struct FormCase {
  const char* name;
  std::vector<std::string> words;
  StartForm form;
};

// A node is one to four letters or digits: "1234" starts a visit, "12345" gets the usage. The
// three command words are longer than four characters, so none of them could also be a node.
const FormCase kFormCases[] = {
    {"NoArgument", {"qarnair"}, StartForm::kUsage},
    {"ConfigInAnyCase", {"qarnair", "Config"}, StartForm::kSetup},
    {"ConfigUpperCase", {"qarnair", "CONFIG"}, StartForm::kSetup},
    {"MaintainInAnyCase", {"qarnair", "maintain"}, StartForm::kMaintenance},
    {"VerifyInAnyCase", {"qarnair", "Verify"}, StartForm::kVerify},
    {"NodeAlone", {"qarnair", "1"}, StartForm::kVisit},
    {"NodeOfLettersAndDigits", {"qarnair", "a7Z", "/bbs/lord/"}, StartForm::kVisit},
    {"FourCharacterNode", {"qarnair", "1234", "/bbs/lord/"}, StartForm::kVisit},
    {"FiveCharacterNode", {"qarnair", "12345"}, StartForm::kUsage},
    {"NodeWithAPath", {"qarnair", "../1"}, StartForm::kUsage},
    {"NegativeNode", {"qarnair", "-1"}, StartForm::kUsage},
    {"EmptyNode", {"qarnair", ""}, StartForm::kUsage},
};

class Forms : public ::testing::TestWithParam<FormCase> {};

TEST_P(Forms, AreToldApartByTheFirstArgument) {
  Args args(GetParam().words);
  EXPECT_EQ(ChooseForm(args.argc(), args.argv()), GetParam().form);
}

INSTANTIATE_TEST_SUITE_P(Cases, Forms, ::testing::ValuesIn(kFormCases),
                         [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// The number is padded to three digits but never cut: 42 becomes 042, while 1234 keeps its four
// digits.
TEST(LogFileName, IsTheNodeInThreeDigits) {
  EXPECT_EQ(LogFileName("1"), "QARN001.LOG");
  EXPECT_EQ(LogFileName("42"), "QARN042.LOG");
  EXPECT_EQ(LogFileName("1234"), "QARN1234.LOG");
  EXPECT_EQ(LogFileName("ab"), "QARN000.LOG") << "a node that is not a number logs as node 0";
  EXPECT_EQ(LogFileName(nullptr), "QARN000.LOG");
}

// A start path with a slash in it is resolved against the current directory, dropping "./" steps.
// A bare name says nothing of where it was found, so the installed program's own path decides, as
// it does when a relative path has no current directory to stand on.
TEST(ModuleDirectory, IsWhereTheProgramWasStartedFrom) {
  const std::string cwd = "/bbs/";
  const std::string installed = "/usr/lib/qarnair/qarnair";
  EXPECT_EQ(ModuleDirectory("/bbs/lord/kelmora/qarnair", cwd, installed), "/bbs/lord/kelmora/");
  EXPECT_EQ(ModuleDirectory("lord/kelmora/qarnair", cwd, installed), "/bbs/lord/kelmora/");
  EXPECT_EQ(ModuleDirectory("./././qarnair", cwd, installed), "/bbs/") << "the link's directory, not the program's";
  EXPECT_EQ(ModuleDirectory("qarnair", cwd, installed), "/usr/lib/qarnair/") << "found on PATH";
  EXPECT_EQ(ModuleDirectory("kelmora/qarnair", "", installed), "/usr/lib/qarnair/") << "no current directory";
}

// The result ends in one slash whether or not the argument had one, so file names can be appended
// to it directly. A null argument gives the start directory itself.
TEST(CommandLineDirectory, IsMadeAbsoluteAgainstTheStartDirectory) {
  EXPECT_EQ(CommandLineDirectory("/bbs/lord", "/bbs/"), "/bbs/lord/");
  EXPECT_EQ(CommandLineDirectory("lord/", "/bbs/"), "/bbs/lord/");
  EXPECT_EQ(CommandLineDirectory(nullptr, "/bbs/"), "/bbs/");
}

// The result stays within 0 to 32767, and text after the leading digits is ignored. 2147483648 is
// one more than a 32-bit int holds, and the rows of nines overflow 64 bits too: they must end at
// the limit on their own side, not wrap round.
TEST(MinutesArgument, IsHeldToTheMinutesAHandOverCanCarry) {
  EXPECT_EQ(MinutesArgument("30"), 30);
  EXPECT_EQ(MinutesArgument("0"), 0);
  EXPECT_EQ(MinutesArgument("-5"), 0);
  EXPECT_EQ(MinutesArgument("45 minutes"), 45);
  EXPECT_EQ(MinutesArgument("many"), 0);
  EXPECT_EQ(MinutesArgument("2147483648"), 32767);
  EXPECT_EQ(MinutesArgument("99999999999999999999999"), 32767);
  EXPECT_EQ(MinutesArgument("-99999999999999999999999"), 0);
}

// The form is an input here: host_form is handed to ReadVisitArguments, which does not work it out
// from the words.
struct ArgumentsCase {
  const char* name;
  std::vector<std::string> words;
  bool host_form;
  const char* info_path;
  int majorbbs;
  int minutes;  // -1: none given
};

// In the LORD form the directory is the third word, and any fourth word sets majorbbs. In the host
// form the text and the code come first, so the minutes are the fifth word. Any sixth word sets
// majorbbs, and it is also the directory unless it is "mbbs", which leaves the start directory in
// force.
const ArgumentsCase kArgumentsCases[] = {
    {"LordFormNodeOnly", {"q", "1"}, false, "/start/", 0, -1},
    {"LordForm", {"q", "1", "/bbs/lord"}, false, "/bbs/lord/", 0, -1},
    {"LordFormRelativeDirectory", {"q", "1", "lord"}, false, "/start/lord/", 0, -1},
    {"LordFormMajorBbs", {"q", "1", "/bbs/lord/", "MBBS"}, false, "/bbs/lord/", 1, -1},
    {"LordFormMajorBbsAnyWord", {"q", "1", "/bbs/lord/", "x"}, false, "/bbs/lord/", 1, -1},
    {"HostFormNoDirectory", {"q", "1", "text", "code", "25"}, true, "/start/", 0, 25},
    {"HostFormDirectory", {"q", "1", "text", "code", "25", "/bbs/lord"}, true, "/bbs/lord/", 1, 25},
    {"HostFormMbbs", {"q", "1", "text", "code", "25", "mbbs"}, true, "/start/", 1, 25},
    {"HostFormWithoutMinutes", {"q", "1", "text", "code"}, true, "/start/", 0, -1},
};

class VisitArgumentsCases : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(VisitArgumentsCases, TellTheDirectoryTheBbsAndTheMinutes) {
  const ArgumentsCase& c = GetParam();
  Args args(c.words);
  VisitArguments visit = ReadVisitArguments(args.argc(), args.argv(), c.host_form, "/start/");
  EXPECT_EQ(visit.host_form, c.host_form);
  EXPECT_EQ(visit.info_path, c.info_path);
  EXPECT_EQ(visit.majorbbs, c.majorbbs);
  EXPECT_EQ(visit.minutes.value_or(-1), c.minutes);
}

INSTANTIATE_TEST_SUITE_P(Cases, VisitArgumentsCases, ::testing::ValuesIn(kArgumentsCases),
                         [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return info.param.name; });

// A whole start on a world made here: the module directory with its configuration, LORD's directory with
// the caller. The start runs in a child (the kit ends a visit by ending the process); the child ends
// with kStartedFine when the start reached the main menu as the case expects.
class ProgramStart : public KitTest {
 protected:
  // Differs from 0 and from the 1 a failed check gives, so a start that ends the process by itself
  // with either code does not pass for a good one.
  static constexpr int kStartedFine = 77;

  void SetUp() override {
    KitTest::SetUp();
    fresh_module();
    SetModuleIdentity();
    fs::create_directories(lord_);
    fs::create_directories(kelmora_);
    // Each name is stored as a length byte followed by its characters: 4 at offset 0 before
    // "Hero", 9 at offset 21 before "Real Hero". The length bytes must be changed together with
    // the names.
    std::string record(236, '\0');
    record[0] = 4;
    record.replace(1, 4, "Hero");
    record[21] = 9;
    record.replace(22, 9, "Real Hero");
    root_.write("lord/PLAYER.DAT", record);
    root_.write("lord/NODE1.DAT", "");
    root_.write("kelmora/KELMORA.CFG", "SysopName Test\r\nBBSDir " + lord_.string() + "/\r\n");
    // HostForm makes its code from this same file, so the key has to be written before any test
    // calls it.
    root_.write("kelmora/HANDOVER.KEY", "a key long enough for the host game\n");
  }
  void TearDown() override {
    fresh_module();
    KitTest::TearDown();
    // od_control is global, and starts run in this process leave values in it, such as the log
    // file's name, which the next test would otherwise find.
    od_control = OdControl{};
  }
  // The minutes are the fifth line of the file, so lines may not be added or dropped before them.
  void WriteHandOver(int minutes) {
    root_.write("lord/INFO.1", "0\r\n3\r\nRIP NO\r\nFAIRY NO\r\n" + std::to_string(minutes) +
                                   "\r\nHero\r\nReal\r\nHero\r\n0\r\n0\r\n0\r\nINTERNAL\r\nst\r\nCLEAN MODE OFF\r\n");
  }
  std::vector<std::string> HostForm(const std::string& minutes) {
    std::string text = "node 1 Hero";
    std::string code = MakeHandOverCode(root_.file("kelmora/HANDOVER.KEY"), text);
    return {root_.file("kelmora/qarnair"), "1", text, code, minutes, lord_.string()};
  }
  std::string Log() { return root_.read("kelmora/QARN001.LOG"); }
  // Rows are searched one at a time, so a text that wraps onto the next row is not found.
  static bool ScreenShows(const std::string& text) {
    for (int row = 1; row <= door::kRows; ++row)
      if (row_text(row).find(text) != std::string::npos) return true;
    return false;
  }

  // Must stay declared before lord_ and kelmora_: members are initialised in this order, and both
  // paths are made from root_.
  TempDir root_;
  fs::path lord_ = root_.path() / "lord";
  fs::path kelmora_ = root_.path() / "kelmora";
};

// LORD's file may say the caller has no time left, or little: the host form's minutes count from the
// kit's first check, so the visit neither ends at once nor warns of the file's minutes.
TEST_F(ProgramStart, TheHostFormsMinutesAreInForceBeforeTheKitsFirstCheck) {
  for (int file_minutes : {0, 3}) {
    WriteHandOver(file_minutes);
    // The log outlives the child that wrote it. Left in place, the first pass's "Begin visit" line
    // would satisfy the second pass's check.
    std::remove(root_.file("kelmora/QARN001.LOG").c_str());
    Args args(HostForm("30"));
    // What the child sets in igm() and od_control is lost to the parent, so those are checked
    // inside the child and only the exit code comes back.
    EXPECT_EXIT(
        {
          StartOutcome start = StartProgram(args.argc(), args.argv());
          bool fine = start.visit_on && igm().security == 1 && od_control.user_timelimit == 30 &&
                      !ScreenShows("minutes are left");
          std::exit(fine ? kStartedFine : 1);
        },
        ::testing::ExitedWithCode(kStartedFine), "")
        << "file minutes " << file_minutes;
    // The log is a file, so the parent can read what the child wrote: the 30 minutes of the
    // command line, not the file's 0 or 3.
    EXPECT_NE(Log().find("Begin visit: Real Hero, node 1, 30 minutes left"), std::string::npos) << Log();
  }
}

// No minutes are on this command line, so the 45 can only come from the hand-over file. Security
// is 0 here, against 1 for the host form.
TEST_F(ProgramStart, TheLordFormKeepsTheHandOverFilesMinutes) {
  WriteHandOver(45);
  Args args({root_.file("kelmora/qarnair"), "1", lord_.string()});
  EXPECT_EXIT(
      {
        StartOutcome start = StartProgram(args.argc(), args.argv());
        std::exit(start.visit_on && igm().security == 0 && od_control.user_timelimit == 45 ? kStartedFine : 1);
      },
      ::testing::ExitedWithCode(kStartedFine), "");
}

// (The setup screen and the maintenance run end the program themselves: their own tests run them.)
TEST_F(ProgramStart, ABadNodeGetsTheUsageAndErrorlevelOne) {
  // A refused node makes StartProgram return instead of ending the process, so these starts need
  // no child and their output can be captured.
  for (const char* first : {"../1", "12345", ""}) {
    Args args({root_.file("kelmora/qarnair"), first});
    testing::internal::CaptureStdout();
    StartOutcome start = StartProgram(args.argc(), args.argv());
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(start.visit_on) << first;
    EXPECT_EQ(start.errorlevel, 1) << first;
    EXPECT_FALSE(said.empty()) << first;
  }
  // Read after the loop, so this is what the last start, with the empty node, left: the module's
  // directory and node 0's log are set although no visit begins.
  EXPECT_EQ(igm().doorpath, kelmora_.string() + "/");
  EXPECT_EQ(od_control.log_file_name, kelmora_.string() + "/QARN000.LOG");
}

TEST_F(ProgramStart, AMissingConfigurationEndsBeforeAnythingIsRead) {
  WriteHandOver(45);
  // SetUp wrote the configuration and the hand-over file is in place, so the configuration is the
  // one thing this start lacks.
  fs::remove(kelmora_ / "KELMORA.CFG");
  Args args({root_.file("kelmora/qarnair"), "1", lord_.string()});
  testing::internal::CaptureStdout();
  StartOutcome start = StartProgram(args.argc(), args.argv());
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(start.visit_on);
  EXPECT_EQ(start.errorlevel, 1);
  EXPECT_NE(said.find("ERROR: The KELMORA.CFG file was not found, please run qarnair CONFIG\n"), std::string::npos);
  EXPECT_FALSE(od_started());
}

}  // namespace
