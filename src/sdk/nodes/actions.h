// Actions between nodes: a node sends by appending an action record to another node's ACTION file,
// or LORD mail to an account, or acts at once on the non-player character it holds; the receiver takes
// its batch when it polls. Also the chat lines for the host's chat area.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/records/action_record.h"
#include "sdk/core/types.h"

// Action and chat targets besides a node number.
enum ActionTarget : int {
  TARGET_EVERY_NODE = -5,
  TARGET_NPC = -4,  // the non-player character in `opponent` (opponent_node 252 read as a signed byte)
};
// How IGMAction delivers.
enum ActionMode : int { MODE_MAIL = 0, MODE_NODES = 1 };

// Sends an action: to one node or every node (mode 1), as LORD mail to account `target` (mode 0), or
// to the non-player opponent at once (target -4, either mode). Texts are up to 119 characters.
// chat_only 1 reaches a node only while its caller is in the chat area; include_self 1 lets a
// broadcast reach this node too.
void IGMAction(const char* text1, const char* text2, const char* text3, int16_t hit_points, int16_t max_hit_points,
               int16_t charm, int32_t experience, int32_t gold, int32_t bank, int16_t lays, int16_t kids,
               int16_t strength, int16_t defense, int16_t forest_fights, int16_t player_fights, int16_t gems,
               int target, int mode, int chat_only, int include_self);
// The same with the changes in one record. Returns how many nodes the action reached (1 for mail and for
// the non-player opponent): a node nobody is on line at is not sent to.
int SendAction(const char* text1, const char* text2, const char* text3, const ActionChanges& changes, int target,
               int mode, int chat_only, int include_self);

// Appends one chat record to the CHAT file of the target node (every node for -5), where that node's
// caller is in the chat area. Target -4 does nothing.
void Announce(const char* text1, const char* text2, const char* text3, int target, int include_self);

// ---- Node files (module directory) ----

// The file of a node: "ZEP_IGMS", "INCHAT", "CHAT", "ACTION" or "ACTTEMP" with the node number in
// decimal as its extension.
std::string NodeFile(const char* name, int node_number);
// This node's file: named with the node argument as it was given.
std::string OwnNodeFile(const char* name);
// The node argument read as a number (0 when it is none).
int OwnNodeNumber();

// ---- The 392-byte action record ----

// Adds each change to the record's field of the same name, without any limit.
void AddActionChanges(PlayerRecord& record, const ActionChanges& changes);

void EncodeActionRecord(const ActionRecord& record, unsigned char (&bytes)[ActionRecord::kSize]);
void DecodeActionRecord(const unsigned char (&bytes)[ActionRecord::kSize], ActionRecord& record);
// Appends records to a node's ACTION file under the exclusive lock. A receiver may rename the file
// away between the open and the lock: the path is then opened again, so nothing is written into a
// batch that has already been taken. A record cut short by a sender that died mid-write is dropped
// first, so the file stays whole records. False when it could not be written whole.
bool AppendToActionFile(const std::string& path, const unsigned char* bytes, size_t size);
