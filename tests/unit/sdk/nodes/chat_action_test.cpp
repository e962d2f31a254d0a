// Keyword actions and emotes: the one keyword table (every emote there, texts that format safely), what
// each kind of keyword sends where, and the keywords with behaviours of their own.
#include "sdk/nodes/chat_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host_files_fixture.h"
#include "sdk/nodes/actions.h"
#include "sdk/nodes/chat_keywords.h"
#include "sdk/core/random.h"

namespace {

using namespace host_test;

// ---- The table ----

struct EmoteForm {
  ChatForm form;
  // Looked up one by one in the table test; a word put into the wrong group fails there on its
  // form, not on its presence.
  std::vector<const char*> words;
};

// Every emote, by form; the last group are those with a behaviour of their own.
const EmoteForm kEmotes[] = {
    {ChatForm::kOwn,
     {"ANGRY", "APPLAUD", "BARK",    "BEAVIS",  "BLUSH",   "BONER",   "BUTTHEAD", "BYE",   "CHEAT",   "COUGH",
      "CRY",   "DROOL",   "DUNCE",   "DWEEB",   "ECSTASY", "FOOL",    "GOODBYE",  "GRIN",  "GROAN",   "GROPE",
      "GROWL", "GRUMBLE", "HAPPY",   "HORNY",   "HUH",     "IGNORE",  "JOKE",     "LAUGH", "MEOW",    "MOAN",
      "MOSH",  "MUMBLE",  "NOD",     "OUCH",    "PANT",    "PONDER",  "POUT",     "PURR",  "QUIET",   "ROCK",
      "SAD",   "SCREAM",  "SERIOUS", "SHOCK",   "SING",    "SLITHER", "SMELL",    "SMILE", "SNICKER", "SNEEZE",
      "SOB",   "TAGALL",  "UPSET",   "WHISTLE", "YAWN",    "ZOO"}},
    {ChatForm::kAimed,
     {"ANGER",  "ARMWRESTL", "BEAT-UP",  "BOW",       "BUY",    "CARESS",  "COMFORT", "CUDDLE", "CURTSY",
      "DANCE",  "DIP",       "DORK",     "DROP",      "DUEL",   "EMBRACE", "EXAMINE", "EXCITE", "FEEL",
      "FLIRT",  "FONDLE",    "FORGIVE",  "GLARE",     "GLOW",   "GOOSE",   "GRAB",    "GREET",  "HANDSHAKE",
      "HATE",   "HELLO",     "HIGHFIVE", "HISS",      "HOSE",   "HUG",     "IMPRESS", "JAB",    "KICK",
      "KISS",   "KLEENEX",   "LAUGHAT",  "LAUGHWITH", "LIE",    "LICK",    "LOOK",    "LOVE",   "MASSAGE",
      "MOON",   "NIBBLE",    "NOTICE",   "NUDGE",     "PET",    "PICK-UP", "PINCH",   "POINT",  "PUNCH",
      "ROSE",   "RUB",       "SALUTE",   "SAY MAYBE", "SAY NO", "SAY YES", "SCRATCH", "SEDUCE", "SHAKE",
      "SHOW",   "SIT",       "SLAM",     "SLAP",      "SLIME",  "SLIP",    "SMACK",   "SORRY",  "SPANK",
      "SPITON", "SQUEEZE",   "STAB",     "STARE",     "STEAL",  "STROKE",  "TEASE",   "TELL",   "THANK",
      "TICKLE", "TONGUE",    "TOUCH",    "VOODOO",    "WAVE",   "WELCOME", "WHINE",   "WINK",   "YELL"}},
    {ChatForm::kDirected, {"Gnome", "Koran", "TAG", "ZOOM"}},
    {ChatForm::kPlain, {"BELCH"}},
};
// These count towards the emotes but are checked for presence alone, since their forms are not
// listed here. There are 13 of them, beside 56 own, 90 aimed, 4 directed and 1 plain, which makes
// the 164 the table test expects.
const char* const kEmotesWithBehaviour[] = {"BRIBE",    "CARROT",     "CATCHGNOME", "FOODFIGHT", "GLENDOCK",
                                            "Vesk",     "SIBYLSTATS", "hook",       "kook",      "ROB",
                                            "ROBSIBYL", "SLEEP",      "ZONK"};
// Kept apart from the emotes because they are not part of the 164; the table test adds their
// number separately, 15 at present.
const char* const kSystemKeywords[] = {"LOGONNOW!", "LOGOFFNOW!", "DEAD!USER",  "FAIRYALIVE", "REVIVEUSER",
                                       "NEW!NPC!",  "ALLDEAD",    "ENTERCHAT!", "EXITCHAT!",  "NEEDHEALTH",
                                       "PAGEUSER",  "WHISPER",    "WANTTOF",    "ATTACK",     "HEAL"};

// Holds the table and the lists above to each other in both directions. The lookups show that no
// listed word is missing, and the size check shows that no row is unlisted: 164 emotes and 15
// system keywords make 179 rows. A keyword added to the table therefore needs a place in one of
// the lists, and a new emote a higher count as well.
TEST(ChatKeywordTable, HoldsEveryEmoteInItsFormAndEverySystemKeyword) {
  size_t emotes = 0;
  for (const EmoteForm& group : kEmotes) {
    for (const char* word : group.words) {
      const ChatKeyword* row = FindChatKeyword(word);
      // An ASSERT, not an EXPECT, because the next check reads through the pointer; a missing word
      // ends the test here instead of crashing it.
      ASSERT_NE(row, nullptr) << word;
      EXPECT_EQ(row->form, group.form) << word;
      ++emotes;
    }
  }
  for (const char* word : kEmotesWithBehaviour) {
    EXPECT_NE(FindChatKeyword(word), nullptr) << word;
    ++emotes;
  }
  EXPECT_EQ(emotes, 164u);
  for (const char* word : kSystemKeywords) EXPECT_NE(FindChatKeyword(word), nullptr) << word;
  EXPECT_EQ(ChatKeywords().size(), emotes + std::size(kSystemKeywords)) << "no row beyond these";

  // Lookups ignore case, so two rows that differ in case alone could not be told apart. Folding
  // each word to upper case before the insert makes such a pair collide, and insert reports the
  // second one with false.
  std::set<std::string> seen;
  for (const ChatKeyword& row : ChatKeywords()) {
    std::string upper = row.word;
    // The detour through unsigned char is needed because toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen.insert(upper).second) << "twice: " << row.word;
  }
}

// The table hands out pointers to its rows, so equal pointers mean the same row. A prefix (ANGR),
// a trailing blank and the empty word must all come back null; TAG against TAGALL shows that a
// word which begins another one still has its own row.
TEST(ChatKeywordTable, KeywordsMatchWholeAndWithoutRegardToCase) {
  EXPECT_EQ(FindChatKeyword("logonnow!"), FindChatKeyword("LOGONNOW!"));
  EXPECT_EQ(FindChatKeyword("HOOK"), FindChatKeyword("hook"));
  EXPECT_EQ(FindChatKeyword("say yes"), FindChatKeyword("SAY YES"));
  EXPECT_NE(FindChatKeyword("TAG"), FindChatKeyword("TAGALL"));
  EXPECT_EQ(FindChatKeyword("ANGR"), nullptr);
  EXPECT_EQ(FindChatKeyword("ANGRY "), nullptr);
  EXPECT_EQ(FindChatKeyword(""), nullptr);
}

// The %s places a text holds; -1 when it holds any other conversion.
int places(const char* text) {
  int count = 0;
  // Goes on two characters after each find, past the percent sign and its letter. A lone percent
  // sign at the very end is caught before that step, because the terminator after it is not an s,
  // so the search never starts beyond the string.
  for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 2, '%')) {
    if (p[1] != 's') return -1;
    ++count;
  }
  return count;
}

