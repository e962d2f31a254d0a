// The locks on shared files and the wait for one another open holds: in the kernel's queue on the real
// clock, until the holder lets go or the time asked for is up; at once on a virtual clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

#include "door/link.h"
#include "door/regular_file.h"
#include "temp_dir.h"

namespace {

// Whether the kernel has an open waiting in the queue of a lock on the file (/proc/locks marks the
// waiting requests with "->").
bool someone_waits_for(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string inode = ":" + std::to_string(info.st_ino) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

class FileLock : public ::testing::Test {
 protected:
  // Another open of the file holding a lock of the given type.
  int hold(short lock_type) {
    int fd = ::open(path.c_str(), O_RDWR);
    EXPECT_EQ(door::VirtualClock().lock_file(fd, lock_type, 0), 0);
    return fd;
  }
  TempDir dir;
  std::string path = dir.write("SHARED.DAT", "shared");
};

TEST_F(FileLock, ReadersShareAndAWriterIsKeptOut) {
  door::VirtualClock clock;
  int reader = hold(F_RDLCK);
  int other = ::open(path.c_str(), O_RDWR);
  EXPECT_EQ(clock.lock_file(other, F_RDLCK, 0), 0);
  int writer = ::open(path.c_str(), O_RDWR);
  EXPECT_EQ(clock.lock_file(writer, F_WRLCK, 0), EAGAIN);
  ::close(reader);
  ::close(other);
  EXPECT_EQ(clock.lock_file(writer, F_WRLCK, 0), 0) << "the locks go with the opens";
  ::close(writer);
}

// A waiter in another process is in the queue before the holder lets go, and gets the file then.
TEST_F(FileLock, AWaiterInTheQueueGetsTheFileWhenTheHolderLetsGo) {
  int holder = hold(F_WRLCK);
  pid_t waiter = ::fork();
  if (waiter == 0) {
    ::close(holder);
    ::alarm(120);
    int fd = ::open(path.c_str(), O_RDWR);
    ::_exit(door::RealClock().lock_file(fd, F_WRLCK, 60'000) == 0 ? 0 : 1);
  }
  int status = 0;
  bool ended = false;
  while (!someone_waits_for(path) && !ended) {
    ended = ::waitpid(waiter, &status, WNOHANG) == waiter;
    ::usleep(1000);
  }
  EXPECT_FALSE(ended) << "the waiter got the file while it was held";
  ::close(holder);
  if (!ended) {
    ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The wait is ended by a timer; the timer and its signal are gone afterwards (the signal's default
// action would end the process).
TEST_F(FileLock, AWaitPastItsTimeIsRefusedOnceTheWholeTimeHasPassed) {
  int holder = hold(F_RDLCK);
  door::RealClock clock;
  int writer = ::open(path.c_str(), O_RDWR);
  int64_t begun = clock.monotonic_ms();
  EXPECT_EQ(clock.lock_file(writer, F_WRLCK, 30), EAGAIN);
  EXPECT_GE(clock.monotonic_ms() - begun, 30);
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGRTMIN, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  clock.sleep_ms(30);  // a timer left behind would fire in this time
  int reader = ::open(path.c_str(), O_RDWR);
  EXPECT_EQ(clock.lock_file(reader, F_RDLCK, 30), 0) << "a reader does not wait for a reader";
  ::close(reader);
  ::close(writer);
  ::close(holder);
}

TEST_F(FileLock, OnAVirtualClockTheWaitPassesAtOnce) {
  int holder = hold(F_WRLCK);
  door::VirtualClock clock;
  int64_t begun = clock.monotonic_ms();
  int fd = ::open(path.c_str(), O_RDWR);
  EXPECT_EQ(clock.lock_file(fd, F_RDLCK, 60'000), EAGAIN);
  EXPECT_EQ(clock.monotonic_ms() - begun, 60'000);
  ::close(holder);
  EXPECT_EQ(clock.lock_file(fd, F_RDLCK, 60'000), 0);
  EXPECT_EQ(clock.monotonic_ms() - begun, 60'000);
  ::close(fd);
}

}  // namespace
