// What every harness stands on: a LORD directory and a module directory made once per process, the kit
// on a fake link and a virtual clock (the caller answers every wait with Y, so windows, pauses and
// yes-or-no questions go by), and the module's state put back before each input. A harness that finds a broken promise calls
// broken(), which aborts: libFuzzer keeps the input.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/kit.h"
#include "door/link.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"
#include "sdk/items/spells.h"
#include "sdk/items/treasure.h"
#include "sdk/records/player.h"

namespace fuzz {

[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class World {
 public:
  World() {
    char pattern[] = "/tmp/qarnair-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) broken("a temporary directory");
    root = pattern;
    lord = root + "/lord/";
    module = root + "/kelmora/";
    ::mkdir(lord.c_str(), 0700);
    ::mkdir(module.c_str(), 0700);
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) start_dir = cwd;
    link.decide([this] { return next_keys(); });
  }

  // What the caller types at the waits to come: the keys one at a time, then `after` at every wait. A
  // program still waiting long after gets Enter, Q and Escape in turn too, so that no question that
  // wants another answer holds the input for ever.
  void keys(const std::string& script, const std::string& after = "y") {
    script_ = script;
    after_ = after;
    waits_ = 0;
  }
  ~World() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // A fresh visit on node 1 of a world whose files the input brings: nothing left from the input before.
  void reset() {
    std::vector<std::filesystem::path> left;
    for (const std::string& dir : {lord, module})
      for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path());
    for (const auto& path : left) std::filesystem::remove_all(path);
    if (!start_dir.empty() && ::chdir(start_dir.c_str()) != 0) broken("back to the start directory");
    // The module as a fresh process has it, with the state its files keep for themselves.
    igm() = Module{};
    reset_random();
    reset_spells();
    reset_current_treasure();
    od_control = OdControl{};
    od_control.user_ansi = true;
    od_control.info_path = lord;
    od_control.prog_name = "The Brenwick Tournament of Kelmora v2.00";
    od_control.log_file_name = module + "QARN001.LOG";
    igm().doorpath = module;
    igm().configfile = module + "KELMORA.CFG";
    igm().node = "1";
    igm().nodes = 4;
    igm().executable = "qarnair";
    door::kit_attach(&link, &clock);
    link.clear_sent();
    keys("");
  }

  std::string root, lord, module, start_dir;
  door::VirtualClock clock;
  door::FakeLink link{clock};

 private:
  std::string next_keys() {
    static const char* const kWayOut[] = {"\r", "Q", "\x1b", "y"};
    if (!script_.empty()) {
      std::string key = script_.substr(0, 1);
      script_.erase(0, 1);
      return key;
    }
    if (++waits_ <= kPatientWaits) return after_;
    return kWayOut[waits_ % 4];
  }
  static constexpr int kPatientWaits = 200;
  std::string script_, after_ = "y";
  int waits_ = 0;
};

inline World& world() {
  static World the_world;
  return the_world;
}

// The input, taken apart from the front.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  int16_t int16() { return static_cast<int16_t>(byte() | byte() << 8); }
  // Up to the next NUL (or the end), at most `limit` bytes.
  std::string text(size_t limit) {
    std::string out;
    while (at_ < size_ && data_[at_] != 0 && out.size() < limit) out += static_cast<char>(data_[at_++]);
    if (at_ < size_ && data_[at_] == 0) ++at_;
    return out;
  }
  // At most n bytes.
  std::string bytes(size_t n) {
    n = std::min(n, size_ - at_);
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  std::string rest() {
    std::string out(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A caller on another node, alive while the object lives: the presence file held open and locked.
class LiveNode {
 public:
  LiveNode(const std::string& path, const std::string& record) {
    write_file(path, record);
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    if (fd_ >= 0) ::fcntl(fd_, F_OFD_SETLK, &lock);
  }
  ~LiveNode() {
    if (fd_ >= 0) ::close(fd_);
  }
  LiveNode(const LiveNode&) = delete;
  LiveNode& operator=(const LiveNode&) = delete;

 private:
  int fd_ = -1;
};

// LORD's PLAYER.DAT with `count` players, "Knight 0" and on, each whole enough to be loaded.
inline void write_players(int count) {
  write_file(world().lord + "PLAYER.DAT", "");
  for (int16_t account = 0; account < count; ++account) {
    PlayerRecord record;
    std::snprintf(record.name, sizeof record.name, "Knight %d", account);
    std::snprintf(record.real_name, sizeof record.real_name, "Real Knight %d", account);
    record.level = 3;
    record.hit_points = record.max_hit_points = 60;
    record.married_to = -1;
    WritePlayerInfo(record, account, SOURCE_PLAYER);
  }
}

}  // namespace fuzz