// Whether every colour description between backquotes is made of the kit's colour words.
bool colours_known(const std::string& text, std::string& bad) {
  // Built on the first call and kept, as the table test calls this for each text. The words are in
  // upper case, so a description is folded before it is compared.
  static const std::set<std::string> kWords = {"BLACK", "BLUE",  "GREEN", "CYAN",   "RED",      "MAGENTA", "YELLOW",
                                               "WHITE", "BROWN", "GREY",  "BRIGHT", "FLASHING", "DARK"};
  size_t open = text.find('`');
  while (open != std::string::npos) {
    // Backquotes are taken in pairs. In "`Bright Green`Hero `Dark Green`" the first pair stands at
    // 0 and 13 and gives "Bright Green"; the next search starts at 14, so "Hero" is never read as
    // a colour.
    size_t close = text.find('`', open + 1);
    if (close == std::string::npos) {
      bad = "an unclosed colour";
      return false;
    }
    std::string description = text.substr(open + 1, close - open - 1);
    for (char& c : description) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t start = 0;
    while (start < description.size()) {
      size_t end = description.find(' ', start);
      // The last word has no blank after it and ends with the description; start then becomes size
      // + 1, which ends the loop.
      if (end == std::string::npos) end = description.size();
      std::string word = description.substr(start, end - start);
      // Two blanks in a row give an empty word, which is let through.
      if (!word.empty() && !kWords.count(word)) {
        bad = word;
        return false;
      }
      start = end + 1;
    }
    open = text.find('`', close + 1);
  }
  return true;
}

