#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cctype>
#include <string>

#include "sdk/visit/security.h"
#include "temp_dir.h"

namespace {

class HandOverCode : public ::testing::Test {
 protected:
  void WriteKey(const std::string& bytes) { dir_.write(kHandOverKeyFile, bytes); }

  TempDir dir_;
  std::string key_path_ = dir_.file(kHandOverKeyFile);
};

// HMAC-SHA256 known answer (RFC 4231, case 1): the host game can make codes with any HMAC library.
TEST_F(HandOverCode, MatchesTheStandardHmacSha256) {
  WriteKey(std::string(20, '\x0b'));
  EXPECT_EQ(MakeHandOverCode(key_path_, "Hi There"),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
}

// Codes made by `printf '%s' "$TEXT" | openssl dgst -sha256 -hmac "$(cat HANDOVER.KEY)"`, the way the
// README tells a host game to check its own: key files already handed out must keep making these codes.
struct KnownCode {
  const char* name;
  std::string key_file;
  std::string text;
  const char* code;
};

const KnownCode kKnownCodes[] = {
    {"KeyAsQarncodeWritesIt", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n",
     "node 1 Brynna 2026-12-17T19:00", "1b716903f8074d120053cf07b5ba21bdacd794241c3edecc0e1006ed00900698"},
    // Longer than a SHA-256 block: HMAC hashes such a key first.
    {"KeyLongerThanABlockWithCrLf",
     "The Brenwick lists open at dusk, the Sibyl keeps her hoard, and Brynna rides for Kelmora at first light\r\n",
     "node 1 Brynna 2026-12-17T19:00", "39887bbc0075331615e521beed86830090965e43c6bc06172c45b3645a7fdb5a"},
    {"ShortestKeyEmptyText", "sixteen-chars-ok", "", "b6ceecedc738711ff386de750b8fd1704d259c495b2f24fa495624ac6c42cc07"},
    {"TextWithCp437AndControlBytes", "sixteen-chars-ok", std::string("caf\x82 \xe1\x01%s", 9),
     "768d55f587cfd23cc3f27b068a0f500f8277e8e4429732b62512e3b0d3ae36e6"},
};

class KnownHandOverCode : public HandOverCode, public ::testing::WithParamInterface<KnownCode> {};

TEST_P(KnownHandOverCode, IsWhatOpensslMakes) {
  WriteKey(GetParam().key_file);
  EXPECT_EQ(MakeHandOverCode(key_path_, GetParam().text), GetParam().code);
  EXPECT_TRUE(CheckHandOverCode(key_path_, GetParam().text, GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(Cases, KnownHandOverCode, ::testing::ValuesIn(kKnownCodes),
                         [](const ::testing::TestParamInfo<KnownCode>& info) { return info.param.name; });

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
  flipped[63] = flipped[63] == '0' ? '1' : '0';
  EXPECT_FALSE(CheckHandOverCode(key_path_, text, flipped));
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
  WriteKey("0123456789abcdef0123456789abcdeF\n");
  EXPECT_NE(MakeHandOverCode(key_path_, "x"), bare);
}

TEST_F(HandOverCode, AnotherKeysCodeFails) {
  WriteKey("0123456789abcdef0123456789abcdef");
  const std::string code = MakeHandOverCode(key_path_, "text");
  WriteKey("fedcba9876543210fedcba9876543210");
  EXPECT_FALSE(CheckHandOverCode(key_path_, "text", code));
}

// A FIFO in the key file's place would hold the start in its open: it is no key file.
TEST_F(HandOverCode, OnlyARegularFileHoldsAKey) {
  ASSERT_EQ(mkfifo(key_path_.c_str(), 0600), 0);
  EXPECT_EQ(MakeHandOverCode(key_path_, "text"), "");
  std::remove(key_path_.c_str());
  symlink("/dev/zero", key_path_.c_str());
  EXPECT_EQ(MakeHandOverCode(key_path_, "text"), "");
}

// Without a usable key every host-form start is a LORD-form start.
TEST_F(HandOverCode, NoKeyOrAShortKeyMakesNoCodeAndPassesNothing) {
  EXPECT_EQ(MakeHandOverCode(key_path_, "text"), "");
  EXPECT_FALSE(CheckHandOverCode(key_path_, "text", std::string(64, '0')));

  WriteKey("");
  EXPECT_EQ(MakeHandOverCode(key_path_, "text"), "");
  WriteKey("short key\n");
  EXPECT_EQ(MakeHandOverCode(key_path_, "text"), "");
  EXPECT_FALSE(CheckHandOverCode(key_path_, "text", std::string(64, '0')));
}

}  // namespace
