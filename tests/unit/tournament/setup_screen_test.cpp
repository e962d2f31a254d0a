// The sysop setup screen: KELMORA.CFG read by line position and written in its fixed order, LORD's module
// list with the module's entry added and taken out, and the form's keys on the local console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "screen_fixture.h"
#include "tournament/setup_screen.h"

namespace {

// The form's heading and messages carry this name, while the module list carries kDescription
// below as the entry's title line, its backtick codes written through unchanged.
constexpr const char* kProgName = "The Brenwick Tournament of Kelmora v2.00";
constexpr const char* kDescription = "`$B`%`^renwick `$T`%`^ournament of `#K`5elmora";

// What SetupFileText writes for fields nobody has changed: eleven lines, all ended by CRLF.
// MultitaskerWordsAndTheirKeys cuts its own line out of this text by searching for "Multitasker
// NONE", so that spelling must stay.
const std::string kDefaultFile =
    "SysopName No Name\r\nSystemName No Board\r\nBBSDir /bbs/lord/\r\nNodes 2\r\nTotal_NPCs 10\r\n"
    ";DisableLogging\r\n;FALSE\r\nShowUninstalled TRUE\r\nMBBS FALSE\r\nPollTime 50\r\nMultitasker NONE\r\n";

// Gives the form a LORD directory of its own under the fixture's temporary directory. The fields
// start from their defaults except for that directory, so an install or uninstall works on files
// the test can read back.
class SetupScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    caller_ansi();
    od_control.prog_name = kProgName;
    igm().description = kDescription;
    igm().doorpath = "/bbs/lord/kelmora/";
    lord_dir = dir.path().string() + "/lord/";
    std::filesystem::create_directories(lord_dir);
    // Install looks for this file before it touches the module list; without it the install tests
    // would all end in the refusal.
    dir.write("lord/PLAYER.DAT", std::string(236, '\0'));
    fields.lord_directory = lord_dir;
  }

  // The form run over keys; it ends at the Q question's answer.
  SetupEnd run(const std::string& keys) {
    // The keys are queued before the form starts, so the string has to hold the whole visit, up to
    // the answer after Q. That answer decides the returned SetupEnd; the form edits fields in
    // place, and the changes stay there even after N.
    type_keys(keys);
    link.hang_up_when_done();
    return SetupForm(fields);
  }
  // A message of the form, told before the next key (the form is drawn again after it).
  bool was_told(const std::string& text) const { return link.sent().find(text) != std::string::npos; }
  std::string module_list() const { return dir.read("lord/3RDPARTY.DAT"); }
  // The path before the asterisk is the doorpath from SetUp with the program's name added, spelled
  // out here, so a change of one needs a change of the other. The tail goes straight after the
  // directory and brings its own leading blank, as in " MBBS".
  std::string entry(const std::string& tail = "") const {
    return "/bbs/lord/kelmora/qarnair * " + lord_dir + tail + "\r\n" + kDescription + "\r\n";
  }

  // Ends with its separator, because file names are appended to it as they are.
  std::string lord_dir;
  SetupFields fields;
};

// ---- KELMORA.CFG ----

TEST_F(SetupScreen, WithoutAFileTheFormStartsFromTheDefaults) {
  SetupFields read = ReadSetupFile(dir.file("KELMORA.CFG"));
  EXPECT_EQ(SetupFileText(read), kDefaultFile);
  // The built-in directory, not the fixture's lord_dir: the result is a fresh SetupFields and
  // takes nothing from the member fields.
  EXPECT_EQ(read.lord_directory, "/bbs/lord/");
}

