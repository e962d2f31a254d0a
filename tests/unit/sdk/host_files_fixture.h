// A fresh host game directory and module directory per test on a headless kit, and byte-level helpers
// for building and reading the host files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/kit.h"
#include "fresh_module.h"
#include "kit_fixture.h"
#include "live_visit.h"
#include "sdk/nodes/actions.h"
#include "sdk/files/files.h"
#include "sdk/core/module.h"
#include "temp_dir.h"

namespace host_test {

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole action records of an ACTION file, in order.
inline std::vector<ActionRecord> read_action_records(const std::string& path) {
  std::string file = read_bytes(path);
  std::vector<ActionRecord> records;
  for (size_t at = 0; at + ActionRecord::kSize <= file.size(); at += ActionRecord::kSize) {
    unsigned char bytes[ActionRecord::kSize];
    std::memcpy(bytes, file.data() + at, sizeof bytes);
    records.emplace_back();
    DecodeActionRecord(bytes, records.back());
  }
  return records;
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Little-endian integers and texts placed at the offsets of a record.
inline void put(std::string& record, size_t offset, int64_t value, int size) {
  for (int i = 0; i < size; ++i) record[offset + i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
}
inline void put8(std::string& record, size_t offset, int value) { put(record, offset, value, 1); }
inline void put16(std::string& record, size_t offset, int value) { put(record, offset, value, 2); }
inline void put32(std::string& record, size_t offset, int64_t value) { put(record, offset, value, 4); }
inline void put_raw(std::string& record, size_t offset, const std::string& text) { record.replace(offset, text.size(), text); }
// A length byte, then the characters.
inline void put_counted(std::string& record, size_t offset, const std::string& text) {
  put8(record, offset, static_cast<int>(text.size()));
  put_raw(record, offset + 1, text);
}
inline int get16(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}
inline int32_t get32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
  return static_cast<int32_t>(value);
}

// Every write to a file whose name ends in `name` fails as on a full disk (ENOSPC) from now on: the
// module's file layer hands each file it opens for writing to the hook, which puts /dev/full in its place.
inline void full_disk_for(const std::string& name) {
  igm().seams.opened_for_writing = [name](int fd, const std::string& path) {
    if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0) return;
    int full = ::open("/dev/full", O_RDWR | O_CLOEXEC);
    ASSERT_GE(full, 0) << "no /dev/full to stand for a full disk";
    ::dup2(full, fd);
    ::close(full);
  };
}

// Another node that holds every file for ever: a wait for it passes the whole time asked on the kit's
// clock, and the file is still held (the promise of take_share_lock).
inline int always_held(int, short, int64_t wait_ms) {
  door::kit_clock().sleep_ms(wait_ms);
  return EAGAIN;
}

// Another node that holds every file until the kit's clock reads held_until_ms, then lets go.
inline int64_t held_until_ms = 0;
inline int held_for_a_while(int fd, short lock_type, int64_t wait_ms) {
  int64_t now = door::kit_clock().monotonic_ms();
  if (now < held_until_ms) {
    if (now + wait_ms < held_until_ms) return always_held(fd, lock_type, wait_ms);
    door::kit_clock().sleep_ms(held_until_ms - now);
  }
  return take_share_lock(fd, lock_type, 0);
}

// Another node that holds one file for ever, the one whose name ends in held_file; every other file is free.
inline std::string held_file;
inline int only_held_file_held(int fd, short lock_type, int64_t wait_ms) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = ::readlink(link, target, sizeof target - 1);
  std::string path(target, length > 0 ? static_cast<size_t>(length) : 0);
  if (path.size() >= held_file.size() && path.compare(path.size() - held_file.size(), held_file.size(), held_file) == 0)
    return always_held(fd, lock_type, wait_ms);
  return take_share_lock(fd, lock_type, wait_ms);
}

// The host game directory and the module directory in a fresh temporary directory, on a kit whose
// caller has ANSI.
class HostFiles : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    fresh_module();
    host_dir = dirs_.file("lord") + "/";
    module_dir = dirs_.file("kelmora") + "/";
    std::filesystem::create_directories(host_dir);
    std::filesystem::create_directories(module_dir);
    od_control.info_path = host_dir;
    od_control.prog_name = "Brenwick Tournament";
    od_control.log_file_name = module_dir + "QARN001.LOG";
    igm().doorpath = module_dir;
    start_ms = clock.monotonic_ms();
  }

  void TearDown() override {
    live_visits_.clear();
    fresh_module();
    KitTest::TearDown();
    od_control = OdControl{};
  }

  // Virtual milliseconds spent waiting since the test began.
  int64_t waited_ms() { return clock.monotonic_ms() - start_ms; }
  // What the caller was sent, and what the log holds.
  const std::string& shown() const { return link.sent(); }
  std::string log_text() const { return read_bytes(od_control.log_file_name); }

  // LORD's player file, which LORD always has: saves never make it.
  void lord_player_file() const { write_bytes(host_dir + "PLAYER.DAT", ""); }

  // A caller on another node, alive until the test ends: the presence file at path holds the record.
  void live_visit(const std::string& path, const std::string& record = std::string(63, '\0')) {
    live_visits_.emplace_back(path, record);
    ASSERT_TRUE(live_visits_.back().alive()) << path;
  }

  std::string host_dir;
  std::string module_dir;
  int64_t start_ms = 0;

 private:
  TempDir dirs_;
  std::vector<LiveVisit> live_visits_;
};

}  // namespace host_test
