// ChatAction: a keyword becomes chat lines for the chat area and action texts for the other callers.
#include "sdk/nodes/chat_action.h"

#include <cstdio>

#include "door/door.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/chat_keywords.h"
#include "sdk/core/module.h"

namespace {

// One of a row's texts with its %s places filled. The texts are the table's own; names, weapons and
// the program name only ever fill its places.
void fill_text(char (&out)[ChatCall::kTextBytes], const char* text, ChatFill fill, const ChatCall& call) {
  if (!text) return;
  const char* victim = call.scratch.plain_name;
  switch (fill) {
    case ChatFill::kNothing: std::snprintf(out, sizeof out, "%s", text); break;
    case ChatFill::kActor: std::snprintf(out, sizeof out, text, call.actor); break;
    case ChatFill::kActorProgram: std::snprintf(out, sizeof out, text, call.actor, od_control.prog_name.c_str()); break;
    case ChatFill::kActorVictim: std::snprintf(out, sizeof out, text, call.actor, victim); break;
    case ChatFill::kActorNode: std::snprintf(out, sizeof out, text, call.actor, igm().node.c_str()); break;
    case ChatFill::kWeapon: std::snprintf(out, sizeof out, text, call.scratch.weapon); break;
  }
}

// Builds the texts of a row and says where they go.
void build(const ChatKeyword& row, ChatCall& call) {
  switch (row.form) {
    case ChatForm::kNotice: call.chat_only = 0; break;
    case ChatForm::kPage:
      call.chat_only = 0;
      call.action_target = call.target;
      break;
    case ChatForm::kChallenge: call.action_target = call.target; break;
    case ChatForm::kWhisper:
    case ChatForm::kDirected: call.chat_target = call.target; break;
    case ChatForm::kOwn:
    case ChatForm::kAimed:
    case ChatForm::kPlain: break;
    case ChatForm::kEffect: row.effect(call); return;
  }
  bool action = row.form == ChatForm::kNotice || row.form == ChatForm::kPage || row.form == ChatForm::kChallenge;
  auto& texts = action ? call.act : call.line;
  fill_text(texts[0], row.text1, row.fill, call);
  fill_text(texts[1], row.text2, row.fill, call);
}

}  // namespace

void ChatAction(const char* actor, const char* keyword, int target, int by_npc, int npc_actor) {
  ChatCall call;
  call.actor = actor ? actor : "";
  call.target = target;
  call.by_npc = by_npc;
  call.npc_actor = npc_actor;
  call.scratch = npc_actor == 1 ? igm().player : igm().opponent;

  const ChatKeyword* row = FindChatKeyword(keyword);
  if (!row) {
    if (by_npc == 0) od_printf("`Bright red`What?!?!\n\r");
    return;
  }
  build(*row, call);

  if (call.act[0][0]) {
    SendAction(call.act[0], call.act[1], call.act[2], call.changes, call.action_target, MODE_NODES, call.chat_only,
               by_npc);
  }
  if (call.line[0][0]) Announce(call.line[0], call.line[1], call.line[2], call.chat_target, by_npc);
}