TEST_F(SetupScreen, EachLineIsReadByItsPosition) {
  // The lines stand in the order the form writes them, with one bare LF and some words in lower
  // case, to show that neither the line end nor the case matters to reading.
  std::string path = dir.write("KELMORA.CFG",
                               "SysopName Ada Lovelace\nSystemName The Engine Room\r\nBBSDir /srv/bbs/lord/\r\n"
                               "Nodes 16\r\nTotal_NPCs 25\r\ndisablelogging\r\n;TRUE\r\nShowUninstalled false\r\n"
                               "MBBS TRUE\r\nPollTime 120\r\nMultitasker win\r\n");
  SetupFields read = ReadSetupFile(path);
  EXPECT_EQ(read.sysop_name, "Ada Lovelace");
  EXPECT_EQ(read.bbs_name, "The Engine Room");
  EXPECT_EQ(read.lord_directory, "/srv/bbs/lord/");
  EXPECT_EQ(read.nodes, "16");
  EXPECT_EQ(read.total_npcs, "25");
  // The switch has no value: an active line turns logging off, and a commented one leaves it on.
  EXPECT_EQ(read.use_logging, 'N');
  EXPECT_EQ(read.install_marker, ";TRUE");
  EXPECT_EQ(read.show_uninstalled, 'N');
  EXPECT_EQ(read.major_bbs, 'Y');
  EXPECT_EQ(read.poll_time, "120");
  EXPECT_EQ(read.multitasker, 'W');
  // Writing settles the spelling: the bare LF becomes CRLF, disablelogging becomes DisableLogging,
  // false becomes FALSE and win becomes WIN.
  EXPECT_EQ(SetupFileText(read),
            "SysopName Ada Lovelace\r\nSystemName The Engine Room\r\nBBSDir /srv/bbs/lord/\r\nNodes 16\r\n"
            "Total_NPCs 25\r\nDisableLogging\r\n;TRUE\r\nShowUninstalled FALSE\r\nMBBS TRUE\r\nPollTime 120\r\n"
            "Multitasker WIN\r\n");
}

// A file the sysop ordered by hand, with keywords of the kit among the module's: each value is read by
// its keyword, as a visit reads it (the last line naming a keyword wins, comments count for nothing).
TEST_F(SetupScreen, EachValueIsReadByItsKeyword) {
  std::string path = dir.write("KELMORA.CFG",
                               "; Kelmora, by hand\r\nNodes 4 ; four lines\r\nInactivityTimeout 120\r\n"
                               "  sysopname   Me  \r\nDoorDir /srv/kelmora\r\nBBSDir /srv/lord/\r\nNodes 6\r\n"
                               ";TRUE\r\n;DisableLogging\r\n");
  // Nodes is given twice, as 4 with a comment behind it and then as 6, and the later one counts.
  // The name comes out as "Me", without the blanks around it and despite its lower-case keyword.
  SetupFields read = ReadSetupFile(path);
  EXPECT_EQ(read.sysop_name, "Me");
  EXPECT_EQ(read.lord_directory, "/srv/lord/");
  EXPECT_EQ(read.nodes, "6");
  EXPECT_EQ(read.use_logging, 'Y') << "commented out";
  // The file's first line is a comment as well, but it is not taken for the marker.
  EXPECT_EQ(read.install_marker, ";TRUE");
  EXPECT_EQ(read.bbs_name, "No Board") << "keywords the file lacks keep their defaults";
  EXPECT_EQ(read.total_npcs, "10");
}

// The form's lines take the places of the lines they replace (the last one naming each keyword, the one a
// visit goes by); every other line stays to the byte, and the lines the file lacked follow the rest.
TEST_F(SetupScreen, TheElevenLinesAreWrittenInPlaceAndEveryOtherLineKept) {
  const std::string old_text =
      "; mine\nSysopName Old\r\nLogFileName /var/log/qarn.log\r\nDisableLogging\r\nNodes 2\r\n"
      "  disablelogging\r\n;TRUE\r\nNodes 3";
  fields.sysop_name = "New";
  fields.use_logging = 'Y';
  fields.nodes = "5";
  fields.install_marker = ";FALSE";
  // Four of the lines have a place in the old text and the other seven follow at the end. Both
  // logging switches end up commented out: an earlier one left active would still turn logging
  // off, since a commented line after it counts for nothing. The last line, Nodes 3, had no end
  // and gains one, so SystemName does not run on from it.
  EXPECT_EQ(SetupFileText(old_text, fields),
            "; mine\nSysopName New\r\nLogFileName /var/log/qarn.log\r\n;DisableLogging\r\nNodes 2\r\n"
            ";DisableLogging\r\n;FALSE\r\nNodes 5\r\nSystemName No Board\r\nBBSDir " + lord_dir +
                "\r\nTotal_NPCs 10\r\nShowUninstalled TRUE\r\nMBBS FALSE\r\nPollTime 50\r\nMultitasker NONE\r\n");
  fields.use_logging = 'N';
  EXPECT_NE(SetupFileText(old_text, fields).find("\r\nNodes 2\r\nDisableLogging\r\n;FALSE\r\n"), std::string::npos)
      << "switched off on the last line of the switch";
  // A lone CR ends what counts of a line, not the line: the lines added after it stand on their own.
  EXPECT_EQ(SetupFileText("Nodes 3\r", fields).substr(0, 24), "Nodes 5\r\nSysopName New\r\n");
}

