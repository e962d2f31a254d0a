// The keyword matcher and what a keyword does, with any keyword text and any actor's name: a keyword is
// found exactly when it is a table word in some case, and whatever it sends leaves the other nodes'
// ACTION and CHAT files whole records.
#include <strings.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "fuzz_world.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/chat_action.h"
#include "sdk/nodes/chat_keywords.h"

namespace {

const ChatKeyword* brute_force(const std::string& word) {
  for (const ChatKeyword& row : ChatKeywords())
    if (::strcasecmp(row.word, word.c_str()) == 0) return &row;
  return nullptr;
}

void whole_records(const std::string& path, size_t record) {
  if (fuzz::read_file(path).size() % record != 0) fuzz::broken("node files stay whole records");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World& w = fuzz::world();
  w.reset();
  fuzz::write_players(3);
  Module& m = igm();
  GetPlayerInfo(m.player, 0, SOURCE_PLAYER);
  GetPlayerInfo(m.opponent, 1, SOURCE_PLAYER);
  m.npc = m.opponent;
  m.lord.account = 0;
  fuzz::Input input(data, size);
  uint8_t shape = input.byte();
  std::string word = input.text(30);
  std::span<const ChatKeyword> table = ChatKeywords();
  // Half the time a table word, in the case the input gives.
  if (shape & 1) {
    std::string listed = table[input.byte() % table.size()].word;
    for (size_t i = 0; i < listed.size(); ++i)
      if (input.byte() & 1) listed[i] = static_cast<char>(::tolower(static_cast<unsigned char>(listed[i])));
    word = listed;
  }
  std::string actor = input.text(40);
  constexpr int kTargets[] = {TARGET_EVERY_NODE, TARGET_NPC, 1, 2, 3};
  int target = kTargets[input.byte() % std::size(kTargets)];
  if (brute_force(word) != FindChatKeyword(word.c_str())) fuzz::broken("a keyword is a table word in any case");

  fuzz::LiveNode node_2(NodeFile("ZEP_IGMS", 2), std::string(63, '\0'));
  if (shape & 2) fuzz::write_file(NodeFile("INCHAT", 2), "Tobin");
  ChatAction(actor.c_str(), word.c_str(), target, (shape >> 2) & 1, (shape >> 3) & 1);
  for (int node = 1; node <= 4; ++node) {
    whole_records(NodeFile("ACTION", node), ActionRecord::kSize);
    whole_records(NodeFile("CHAT", node), 360);
  }
  return 0;
}
