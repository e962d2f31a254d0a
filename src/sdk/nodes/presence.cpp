#include "sdk/nodes/presence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/door.h"
#include "door/regular_file.h"
#include "sdk/files/files.h"
#include "sdk/nodes/actions.h"
#include "sdk/core/log_line.h"
#include "sdk/core/module.h"

namespace {

std::string presence_path() { return host_file(igm().doorpath + "ZEP_IGMS." + igm().node); }

bool same_file(const struct stat& a, uint64_t device, uint64_t inode) {
  return static_cast<uint64_t>(a.st_dev) == device && static_cast<uint64_t>(a.st_ino) == inode;
}

// Text of a fixed field that need not end in a NUL.
template <size_t N>
void take_text(char (&out)[N], const unsigned char* field, size_t field_bytes) {
  size_t length = strnlen(reinterpret_cast<const char*>(field), std::min(field_bytes, N - 1));
  std::memcpy(out, field, length);
  out[length] = '\0';
}

bool held_by_another(int error) { return error == EAGAIN || error == EACCES; }

// A visit that ends removes its file once; a file that is gone again each time this node has locked it
// is given up on.
constexpr int kMaxReopens = 80;

}  // namespace

void EncodePresence(const PresenceRecord& record, unsigned char (&bytes)[PresenceRecord::kSize]) {
  std::memset(bytes, 0, sizeof bytes);
  // Fixed fields, NUL-padded; the program name may fill its field without a terminator.
  std::memcpy(bytes, record.alias, strnlen(record.alias, PresenceRecord::kNameBytes - 1));
  std::memcpy(bytes + PresenceRecord::kNameBytes, record.where, strnlen(record.where, PresenceRecord::kWhereBytes));
  uint16_t account = static_cast<uint16_t>(record.account);
  bytes[PresenceRecord::kSize - 2] = static_cast<unsigned char>(account & 0xFF);
  bytes[PresenceRecord::kSize - 1] = static_cast<unsigned char>(account >> 8);
}

void DecodePresence(const unsigned char (&bytes)[PresenceRecord::kSize], PresenceRecord& record) {
  take_text(record.alias, bytes, PresenceRecord::kNameBytes);
  take_text(record.where, bytes + PresenceRecord::kNameBytes, PresenceRecord::kWhereBytes);
  record.account = static_cast<int16_t>(bytes[PresenceRecord::kSize - 2] | bytes[PresenceRecord::kSize - 1] << 8);
}

bool NodeClaimed() { return static_cast<bool>(igm().presence.file); }

NodeClaim ClaimNode() {
  if (NodeClaimed()) return NodeClaim::kClaimed;
  std::string path = presence_path();
  // A live visit holds its node for the whole visit: a start waits no longer for it than a shared
  // open's retries used to last.
  for (int reopened = 0;; ++reopened) {
    // A link in the file's place is not written through: the file it names is not this node's.
    OwnedFd file(door::open_regular_file(path, O_RDWR | O_CREAT | O_NOFOLLOW));
    if (!file) return NodeClaim::kFailed;
    int error = igm().seams.share_lock(file.get(), F_WRLCK, kCollisionNoticeMs);
    if (error != 0) {
      errno = error;
      return held_by_another(error) ? NodeClaim::kInUse : NodeClaim::kFailed;
    }
    struct stat opened;
    if (path_names_open_file(path, file.get(), &opened)) {
      igm().presence.path = path;
      igm().presence.device = static_cast<uint64_t>(opened.st_dev);
      igm().presence.inode = static_cast<uint64_t>(opened.st_ino);
      igm().presence.file = std::move(file);
      if (igm().seams.opened_for_writing) igm().seams.opened_for_writing(igm().presence.file.get(), path);
      return NodeClaim::kClaimed;
    }
    // Locked, but the visit that held it removed it meanwhile: the node is free, under a new file.
    if (reopened == kMaxReopens) return NodeClaim::kFailed;
  }
}

void ClaimNodeOrEnd() {
  NodeClaim claim = ClaimNode();
  if (claim == NodeClaim::kClaimed) return;
  std::string reason = FailureReason();
  std::string line = claim == NodeClaim::kInUse
                         ? "ERROR: A visit is already in progress on node " + igm().node + "; this start is refused."
                         : "ERROR OPENING " + presence_path() + (reason.empty() ? "" : ": " + reason);
  if (!od_config_value("DisableLogging").has_value()) {
    if (claim == NodeClaim::kInUse)
      log_line("Start refused: a visit is already in progress on node %s", igm().node.c_str());
    else
      log_line("Start refused: ERROR Opening: %s (%s)", presence_path().c_str(), reason.c_str());
  }
  // Only a start that has not started the kit may end here; after that a visit ends through the kit.
  if (od_started()) {
    od_printf("%s\n\r", line.c_str());
    od_exit(1, false);
  }
  std::printf("%s\n\r", line.c_str());
  std::fflush(stdout);
  std::exit(1);
}

bool WritePresence() {
  if (!NodeClaimed()) return false;
  PresenceRecord presence;
  std::snprintf(presence.alias, sizeof presence.alias, "%s", igm().player.plain_name);
  std::snprintf(presence.where, sizeof presence.where, "%s", od_control.prog_name.c_str());
  presence.account = igm().lord.account;
  unsigned char record[PresenceRecord::kSize];
  EncodePresence(presence, record);
  int fd = igm().presence.file.get();
  bool written = ::pwrite(fd, record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) &&
                 ::ftruncate(fd, sizeof record) == 0;
  // From now on other nodes may read who is here; a second start still finds the node held.
  igm().seams.share_lock(fd, F_RDLCK, 0);
  return written;
}

bool PresenceHeld(const std::string& path) {
  OwnedFd file(door::open_regular_file(path, O_RDONLY | O_NOFOLLOW));
  if (!file) return false;
  // Asked, not taken: a visit's lock (shared once its record is written, exclusive while it starts) is
  // in the way of an exclusive one. Other nodes read the file without a lock.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(file.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool NodeOnLine(int node) { return PresenceHeld(host_file(NodeFile("ZEP_IGMS", node))); }

void ReleaseNode() {
  PresenceClaim& claim = igm().presence;
  if (!claim.file) return;
  struct stat named;
  if (::stat(claim.path.c_str(), &named) == 0 && same_file(named, claim.device, claim.inode))
    ::unlink(claim.path.c_str());
  claim = PresenceClaim{};
}