// A word as it stands in the file, the letter the field holds for it, and the word written back.
// Case is ignored in reading, and an unknown or empty word falls back to N and so to NONE.
struct Multitasker {
  const char* value;
  char key;
  const char* written;
};

TEST_F(SetupScreen, MultitaskerWordsAndTheirKeys) {
  const Multitasker kCases[] = {{"DV", 'D', "DV"}, {"os2", 'O', "OS2"}, {"WIN", 'W', "WIN"}, {"NONE", 'N', "NONE"},
                                {"DOS", 'N', "NONE"}, {"", 'N', "NONE"}};
  for (const Multitasker& c : kCases) {
    std::string text = kDefaultFile;
    // 16 is the length of "Multitasker NONE", so the CRLF behind it stays and the text remains
    // eleven lines, even with an empty value.
    text.replace(text.find("Multitasker NONE"), 16, std::string("Multitasker ") + c.value);
    SetupFields read = ReadSetupFile(dir.write("KELMORA.CFG", text));
    EXPECT_EQ(read.multitasker, c.key) << c.value;
    EXPECT_NE(SetupFileText(read).find(std::string("Multitasker ") + c.written + "\r\n"), std::string::npos);
  }
}

// ---- LORD's module list ----

TEST_F(SetupScreen, TheEntryIsAddedAfterEveryOtherLine) {
  EXPECT_EQ(WithModuleEntry("", fields), entry());
  EXPECT_EQ(WithModuleEntry("C:\\OTHER\\IGM.EXE\r\nOther`2 IGM\r\n", fields),
            "C:\\OTHER\\IGM.EXE\r\nOther`2 IGM\r\n" + entry());
  // The unfinished line must be ended first, or the module's command would become part of it.
  EXPECT_EQ(WithModuleEntry("last line without its end", fields), "last line without its end\r\n" + entry());
  fields.major_bbs = 'Y';
  // The Major BBS setting is part of the command, so changing it after an install changes the line
  // that an uninstall searches for.
  EXPECT_EQ(ModuleCommandLine(fields), "/bbs/lord/kelmora/qarnair * " + lord_dir + " MBBS");
  EXPECT_EQ(WithModuleEntry("", fields), entry(" MBBS"));
}

TEST_F(SetupScreen, RemovingTakesEveryMatchingEntryWithItsTitleAndKeepsTheRestInOrder) {
  const std::string command = ModuleCommandLine(fields);
  std::string upper = command;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Two entries match: one as written, one in upper case with bare LF ends. The line after a match
  // goes whatever it says, as "Title twice" does. The command with MBBS behind it stays, because
  // the whole line is compared and not just its beginning.
  const std::string list = "/bbs/other/one 1\r\nOne\r\n" + command + "\r\n" + kDescription + "\r\n\r\n" +
                           "   indented line\r\n" + upper + "\nTitle twice\n" + command + " MBBS\r\nMajor title\r\n";
  int removed = 0;
  EXPECT_EQ(WithoutModuleEntry(list, command, removed),
            "/bbs/other/one 1\r\nOne\r\n\r\n   indented line\r\n" + command + " MBBS\r\nMajor title\r\n")
      << "an empty line or leading blanks of another module's entry stay: LORD reads the file in pairs";
  // Counts entries, not lines: four lines are gone.
  EXPECT_EQ(removed, 2);
}

// ---- The form ----

