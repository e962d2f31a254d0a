// The vocabulary of ChatAction: one table of the system keywords and the emotes, each with its form,
// its texts and, for the few that do more than send texts, its behaviour.
#pragma once

#include <cstdint>
#include <span>

#include "sdk/records/action_record.h"
#include "sdk/core/types.h"

// One ChatAction call: who acts on whom, and the texts, changes and deliveries it builds.
struct ChatCall {
  static constexpr int kTextBytes = 120;

  const char* actor = "";
  int target = -5;
  int by_npc = 0;
  int npc_actor = 0;
  PlayerRecord scratch;  // the character acted upon (a copy): its name is the victim's in the texts

  char line[3][kTextBytes] = {};  // chat lines for the chat area
  char act[3][kTextBytes] = {};   // action texts, shown wherever the receiver is
  ActionChanges changes;          // sent with the action texts
  int action_target = -5;
  int chat_target = -5;
  int chat_only = 1;  // 1: actions reach a node only while its caller is in the chat area

  // What the caller is shown only when the caller acts (not a non-player character).
  bool user_sees() const { return by_npc == 0; }
};

enum class ChatForm : uint8_t {
  // System keywords: action texts.
  kNotice,     // to every node with a caller on line
  kPage,       // to the target node, while a caller is on line there
  kChallenge,  // to the target node, while its caller is in the chat area
  // A chat line.
  kWhisper,   // to the target node's chat
  kOwn,       // an emote with the actor's name, to everyone in the chat area
  kAimed,     // an emote with the actor's name, then the victim's, to everyone in the chat area
  kDirected,  // an emote to the target node's chat only
  kPlain,     // an emote without a name, to everyone in the chat area
  // A behaviour of its own.
  kEffect,
};

// What fills the %s places of a row's texts, in order.
enum class ChatFill : uint8_t {
  kNothing,
  kActor,
  kActorProgram,  // the actor, then the kit's program name
  kActorVictim,   // the actor, then the victim's name
  kActorNode,     // the actor, then this node's number
  kWeapon,        // the victim's weapon
};

struct ChatKeyword {
  const char* word;
  ChatForm form;
  ChatFill fill;
  const char* text1;  // act1 for the system forms, line1 for the emotes
  const char* text2;  // act2, or nullptr
  void (*effect)(ChatCall&);
};

// System keywords first, then the emotes: a keyword is looked up in that order.
std::span<const ChatKeyword> ChatKeywords();
// The row of a keyword, compared whole without regard to case; nullptr when there is none.
const ChatKeyword* FindChatKeyword(const char* word);
// How many %s places a fill fills.
int ChatFillCount(ChatFill fill);

// The behaviours (sdk/chat_effects.cpp).
namespace chat_effects {
void Attack(ChatCall& call);
void Heal(ChatCall& call);
void Bribe(ChatCall& call);
void Carrot(ChatCall& call);
void CatchGnome(ChatCall& call);
void FoodFight(ChatCall& call);
void Glendock(ChatCall& call);
void SibylStats(ChatCall& call);
void Hook(ChatCall& call);
void Rob(ChatCall& call);
void RobSibyl(ChatCall& call);
void Sleep(ChatCall& call);
}  // namespace chat_effects
