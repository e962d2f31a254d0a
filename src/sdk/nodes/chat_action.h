// Keyword actions and emotes: what one character does to others, by keyword. Texts for a caller in the
// host's chat area go out as chat lines; texts that pop up on another caller's screen wherever that
// caller is go out as actions.
#pragma once

// The keywords the module sends itself.
inline constexpr const char* kLogOnKeyword = "LOGONNOW!";
inline constexpr const char* kLogOffKeyword = "LOGOFFNOW!";
inline constexpr const char* kDeadKeyword = "DEAD!USER";
inline constexpr const char* kFairyKeyword = "FAIRYALIVE";
inline constexpr const char* kReviveKeyword = "REVIVEUSER";
inline constexpr const char* kNewNpcKeyword = "NEW!NPC!";

// `actor` acts by `keyword` (any case) towards node `target` (-5: everyone). by_npc 1: a non-player
// character run by this node acts; nothing is shown to the caller and this node receives the texts too.
// npc_actor 1: the acting statistics are those of `npc` and the caller is the one acted upon.
// A keyword in no table shows "What?!?!" (not for a non-player actor) and sends nothing.
void ChatAction(const char* actor, const char* keyword, int target, int by_npc, int npc_actor);