TEST_F(SetupScreen, TheFormShowsEveryField) {
  // Puts the default directory back in place of the fixture's, for the fourth row to show.
  SetupFields shown_fields;
  fields = shown_fields;
  EXPECT_EQ(run("QN"), SetupEnd::Discard);
  EXPECT_EQ(row_text(1), std::string(20, ' ') + kProgName + " Configuration");
  EXPECT_EQ(row_text(2), std::string(79, '\xC4'));
  EXPECT_EQ(row_text(3), "  [1] SysOp Name: No Name       [2] BBS Name: No Board");
  EXPECT_EQ(row_text(4), "  [3] Lord Directory: /bbs/lord/");
  EXPECT_EQ(row_text(5), "  [4] Use Logging: Y");
  EXPECT_EQ(row_text(6), "  [5] Total Number of Nodes: 2");
  EXPECT_EQ(row_text(7), "  [6] Number of Alive NPCs: 10");
  EXPECT_EQ(row_text(8), "  [7] Show Uninstalled Inter-IGMs: Y");
  EXPECT_EQ(row_text(9), "  [8] Is this a Major BBS System: N");
  EXPECT_EQ(row_text(10), "  [9] Keyboard Polling Rate (in ms): 50");
  EXPECT_EQ(row_text(11), "  [0] Multitasker O)S/2, D)esqView, W)indows or N)one: N");
  EXPECT_EQ(row_text(14), "    \xB3 Save any changes (Choose Y if you Installed or Uninstalled)? (Y/N)  \xBA")
      << "the question in the prompt box, over the last lines of the form";
}

TEST_F(SetupScreen, KeysChangeTheirFields) {
  // Keys 4, 7, 8 and 0 change their field at once; the others take text up to Enter. So "5x1y6" is
  // key 5 and then x1y6, of which 16 is kept, and "9250" is key 9 and then 250.
  EXPECT_EQ(run("1Ada\r2Engine Room\r3/srv/lord\r4" "5x1y6\r" "612\r" "78" "9250\r" "0" "QY"), SetupEnd::Save);
  EXPECT_EQ(fields.sysop_name, "Ada");
  EXPECT_EQ(fields.bbs_name, "Engine Room");
  EXPECT_EQ(fields.lord_directory, "/srv/lord/") << "kept with its separator";
  EXPECT_EQ(fields.use_logging, 'N');
  EXPECT_EQ(fields.nodes, "16") << "digits only";
  EXPECT_EQ(fields.total_npcs, "12");
  EXPECT_EQ(fields.show_uninstalled, 'N');
  EXPECT_EQ(fields.major_bbs, 'Y');
  EXPECT_EQ(fields.poll_time, "250");
  EXPECT_EQ(fields.multitasker, 'O');
}

TEST_F(SetupScreen, TypedValuesKeepToTheirLengths) {
  // Characters past the limit are dropped, but the field stays open until Enter. If it closed
  // after 1234, the remaining 5 and 6 would reach the form as keys and set the nodes to 6.
  run("5123456\r" "1" + std::string(90, 'a') + "\r" "QN");
  EXPECT_EQ(fields.nodes, "1234");
  EXPECT_EQ(fields.sysop_name, std::string(80, 'a'));
}

TEST_F(SetupScreen, ADirectoryWithItsSeparatorOrNoneStaysAsTyped) {
  run("3/srv/lord/\rQN");
  EXPECT_EQ(fields.lord_directory, "/srv/lord/");
  // An empty answer clears the field and gets no separator, which alone would name the root
  // directory.
  run("3\rQN");
  EXPECT_EQ(fields.lord_directory, "");
}

TEST_F(SetupScreen, TheMultitaskerGoesRoundInFour) {
  fields.multitasker = 'O';
  for (char expected : std::string("DWNO")) {
    // One step for each visit to the form, starting from the letter the previous visit left in
    // fields.
    run("0QN");
    EXPECT_EQ(fields.multitasker, expected);
  }
}

TEST_F(SetupScreen, InstallAppendsTheEntryAndMarksTheFieldsInstalled) {
  dir.write("lord/3RDPARTY.DAT", "/bbs/other/one 1\r\nOne\r\n");
  fields.major_bbs = 'Y';
  run("I QN");
  EXPECT_EQ(module_list(), "/bbs/other/one 1\r\nOne\r\n" + entry(" MBBS"));
  EXPECT_EQ(fields.install_marker, ";TRUE");
  EXPECT_TRUE(was_told(std::string(kProgName) + " has been installed!"));
}

TEST_F(SetupScreen, InstallCreatesAMissingModuleList) {
  run("I QN");
  EXPECT_EQ(module_list(), entry());
}

