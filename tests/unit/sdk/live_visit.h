// Another node's visit, alive: its presence file written and held open and locked as a visit holds it,
// for as long as the object lives. A presence file written without it is one a killed visit left.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "sdk/files/files.h"

namespace host_test {

class LiveVisit {
 public:
  explicit LiveVisit(const std::string& path, const std::string& record = std::string(63, '\0')) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << record;
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ >= 0 && take_share_lock(fd_, F_RDLCK, 0) != 0) end();
  }
  ~LiveVisit() { end(); }
  LiveVisit(LiveVisit&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LiveVisit& operator=(LiveVisit&&) = delete;
  LiveVisit(const LiveVisit&) = delete;
  LiveVisit& operator=(const LiveVisit&) = delete;

  bool alive() const { return fd_ >= 0; }
  // The visit ends without a word (killed): its file stays, its lock goes.
  void end() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace host_test
