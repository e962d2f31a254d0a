// LORD mail: the format LORD reads, and the append to the account's mail file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host_files_fixture.h"
#include "sdk/records/lord_mail.h"

namespace {

// Checks the text of a mail message, optional texts and one backtick-coded line per mailed change
// between two separator lines, and then that sending twice to one account leaves both messages
// whole in its file, in order and with DOS line ends.
const std::string kSeparator =
    "`2=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\n";

TEST(LordMailMessage, OnlyTheChangesLordCarriesBetweenTheSeparators) {
  ActionChanges changes;
  changes.charm = 3;
  changes.bank = 1500;
  EXPECT_EQ(LordMailMessage("", "", "", changes), kSeparator + "`}3\n`b1500\n" + kSeparator);
}

TEST(LordMailMessage, TextsThenEveryCodeInItsOrder) {
  ActionChanges changes{-5, 7, 1, 100, -20, 30, 2, 1, 4, -3, 5, 6, 9};
  EXPECT_EQ(LordMailMessage("one\n", "", "three\n", changes),
            kSeparator + "one\nthree\n`}1\n`E100\n`G-20\n`b30\n`{2\n`K1\n`M4\n`D-3\n`,5\n`:6\n" + kSeparator)
      << "hit points, maximum hit points and gems are not mailed";
}

class LordMailFile : public host_test::HostFiles {};

TEST_F(LordMailFile, MessagesAreAppendedToTheAccountsFile) {
  ActionChanges gold;
  gold.gold = 10;
  ASSERT_TRUE(SendLordMail(7, "first\n", "", "", gold));
  ASSERT_TRUE(SendLordMail(7, "second\n", "", "", gold));
  std::ifstream in(host_dir + "MAIL7.DAT", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  auto dos = [](std::string text) {
    // Inserting \r at the newline's position moves the \n to at + 1, so the search goes on from at
    // + 2; from at + 1 it would find the same newline again and never end.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
    return text;
  };
  EXPECT_EQ(content.str(), dos(kSeparator + "first\n`G10\n" + kSeparator + kSeparator + "second\n`G10\n" + kSeparator));
}

}  // namespace
