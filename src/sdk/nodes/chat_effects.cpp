// The keywords that do more than send their texts: fights, healing, theft, the Sibyl, sleep and the
// emotes that touch the caller's statistics.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/door.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/chat_keywords.h"
#include "sdk/files/files.h"
#include "sdk/core/module.h"
#include "sdk/core/random.h"
#include "sdk/records/sibyl.h"

namespace {

// Bytes taken from the start of an INCHAT file; the buffer that receives them is one longer, so it
// stays terminated.
constexpr int kChatAliasBytes = 21;

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would turn it negative.
int16_t to_int16(long value) { return static_cast<int16_t>(std::clamp<long>(value, INT16_MIN, INT16_MAX)); }

// A draw of 0 to n; nothing to draw from counts as 0.
int16_t draw(long n) { return g_rand(to_int16(std::max(0L, n))); }
// The 32-bit counterpart of draw, for gold, which can exceed what 16 bits hold.
int32_t draw_long(int32_t n) { return l_rand(std::max<int32_t>(0, n)); }

// The record whose statistics act: the caller's, or the non-player character's when it acts on the caller.
PlayerRecord& actor_record(const ChatCall& call) { return call.npc_actor == 1 ? igm().npc : igm().player; }

// The name the victim goes by in the chat area: the chat alias of the target node, where there is one.
std::string chat_alias(int node, const char* fallback) {
  // Only a real node number has a file to look in; the special targets -4 and -5 go straight to
  // the fallback name.
  std::string path = node > 0 ? NodeFile("INCHAT", node) : std::string();
  if (path.empty() || !file_exists(path)) return fallback;
  SharedFile file = gopen(path, G_BINARY | G_NODE_FILE, SH_SHARED_READ);
  char alias[kChatAliasBytes + 1] = {};
  // The file may vanish between the existence check and the open, so a failed open, an empty read
  // and a blank alias all give the fallback too.
  if (!file || std::fread(alias, 1, kChatAliasBytes, file.get()) == 0 || alias[0] == '\0') return fallback;
  return alias;
}

// Text beyond 119 characters is cut and the result stays terminated. The attribute makes the
// compiler check the arguments against the format, counting the format as parameter 2.
__attribute__((format(printf, 2, 3))) void put(char (&out)[ChatCall::kTextBytes], const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, sizeof out, format, args);
  va_end(args);
}

}  // namespace

