// Many nodes sending to one at once while it takes its batches: every action arrives exactly once, and a
// sender killed in the middle of a record leaves only whole records to be applied. Real processes on
// real files; the outcome does not depend on how they interleave.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "busy_machine.h"
#include "door/kit.h"
#include "host_files_fixture.h"
#include "sdk/nodes/actions.h"
#include "sdk/files/files.h"
#include "sdk/records/player.h"
#include "sdk/nodes/receive_actions.h"

namespace {

using namespace host_test;

constexpr int kSenders = 16;
constexpr int kActionsEach = 200;
constexpr int kKilledSenders = 6;

// A sender's action number `i`: its texts name it, its changes count it and add up to a known sum.
ActionRecord numbered_action(int sender, int i) {
  ActionRecord record;
  std::snprintf(record.text1, sizeof record.text1, "<S%02d#%03d>", sender, i);
  record.changes.gold = 1;
  record.changes.experience = sender * kActionsEach + i + 1;
  return record;
}

// In a child: appends its actions as a node does, and ends with 0 when every append went through.
// Between two actions it lets up to a millisecond pass, as a node does between its caller's keys (a
// node sends at most one action per key).
[[noreturn]] void send_actions(int sender, const std::string& path) {
  door::kit_attach(nullptr, nullptr);  // the waits for a busy file pass on the real clock
  unsigned pause = 1u + static_cast<unsigned>(sender);
  bool all = true;
  for (int i = 0; i < kActionsEach; ++i) {
    unsigned char bytes[ActionRecord::kSize];
    EncodeActionRecord(numbered_action(sender, i), bytes);
    all = AppendToActionFile(path, bytes, sizeof bytes) && all;
    pause = pause * 1103515245u + 12345u;
    usleep(pause % 1000);
  }
  _exit(all ? 0 : 1);
}

// In a child: a sender that dies half way through a record. Up to there it does what every sender does:
// it holds the file's lock, makes sure the file is still the live one and drops a record an earlier
// sender left cut short.
[[noreturn]] void die_mid_record(int number, const std::string& path) {
  door::kit_attach(nullptr, nullptr);
  usleep(static_cast<useconds_t>(2000 * number));  // spread over the senders' run
  for (;;) {
    SharedFile file = gopen(path, G_BINARY | G_APPEND, SH_DENYRD_WR);
    if (!file) _exit(2);
    struct stat opened {}, named {};
    if (fstat(fileno(file.get()), &opened) != 0 || stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino)
      continue;  // the receiver took the file away meanwhile: the live one is wanted
    if (ftruncate(fileno(file.get()), opened.st_size - opened.st_size % ActionRecord::kSize) != 0) _exit(3);
    ActionRecord torn;
    std::snprintf(torn.text1, sizeof torn.text1, "<TORN%d>", number);
    torn.changes.gold = 1'000'000;
    unsigned char bytes[ActionRecord::kSize];
    EncodeActionRecord(torn, bytes);
    std::fwrite(bytes, 1, ActionRecord::kSize / 2 + number, file.get());
    std::fflush(file.get());
    raise(SIGKILL);
  }
}

class ManySenders : public HostFiles {
 protected:
  void SetUp() override {
    HostFiles::SetUp();
    igm().node = "1";
    igm().nodes = 1;
    write_bytes(host_dir + "PLAYER.DAT", std::string(kLordRecordSize, '\0'));
    std::strcpy(igm().player.name, "Receiver");
    live_visit(NodeFile("ZEP_IGMS", 1));
  }

  template <class Child>
  pid_t start(Child child) {
    pid_t pid = fork();
    if (pid == 0) child();
    return pid;
  }
};

TEST_F(ManySenders, EveryActionArrivesExactlyOnceAndNoTornRecordIsApplied) {
  BusyMachine busy;
  const std::string path = NodeFile("ACTION", 1);
  std::map<pid_t, bool> children;  // pid, killed on purpose
  for (int s = 0; s < kSenders; ++s) children[start([&] { send_actions(s, path); })] = false;
  for (int k = 0; k < kKilledSenders; ++k) children[start([&] { die_mid_record(k, path); })] = true;

  // The receiver takes its batches while the senders run, then once more after the last one ended.
  int failed_senders = 0;
  while (!children.empty()) {
    ProcessIGMAction(1);
    int status = 0;
    pid_t ended = waitpid(-1, &status, WNOHANG);
    if (ended <= 0) continue;
    bool meant_to_die = children[ended];
    children.erase(ended);
    bool as_meant = meant_to_die ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
                                 : WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!as_meant) ++failed_senders;
  }
  ProcessIGMAction(1);
  EXPECT_EQ(failed_senders, 0) << "every sender appended all of its actions";

  constexpr int kAll = kSenders * kActionsEach;
  EXPECT_EQ(igm().player.gold, kAll) << "as many applied as were sent";
  EXPECT_EQ(igm().player.experience, kAll * (kAll + 1) / 2) << "each exactly once";

  std::set<std::string> seen;
  int shown_count = 0;
  const std::string& texts = shown();
  std::regex action("<S\\d\\d#\\d\\d\\d>");
  for (auto it = std::sregex_iterator(texts.begin(), texts.end(), action); it != std::sregex_iterator(); ++it) {
    seen.insert(it->str());
    ++shown_count;
  }
  EXPECT_EQ(shown_count, kAll);
  EXPECT_EQ(static_cast<int>(seen.size()), kAll);
  EXPECT_EQ(texts.find("<TORN"), std::string::npos) << "a record cut short is never applied";
  EXPECT_FALSE(exists(NodeFile("ACTTEMP", 1)));
}

}  // namespace