// What fills a row's places at their longest: names of 20 characters, the kit's program name of 39, a
// node argument of 4.
std::vector<std::string> longest_fill(ChatFill fill) {
  // The values are in the order in which a text names them, and each list must be as long as the
  // places its fill stands for. None of them holds a backquote or a percent sign, so the checks on
  // the filled text see the text's own.
  const std::string name(20, 'W');
  switch (fill) {
    case ChatFill::kNothing: return {};
    case ChatFill::kActor: return {name};
    case ChatFill::kWeapon: return {name};
    case ChatFill::kActorProgram: return {name, std::string(39, 'P')};
    case ChatFill::kActorVictim: return {name, name};
    case ChatFill::kActorNode: return {name, "9999"};
  }
  return {};
}

// A text goes out whole even with the longest names: the fill matches its places, and it fits a record.
TEST(ChatKeywordTable, TextsTakeTheirNamesSafelyAndFitARecord) {
  for (const ChatKeyword& row : ChatKeywords()) {
    // A row of this form carries a function in place of a text, so there is nothing to fill or
    // measure and the remaining checks are skipped.
    if (row.form == ChatForm::kEffect) {
      EXPECT_EQ(row.text1, nullptr) << row.word;
      EXPECT_NE(row.effect, nullptr) << row.word;
      continue;
    }
    ASSERT_NE(row.text1, nullptr) << row.word;
    // A conversion other than %s makes places return -1, which cannot equal a count of names, so a
    // stray %d or a bare percent sign fails here too.
    EXPECT_EQ(places(row.text1), ChatFillCount(row.fill)) << row.word;
    if (row.text2) {
      // The second text may take fewer names than the fill supplies, but not more.
      EXPECT_GE(ChatFillCount(row.fill), places(row.text2)) << row.word;
    }
    for (const char* text : {row.text1, row.text2}) {
      if (!text) continue;
      std::string filled = text;
      size_t at = 0;
      for (const std::string& value : longest_fill(row.fill)) {
        at = filled.find("%s", at);
        if (at == std::string::npos) break;
        filled.replace(at, 2, value);
        // Moving past the inserted value keeps the search out of it, so each value lands in the
        // next place of the text itself.
        at += value.size();
      }
      // The whisper's own text is long: with a name of 20 characters it is cut at the record's end.
      if (std::string(row.word) != "WHISPER") {
        EXPECT_LE(filled.size(), 119u) << row.word;
      }
      std::string bad;
      EXPECT_TRUE(colours_known(text, bad)) << row.word << ": " << bad;
      // The order matters: line feed first, then carriage return. An odd number of backquotes,
      // checked next, would mean a colour that is opened and never closed.
      EXPECT_EQ(filled.substr(filled.size() - 2), "\n\r") << row.word;
      EXPECT_EQ(std::count(filled.begin(), filled.end(), '`') % 2, 0) << row.word;
    }
  }
}

// ---- What goes where ----

constexpr int kOwnNode = 1;

class Chat : public HostFiles {
 protected:
  // The sender sits on node 1 of 4. Hero is the caller and Villain the opponent whose name and
  // weapon the aimed texts use. No node is on line yet; each test puts its own there with on_line
  // or in_chat.
  void SetUp() override {
    HostFiles::SetUp();
    lord_player_file();
    igm().node = "1";
    igm().nodes = 4;
    std::strcpy(igm().player.plain_name, "Hero");
    std::strcpy(igm().opponent.plain_name, "Villain");
    std::strcpy(igm().opponent.weapon, "Rusty Spoon");
  }
  void on_line(int n) { live_visit(NodeFile("ZEP_IGMS", n)); }
  // A node in the chat area is on line as well, so this does both. The file is 21 bytes, the alias
  // followed by zeros: "Chatty" takes 6 bytes and leaves 15. Keep an alias to 20 characters at
  // most, so that a terminator remains.
  void in_chat(int n, const std::string& alias = "") {
    on_line(n);
    std::string bytes(21, '\0');
    bytes.replace(0, alias.size(), alias);
    write_bytes(NodeFile("INCHAT", n), bytes);
  }
  // The action records waiting for a node.
  std::vector<ActionRecord> actions_of(int n) { return read_action_records(NodeFile("ACTION", n)); }
  // The first text of each chat record waiting for a node.
  std::vector<std::string> chat_of(int n) {
    std::string file = read_bytes(NodeFile("CHAT", n));
    std::vector<std::string> lines;
    // Steps through whole records of 360 bytes and takes each text up to its first zero byte. A
    // shorter remainder at the end is left out.
    for (size_t at = 0; at + 360 <= file.size(); at += 360) lines.emplace_back(file.c_str() + at);
    return lines;
  }
  // The readers above return all that has gathered since a file was created, so a test that looks
  // at one action at a time calls this before each one. It covers the nodes up to igm().nodes;
  // removing a file that is not there simply fails and is ignored.
  void clear_mail() {
    for (int n = 1; n <= igm().nodes; ++n) {
      std::remove(NodeFile("ACTION", n).c_str());
      std::remove(NodeFile("CHAT", n).c_str());
    }
  }
};

