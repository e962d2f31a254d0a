// The node's presence file: one live visit per node, held from the start to the end of the visit.
#include "sdk/nodes/presence.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host_files_fixture.h"

using namespace host_test;

namespace {

namespace fs = std::filesystem;

class Presence : public HostFiles {
 protected:
  void SetUp() override {
    HostFiles::SetUp();
    igm().node = "1";
    std::strcpy(igm().player.plain_name, "Sir Test");
    igm().lord.account = 0x0102;
  }
  std::string path() const { return module_dir + "ZEP_IGMS.1"; }
  // Another open of the file, as another process or node has it, holding a lock of the given kind;
  // -1 when the lock is refused.
  int hold(short lock_type) {
    int fd = ::open(path().c_str(), O_RDWR | O_CREAT, 0666);
    if (take_share_lock(fd, lock_type, 0) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
};

TEST_F(Presence, AFreeNodeIsClaimedAndOtherNodesMayReadWhoIsOn) {
  ASSERT_EQ(ClaimNode(), NodeClaim::kClaimed);
  EXPECT_TRUE(NodeClaimed());
  ASSERT_TRUE(WritePresence());
  std::string record = read_bytes(path());
  ASSERT_EQ(record.size(), 63u);
  EXPECT_EQ(record.substr(0, 9), std::string("Sir Test\0", 9));
  EXPECT_EQ(record.substr(21, 19), "Brenwick Tournament");
  EXPECT_EQ(record.substr(61), "\x02\x01");
  int reader = hold(F_RDLCK);
  EXPECT_GE(reader, 0) << "a reading node shares the file";
  ::close(reader);
  EXPECT_EQ(hold(F_WRLCK), -1) << "a second visit cannot have it";
}

TEST_F(Presence, ANodeAVisitHoldsIsInUseAndLeftAsItIs) {
  write_bytes(path(), "the live visit's record");
  int live = hold(F_RDLCK);
  ASSERT_GE(live, 0);
  EXPECT_EQ(ClaimNode(), NodeClaim::kInUse);
  EXPECT_FALSE(NodeClaimed());
  EXPECT_EQ(waited_ms(), kCollisionNoticeMs) << "waited as long as a shared open's retries used to last";
  EXPECT_EQ(read_bytes(path()), "the live visit's record");
  ReleaseNode();
  EXPECT_TRUE(exists(path())) << "nothing of the live visit is removed";
  ::close(live);
}

TEST_F(Presence, AFileLeftByAKilledVisitIsTakenOver) {
  write_bytes(path(), std::string(100, 'x'));
  ASSERT_EQ(ClaimNode(), NodeClaim::kClaimed);
  ASSERT_TRUE(WritePresence());
  EXPECT_EQ(read_bytes(path()).substr(0, 8), "Sir Test");
  EXPECT_EQ(read_bytes(path()).size(), 63u);
}

// A link in the presence file's place is not written through: the file it names is someone else's.
TEST_F(Presence, APresenceFileThatIsALinkIsNotWrittenThrough) {
  const std::string victim = module_dir + "PLAYER.DAT";
  const std::string bytes(236, 'p');
  write_bytes(victim, bytes);
  fs::create_symlink(victim, path());
  if (ClaimNode() == NodeClaim::kClaimed) WritePresence();
  EXPECT_FALSE(NodeClaimed());
  ReleaseNode();
  EXPECT_EQ(read_bytes(victim), bytes);
  EXPECT_TRUE(fs::is_symlink(path()));
}

TEST_F(Presence, ANodeReadingTheFileOnlyDelaysTheClaim) {
  held_until_ms = start_ms + 120;
  igm().seams.share_lock = held_for_a_while;
  EXPECT_EQ(ClaimNode(), NodeClaim::kClaimed);
  EXPECT_EQ(waited_ms(), 120);
}

TEST_F(Presence, TheReleaseRemovesTheClaimedFileOnly) {
  ASSERT_EQ(ClaimNode(), NodeClaim::kClaimed);
  ReleaseNode();
  EXPECT_FALSE(exists(path()));
  EXPECT_FALSE(NodeClaimed());

  ASSERT_EQ(ClaimNode(), NodeClaim::kClaimed);
  fs::remove(path());
  write_bytes(path(), "a later visit's");  // the name now stands for another file
  ReleaseNode();
  EXPECT_EQ(read_bytes(path()), "a later visit's");
}

TEST_F(Presence, AClaimReleasedByTheEndOfItsOwnerIsFree) {
  write_bytes(path(), "");
  int live = hold(F_RDLCK);
  ::close(live);  // the visit ended (or was killed): its lock is gone with it
  EXPECT_EQ(ClaimNode(), NodeClaim::kClaimed);
}

TEST_F(Presence, ANodeWithoutAPlaceForItsFileFails) {
  igm().doorpath = module_dir + "gone/";
  EXPECT_EQ(ClaimNode(), NodeClaim::kFailed);
  EXPECT_FALSE(NodeClaimed());
}

TEST_F(Presence, AWriteThatFailsIsSaid) {
  full_disk_for("ZEP_IGMS.1");
  ASSERT_EQ(ClaimNode(), NodeClaim::kClaimed);
  EXPECT_FALSE(WritePresence());
  ReleaseNode();
  EXPECT_FALSE(exists(path()));
}

// A second start on a live node: a clear line, a log line, errorlevel 1, and nothing of the live visit
// touched.
TEST_F(Presence, ASecondStartIsRefused) {
  write_bytes(path(), "the live visit's record");
  int live = hold(F_RDLCK);
  ASSERT_GE(live, 0);
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ClaimNodeOrEnd();
      },
      ::testing::ExitedWithCode(1), "ERROR: A visit is already in progress on node 1; this start is refused.");
  EXPECT_NE(log_text().find("Start refused: a visit is already in progress on node 1"), std::string::npos);
  EXPECT_EQ(read_bytes(path()), "the live visit's record");
  ::close(live);
}

}  // namespace
