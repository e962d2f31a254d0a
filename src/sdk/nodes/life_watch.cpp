// Alive: the caller's death and what follows it, and the end of spell bonuses.
#include "sdk/nodes/life_watch.h"

#include <cstdint>
#include <span>

#include "door/door.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/chat_action.h"
#include "sdk/core/module.h"
#include "sdk/records/player.h"
#include "sdk/screens/prompts.h"
#include "sdk/screens/screens.h"
#include "sdk/records/sibyl.h"
#include "sdk/items/spells.h"

namespace {

constexpr uint16_t kDeathScreenWaitMs = 500;
constexpr int kLeastGemsMinervaTakes = 3;
// The price scales with both values: 50 max hit points at level 3 cost 20 * 50 * 3 = 3000 gold.
constexpr int32_t kResurrectionGoldPerPoint = 20;  // times max hit points times level

constexpr const char* kFairyLines[] = {
    "`green`As your soul is departing your body, you hear a faint hum coming\n\r",
    "from your pocket.  The fairy is getting away!  As she lunges skyward\n\r",
    ("you start to feel better.  You actually feel ALIVE again!  \n\r\n\r"
     "She is truly a saint for showing you mercy.\n\r\n\r"),
};
constexpr const char* kMinervaLines[] = {
    "`Dark Green`As your soul is departing your body, a being seems to call to you.  Realizing \n\r",
    "`Dark Green`that it is the Sibyl woman Minerva who has healed you so many times \n\r",
    "`Dark green`before, you listen intently.\n\r\n\r",
    "`Bright Blue`\"Warrior, do you wish me to revive your body?  It will cost you dearly, but I\n\r",
    "`Bright blue`would like even more of your gold than what is in this pouch!\"\n\r",
    " `Dark green` - Minerva\n\r\n\r",
    "`Dark Green`Do you will Minerva to resurrect you (`Bright green`Y`Dark green`/`Bright green`n`dark green`)? \n\r",
};
constexpr const char* kRefusedLines[] = {
    "`Bright Blue`Very well, I will just take what is in your pouch and let you die!\" `dark green` - Minerva\n\r",
};
constexpr const char* kPaidInGoldLines[] = {
    "`Bright Blue`\"It is a very good thing that you are a rich warrior or you would be dead now.\n\r",
    "`Bright Blue`For my services, I have taken the gold from your pouch and more out of\n\r",
    "`Bright Blue` your bank.  You should feel lucky to escape death so easily\" `dark green` - Minerva\n\r\n\r",
};
constexpr const char* kPaidInGemsLines[] = {
    "`Bright Blue`\"You are a brilliant warrior to know that I prefer gems over gold.\n\r",
    "`Bright Blue`For my services, I have taken the gold from your pouch and some of\n\r",
    "`Bright Blue`your gems.  You should feel lucky to escape death so cheaply\" `dark green` - Minerva\n\r\n\r",
};
constexpr const char* kCannotPayLines[] = {
    "`Bright Blue`\"You do not have enough gold for me in your bank account!\n\r",
    "`Bright Blue`I will just take what is in your pouch and let you die!\" `dark green` - Minerva\n\r\n\r",
};
constexpr const char* kRevivedLines[] = {
    "`Dark green`You awaken to the old woman chanting above your body.  As you notice her\n\r",
    "`Dark green`bulging pockets, you begin to realize that hiring protection may not be such a\n\r",
    "`Dark green`bad idea.\n\r\n\r",
};
constexpr const char* kNoOneToSaveYou = "There is no-one to save you this time.";
constexpr const char* kEnterTheAfterlife = "`Dark green`Press any key to enter the afterlife...";

void show(std::span<const char* const> lines) {
  for (const char* line : lines) od_printf("%s", line);
}

// A reference to the shared record, so a change made in one step here is seen by the steps after
// it and by save_player.
PlayerRecord& player() { return igm().player; }

// Writes the record as it stands in memory. The two revival paths call it last or nearly so, once
// the payment and the restored life are in the record.
void save_player() { WritePlayerInfo(igm().player, igm().lord.account, SOURCE_PLAYER); }

// Tells every other node what became of the caller.
void announce(const char* keyword) { ChatAction(player().plain_name, keyword, TARGET_EVERY_NODE, 0, 0); }

// The cast reads the setting as 0 to 255, so that 255 stored in a signed byte matches "no limit"
// instead of turning into -1. With a setting of 2, counts of 0 and 1 still allow a resurrection
// and a count of 2 does not.
bool resurrections_left() {
  int allowed = static_cast<uint8_t>(igm().max_resurrections);
  return allowed == kUnlimitedResurrections || player().resurrections_today < allowed;
}

void show_death_screen() {
  mswait(kDeathScreenWaitMs);
  g_clr_scr();
  g_send_file("ZEP_0006");
  od_get_key(true);
}

// What a dead caller leaves behind: the gold on hand goes to the Sibyl, a tenth of the experience is lost.
void lose_pouch_and_experience() {
  PlayerRecord& p = player();
  // The deposit must come before the pouch is emptied, or the Sibyl would be given nothing.
  UpdateSibyl(p.gold, 0, SIBYL_DEPOSIT, 0);
  p.gold = 0;
  // Integer division rounds the loss down: 1005 points lose 100 and become 905, and fewer than 10
  // points lose nothing.
  p.experience -= p.experience / 10;
  p.dead = 5;
}

// Ends the program when the module is set to exit on death. Otherwise it returns, and so do die or
// killed_for_good and Alive.
void end_visit() {
  if (igm().exit_on_death) od_exit(0, false);
}

// The end for a caller who refuses Minerva or cannot pay her. The pouch is emptied here, so
// ask_minerva must not take it beforehand on those paths.
void die() {
  lose_pouch_and_experience();
  od_printf("\n\r`Dark green`Press any key to enter the after life...\n\r");
  od_get_key(true);
  end_visit();
}

// Any payment has to be taken before this call, because the save at the end stores gold, bank,
// gems and the day's count along with the new life.
void revive() {
  PlayerRecord& p = player();
  p.hit_points = p.max_hit_points;
  p.dead = 0;
  announce(kReviveKeyword);
  show(kRevivedLines);
  g_pause();
  save_player();
}

void saved_by_fairy() {
  PlayerRecord& p = player();
  show(kFairyLines);
  // Full hit points and a cleared death mark are set before the pause, so a life watch run while
  // waiting for a key finds a living caller.
  p.hit_points = p.max_hit_points;
  p.dead = 0;
  announce(kFairyKeyword);
  // The fairy is used up, so the next death goes to Minerva or to the final end. Gold and
  // experience stay untouched on this path.
  igm().lord.has_fairy = 0;
  save_player();
  g_pause();
}

// Minerva revives for gold from the bank, or (asked with the G she does not offer) for gems.
void ask_minerva() {
  show(kMinervaLines);
  // Only N refuses. Enter counts as Y, as the capital letter in the prompt suggests.
  char answer = od_get_answer("YNG\r");
  if (answer == 'N') {
    show(kRefusedLines);
    return die();
  }
  PlayerRecord& p = player();
  // Counted before the payment is settled, so a caller who turns out unable to pay has used one
  // too, while a refusal above costs none.
  p.resurrections_today = static_cast<int16_t>(p.resurrections_today + 1);
  // Worked out in 64 bits, so that large hit points and levels cannot overflow before the price is
  // compared with the bank.
  int64_t price = static_cast<int64_t>(kResurrectionGoldPerPoint) * p.max_hit_points * p.level;
  if (answer != 'G' && price <= p.bank) {
    show(kPaidInGoldLines);
    // The pouch goes on top of the price: with 200 gold in hand and a price of 3000, the Sibyl
    // gets 3200 and the bank loses 3000.
    UpdateSibyl(static_cast<int32_t>(p.gold + price), 0, SIBYL_DEPOSIT, 0);
    p.gold = 0;
    // The price is known to be no more than the bank here, so the narrowing cast loses nothing.
    p.bank -= static_cast<int32_t>(price);
    return revive();
  }
  // G never falls back to gold: with fewer than three gems the caller dies, however full the bank
  // is.
  if (answer == 'G' && p.gems >= kLeastGemsMinervaTakes) {
    show(kPaidInGemsLines);
    // Drawn once and kept, so the gems the Sibyl receives equal the gems the caller loses.
    int16_t gem_price = g_rand(p.gems);
    UpdateSibyl(p.gold, gem_price, SIBYL_DEPOSIT, 0);
    p.gold = 0;
    p.gems = static_cast<int16_t>(p.gems - gem_price);
    return revive();
  }
  show(kCannotPayLines);
  die();
}

void killed_with_resurrections_left() {
  show_death_screen();
  g_clr_scr();
  announce(kDeadKeyword);
  od_printf("`Bright Red`You have been killed!!!\n\r\n\r");
  // Checked before Minerva is asked, so a caller with a fairy never sees the offer.
  if (igm().lord.has_fairy != 0) return saved_by_fairy();  // the fairy costs no resurrection
  ask_minerva();
}

void killed_for_good() {
  show_death_screen();
  announce(kDeadKeyword);
  // The losses are applied before the final key wait, so they are already in the record when the
  // visit ends.
  lose_pouch_and_experience();
  // Stays null for a caller without ANSI or RIP, and is null as well when the window cannot be
  // created. Both cases get the plain text below.
  void* window = nullptr;
  if (od_control.user_ansi || od_control.user_rip) {
    window = od_window_create(5, 10, 75, 13, "You have been killed", 0x09, 0x0B, 0x00, 0);
  }
  if (window) {
    od_set_attrib(3);
    od_set_cursor(11, 7);
    od_printf("`Bright red`%s", kNoOneToSaveYou);
    od_set_attrib(3);
    od_set_cursor(12, 7);
    od_printf("%s", kEnterTheAfterlife);
    od_get_key(true);
    od_window_remove(window);
  } else {
    od_printf("`Bright Red`You have been killed!!!");
    od_printf("%s", kNoOneToSaveYou);
    od_printf("%s", kEnterTheAfterlife);
    od_get_key(true);
  }
  end_visit();
}

}  // namespace

void Alive() {
  // Zero hit points already count as dead. Spell bonuses are checked for expiry only while the
  // caller lives.
  if (player().hit_points > 0) {
    ExpireSpells();
    return;
  }
  if (resurrections_left()) {
    killed_with_resurrections_left();
  } else {
    killed_for_good();
  }
}

// Only stores the function for the idle wait to call; no check is made at this moment.
void InstallLifeWatch() { igm().idle_work.life_watch = Alive; }