// Compares field by field; a field added to the changes has to be added here too, or a keyword
// that alters it would pass unnoticed.
bool no_changes(const ActionChanges& c) {
  return c.hit_points == 0 && c.max_hit_points == 0 && c.charm == 0 && c.experience == 0 && c.gold == 0 &&
         c.bank == 0 && c.lays == 0 && c.kids == 0 && c.strength == 0 && c.defense == 0 && c.forest_fights == 0 &&
         c.player_fights == 0 && c.gems == 0;
}

struct ModuleKeywordCase {
  // Becomes the end of the test's name, so it must be unique in its table and made of letters and
  // digits. The same holds for the attack and heal cases below.
  const char* name;
  const char* keyword;
  // Handed to ChatAction as its fourth argument; with 1 the sender's own node is expected to get
  // the action too.
  int by_npc;
  const char* text1;
  const char* text2;
};

const ModuleKeywordCase kModuleKeywords[] = {
    {"LogOn", "logonnow!", 0, "`Bright Green`Hero `Dark Green`has arrived at `Bright green`Brenwick Tournament!\n\r",
     ""},
    {"LogOff", "LOGOFFNOW!", 0, "`Bright Green`Hero `Dark Green`has departed `Bright green`Brenwick Tournament!\n\r",
     ""},
    {"Dead", "DEAD!USER", 0, "`Bright Green`Hero `Dark Green`has been `bright red`killed!!\n\r", ""},
    {"Fairy", "FAIRYALIVE", 0, "`Bright Green`Hero `Dark Green`has been saved by a `bright yellow`fairy`green`!\n\r",
     ""},
    {"Revive", "REVIVEUSER", 0, "`Bright green`Hero `Dark Green`has been resurrected by Minerva!\n\r", ""},
    {"NewNpc", "NEW!NPC!", 1, "`Bright Green`Hero `Dark Green`has entered `magenta`Kelmora`dark green`!\n\r",
     "`Bright Green`You might want to find your way to the `bright green`Skarnhall of Warriors!\n\r"},
};

class ModuleKeywords : public Chat, public ::testing::WithParamInterface<ModuleKeywordCase> {};

