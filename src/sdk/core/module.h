// The module's process-wide state: the settings, the records, the player list, the spell bonuses and the
// buffers the menus and events share. It lives for the whole run as one object; `igm() = Module{}` puts
// every member back to the value a fresh process has.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sdk/core/types.h"

// An owned player list: the nodes are freed with the list (or by Clear), never by hand.
class PlayerList {
 public:
  PlayerList() = default;
  ~PlayerList() { Clear(); }
  PlayerList(const PlayerList&) = delete;
  PlayerList& operator=(const PlayerList&) = delete;
  PlayerList(PlayerList&& other) noexcept : head_(other.head_) { other.head_ = nullptr; }
  PlayerList& operator=(PlayerList&& other) noexcept;

  const PlayerListNode* first() const { return head_; }
  bool empty() const { return head_ == nullptr; }
  void Clear();
  // Where the next node goes: the building code appends through it.
  PlayerListNode** head_slot() { return &head_; }

 private:
  PlayerListNode* head_ = nullptr;
};

// An open file descriptor, closed with its owner (a lock it holds ends then too).
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OwnedFd& operator=(OwnedFd&& other) noexcept;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// The node's presence file while this visit holds it (sdk/presence.cpp).
struct PresenceClaim {
  OwnedFd file;        // open and locked from the claim to the release
  std::string path;
  uint64_t device = 0;  // the file claimed: the name may come to stand for another file
  uint64_t inode = 0;
};

// What a node does for its caller between keys: take in the actions other nodes sent, and watch the
// caller's life. The services that do this install themselves here; while a slot is empty nothing is
// done for it.
struct IdleWork {
  // Actions from other nodes: whenever this node's ACTION file changed (every third pass of a key wait
  // where changes cannot be watched).
  void (*take_actions)() = nullptr;
  void (*life_watch)() = nullptr;  // the life watch: every pass
  // When the life watch next has something to do that only the clock brings, as an od_msec() time;
  // OD_NO_DEADLINE for nothing. A change of the caller's minutes left wakes the key wait anyway.
  int64_t (*next_deadline_ms)() = nullptr;
};

// Takes the lock that stands for a sharing mode on an open descriptor, waiting up to wait_ms for other
// nodes to let go (sdk/files.cpp).
int take_share_lock(int fd, short lock_type, int64_t wait_ms);
// A new player-list node; none when memory is short (sdk/playerlist.cpp).
PlayerListNode* allocate_list_node();
// Heals the caller for gold (sdk/inventory.cpp).
void QuickHeal(int mode);

struct Module {
  // Who the module is: handed in by main.
  std::string executable;      // the program's own file name
  std::string description;     // the module's title in LORD colour codes
  int8_t thisigm = 0;          // this module's number among the host game's modules
  std::string status_help;     // the kit's status-line help text

  // Where it runs.
  std::string doorpath;        // the module directory, ending in '/'
  std::string configfile;      // doorpath + "KELMORA.CFG"
  std::string node;            // the node argument as typed (1 to 4 letters or digits)
  int8_t majorbbs = 0;
  int16_t security = 0;        // 1 when the host form's hand-over check passed
  int16_t exit_on_death = 1;

  // KELMORA.CFG.
  int16_t nodes = 0;           // Nodes
  int8_t total_npcs = 0;       // Total_NPCs
  uint16_t polltime = 0;       // PollTime, milliseconds between key polls; 0 = blocking
  uint8_t time_op = 0;         // Multitasker: 5 DV, 6 WIN, 7 OS2, 0 none

  // The visit.
  uint8_t answered = 0;        // the terminal answered Ctrl-E with an answerback string
  int8_t read_lord = 0;        // the hand-over file has been read
  LordHandOver lord;
  PlayerRecord player;
  PlayerRecord opponent;
  PlayerRecord npc;
  int16_t currentday = 0;      // host day number from CURRENT.DAY
  int16_t thisbbs = 0;         // inter-BBS number of this system: 0
  int opponent_node = 0;       // node of the current opponent; 252 marks a non-player character
  PlayerList list;             // the player list, rebuilt by GetPlayersList
  // Timed spell bonuses in force: defense bonus and its time stamp, strength bonus and its stamp,
  // hit-point bonus and its stamp. A stamp is the caller's minutes left when the bonus was last given.
  int16_t spell[6] = {};
  TreasureRecord current_treasure;  // the item record loaded last
  PresenceClaim presence;      // this visit's hold on its node
  int16_t max_resurrections = 3;

  // Buffers the menus and events share as scratch.
  char prompt[128] = {};             // a prompt line formatted before it goes to a prompt box
  unsigned char screen[4000] = {};   // one 80 x 25 screen of (character, attribute) pairs

  // The 15-bit generator behind g_rand and l_rand (a 64-bit linear congruential generator).
  uint64_t rand_state = 0x853c49e6748fea9bULL;

  // Services that plug into the idle wait, and what tests swap in.
  IdleWork idle_work;
  bool taking_actions = false;     // a batch of incoming actions is being applied
  void (*quick_heal)(int mode) = QuickHeal;  // offered with the low hit-point warning of incoming actions
  // The lock every shared open takes (take_share_lock's promise: EAGAIN only once wait_ms has passed).
  int (*share_lock)(int fd, short lock_type, int64_t wait_ms) = take_share_lock;
  PlayerListNode* (*new_list_node)() = allocate_list_node;       // where list nodes come from
  // Called with each file the module's file layer opens for writing (its descriptor and path) before
  // anything is written to it: tests stand a full disk in for a file here.
  std::function<void(int fd, const std::string& path)> opened_for_writing;
};

Module& igm();