TEST_F(SetupScreen, InstallRefusesADirectoryWithoutLordsPlayerFile) {
  // First an existing directory that lacks the file, then a directory that does not exist.
  for (const char* where : {"", "gone/"}) {
    restart();
    std::filesystem::remove(lord_dir + "PLAYER.DAT");
    fields.lord_directory = lord_dir + where;
    fields.install_marker = ";FALSE";
    run("I QN");
    EXPECT_FALSE(std::filesystem::exists(lord_dir + "3RDPARTY.DAT")) << where;
    EXPECT_EQ(fields.install_marker, ";FALSE") << where;
    EXPECT_TRUE(was_told("No PLAYER.DAT in " + fields.lord_directory + ": that is not LORD's directory.")) << where;
    EXPECT_TRUE(was_told(std::string("Didn't install ") + kProgName + ", Hit any key")) << where;
  }
}

TEST_F(SetupScreen, UninstallTakesTheEntryOutAndMarksTheFieldsNotInstalled) {
  // The entry stands both before and after the other module's, so removal has to go on past the
  // first match.
  dir.write("lord/3RDPARTY.DAT", entry() + "/bbs/other/one 1\r\nOne\r\n" + entry());
  fields.install_marker = ";TRUE";
  run("U QN");
  EXPECT_EQ(module_list(), "/bbs/other/one 1\r\nOne\r\n");
  EXPECT_EQ(fields.install_marker, ";FALSE");
  EXPECT_TRUE(was_told(std::string(kProgName) + " has been uninstalled!"));
}

TEST_F(SetupScreen, UninstallWithoutTheEntryLeavesTheFileToTheByte) {
  // A bare LF and a last line without an end would both show if the list were rewritten in tidied
  // form.
  const std::string list = "/bbs/other/one 1\nOne";
  dir.write("lord/3RDPARTY.DAT", list);
  run("U QN");
  EXPECT_EQ(module_list(), list);
  dir.write("lord/3RDPARTY.DAT", "");
  EXPECT_EQ(run("U QY"), SetupEnd::Save) << "an empty list does not end the form";
}

struct ListFailure {
  const char* name;
  char key;
  bool list_is_directory;  // else the LORD directory is missing (uninstall only: install refuses it sooner)
  // A printf format with exactly one %s, filled with the program's name.
  const char* second_line;
};

TEST_F(SetupScreen, AModuleListThatCannotBeReadOrWrittenIsReportedAndTheFormStaysOpen) {
  const ListFailure kCases[] = {
      {"InstallOverAnUnreadableList", 'I', true, "Didn't install %s, Hit any key"},
      {"UninstallFromAMissingDirectory", 'U', false, "Didn't uninstall %s, Press any key"},
      {"UninstallFromAnUnreadableList", 'U', true, "Didn't uninstall %s, Press any key"},
  };
  for (const ListFailure& c : kCases) {
    restart();
    std::filesystem::remove_all(lord_dir + "3RDPARTY.DAT");
    // A directory under the list's name cannot be read as a file whatever rights the tests run
    // with, which file permissions would not ensure for root.
    if (c.list_is_directory)
      std::filesystem::create_directory(lord_dir + "3RDPARTY.DAT");
    else
      fields.lord_directory = lord_dir + "gone/";
    // A value that neither install nor uninstall writes, so a change by either would be seen.
    fields.install_marker = ";MARK";
    EXPECT_EQ(run(std::string(1, c.key) + " QY"), SetupEnd::Save) << c.name;
    EXPECT_EQ(fields.install_marker, ";MARK") << c.name;
    char second[160];
    std::snprintf(second, sizeof second, c.second_line, kProgName);
    EXPECT_TRUE(was_told("Unable to open " + fields.lord_directory + "3RDPARTY.DAT.")) << c.name;
    EXPECT_TRUE(was_told(second)) << c.name;
  }
}

TEST_F(SetupScreen, APlainConsoleGetsTheFormWithoutBoxOrLines) {
  caller_plain();
  run("1Ada\rQN");
  EXPECT_EQ(fields.sysop_name, "Ada");
  // No escape character at all may reach a plain console, and the ruled line is made of hyphens
  // instead of the \xC4 character.
  EXPECT_EQ(link.sent().find('\x1b'), std::string::npos);
  EXPECT_NE(link.sent().find(std::string(79, '-')), std::string::npos);
}

}  // namespace
