/*
 * Checks the codes that MakeHandOverCode derives from a key file and a text, and that
 * CheckHandOverCode accepts or refuses. Each test puts a key into the fixture's directory with
 * WriteKey, then makes or checks codes through key_path_. Several tests write a second key between
 * two calls, so they also rely on the key file being read again each time.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "sdk/security.h"
#include "temp_dir.h"

namespace {

class HandOverCode : public ::testing::Test {
 protected:
  void WriteKey(const std::string& bytes) { dir_.write(kHandOverKeyFile, bytes); }

  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string key_path_ = dir_.file(kHandOverKeyFile);
};

// HMAC-SHA256 known answer (RFC 4231, case 1): the host game can make codes with any HMAC library.
TEST_F(HandOverCode, MatchesTheStandardHmacSha256) {
  // Twenty raw control bytes with no line end: they must count as key material as they stand, and
  // 20 bytes must be long enough for a key.
  WriteKey(std::string(20, '\x0b'));
  EXPECT_EQ(MakeHandOverCode(key_path_, "Hi There"),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
}

TEST_F(HandOverCode, OnlyTheHostsPairsPass) {
  WriteKey("0123456789abcdef0123456789abcdef\n");
  const std::string text = "node 1 at 1700000000";
  const std::string code = MakeHandOverCode(key_path_, text);
  ASSERT_EQ(code.size(), 64u);

  EXPECT_TRUE(CheckHandOverCode(key_path_, text, code));
  std::string upper = code;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(CheckHandOverCode(key_path_, text, upper)) << "hex digits in either case are one code";

  EXPECT_FALSE(CheckHandOverCode(key_path_, text + " ", code));
  std::string flipped = code;
  // The last digit has to change whatever it was: '0' becomes '1' and any other digit becomes '0'.
  flipped[63] = flipped[63] == '0' ? '1' : '0';
  EXPECT_FALSE(CheckHandOverCode(key_path_, text, flipped));
  // With 63 digits, 65 or none, a comparison over the shorter length alone would find no
  // difference and pass.
  EXPECT_FALSE(CheckHandOverCode(key_path_, text, code.substr(0, 63)));
  EXPECT_FALSE(CheckHandOverCode(key_path_, text, code + "0"));
  EXPECT_FALSE(CheckHandOverCode(key_path_, text, ""));

  // LORD's own arguments: a directory and nothing, or a directory and MBBS.
  EXPECT_FALSE(CheckHandOverCode(key_path_, "/bbs/lord/", ""));
  EXPECT_FALSE(CheckHandOverCode(key_path_, "/bbs/lord/", "MBBS"));
}

TEST_F(HandOverCode, ALineEndAfterTheKeyIsNotPartOfIt) {
  WriteKey("0123456789abcdef0123456789abcdef");
  const std::string bare = MakeHandOverCode(key_path_, "x");
  WriteKey("0123456789abcdef0123456789abcdef\r\n");
  EXPECT_EQ(MakeHandOverCode(key_path_, "x"), bare);
  // Only the case of the last letter differs: unlike the hex digits of a code, the key is compared
  // byte for byte up to its end.
  WriteKey("0123456789abcdef0123456789abcdeF\n");
  EXPECT_NE(MakeHandOverCode(key_path_, "x"), bare);
}

TEST_F(HandOverCode, AnotherKeysCodeFails) {
  WriteKey("0123456789abcdef0123456789abcdef");
  const std::string code = MakeHandOverCode(key_path_, "text");
  WriteKey("fedcba9876543210fedcba9876543210");
  EXPECT_FALSE(CheckHandOverCode(key_path_, "text", code));
}

// Without a usable key every host-form start is a LORD-form start.
TEST_F(HandOverCode, NoKeyOrAShortKeyMakesNoCodeAndPassesNothing) {
  EXPECT_EQ(MakeHandOverCode(key_path_, "text"), "");
  // Sixty-four digits have the form of a real code, so the refusal must come from the missing key
  // and not from the length.
  EXPECT_FALSE(CheckHandOverCode(key_path_, "text", std::string(64, '0')));

  WriteKey("");
  EXPECT_EQ(MakeHandOverCode(key_path_, "text"), "");
  WriteKey("short key\n");
  EXPECT_EQ(MakeHandOverCode(key_path_, "text"), "");
  EXPECT_FALSE(CheckHandOverCode(key_path_, "text", std::string(64, '0')));
}

}  // namespace
