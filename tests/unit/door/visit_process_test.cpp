// Whole visits in a child process on the real link: a caller who hangs up, a BBS that signals, a terminal
// that must come back as it was. The child waits for a key; the parent plays the BBS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "door/door.h"
#include "door/kit.h"
#include "temp_dir.h"

namespace {

constexpr int kChildFailed = 99;

// The kit as a visit starts it: real link and clock, the log, a before-exit callback that leaves a mark.
// It shows a full block (CP437 0xDB) and "ready", then waits for a key.
[[noreturn]] void run_visit(const TempDir& dir, long baud = 0) {
  alarm(20);  // a child that hangs must not hang the tests
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("QARNAIR_CHARSET");
  door::kit_attach(nullptr, nullptr);
  od_control = OdControl{};
  od_control.baud = baud;
  od_control.log_file_name = dir.file("QARN001.LOG");
  od_control.user_name = "John Smith";
  od_control.node = 1;
  std::string marks = dir.file("before-exit");
  od_control.before_exit = [marks] {
    FILE* f = std::fopen(marks.c_str(), "a");
    if (f) {
      std::fputs("before-exit\n", f);
      std::fclose(f);
    }
  };
  od_init();
  door::kit().link->send("\xDBready\r\n", 8);
  door::kit().link->flush();
  char key = od_get_key(true);
  od_exit(key == 'q' ? 0 : kChildFailed, false);
}

// Reads what the door shows until it says it waits for a key; empty when it never does.
std::string door_ready(int screen) {
  std::string seen;
  char c;
  while (seen.find("ready") == std::string::npos && read(screen, &c, 1) == 1) seen += c;
  return seen.find("ready") != std::string::npos ? seen : std::string();
}

// The door side of a visit on two pipes.
struct PipeVisit {
  pid_t pid = -1;
  int keys = -1;    // the caller's keyboard
  int screen = -1;  // what the door shows

  explicit PipeVisit(const TempDir& dir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      run_visit(dir);
    }
    close(in[0]);
    close(out[1]);
    keys = in[1];
    screen = out[0];
  }
  ~PipeVisit() {
    if (keys >= 0) close(keys);
    if (screen >= 0) close(screen);
  }
  bool ready() const { return door_ready(screen) == "\xDBready"; }  // not a terminal: CP437 as it is
  void hang_up_keyboard() {
    close(keys);
    keys = -1;
  }
};

int exit_code(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct EndCase {
  const char* name;
  int signal_number;  // 0: the caller's input ends instead
  int errorlevel;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

const EndCase kEndCases[] = {
    {"Sighup", SIGHUP, OD_EXIT_CARRIER},
    {"Sigterm", SIGTERM, OD_EXIT_CARRIER},
    {"EndOfInput", 0, OD_EXIT_CARRIER},
};

class LostCaller : public ::testing::TestWithParam<EndCase> {};

TEST_P(LostCaller, EndsThroughBeforeExitOnceWithCarrierErrorlevel) {
  TempDir dir;
  PipeVisit visit(dir);
  ASSERT_GT(visit.pid, 0);
  ASSERT_TRUE(visit.ready());
  if (GetParam().signal_number)
    kill(visit.pid, GetParam().signal_number);
  else
    visit.hang_up_keyboard();
  EXPECT_EQ(exit_code(visit.pid), GetParam().errorlevel);
  EXPECT_EQ(dir.read("before-exit"), "before-exit\n");
  std::string log = dir.read("QARN001.LOG");
  EXPECT_EQ(count(log, "Begin visit: John Smith, node 1"), 1) << log;
  EXPECT_EQ(count(log, "Carrier lost"), 1) << log;
  EXPECT_EQ(count(log, "End visit, errorlevel 11"), 1) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, LostCaller, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST(Visit, KeyEndsNormallyThroughBeforeExitOnce) {
  TempDir dir;
  PipeVisit visit(dir);
  ASSERT_GT(visit.pid, 0);
  ASSERT_TRUE(visit.ready());
  ASSERT_EQ(write(visit.keys, "q", 1), 1);
  EXPECT_EQ(exit_code(visit.pid), 0);
  EXPECT_EQ(dir.read("before-exit"), "before-exit\n");
  std::string log = dir.read("QARN001.LOG");
  EXPECT_EQ(count(log, "End visit, errorlevel 0"), 1) << log;
  EXPECT_EQ(count(log, "Carrier lost"), 0) << log;
}

// A local visit in a terminal: raw while the door runs, as it was afterwards, also after a hang-up.
class TerminalVisit : public ::testing::Test {
 protected:
  // Starts the visit in the pseudo-terminal; baud 0 is a local visit.
  void start(long baud = 0) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_name_ = ptsname(master_);
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    termios cooked{};
    ASSERT_EQ(tcgetattr(slave_, &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL;
    cooked.c_oflag |= OPOST;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &cooked), 0);
    before_ = cooked;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int tty = open(slave_name_.c_str(), O_RDWR);
      if (tty < 0) _exit(kChildFailed);
      dup2(tty, 0);
      dup2(tty, 1);
      close(tty);
      close(master_);
      close(slave_);
      run_visit(dir_, baud);
    }
    ASSERT_GT(pid_, 0);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  std::string ready() const { return door_ready(master_); }
  termios now() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  TempDir dir_;
  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
  termios before_{};
  pid_t pid_ = -1;
};

TEST_F(TerminalVisit, RawWhileRunningAndRestoredAfter) {
  start();
  ASSERT_EQ(ready(), "\u2588ready");  // a local UTF-8 terminal gets its glyphs
  termios raw = now();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  ASSERT_EQ(write(master_, "q", 1), 1);
  EXPECT_EQ(exit_code(pid_), 0);
  termios after = now();
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
}

TEST_F(TerminalVisit, RemoteCallerGetsCp437EvenOnAUtf8Terminal) {
  start(14400);
  ASSERT_EQ(ready(), "\xDBready");
  ASSERT_EQ(write(master_, "q", 1), 1);
  EXPECT_EQ(exit_code(pid_), 0);
}

TEST_F(TerminalVisit, SighupRestoresTheTerminalToo) {
  start();
  ASSERT_FALSE(ready().empty());
  kill(pid_, SIGHUP);
  EXPECT_EQ(exit_code(pid_), OD_EXIT_CARRIER);
  EXPECT_EQ(dir_.read("before-exit"), "before-exit\n");
  termios after = now();
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
}

// A door that crashes gives the terminal back too (and still dies of its signal).
class CrashedVisit : public TerminalVisit, public ::testing::WithParamInterface<int> {};

TEST_P(CrashedVisit, TerminalIsRestored) {
  start();
  ASSERT_FALSE(ready().empty());
  kill(pid_, GetParam());
  EXPECT_NE(exit_code(pid_), 0);
  EXPECT_EQ(dir_.read("before-exit"), "");  // nothing of a broken process is saved
  termios after = now();
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashedVisit, ::testing::Values(SIGSEGV, SIGABRT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGSEGV ? "Segv" : "Abrt");
                         });

TEST_F(TerminalVisit, ClosedTerminalIsALostCarrier) {
  start();
  ASSERT_FALSE(ready().empty());
  close(master_);
  master_ = -1;
  EXPECT_EQ(exit_code(pid_), OD_EXIT_CARRIER);
  EXPECT_EQ(dir_.read("before-exit"), "before-exit\n");
}

}  // namespace
