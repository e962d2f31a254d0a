// Which connection a visit runs on: the door's options at the front of the command line, the
// environment, and DOOR32.SYS.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "door/connection.h"
#include "temp_dir.h"

namespace {

// Follows the connection settings from the command line to an open descriptor.
// door::take_connection_options strips the leading options from argv into an OdConnectionSettings,
// door::take_connection_environment fills the fields still empty, and door::resolve_connection
// turns the result into a descriptor and a telnet mode, or an error text. Options have to be read
// before the environment, because a field that is already set is kept. The Door32File tests use
// real sockets and pipes, since the descriptors are checked for being open and of the right kind.
struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program
  std::vector<std::string> left;       // what the forms see, after the program
  OdConnectionSettings settings;
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// The first word that is not an option ends the scan, so a --socket after the node number stays
// with the arguments. Names must match in full: --sockets is left alone although it starts with
// --socket.
const OptionCase kOptionCases[] = {
    {"NoneLeavesTheArguments", {"1", "/bbs/lord/"}, {"1", "/bbs/lord/"}, {}},
    {"SocketBeforeTheNode", {"--socket", "5", "1", "/bbs/lord/", "MBBS"}, {"1", "/bbs/lord/", "MBBS"}, {"5", "", ""}},
    {"EqualsForms", {"--door32=/bbs/node1/door32.sys", "--telnet=off", "2"}, {"2"},
     {"", "/bbs/node1/door32.sys", "off"}},
    {"OnlyOptionsInFront", {"1", "--socket", "5"}, {"1", "--socket", "5"}, {}},
    {"HelpAfterAnOption", {"--telnet", "on", "--help"}, {"--help"}, {"", "", "on"}},
    {"ALookAlikeIsNoOption", {"--sockets", "1"}, {"--sockets", "1"}, {}},
};

class DoorOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(DoorOptions, AreTakenFromTheFrontAndTheRestMovesUp) {
  const OptionCase& c = GetParam();
  std::vector<std::string> words = {"qarnair"};
  words.insert(words.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must be complete by now; adding to it
  // later could move the strings and leave argv dangling.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  OdConnectionSettings settings;
  std::string error;
  // The returned count includes the program name. For SocketBeforeTheNode six words go in and four
  // are left: the program, the node, the path and MBBS.
  int argc = door::take_connection_options(static_cast<int>(words.size()), argv.data(), settings, error);
  // Fatal on a mismatch, as the loop and the terminator check below index argv by these counts.
  ASSERT_EQ(argc, static_cast<int>(c.left.size()) + 1) << error;
  for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(argv[i + 1], c.left[i]);
  // The null pointer that ends argv has to move up with the arguments, or code that walks to the
  // terminator would read stale words.
  EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
  EXPECT_EQ(settings.socket, c.settings.socket);
  EXPECT_EQ(settings.door32, c.settings.door32);
  EXPECT_EQ(settings.telnet, c.settings.telnet);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoorOptions, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

TEST(DoorOptionsFailure, AnOptionWithoutItsValueIsRefused) {
  // Writable arrays rather than literals, because argv is made of char pointers. The count of 2
  // leaves out the closing null.
  char program[] = "qarnair", option[] = "--door32";
  char* argv[] = {program, option, nullptr};
  OdConnectionSettings settings;
  std::string error;
  EXPECT_EQ(door::take_connection_options(2, argv, settings, error), -1);
  EXPECT_EQ(error, "--door32 needs a value");
}

TEST(DoorEnvironment, FillsWhatNoOptionGave) {
  setenv("QARNAIR_SOCKET", "7", 1);
  setenv("QARNAIR_DOOR32", "/bbs/door32.sys", 1);
  // Cleared first so that a value set in the shell running the tests cannot reach the telnet
  // check.
  unsetenv("QARNAIR_TELNET");
  OdConnectionSettings settings;
  settings.socket = "4";
  door::take_connection_environment(settings);
  EXPECT_EQ(settings.socket, "4") << "the option wins";
  EXPECT_EQ(settings.door32, "/bbs/door32.sys");
  EXPECT_EQ(settings.telnet, "");
  // The environment belongs to the whole process, so the variables are removed again before other
  // tests run.
  unsetenv("QARNAIR_SOCKET");
  unsetenv("QARNAIR_DOOR32");
}

// ---- DOOR32.SYS and the descriptor it names ----

class Door32File : public ::testing::Test {
 protected:
  // Creates two connected stream sockets; either end can stand for the descriptor a BBS hands
  // over. If this fails, GoogleTest skips the test body.
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0); }
  void TearDown() override {
    for (int fd : pair_) close(fd);
  }
  // A drop file as BBSes write it: the connection, then what this module takes from LORD instead.
  std::string door32(const std::string& type, const std::string& handle, const char* line_end = "\r\n") {
    std::string text;
    for (const std::string& line : {type, handle, std::string("38400"), std::string("Some BBS 1.0"),
                                    std::string("12"), std::string("Test Caller"), std::string("Sir Test"),
                                    std::string("10"), std::string("60"), std::string("1"), std::string("1")})
      text += line + line_end;
    return dir.write("DOOR32.SYS", text);
  }
  bool resolve(const OdConnectionSettings& settings, OdConnection& connection, std::string& error) {
    return door::resolve_connection(settings, connection, error);
  }
  TempDir dir;
  int pair_[2] = {-1, -1};
};

TEST_F(Door32File, ATelnetLineNamesTheSocketTheVisitRunsOnWithTelnet) {
  // The carriage return must not stay on the line: "2\r" would not be a valid kind, nor the second
  // line a plain number.
  for (const char* line_end : {"\r\n", "\n"}) {
    OdConnection connection;
    std::string error;
    ASSERT_TRUE(resolve({"", door32("2", std::to_string(pair_[0]), line_end), ""}, connection, error)) << error;
    EXPECT_EQ(connection.fd, pair_[0]);
    EXPECT_EQ(connection.telnet, OdTelnet::kOn);
    EXPECT_TRUE(door::speaks_telnet(connection));
  }
}

// Linux BBSes write door32.sys in lower case, DOS ones DOOR32.SYS: either is found from either name, or
// from the directory that holds it.
TEST_F(Door32File, TheDropFileIsFoundInEitherCaseAndInItsDirectory) {
  std::string upper = door32("2", std::to_string(pair_[0]));
  std::string lower = dir.file("door32.sys");
  // From here on only door32.sys exists, so on a case-sensitive file system the upper and mixed
  // case names succeed only through a search that ignores case.
  ASSERT_EQ(std::rename(upper.c_str(), lower.c_str()), 0);
  for (const std::string& named : {upper, lower, dir.path().string(), dir.file("Door32.Sys")}) {
    OdConnection connection;
    std::string error;
    EXPECT_TRUE(resolve({"", named, ""}, connection, error)) << named << ": " << error;
    EXPECT_EQ(connection.fd, pair_[0]) << named;
  }
}

TEST_F(Door32File, TheSysopMaySwitchTelnetOffAndAProvidedSocketNeedsNoDropFile) {
  OdConnection connection;
  std::string error;
  // The telnet word is accepted in capitals too, and an empty door32 field means no drop file is
  // looked for.
  ASSERT_TRUE(resolve({std::to_string(pair_[1]), "", "OFF"}, connection, error)) << error;
  EXPECT_EQ(connection.fd, pair_[1]);
  EXPECT_FALSE(door::speaks_telnet(connection));
}

TEST_F(Door32File, ALocalLineKeepsStandardInputAndOutput) {
  OdConnection connection;
  std::string error;
  ASSERT_TRUE(resolve({"", door32("0", "0"), ""}, connection, error)) << error;
  EXPECT_EQ(connection.fd, -1);
}

struct Refused {
  const char* name;
  const char* type;
  const char* handle;  // "socket" for an open socket, "pipe" for an open pipe, else as written
  // Searched for as a part of the message, because the full text may hold a descriptor number that
  // differs from run to run.
  const char* reason;
};

TEST_F(Door32File, WhatCannotCarryAVisitIsRefusedWithItsReason) {
  int pipe_ends[2];
  // A pipe end is an open descriptor but no socket, which separates the two checks: telnet refuses
  // it and a serial line takes it.
  ASSERT_EQ(pipe(pipe_ends), 0);
  const Refused kCases[] = {
      {"UnknownKind", "3", "socket", "line 1 must say 0 (local), 1 (serial) or 2 (telnet)"},
      {"KindNotANumber", "telnet", "socket", "line 1 must say"},
      {"NoDescriptor", "2", "", "line 2 must hold the connection's descriptor"},
      {"DescriptorNotOpen", "2", "987", "descriptor 987 is not open in this program"},
      {"TelnetOnAPipe", "2", "pipe", "is not a socket"},
  };
  for (const Refused& c : kCases) {
    std::string handle = c.handle;
    if (handle == "socket") handle = std::to_string(pair_[0]);
    if (handle == "pipe") handle = std::to_string(pipe_ends[0]);
    // Both are new for each case, so a message left by the case before cannot satisfy the search
    // for the reason.
    OdConnection connection;
    std::string error;
    EXPECT_FALSE(resolve({"", door32(c.type, handle), ""}, connection, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  OdConnection connection;
  std::string error;
  EXPECT_TRUE(resolve({"", door32("1", std::to_string(pipe_ends[0])), ""}, connection, error))
      << "a serial line is any open descriptor: " << error;
  EXPECT_FALSE(door::speaks_telnet(connection));
  EXPECT_FALSE(resolve({"", dir.file("missing.sys"), ""}, connection, error));
  EXPECT_NE(error.find("cannot read the drop file"), std::string::npos);
  // The whole text must be a number; "5x" is not read as descriptor 5.
  EXPECT_FALSE(resolve({"5x", "", ""}, connection, error));
  EXPECT_FALSE(resolve({"", "", "maybe"}, connection, error));
  // This string has been through earlier failures, and the exact comparison shows that a new
  // failure replaces the old text instead of adding to it.
  EXPECT_EQ(error, "telnet must be on, off or auto, not maybe");
  for (int fd : pipe_ends) close(fd);
}

}  // namespace
