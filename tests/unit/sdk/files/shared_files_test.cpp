// Shared file access between nodes: the locks that stand for the sharing modes, the wait for a file
// another node holds with its notices and its deadline, and host files found without regard to case.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "host_files_fixture.h"

using namespace host_test;

namespace {

// Tests how gopen and myopen behave when somebody else has the file locked, and how names are
// matched to host files. Contention comes from two sources: OtherNode forks a process that keeps a
// real lock while the object lives, and the share_lock seam can be swapped for a lock that clears
// at a chosen time. The fixture resets the call counter and rewrites the data file before each
// test, so a test installs its seam afterwards. The tests then compare the stream, the time
// waited, the screen, the log and the bytes left on disk.
int lock_calls = 0;

// The real lock, counted.
int counting_lock(int fd, short lock_type, int64_t wait_ms) {
  ++lock_calls;
  return take_share_lock(fd, lock_type, wait_ms);
}

// Another node: a separate process that holds the file under a lock until it is let go.
class OtherNode {
 public:
  // Returns only once the child has reported on its lock, so holding() is settled before the test
  // opens the file. The parent closes its own write end first; if the child dies without
  // answering, the read then meets end of file and holding() stays false.
  OtherNode(const std::string& path, short lock_type) {
    // Without both pipes no child is started: pid_ stays -1 and holding() false, which stops the
    // test at its ASSERT_TRUE.
    if (::pipe(ready_) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    // The child never comes back from hold(), so it cannot run the rest of the test a second time.
    if (pid_ == 0) hold(path, lock_type);
    ::close(ready_[1]);
    ::close(release_[0]);
    char answer = 0;
    holding_ = ::read(ready_[0], &answer, 1) == 1 && answer == 'y';
  }
  // Closing the write end is the signal to let go: the child's read ends, it exits and its lock
  // goes with it. The close must come before waitpid, or each process would wait for the other.
  ~OtherNode() {
    ::close(release_[1]);
    ::close(ready_[0]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool holding() const { return holding_; }

 private:
  // Runs in the child. It drops its copy of the release pipe's write end, since otherwise its own
  // copy would keep the final read from ever seeing end of file. Leaving through _exit skips the
  // exit handlers and the stdio buffers copied from the test process.
  [[noreturn]] void hold(const std::string& path, short lock_type) {
    ::close(ready_[0]);
    ::close(release_[1]);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
    // The zeroed start and length cover the whole file however far it grows, and an open file
    // description lock requires l_pid to be 0.
    struct flock lock = {};
    lock.l_type = lock_type;
    lock.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait, so a lock already in the way is answered with 'n' at once.
    char answer = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!::write(ready_[1], &answer, 1);
    char ignored;
    (void)!::read(release_[0], &ignored, 1);  // until the test closes its end
    ::_exit(0);
  }

  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool holding_ = false;
};

// Whether a further open description may take a lock of this type on the file now.
bool lockable(const std::string& path, short lock_type) {
  // Opened for both reading and writing, because a read lock needs a readable descriptor and a
  // write lock a writable one.
  int fd = ::open(path.c_str(), O_RDWR);
  bool taken = fd >= 0 && take_share_lock(fd, lock_type, 0) == 0;
  // The close also gives up the lock just taken, so one probe does not disturb the next.
  if (fd >= 0) ::close(fd);
  return taken;
}

class SharedFiles : public HostFiles {
 protected:
  // The row a notice starts on (the first when none does, where the checks before it have failed).
  static int notice_row(const std::string& notice) {
    // Only a row that begins with the notice counts: rfind with position 0 tests the prefix and
    // does not search further along the row.
    for (int row = 1; row <= 25; ++row)
      if (row_text(row).rfind(notice, 0) == 0) return row;
    return 1;
  }
  void SetUp() override {
    HostFiles::SetUp();
    lock_calls = 0;
    path = module_dir + "QARNINFO.DAT";
    write_bytes(path, "scores");
  }
  std::string path;
};

// ---- Sharing modes ----

struct ShareCase {
  const char* name;
  std::function<SharedFile(const std::string&)> open;
  // Whether a read lock through another open description succeeds while the stream is open; the
  // next field says the same for a write lock.
  bool other_reader_welcome;
  bool other_writer_welcome;
};

// The expectations form three groups. SH_DENYNONE lets both locks in, SH_SHARED_READ and SH_DENYWR
// let in readers only, as a read lock would, and SH_DENYRD_WR keeps both out whatever the open
// mode, as a write lock would.
const ShareCase kShareCases[] = {
    {"GopenDenyNone", [](const std::string& p) { return gopen(p, G_BINARY, SH_DENYNONE); }, true, true},
    {"GopenSharedRead", [](const std::string& p) { return gopen(p, G_BINARY, SH_SHARED_READ); }, true, false},
    {"GopenExclusive", [](const std::string& p) { return gopen(p, G_BINARY, SH_DENYRD_WR); }, false, false},
    {"GopenExclusiveAppend", [](const std::string& p) { return gopen(p, G_TEXT | G_APPEND, SH_DENYRD_WR); }, false,
     false},
    {"MyopenReadDenyWrite", [](const std::string& p) { return myopen(p, "rt", SH_DENYWR); }, true, false},
    {"MyopenUpdateExclusive", [](const std::string& p) { return myopen(p, "r+b", SH_DENYRD_WR); }, false, false},
    {"MyopenAppendExclusive", [](const std::string& p) { return myopen(p, "a+t", SH_DENYRD_WR); }, false, false},
    {"MyopenWriteExclusive", [](const std::string& p) { return myopen(p, "w", SH_DENYRD_WR); }, false, false},
};

// GoogleTest finds this by argument-dependent lookup and names the case in failure messages
// instead of dumping its bytes.
void PrintTo(const ShareCase& c, std::ostream* out) { *out << c.name; }

class SharingModes : public SharedFiles, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(SharingModes, OtherNodesAreLetInOrKeptOutUntilTheClose) {
  SharedFile stream = GetParam().open(path);
  ASSERT_NE(stream, nullptr);
  // The probe runs in the same process as the stream, so the two conflict only if locks belong to
  // the open description; locks owned by the process would let it through.
  EXPECT_EQ(lockable(path, F_RDLCK), GetParam().other_reader_welcome);
  EXPECT_EQ(lockable(path, F_WRLCK), GetParam().other_writer_welcome);
  stream.reset();
  // A write lock tolerates no other lock, so this one probe shows that neither kind is left.
  EXPECT_TRUE(lockable(path, F_WRLCK)) << "the lock goes with the close";
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(waited_ms(), 0);
}

INSTANTIATE_TEST_SUITE_P(Opens, SharingModes, ::testing::ValuesIn(kShareCases),
                         [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// ---- A file another node never lets go ----

// The wait passes on the virtual clock: a look, the wait as long as the retries used to last, the
// notice, the wait to the deadline.
TEST_F(SharedFiles, GopenAgainstAFileHeldByAnotherProcessWaitsToTheDeadlineThenTellsTheCallerAndTheLog) {
  OtherNode other(path, F_WRLCK);
  ASSERT_TRUE(other.holding());
  // Delegates to the real lock, so the file held by the other process still decides the result.
  igm().seams.share_lock = counting_lock;
  EXPECT_FALSE(gopen(path, G_BINARY, SH_SHARED_READ));
  EXPECT_EQ(lock_calls, 3);
  EXPECT_EQ(waited_ms(), kSharedFileDeadlineMs);
  size_t notice = shown().find("OPEN COLLISION - File: " + path + " Count: 2");
  ASSERT_NE(notice, std::string::npos) << shown();
  // Checks the order only. A missing refusal would give npos, the largest size_t, and pass here,
  // so the next check looks for the text itself.
  EXPECT_LT(notice, shown().find("GOPEN: ACCESS DENIED")) << "the notice while it waits, the refusal at the end";
  EXPECT_NE(shown().find("GOPEN: ACCESS DENIED - " + path + ": another node held it"), std::string::npos) << shown();
  EXPECT_EQ(attrib_at(notice_row("GOPEN: ACCESS DENIED"), 1), 0x0C) << "bright red";
  EXPECT_EQ(cursor().second, 1);
  EXPECT_NE(log_text().find("Gave up on " + path + " after waiting 60 s: another node held it all that time"),
            std::string::npos)
      << log_text();
}

TEST_F(SharedFiles, MyopenAgainstAFileHeldByAnotherProcessShowsOnlyItsOwnNotice) {
  // A read lock is enough to block this open, because SH_DENYRD_WR needs the file to itself.
  OtherNode other(path, F_RDLCK);
  ASSERT_TRUE(other.holding());
  EXPECT_FALSE(myopen(path, "w", SH_DENYRD_WR));
  EXPECT_EQ(waited_ms(), kSharedFileDeadlineMs);
  EXPECT_NE(shown().find("FILE OPEN: ACCESS DENIED - " + path + ": another node held it"), std::string::npos)
      << shown();
  EXPECT_EQ(attrib_at(notice_row("FILE OPEN: ACCESS DENIED"), 1), 0x0C) << "bright red";
  EXPECT_EQ(shown().find("COLLISION"), std::string::npos);
  EXPECT_NE(log_text().find("Gave up on " + path + " after waiting 60 s"), std::string::npos) << log_text();
  // The truncation has to follow the lock: a plain fopen with "w" would empty the file before
  // asking whether anyone holds it.
  EXPECT_EQ(read_bytes(path), "scores") << "a file is only emptied once this node holds it";
}

TEST_F(SharedFiles, ReadersShareAFileWithAReadingProcess) {
  OtherNode other(path, F_RDLCK);
  ASSERT_TRUE(other.holding());
  SharedFile stream = gopen(path, G_BINARY, SH_SHARED_READ);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(waited_ms(), 0);
  stream.reset();
  // This node's own stream is already closed, so the refusal comes from the other process's read
  // lock alone.
  EXPECT_FALSE(gopen(path, G_BINARY, SH_DENYRD_WR)) << "but a writer is kept out";
}

// ---- Collisions that clear ----

struct CollisionCase {
  const char* name;
  int64_t held_ms;  // how long another node holds the file after the open begins
  bool notice;
};

// The cases sit on both sides of each limit. A hold of exactly kCollisionNoticeMs ends without a
// notice and one millisecond more brings it; a hold that ends exactly at the deadline still yields
// a stream.
const CollisionCase kCollisionCases[] = {
    {"NotHeld", 0, false},
    {"AMoment", 150, false},
    {"AsLongAsTheRetriesLasted", kCollisionNoticeMs, false},
    {"LongerThanTheRetriesLasted", kCollisionNoticeMs + 1, true},
    {"HalfAMinute", 30'000, true},
    {"ToTheLastMoment", kSharedFileDeadlineMs, true},
};

void PrintTo(const CollisionCase& c, std::ostream* out) { *out << c.name; }

class Collisions : public SharedFiles, public ::testing::WithParamInterface<CollisionCase> {
 protected:
  void SetUp() override {
    SharedFiles::SetUp();
    // held_until_ms is a point in time, not a duration, so the case's hold is added to the clock's
    // start: 150 means the file is free at start_ms + 150.
    held_until_ms = start_ms + GetParam().held_ms;
    igm().seams.share_lock = held_for_a_while;
  }
};

TEST_P(Collisions, GopenGetsItsStreamWhenTheOtherNodeLetsGo) {
  SharedFile stream = gopen(path, G_BINARY, SH_DENYRD_WR);
  ASSERT_NE(stream, nullptr);
  // Six bytes are read into eight zeroed ones, which leaves the terminator that the string
  // comparison needs.
  char bytes[8] = {};
  EXPECT_EQ(std::fread(bytes, 1, 6, stream.get()), 6u);
  EXPECT_STREQ(bytes, "scores");
  stream.reset();
  // The wait ends at the very moment the file comes free, not at some later retry: a hold of 150
  // ms costs 150 ms.
  EXPECT_EQ(waited_ms(), GetParam().held_ms);
  std::string notice = "OPEN COLLISION - File: " + path + " Count: 2";
  // Compares two booleans, so a notice that shows too early fails just as one that is missing
  // does.
  EXPECT_EQ(shown().find(notice) != std::string::npos, GetParam().notice) << shown();
  EXPECT_EQ(shown().find("ACCESS DENIED"), std::string::npos);
  EXPECT_EQ(log_text(), "");
}

// The notice field of the case applies to gopen only; here the screen stays empty even for the
// long holds.
TEST_P(Collisions, MyopenWaitsTheSameWayWithoutANotice) {
  SharedFile stream = myopen(path, "rt", SH_DENYWR);
  ASSERT_NE(stream, nullptr);
  stream.reset();
  EXPECT_EQ(waited_ms(), GetParam().held_ms);
  EXPECT_EQ(shown(), "");
}

INSTANTIATE_TEST_SUITE_P(Held, Collisions, ::testing::ValuesIn(kCollisionCases),
                         [](const ::testing::TestParamInfo<CollisionCase>& info) { return std::string(info.param.name); });

TEST_F(SharedFiles, TheCollisionNoticeShowsAlsoWhenAnotherErrorEndsTheWait) {
  held_until_ms = start_ms + 1000;
  igm().seams.share_lock = [](int fd, short lock_type, int64_t wait_ms) {
    // Turns the end of the hold into a different failure: EAGAIN while the file is held, then
    // ENOLCK where the lock would have been granted.
    return held_for_a_while(fd, lock_type, wait_ms) == 0 ? ENOLCK : EAGAIN;
  };
  EXPECT_FALSE(gopen(path, G_BINARY, SH_SHARED_READ));
  // The new error ends the wait at once, at 1,000 ms, instead of letting it run to the deadline.
  EXPECT_EQ(waited_ms(), 1000);
  EXPECT_NE(shown().find("OPEN COLLISION - File: " + path + " Count: 2"), std::string::npos) << shown();
  EXPECT_EQ(shown().find("ACCESS DENIED"), std::string::npos) << "the last error was not a collision";
}

// ---- Missing files and other errors ----

TEST_F(SharedFiles, GopenCreatesAMissingFileEvenForReading) {
  // Opening for reading succeeds here and leaves an empty file behind, whereas myopen with "rt"
  // fails on a missing name and creates nothing.
  std::string missing = module_dir + "NPC.DAT";
  SharedFile stream = gopen(missing, G_BINARY, SH_SHARED_READ);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::fgetc(stream.get()), EOF);
  stream.reset();
  EXPECT_TRUE(exists(missing));
  EXPECT_EQ(read_bytes(missing), "");
}

TEST_F(SharedFiles, GopenFailsAtOnceWithoutANoticeOnOtherErrors) {
  igm().seams.share_lock = counting_lock;
  EXPECT_FALSE(gopen(module_dir + "no-such-dir/QARNINFO.DAT", G_BINARY, SH_SHARED_READ));
  EXPECT_FALSE(gopen(path, G_BINARY, 0x20)) << "not one of its sharing requests";
  // Neither failure gets as far as a lock: one path cannot be opened and the other request is
  // turned down for its sharing value.
  EXPECT_EQ(lock_calls, 0);
  EXPECT_EQ(waited_ms(), 0);
  EXPECT_EQ(shown(), "");
}

// A data file's name may hold something that is no file: a FIFO (whose open would wait for a writer for
// ever), a device, a directory. The opens fail at once, like opens of a missing file that cannot be made,
// and nothing counts it as an existing file; the node clean-up still removes a FIFO under a node file's name.
TEST_F(SharedFiles, OnlyRegularFilesAreOpenedOrCountAsExisting) {
  std::string fifo = module_dir + "ACTION.1";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string device = module_dir + "SIBYL.DAT";
  // A link to a device, so the kind of file has to be judged by the link's target and not by the
  // link.
  std::filesystem::create_symlink("/dev/zero", device);
  std::string directory = module_dir + "NPC.DAT";
  std::filesystem::create_directory(directory);
  for (const std::string& name : {fifo, device, directory}) {
    EXPECT_FALSE(file_exists(name)) << name;
    EXPECT_FALSE(gopen(name, G_BINARY, SH_SHARED_READ)) << name;
    EXPECT_FALSE(gopen(name, G_BINARY, SH_DENYRD_WR)) << name;
    EXPECT_FALSE(myopen(name, "rb", SH_DENYWR)) << name;
  }
  // Removal works on a name that file_exists denies, so it must not be made to depend on that
  // check.
  EXPECT_TRUE(remove_host_file(fifo));
  EXPECT_FALSE(exists(fifo));
  EXPECT_FALSE(remove_host_file(directory));
}

TEST_F(SharedFiles, MyopenUpdateOfAMissingFileCreatesIt) {
  for (const char* mode : {"r+b", "r+t"}) {
    std::string missing = module_dir + "CURRENT.DAY";
    // Each round starts without the file, so the second mode also has to create it.
    std::remove(missing.c_str());
    SharedFile stream = myopen(missing, mode, SH_DENYRD_WR);
    ASSERT_NE(stream, nullptr) << mode;
    std::fputs("7", stream.get());
    stream.reset();
    EXPECT_EQ(read_bytes(missing), "7") << mode;
  }
  EXPECT_EQ(waited_ms(), 0);
}

TEST_F(SharedFiles, MyopenUpdateOfAnExistingFileKeepsItsContents) {
  SharedFile stream = myopen(path, "r+b", SH_DENYRD_WR);
  ASSERT_NE(stream, nullptr);
  // Writing starts at the first byte and nothing is truncated, so one character turns "scores"
  // into "Scores".
  std::fputs("S", stream.get());
  stream.reset();
  EXPECT_EQ(read_bytes(path), "Scores");
}

TEST_F(SharedFiles, MyopenWriteEmptiesAndAppendAdds) {
  SharedFile stream = myopen(path, "a+t", SH_DENYRD_WR);
  ASSERT_NE(stream, nullptr);
  // The text modes pass CR LF through as given; the "t" adds no translation.
  std::fputs("!\r\n", stream.get());
  stream.reset();
  EXPECT_EQ(read_bytes(path), "scores!\r\n");
  stream = myopen(path, "wt", SH_DENYRD_WR);
  ASSERT_NE(stream, nullptr);
  std::fputs("0\r\n", stream.get());
  stream.reset();
  EXPECT_EQ(read_bytes(path), "0\r\n");
}

TEST_F(SharedFiles, MyopenRetriesEveryFailureThenShowsItsNotice) {
  // A read of a missing file fails the same way on each of its 81 attempts.
  EXPECT_FALSE(myopen(module_dir + "FAIRTIME.DAT", "rt", SH_DENYWR));
  // 400 ms in all: 81 attempts with only 8 pauses of 50 ms, so most retries follow without a
  // pause.
  EXPECT_EQ(waited_ms(), 8 * 50);
  EXPECT_NE(shown().find("FILE OPEN: ACCESS DENIED"), std::string::npos);
  EXPECT_FALSE(exists(module_dir + "FAIRTIME.DAT"));
}

// ---- Names from DOS ----

TEST_F(SharedFiles, HostFilesAreFoundWithoutRegardToCase) {
  write_bytes(host_dir + "player.dat", "lower");
  EXPECT_EQ(host_file(host_dir + "PLAYER.DAT"), host_dir + "player.dat");
  EXPECT_TRUE(file_exists(host_dir + "PLAYER.DAT"));
  EXPECT_FALSE(file_exists(host_dir + "TIME.DAT"));
  // With no match in any case the name comes back unchanged, which lets a caller create the file
  // under it.
  EXPECT_EQ(host_file(host_dir + "TIME.DAT"), host_dir + "TIME.DAT");

  SharedFile stream = gopen(host_dir + "PLAYER.DAT", G_BINARY, SH_DENYRD_WR);
  ASSERT_NE(stream, nullptr);
  std::fputs("L", stream.get());
  stream.reset();
  EXPECT_EQ(read_bytes(host_dir + "player.dat"), "Lower") << "the existing file, not a new one";
  // On a file system that ignores case the upper-case name exists too, as the same file; only a
  // second, separate file is a failure.
  EXPECT_FALSE(std::filesystem::exists(host_dir + "PLAYER.DAT") &&
               !std::filesystem::equivalent(host_dir + "PLAYER.DAT", host_dir + "player.dat"));

  write_bytes(host_dir + "PLAYER.DAT", "upper");
  EXPECT_EQ(host_file(host_dir + "PLAYER.DAT"), host_dir + "PLAYER.DAT") << "an exact name comes first";
  EXPECT_TRUE(remove_host_file(host_dir + "Player.Dat"));
  // The name removed matched neither spelling exactly, so either file may have gone; the test asks
  // only that exactly one is left.
  EXPECT_TRUE(exists(host_dir + "PLAYER.DAT") != exists(host_dir + "player.dat"));
}

TEST_F(SharedFiles, NewFilesTakeTheNameAsGiven) {
  SharedFile stream = myopen(module_dir + "CURRENT.DAY", "r+b", SH_DENYRD_WR);
  ASSERT_NE(stream, nullptr);
  stream.reset();
  EXPECT_TRUE(exists(module_dir + "CURRENT.DAY"));
  EXPECT_FALSE(remove_host_file(module_dir + "NOTHERE.MSG"));
}

}  // namespace