// The module's own keywords reach every caller on line (not only those in the chat area), without the
// sender's node unless a non-player character acts; nothing goes to the chat area.
TEST_P(ModuleKeywords, ReachEveryNodeOnLineAsOneAction) {
  // The four nodes cover the four situations: 1 is the sender, 2 is on line, 3 is empty and 4 is
  // in the chat area. Nodes 2 and 4 must get the same single record, which shows that being in the
  // chat area makes no difference here.
  const ModuleKeywordCase& c = GetParam();
  on_line(kOwnNode);
  on_line(2);
  in_chat(4);
  ChatAction("Hero", c.keyword, TARGET_EVERY_NODE, c.by_npc, 0);
  for (int n : {2, 4}) {
    std::vector<ActionRecord> got = actions_of(n);
    ASSERT_EQ(got.size(), 1u) << "node " << n;
    EXPECT_STREQ(got[0].text1, c.text1);
    EXPECT_STREQ(got[0].text2, c.text2);
    EXPECT_STREQ(got[0].text3, "");
    EXPECT_TRUE(no_changes(got[0].changes));
  }
  EXPECT_EQ(actions_of(kOwnNode).size(), c.by_npc == 1 ? 1u : 0u);
  EXPECT_FALSE(exists(NodeFile("ACTION", 3))) << "nobody on node 3";
  EXPECT_FALSE(exists(NodeFile("CHAT", 4)));
  EXPECT_EQ(shown().find("What?!?!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Chat, ModuleKeywords, ::testing::ValuesIn(kModuleKeywords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chat, AnUnknownKeywordSaysWhatAndSendsNothing) {
  in_chat(2);
  ChatAction("Hero", "FROBNICATE", TARGET_EVERY_NODE, 0, 0);
  EXPECT_NE(shown().find("What?!?!"), std::string::npos);
  EXPECT_FALSE(exists(NodeFile("ACTION", 2)));
  EXPECT_FALSE(exists(NodeFile("CHAT", 2)));

  // The first call's message is still in the output; without this the check below would find it
  // and fail.
  link.clear_sent();
  ChatAction("Grendel", "FROBNICATE", TARGET_EVERY_NODE, 1, 0);
  EXPECT_EQ(shown().find("What?!?!"), std::string::npos) << "not for a non-player actor";
}

// Node 3 is the target of GREET and ZOOM and node 2 a bystander. The aimed GREET reaches both, the
// directed ZOOM node 3 alone, so node 2 ends with three records and node 3 with four, in the order
// sent. The lower-case "angry" also shows that case is ignored on the way through ChatAction.
TEST_F(Chat, EmotesGoToTheChatAreaInTheirForms) {
  in_chat(2);
  in_chat(3);
  on_line(4);
  ChatAction("Hero", "angry", TARGET_EVERY_NODE, 0, 0);
  ChatAction("Hero", "GREET", 3, 0, 0);
  ChatAction("Hero", "BELCH", TARGET_EVERY_NODE, 0, 0);
  ChatAction("Hero", "ZOOM", 3, 0, 0);
  EXPECT_EQ(chat_of(2), (std::vector<std::string>{
                            "`Bright red`Hero`red` is very angry!!!\n\r",
                            "`bright yellow`Hi!`bright cyan` Hero`cyan` greets Villain warmly.\n\r",
                            "`bright white`BEEELLLLCCCCHHHH!\n\r",
                        }));
  ASSERT_EQ(chat_of(3).size(), 4u);
  EXPECT_EQ(chat_of(3)[3], "`Bright Green`Hero `Dark Green`flew by you on a modem!\n\r") << "directed: node 3 only";
  EXPECT_FALSE(exists(NodeFile("CHAT", 4))) << "not in the chat area";
  EXPECT_FALSE(exists(NodeFile("CHAT", kOwnNode)));
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(exists(NodeFile("ACTION", n)));
}

// Shows both routes. The page and the challenge arrive as actions, the whisper as a chat record. A
// page reaches a node that is merely on line, while a challenge to such a node is dropped, so node
// 2 holds one action and not two.
TEST_F(Chat, SystemKeywordsOfTheChatAreaReachTheirTargets) {
  on_line(2);
  in_chat(3);
  ChatAction("Hero", "PAGEUSER", 2, 0, 0);
  ChatAction("Hero", "WANTTOF", 2, 0, 0);  // node 2 is not in the chat area
  ChatAction("Hero", "WANTTOF", 3, 0, 0);
  ChatAction("Hero", "WHISPER", 3, 0, 0);
  ASSERT_EQ(actions_of(2).size(), 1u);
  EXPECT_STREQ(actions_of(2)[0].text1,
               "`Bright Green`Hero `Dark Green`is paging you from the Skarnhall of Warriors! \n\r");
  ASSERT_EQ(actions_of(3).size(), 1u);
  EXPECT_STREQ(actions_of(3)[0].text1,
               "`Bright red`Want to test your luck against my `red`Rusty Spoon`bright red`?\n\r");
  EXPECT_EQ(chat_of(3), std::vector<std::string>{"`dark green`...Shhhh...`Bright Green`Hero `Dark Green`whispered the "
                                                 "following to you from node `bright green`1.\n\r"});
}

// Names come from files and callers: they fill the texts' places and are never read as formats.
TEST_F(Chat, NamesAreTextEvenWhenTheyLookLikeFormats) {
  in_chat(2);
  std::strcpy(igm().opponent.plain_name, "%n%s%x");
  // The actor's name holds a %s of its own. It must stay as it is, with the victim's name in the
  // text's second place; filling by a repeated search over the result would put the victim inside
  // the actor's name.
  ChatAction("%s%n%d", "GREET", TARGET_EVERY_NODE, 0, 0);
  ChatAction("%s%n%d", "DEAD!USER", TARGET_EVERY_NODE, 0, 0);
  EXPECT_EQ(chat_of(2)[0], "`bright yellow`Hi!`bright cyan` %s%n%d`cyan` greets %n%s%x warmly.\n\r");
  EXPECT_STREQ(actions_of(2)[0].text1, "`Bright Green`%s%n%d `Dark Green`has been `bright red`killed!!\n\r");
}

// ---- Attack ----

struct AttackCase {
  const char* name;
  int16_t strength;
  int16_t defense;
  // Both bounds are for a blow that is not a power move; a power move is held to twice each. A
  // most of 0 marks a case in which each blow has to miss.
  int least;  // damage of a normal blow
  int most;
};

// The figures fit strength less defense, give or take 10. 50 against 30 leaves 20, so 10 to 30,
// and a power move 20 to 60. 10 against 20 leaves -10, which is 0 at best, and that counts as a
// miss.
const AttackCase kAttacks[] = {
    {"WeakAgainstStrongAlwaysMisses", 10, 20, 0, 0},
    {"StrongAgainstNoDefense", 50, 0, 40, 60},
    {"DefenseTakesItsShare", 50, 30, 10, 30},
};

class Attacks : public Chat, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(Attacks, DamageStaysInItsRangeAndPowerMovesDoubleIt) {
  const AttackCase& c = GetParam();
  in_chat(2, "Chatty");
  igm().player.strength = c.strength;
  igm().opponent.defense = c.defense;
  int normal = 0;
  int power = 0;
  // Each seed is one blow with a clean slate: old mail would add records and old output would
  // leave an earlier "POWER MOVE" to be found. Fixed seeds make a failure repeatable.
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    clear_mail();
    link.clear_sent();
    g_srand(seed);
    ChatAction("Hero", "ATTACK", 2, 0, 0);
    // Checked before the miss is sorted out, because the chat area hears of the attack whether it
    // lands or not.
    ASSERT_EQ(chat_of(2),
              std::vector<std::string>{"`Bright Green`Hero `Dark Green`attacked `bright green`Chatty`dark green`.\n\r"})
        << "the victim goes by the chat alias of its node";
    std::vector<ActionRecord> got = actions_of(2);
    if (c.most == 0) {
      EXPECT_TRUE(got.empty());
      EXPECT_NE(shown().find("You missed"), std::string::npos);
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    // Damage travels as a negative change of hit points, so the sign is turned to compare it with
    // the range.
    int damage = -got[0].changes.hit_points;
    bool power_move = std::strstr(got[0].text1, "Power Move") != nullptr;
    int scale = power_move ? 2 : 1;
    EXPECT_GE(damage, c.least * scale) << "seed " << seed;
    EXPECT_LE(damage, c.most * scale) << "seed " << seed;
    // The attacker's screen and the victim's record must agree on whether it was a power move; the
    // two spell it differently.
    EXPECT_EQ(shown().find("POWER MOVE") != std::string::npos, power_move);
    EXPECT_NE(shown().find("You hit"), std::string::npos);
    ++(power_move ? power : normal);
  }
  if (c.most > 0) {
    // Of 400 blows about 356 should be normal and 44 power moves, so the bounds of 300 and 20
    // leave ample room while still proving that both kinds occur.
    EXPECT_GT(normal, 300) << "eight blows in nine are normal";
    EXPECT_GT(power, 20);
  }
}

INSTANTIATE_TEST_SUITE_P(Chat, Attacks, ::testing::ValuesIn(kAttacks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chat, ANonPlayerAttackerUsesItsStrengthAgainstTheCallersDefenseAndShowsNothing) {
  in_chat(kOwnNode);
  igm().opponent.strength = 50;
  igm().player.defense = 0;
  // A strength of 1 is there to expose a mix-up: if the caller's own strength were used, the blow
  // could not come near the 40 points asked for below. There is no lower bound because a power
  // move may double the damage.
  igm().player.strength = 1;
  g_srand(5);
  ChatAction("Villain", "ATTACK", kOwnNode, 1, 0);
  ASSERT_EQ(actions_of(kOwnNode).size(), 1u);
  EXPECT_LE(actions_of(kOwnNode)[0].changes.hit_points, -40);
  EXPECT_EQ(chat_of(kOwnNode)[0], "`Bright Green`Villain `Dark Green`attacked `bright green`Hero`dark green`.\n\r");
  EXPECT_EQ(shown(), "");
}

// ---- Heal ----

struct HealCase {
  const char* name;
  int32_t gold;
  int32_t bank;
  int32_t gold_after;
  int32_t bank_after;
  // Points sent to the patient. In the last case 100 and 205 make 305 gold, which buys 30 points
  // at 10 each; the odd 5 go as well, so both purses end at 0.
  int healed;
};

// The patient misses 300 hit points at level 1: 3000 gold for the whole.
const HealCase kHeals[] = {
    {"FromGoldOnHand", 4000, 50, 1000, 50, 300},
    {"GoldOnHandThenTheBank", 1000, 5000, 0, 3000, 300},
    {"AllThereIsBuysWhatItCan", 100, 205, 0, 0, 30},
};

class Heals : public Chat, public ::testing::WithParamInterface<HealCase> {};

TEST_P(Heals, TheHealerPaysTenGoldAPointALevel) {
  const HealCase& c = GetParam();
  in_chat(2);
  in_chat(3);
  // The healer pays from the caller's record, on hand first and then from the bank: with 1000 on
  // hand and a price of 3000, the bank gives 2000 of its 5000 and keeps 3000.
  igm().player.gold = c.gold;
  igm().player.bank = c.bank;
  igm().opponent.max_hit_points = 400;
  igm().opponent.hit_points = 100;
  igm().opponent.level = 1;
  ChatAction("Hero", "HEAL", 2, 0, 0);
  EXPECT_EQ(igm().player.gold, c.gold_after);
  EXPECT_EQ(igm().player.bank, c.bank_after);
  // The payment shows at once in the healer's record, but the patient is on another node and gets
  // the points by an action. Node 3 gets the chat line and no action.
  ASSERT_EQ(actions_of(2).size(), 1u);
  EXPECT_EQ(actions_of(2)[0].changes.hit_points, c.healed);
  EXPECT_TRUE(actions_of(3).empty()) << "only the patient is healed";
  EXPECT_EQ(chat_of(3)[0], "`Bright white`Hero `cyan`healed `bright white`Villain`cyan` of `bright cyan`" +
                               std::to_string(c.healed) + "`cyan` points of damage! \n\r");
}

INSTANTIATE_TEST_SUITE_P(Chat, Heals, ::testing::ValuesIn(kHeals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chat, ANonPlayerCharacterHealsItselfAtOnce) {
  in_chat(kOwnNode);
  // The character acting is held in this process, so its record is changed directly and no action
  // is written. It misses 30 points at level 2, which costs 30 * 10 * 2 = 600 of its 1000 gold.
  // The sex of 1 selects "herself" in the text.
  PlayerRecord& npc = igm().npc;
  npc.max_hit_points = 50;
  npc.hit_points = 20;
  npc.level = 2;
  npc.gold = 1000;
  npc.sex = 1;
  ChatAction("Grendel", "HEAL", TARGET_EVERY_NODE, 1, 0);
  EXPECT_EQ(npc.hit_points, 50);
  EXPECT_EQ(npc.gold, 400);
  EXPECT_FALSE(exists(NodeFile("ACTION", kOwnNode)));
  EXPECT_EQ(chat_of(kOwnNode)[0],
            "`Bright white`Grendel `cyan`healed herself of `bright cyan`30`cyan` points of damage! \n\r");
}

// ---- The other behaviours ----

TEST_F(Chat, ARobberyTakesFromTheOneRobbedOnly) {
  in_chat(2);
  in_chat(3);
  // Sets the limit of the loot: a successful robbery may take from 0 to 900, sent as a negative
  // change of gold.
  igm().opponent.gold = 900;
  int robbed = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    clear_mail();
    g_srand(seed);
    ChatAction("Hero", "ROB", 2, 0, 0);
    EXPECT_TRUE(actions_of(3).empty());
    std::vector<ActionRecord> got = actions_of(2);
    // No action for the victim means the attempt failed, and the chat line must then say so.
    if (got.empty()) {
      EXPECT_EQ(chat_of(3)[0], "`cyan`Hero`blue` attempted to steal gold from `cyan`Villain`blue`.\n\r");
      continue;
    }
    ++robbed;
    EXPECT_GE(got[0].changes.gold, -900);
    EXPECT_LE(got[0].changes.gold, 0);
    EXPECT_EQ(chat_of(3)[0], "`cyan`Hero`blue` stole gold from `cyan`Villain.\n\r");
  }
  // Both outcomes have to turn up among the 40 seeds, otherwise one branch of the loop would never
  // have been tested.
  EXPECT_GT(robbed, 0);
  EXPECT_LT(robbed, 40);
}

TEST_F(Chat, ABribeLeavesThePayerAtOnce) {
  in_chat(2);
  igm().player.gold = 1200;
  g_srand(9);
  ChatAction("Hero", "BRIBE", 2, 0, 0);
  ASSERT_EQ(actions_of(2).size(), 1u);
  // The amount is random, so it is read from the receiver's record and then compared with what the
  // payer lost; gold is neither made nor lost on the way.
  int32_t given = actions_of(2)[0].changes.gold;
  EXPECT_GE(given, 0);
  EXPECT_LE(given, 100);
  EXPECT_EQ(igm().player.gold, 1200 - given);
}

TEST_F(Chat, TheSibylTellsHerHoard) {
  in_chat(2);
  // Sent before the test writes the hoard file, so the line must report zeros. The second call
  // reads gold from the 32 bits at offset 0 and gems from the 16 bits at offset 4. Both lines
  // gather in node 2's file, which is not cleared in between.
  ChatAction("Hero", "SIBYLSTATS", TARGET_EVERY_NODE, 0, 0);
  std::string hoard(62, '\0');
  put32(hoard, 0, 123456);
  put16(hoard, 4, 78);
  write_bytes(module_dir + "SIBYL.DAT", hoard);
  ChatAction("Hero", "SIBYLSTATS", TARGET_EVERY_NODE, 0, 0);
  EXPECT_EQ(
      chat_of(2),
      (std::vector<std::string>{
          "`bright blue`\"I have `blue`0 `bright blue` gold and `blue`0`bright blue` gems, if you must know!\"\n\r",
          "`bright blue`\"I have `blue`123456 `bright blue` gold and `blue`78`bright blue` gems, if you must "
          "know!\"\n\r",
      }));
}

TEST_F(Chat, ASleepWithoutRestSendsNothing) {
  in_chat(2);
  igm().player.max_hit_points = 100;
  // With no hit points missing there is nothing to sleep off. The caller gets a refusal of its
  // own, not the answer to an unknown keyword, and the chat area hears nothing.
  igm().player.hit_points = 100;
  ChatAction("Hero", "SLEEP", TARGET_EVERY_NODE, 0, 0);
  EXPECT_NE(shown().find("You could not find a place to rest."), std::string::npos);
  EXPECT_EQ(shown().find("What?!?!"), std::string::npos);
  EXPECT_FALSE(exists(NodeFile("CHAT", 2)));
}

// The sleeper gains a hit point a second; a key ends the sleep early.
TEST_F(Chat, ASleepRestoresAHitPointASecondUntilItIsInterrupted) {
  in_chat(2);
  PlayerRecord& player = igm().player;
  for (bool interrupted : {false, true}) {
    clear_mail();
    link.clear_sent();
    player.max_hit_points = 100;
    player.hit_points = 1;
    // The same seed in both rounds gives the same planned length of sleep, so the key alone
    // accounts for the shorter second round.
    g_srand(2);
    // The key comes half way between the third and fourth second: three points are gained, 1 + 3 =
    // 4, and the margin of 500 ms on either side keeps the count clear.
    if (interrupted) link.type("k", 3500);
    int64_t start = clock.monotonic_ms();
    ChatAction("Hero", "SLEEP", TARGET_EVERY_NODE, 0, 0);
    int64_t seconds = (clock.monotonic_ms() - start) / 1000;
    // One z is shown for each second slept, which gives a second count to hold against the hit
    // points.
    size_t zs = count(shown().begin(), shown().end(), 'z');
    std::vector<std::string> chat = chat_of(2);
    ASSERT_EQ(chat.size(), 2u) << shown();
    EXPECT_EQ(chat[0], "`Bright Green`Hero `Dark Green`is sleeping in the Skarnhall!\n\r");
    if (interrupted) {
      EXPECT_EQ(player.hit_points, 4) << "three seconds slept";
      EXPECT_EQ(zs, 3u);
      EXPECT_EQ(chat[1], "`Bright Green`Hero `Dark Green`has been wakened!\n\r");
      EXPECT_EQ(od_get_key(false), 0) << "the key that woke the sleeper is spent";
    } else {
      EXPECT_GT(player.hit_points, 4) << "this seed sleeps longer than the interrupted sleep";
      EXPECT_EQ(static_cast<size_t>(player.hit_points - 1), zs) << "a hit point for each second slept";
      // The sleep may take a little longer than its counted seconds, so up to 4 seconds of
      // difference are allowed.
      EXPECT_NEAR(seconds, player.hit_points - 1, 4);
      EXPECT_EQ(chat[1], "`Bright Green`Hero `Dark Green`is now well rested!\n\r");
    }
  }
}

TEST_F(Chat, AnActionArrivingWakesTheSleeper) {
  in_chat(kOwnNode);
  igm().player.max_hit_points = 100;
  igm().player.hit_points = 1;
  // The action must be waiting before the sleep begins, so that the sleeper is woken before the
  // first second yields a point. The seed is the one that gives a longer sleep in the test above,
  // so the 1 hit point left is due to the action and not to a short sleep.
  write_bytes(NodeFile("ACTION", kOwnNode), std::string(392, '\0'));
  g_srand(2);
  ChatAction("Hero", "SLEEP", TARGET_EVERY_NODE, 0, 0);
  EXPECT_EQ(igm().player.hit_points, 1);
  EXPECT_NE(shown().find("You were rudely awakened."), std::string::npos);
}

}  // namespace
