// ZEP_IGMS.<node>, the node's presence file in the module directory: other nodes read from it who is on
// line and where. A visit holds it open and locked from its start to its end, so a second start on the
// same node finds the node in use and is refused, while a file left by a visit that was killed (no lock
// held any more) is simply taken over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The 63-byte presence record: who is on a node and where.
struct PresenceRecord {
  static constexpr size_t kNameBytes = 21;   // the caller's plain name, NUL-terminated
  static constexpr size_t kWhereBytes = 40;  // the running program's name, NUL-padded, maybe without a NUL
  static constexpr size_t kSize = kNameBytes + kWhereBytes + 2;
  char alias[kNameBytes] = {};
  char where[kWhereBytes + 1] = {};
  int16_t account = 0;  // in LORD's PLAYER.DAT, low byte first
};
void EncodePresence(const PresenceRecord& record, unsigned char (&bytes)[PresenceRecord::kSize]);
// What a file holds; a short file leaves the rest empty.
void DecodePresence(const unsigned char (&bytes)[PresenceRecord::kSize], PresenceRecord& record);

enum class NodeClaim {
  kClaimed,
  kInUse,   // a live visit holds the node
  kFailed,  // the presence file cannot be opened or made (errno says why)
};

// Takes the node for this visit: opens (or makes) the presence file and locks it for this visit alone.
// Another node reading the file holds it only for a moment, so a lock refused that way is tried again
// as the shared opens are; a live visit's lock stays, and the node is in use.
NodeClaim ClaimNode();
// Claims the node or ends the start (the kit not yet running): a node in use is refused with a line on
// the screen, a log line and errorlevel 1, touching nothing of the live visit; a presence file that
// cannot be opened is "ERROR OPENING" and errorlevel 1.
void ClaimNodeOrEnd();
bool NodeClaimed();
// Writes the presence record into the claimed file (the player's plain name in 21 bytes, the kit's program
// name in 40, the account in 2, low byte first) and lets other nodes read it. False when the write failed.
bool WritePresence();
// Removes the presence file and lets the node go: the last step of a visit's end, or a start that failed.
void ReleaseNode();

// Whether a caller is on line at the node: a live visit holds its presence file locked (this node's own
// too). A presence file that no lock holds was left by a visit that was killed: nobody is there.
bool NodeOnLine(int node);
// The same for the presence file at path.
bool PresenceHeld(const std::string& path);