namespace chat_effects {

// Settles the blow from the statistics this node holds and leaves the loss in the call, for
// ChatAction to send once this returns. A miss leaves the action texts empty, so no action goes
// out, but the chat line is written either way.
void Attack(ChatCall& call) {
  Module& m = igm();
  int strength;
  int defense;
  std::string victim;
  if (call.user_sees()) {
    strength = m.player.strength;
    defense = call.scratch.defense;
    victim = chat_alias(call.target, call.scratch.plain_name);
  } else {
    strength = call.npc_actor == 1 ? m.npc.strength : call.scratch.strength;
    defense = m.player.defense;
    victim = m.player.plain_name;
  }
  strength = std::max(strength, 0);
  // Strength 50 against defense 20 gives a fixed 40 less 20, plus a draw of at most 20: damage
  // from 20 to 40. Defense 60 can never be beaten by that strength, as the best total is also 60.
  int damage = draw(strength * 2 / 5) + strength * 4 / 5 - defense;
  if (damage <= 0) {
    if (call.user_sees()) od_printf("`Dark Green`You missed `Bright green`%s!\n\r", victim.c_str());
  } else {
    if (draw(8) == 1) {
      // Capped before it is printed, so the number in the texts is the one that is sent.
      damage = std::min(damage * 2, static_cast<int>(INT16_MAX));
      if (call.user_sees()) od_printf("`Bright White`POWER MOVE ***`dark green`\n\r");
      put(call.act[0], "`Bright red`%s `red`did a `bright white`Power Move", call.actor);
      put(call.act[1], "`red` on you for `Bright green`%d `red`damage! \n\r", damage);
    } else {
      put(call.act[0], "`Bright red`%s `red`has attacked you for `Bright green`%d `red`damage! \n\r", call.actor,
          damage);
    }
    if (call.user_sees()) {
      od_printf("`Dark Green`You hit `Bright green`%s`dark green` for `bright green`%d`dark green` damage!\n\r",
                victim.c_str(), damage);
    }
    call.changes.hit_points = to_int16(-damage);
  }
  put(call.line[0], "`Bright Green`%s `Dark Green`attacked `bright green`%s`dark green`.\n\r", call.actor,
      victim.c_str());
  // The default target is every node; without this line all callers in the chat area would take
  // the damage.
  call.action_target = call.target;
}

namespace {

// Pays for `need` hit points at level x 10 gold each: from gold on hand, then from the bank; when both
// together fall short, all of it buys what it can. Returns the points healed.
int16_t pay_for_healing(PlayerRecord& payer, int need, int level) {
  // A character above the maximum would give a negative need, and so a negative price.
  need = std::max(need, 0);
  // 64 bits, because the price and the sum of gold and bank can each outgrow 32. The floor of
  // level 1 also keeps the division at the end from dividing by zero.
  int64_t per_point = static_cast<int64_t>(std::max(level, 1)) * 10;
  int64_t price = need * per_point;
  if (payer.gold >= price) {
    payer.gold -= static_cast<int32_t>(price);
    return to_int16(need);
  }
  int64_t savings = static_cast<int64_t>(payer.gold) + payer.bank;
  if (savings >= price) {
    // Gold must still hold its old value here, so it is cleared afterwards. With a price of 1500,
    // gold 400 and bank 2000, the bank pays 1100 and keeps 900.
    payer.bank -= static_cast<int32_t>(price - payer.gold);
    payer.gold = 0;
    return to_int16(need);
  }
  payer.gold = 0;
  payer.bank = 0;
  // At level 5 a point costs 50, so savings of 770 buy 15 points; the odd 20 is spent as well.
  return to_int16(std::max<int64_t>(savings, 0) / per_point);
}

}  // namespace

// A non-player character heals and pays for itself, directly in its record. A caller pays for the
// patient at the patient's level, and the points travel as a change, since the patient here is
// only a copy.
void Heal(ChatCall& call) {
  if (call.by_npc == 1) {
    PlayerRecord& npc = igm().npc;
    int16_t healed = pay_for_healing(npc, npc.max_hit_points - npc.hit_points, npc.level);
    npc.hit_points = to_int16(npc.hit_points + healed);
    put(call.line[0], "`Bright white`%s `cyan`healed %sself of `bright cyan`%d`cyan` points of damage! \n\r",
        call.actor, npc.sex == 0 ? "him" : "her", healed);
    return;
  }
  const PlayerRecord& patient = call.scratch;
  int16_t healed = pay_for_healing(igm().player, patient.max_hit_points - patient.hit_points, patient.level);
  call.changes.hit_points = healed;
  put(call.line[0],
      "`Bright white`%s `cyan`healed `bright white`%s`cyan` of `bright cyan`%d`cyan` points of damage! \n\r",
      call.actor, patient.plain_name, healed);
  put(call.act[0], "`Bright white`%s `cyan`healed you of `bright cyan`%d`cyan` points of damage! \n\r", call.actor,
      healed);
  // The healing is the patient's alone, not everyone's in the chat area.
  call.action_target = call.target;
}

void Bribe(ChatCall& call) {
  PlayerRecord& payer = actor_record(call);
  // At most a twelfth of the payer's gold: 1200 gives up to 100, and anything below 12 gives
  // nothing.
  int32_t amount = draw_long(payer.gold / 12);
  payer.gold -= amount;
  call.changes.gold = amount;
  put(call.line[0], "`Bright Cyan`%s`cyan` attempts to bribe %s for help.\n\r", call.actor, call.scratch.plain_name);
  put(call.act[0], "`Bright Cyan`%s`cyan` gave you `bright cyan`%ld`cyan` gold for help.\n\r", call.actor,
      static_cast<long>(amount));
  call.action_target = call.target;
}

// Fills only action texts, so no chat line tells the rest of the area who threw it.
void Carrot(ChatCall& call) {
  put(call.act[0], "`Bright Green`%s `Dark Green` threw something `red`reddish-orange`dark green` at you!\n\r",
      call.actor);
  put(call.act[1], "%s", "`Dark Green`It might have been some leftovers...\n\r");
  call.changes.hit_points = to_int16(-draw(5));
  // Thrown at one caller, not at everyone in the chat area.
  call.action_target = call.target;
}

void CatchGnome(ChatCall& call) {
  PlayerRecord& player = igm().player;
  put(call.line[0], "`Bright Green`%s `Dark Green` caught a gnome!  The reward wasn't worth the warts.\n\r",
      call.actor);
  if (call.user_sees()) od_printf("`Bright Green`Good job!`dark green`  You caught a gnome!\n\r");
  // The draw cannot exceed half the maximum, so with a maximum of 40 a player at 20 or more gets
  // nothing, and the odds improve as hit points fall.
  if (draw(player.max_hit_points / 2) > player.hit_points) {
    player.hit_points = to_int16(player.hit_points + 1);
    if (call.user_sees()) od_printf("`dark green`Since you were in such bad shape, the gnome gave you something!\n\r");
  }
}

void FoodFight(ChatCall& call) {
  put(call.line[0], "`Bright Green`%s `Dark Green` has started a food fight, throw something at node %s!\n\r",
      call.actor, igm().node.c_str());
  if (call.user_sees()) od_printf("`Bright Red`You are going to get it now!\n\r");
}

void Glendock(ChatCall& call) {
  PlayerRecord& player = igm().player;
  put(call.line[0], "%s",
      "`Bright Green`Glendock `Dark Green` - A clan of Scottish highlanders that are mighty warriors.\n\r");
  // Bounds the charm this can reach: with 200 hit points at most and level 5 the quotient is 20 or
  // less, so charm 20 no longer grows.
  if (draw(player.max_hit_points) / (2 * std::max<int>(player.level, 1)) > player.charm) {
    player.charm = to_int16(player.charm + 1);
    if (call.user_sees()) od_printf("`Bright Yellow`You are getting almost as good looking as the author.\n\r");
  }
}

void SibylStats(ChatCall& call) {
  // Start at zero so the text has defined numbers whatever the read fills in.
  int32_t gold = 0;
  int16_t gems = 0;
  ReadSibylHoard(gold, gems);
  put(call.line[0],
      "`bright blue`\"I have `blue`%ld `bright blue` gold and `blue`%d`bright blue` gems, if you must know!\"\n\r",
      static_cast<long>(gold), gems);
}

// A hit sends only an action and a miss only a chat line, and both go to the target node alone.
// The level bounds the damage: at level 4 it is 5 at most.
void Hook(ChatCall& call) {
  int16_t damage = draw(igm().player.level + 1);
  const char* victim = call.scratch.plain_name;
  if (damage == 0) {
    put(call.line[0], "`Bright Green`%s `Dark Green` tried to strike you with a big fist, but missed.\n\r", call.actor);
    if (call.user_sees()) od_printf("`Dark green`You missed `bright green`%s`dark green`.\n\r", victim);
  } else {
    put(call.act[0],
        "`Bright Green`%s `Dark Green` has struck you with a solid right hook for "
        "`Bright green`%d `dark green` damage!\n\r",
        call.actor, damage);
    call.changes.hit_points = to_int16(-damage);
    if (call.user_sees()) {
      od_printf(
          "`Dark green`Your right handed hook did `bright green`%d`dark green` damage to "
          "`bright green`%s`dark green`.\n\r",
          damage, victim);
    }
  }
  call.action_target = call.target;
  call.chat_target = call.target;
}

void Rob(ChatCall& call) {
  const PlayerRecord& victim = call.scratch;
  // The gold test comes first, so a victim with nothing costs no draw and falls to the failed
  // attempt.
  if (victim.gold >= 1 && draw(3) >= 2) {
    int32_t loot = draw_long(victim.gold);
    // Negative, because the receiver adds the change to its own gold.
    call.changes.gold = -loot;
    put(call.act[0], "`cyan`%s`blue` stole `cyan`%ld`blue` gold from you.\n\r", call.actor, static_cast<long>(loot));
    put(call.line[0], "`cyan`%s`blue` stole gold from `cyan`%s.\n\r", call.actor, victim.plain_name);
  } else {
    put(call.line[0], "`cyan`%s`blue` attempted to steal gold from `cyan`%s`blue`.\n\r", call.actor, victim.plain_name);
  }
  // Only the one robbed loses the gold, not everyone in the chat area.
  call.action_target = call.target;
}

void RobSibyl(ChatCall& call) {
  const PlayerRecord& player = igm().player;
  long chance = static_cast<long>(player.level) * player.level + player.hit_points;
  // The squared level is the thief's edge: level 5 with 40 hit points draws up to 65 against up to
  // 40. A tie counts as being caught.
  if (draw(chance) > draw(player.hit_points)) {
    put(call.line[0], "`Bright Green`%s `Dark Green` successfully robbed the old sibyl.\n\r", call.actor);
    UpdateSibyl(0, 0, SIBYL_ROB, call.by_npc == 1 ? 1 : 0);
    return;
  }
  put(call.line[0], "`Bright Green`%s `Dark Green` was caught trying to rob Minerva!\n\r", call.actor);
  int16_t bolt = draw(player.max_hit_points);
  PlayerRecord& struck = call.by_npc == 1 ? igm().npc : igm().player;
  struck.hit_points = to_int16(struck.hit_points - bolt);
  if (call.user_sees()) {
    od_printf(
        "`bright blue`Minerva`dark green` caught you stealing from her, and cast a lightning bolt for "
        "`bright green`%d`dark green` damage.\n\r",
        bolt);
  }
}

namespace {

// Sleeps up to `seconds`, a "z" and a hit point a second; an action waiting for this node or a key wakes
// the sleeper. True when the sleep ran its course.
bool sleep_for(int seconds) {
  PlayerRecord& player = igm().player;
  od_printf("`bright green`Z");
  for (int slept = 0; slept < seconds; ++slept) {
    // The wait doubles as the one-second clock, so a point is earned only after a full second
    // without a key.
    if (od_wait_key(1000)) {
      od_get_key(false);  // the key that woke the sleeper is spent on waking
      return false;
    }
    // Leaves the file untouched; ending the sleep lets the waiting action be taken at the next
    // poll.
    if (file_exists(OwnNodeFile("ACTION"))) return false;
    od_printf("`Bright green`z");
    // Written to the player's record each second, so a sleeper woken early keeps the points gained
    // so far.
    if (player.hit_points < player.max_hit_points) player.hit_points = to_int16(player.hit_points + 1);
  }
  return true;
}

}  // namespace

void Sleep(ChatCall& call) {
  PlayerRecord& player = igm().player;
  // Rest is for the hurt: with a maximum of 100, a player at 84 has 84 + 16 = 100 and is always
  // refused, while one at 50 needs a draw above 60.
  if (draw(player.max_hit_points) <= player.hit_points + player.hit_points / 5) {
    if (call.user_sees()) od_printf("`Dark Green`You could not find a place to rest. \n\r");
    return;
  }
  char sleeping[ChatCall::kTextBytes];
  put(sleeping, "`Bright Green`%s `Dark Green`is sleeping in the Skarnhall!\n\r", call.actor);
  // Sent at once rather than left in the call, because ChatAction delivers only after this
  // returns, and by then the line is needed for the waking text.
  Announce(sleeping, "", "", call.chat_target, call.by_npc);
  if (call.by_npc == 1) {
    PlayerRecord& npc = igm().npc;
    // A non-player character gains its points in one step, as waiting here would hold up the
    // caller's session.
    npc.hit_points =
        to_int16(std::min<int>(npc.max_hit_points, npc.hit_points + draw(npc.max_hit_points - npc.hit_points)));
    return;
  }
  // Blocks for as many seconds as the draw gives, never more than the missing hit points. A draw
  // of 0 returns at once and counts as rested.
  bool rested = sleep_for(draw(player.max_hit_points - player.hit_points));
  if (rested) {
    od_printf(
        "`Dark Green`You feel well rested, and alert. "
        "(`bright green`%d `dark green` of `Bright green`%d`dark green` hit points)\n\r",
        player.hit_points, player.max_hit_points);
    put(call.line[0], "`Bright Green`%s `Dark Green`is now well rested!\n\r", call.actor);
  } else {
    od_printf(
        "`Dark Green`You were rudely awakened.  "
        "(`bright green`%d `dark green` of `Bright green`%d`dark green` hit points)\n\r",
        player.hit_points, player.max_hit_points);
    put(call.line[0], "`Bright Green`%s `Dark Green`has been wakened!\n\r", call.actor);
  }
}

}  // namespace chat_effects
