// The keyword table of ChatAction: the system keywords, then every emote, each with its form, its
// texts and, where it does more than send them, its behaviour.
#include <strings.h>

#include <iterator>

#include "sdk/nodes/chat_keywords.h"

namespace {

using chat_effects::Attack;
using chat_effects::Bribe;
using chat_effects::Carrot;
using chat_effects::CatchGnome;
using chat_effects::FoodFight;
using chat_effects::Glendock;
using chat_effects::Heal;
using chat_effects::Hook;
using chat_effects::Rob;
using chat_effects::RobSibyl;
using chat_effects::SibylStats;
using chat_effects::Sleep;

// Takes the form as an argument because these rows differ in where they go: notices, pages and
// challenges become action texts, while a whisper becomes a chat line. One fill serves both texts,
// and each text receives the same values from the start. PAGEUSER shows this: its first text uses
// the actor's name and its second has no place for it, which is allowed because printf ignores
// surplus arguments.
constexpr ChatKeyword system_keyword(const char* word, ChatForm form, ChatFill fill, const char* text1,
                                     const char* text2 = nullptr) {
  // A text2 of nullptr is skipped when the texts are filled, so its slot stays the empty string it
  // began as.
  return {word, form, fill, text1, text2, nullptr};
}
// The text is used as a printf format, so it may hold one %s at most, and a literal percent sign
// would have to be doubled. The filled text is cut at 119 characters, and the colour codes and the
// name count towards that. The target given to ChatAction plays no part: this form leaves the chat
// target at its default, every node.
constexpr ChatKeyword own(const char* word, const char* text) {
  return {word, ChatForm::kOwn, ChatFill::kActor, text, nullptr, nullptr};
}
// The first %s is always the actor and the second the victim, so a sentence has to be worded in
// that order. HUG with Rolf acting on Helga reads "Rolf gives Helga a big hug." The victim's name
// comes from the record copied into the call, not from the target number, and the line is still
// seen by everyone in the chat area, not by the victim alone.
constexpr ChatKeyword aimed(const char* word, const char* text) {
  return {word, ChatForm::kAimed, ChatFill::kActorVictim, text, nullptr, nullptr};
}
// The fill is a parameter because not every one of these names the actor: "kook" accuses without
// saying who did it. Such a row must pass kNothing and hold no %s. The form sets the chat target
// to the call's own target, so a call aimed at -5 still reaches everyone, and one aimed at -4
// shows nothing, as Announce ignores that target.
constexpr ChatKeyword directed(const char* word, ChatFill fill, const char* text) {
  return {word, ChatForm::kDirected, fill, text, nullptr, nullptr};
}
// With kNothing the text is printed through a "%s" of its own and is never read as a format. A
// percent sign therefore appears as written, and doubling it, as the other forms require, would
// show two.
constexpr ChatKeyword plain(const char* word, const char* text) {
  return {word, ChatForm::kPlain, ChatFill::kNothing, text, nullptr, nullptr};
}
// Carries no texts, because the behaviour writes its own into the call. The form makes build call
// the pointer without testing it and return before any text is filled, so the pointer must not be
// null and the fill given here is never looked at. Rows of every other form leave the pointer
// null, since it is not called for them.
constexpr ChatKeyword effect(const char* word, void (*behaviour)(ChatCall&)) {
  return {word, ChatForm::kEffect, ChatFill::kNothing, nullptr, nullptr, behaviour};
}

using enum ChatForm;
using enum ChatFill;

// The first matching row wins and case is ignored, so a second row whose word differs only in case
// could never be reached; check the whole table before adding one. The first six words must stay
// spelled as the constants in chat_action.h, because the two are joined only by their text. After
// a rename on one side the lookup fails and the notice is not sent. Similar words may behave very
// differently: STEAL is just an emote, while ROB takes gold from the victim.
constexpr ChatKeyword kKeywords[] = {
    // ---- System keywords: the module's own six ----
    system_keyword("LOGONNOW!", kNotice, kActorProgram,
                   "`Bright Green`%s `Dark Green`has arrived at `Bright green`%s!\n\r"),
    system_keyword("LOGOFFNOW!", kNotice, kActorProgram,
                   "`Bright Green`%s `Dark Green`has departed `Bright green`%s!\n\r"),
    system_keyword("DEAD!USER", kNotice, kActor, "`Bright Green`%s `Dark Green`has been `bright red`killed!!\n\r"),
    system_keyword("FAIRYALIVE", kNotice, kActor,
                   "`Bright Green`%s `Dark Green`has been saved by a `bright yellow`fairy`green`!\n\r"),
    system_keyword("REVIVEUSER", kNotice, kActor, "`Bright green`%s `Dark Green`has been resurrected by Minerva!\n\r"),
    system_keyword("NEW!NPC!", kNotice, kActor,
                   "`Bright Green`%s `Dark Green`has entered `magenta`Kelmora`dark green`!\n\r",
                   "`Bright Green`You might want to find your way to the `bright green`Skarnhall of Warriors!\n\r"),

    // ---- System keywords of the chat area ----
    system_keyword("ALLDEAD", kNotice, kNothing, "`Dark Green`You have been killed in the IGM.  Therefore, you are\n\r",
                   "`Dark Green`being returned to LORD.\n\r"),
    system_keyword("ENTERCHAT!", kNotice, kActor,
                   "`Bright Green`%s `Dark Green`has entered the Skarnhall of Warriors!\n\r"),
    system_keyword("EXITCHAT!", kNotice, kActor,
                   "`Bright Green`%s `Dark Green`has left the Skarnhall of Warriors!\n\r"),
    system_keyword(
        "NEEDHEALTH", kPage, kNothing, "`green`The old Sibyl woman approaches you quickly.\n\r",
        "`bright blue`\"I just wanted to warn you about your poor health.\"`green` - `bright blue`Minerva\n\r"),
    system_keyword("PAGEUSER", kPage, kActor,
                   "`Bright Green`%s `Dark Green`is paging you from the Skarnhall of Warriors! \n\r",
                   "`Dark Green`Enter the skarnhall to chat or battle with others on-line! \n\r"),
    system_keyword("WHISPER", kWhisper, kActorNode,
                   "`dark green`...Shhhh...`Bright Green`%s `Dark Green`whispered the following to you from node "
                   "`bright green`%s.\n\r"),
    system_keyword("WANTTOF", kChallenge, kWeapon,
                   "`Bright red`Want to test your luck against my `red`%s`bright red`?\n\r"),
    effect("ATTACK", Attack),
    effect("HEAL", Heal),

    // ---- Emotes with the actor's name ----
    own("ANGRY", "`Bright red`%s`red` is very angry!!!\n\r"),
    own("APPLAUD", "`Bright yellow`%s`yellow` applauds wildly!  Bravo!  Bravo!\n\r"),
    own("BARK", "`Bright green`%s`green` barks like a mad dog!  Woof!  Woof!\n\r"),
    own("BEAVIS", "`Bright yellow`%s`yellow` snickers \"Heh heh... heh heh... cool.\"\n\r"),
    own("BLUSH", "`Bright red`%s`red` blushes a deep shade of crimson.\n\r"),
    own("BONER", "`Bright white`%s`white` just pulled a real boner!  What a blunder!\n\r"),
    own("BUTTHEAD", "`Bright yellow`%s`yellow` says \"Uhh huh huh... that was cool.\"\n\r"),
    own("BYE", "`Bright cyan`%s`cyan` waves bye to everyone.\n\r"),
    own("CHEAT", "`Bright red`%s`red` has been caught cheating!  Shame!\n\r"),
    own("COUGH", "`Bright white`%s`white` coughs loudly.  *HACK* *HACK*\n\r"),
    own("CRY", "`Bright blue`%s`blue` bursts into tears.  Boo hoo!\n\r"),
    own("DROOL", "`Bright green`%s`green` drools all over the floor.\n\r"),
    own("DUNCE", "`Bright white`%s`white` sits in the corner wearing a dunce cap.\n\r"),
    own("DWEEB", "`Bright magenta`%s`magenta` is acting like a total dweeb!\n\r"),
    own("ECSTASY", "`Bright magenta`%s`magenta` is in a state of pure ecstasy!\n\r"),
    own("FOOL", "`Bright yellow`%s`yellow` is playing the fool again!\n\r"),
    own("GOODBYE", "`Bright cyan`%s`cyan` says goodbye to all, and hopes to see you soon!\n\r"),
    own("GRIN", "`Bright yellow`%s`yellow` grins from ear to ear.\n\r"),
    own("GROAN", "`Bright white`%s`white` groans loudly.\n\r"),
    own("GROPE", "`Bright magenta`%s`magenta` gropes around in the dark.\n\r"),
    own("GROWL", "`Bright red`%s`red` growls menacingly.  Grrrrrr!\n\r"),
    own("GRUMBLE", "`Bright white`%s`white` grumbles something about the food in this place.\n\r"),
    own("HAPPY", "`Bright yellow`%s`yellow` is very happy!!!\n\r"),
    own("HORNY", "`Bright magenta`%s`magenta` is feeling rather frisky tonight!\n\r"),
    own("HUH", "`Bright cyan`%s`cyan` looks very confused.  Huh???\n\r"),
    own("IGNORE", "`Bright white`%s`white` is ignoring everyone.\n\r"),
    own("JOKE", "`Bright yellow`%s`yellow` tells a joke.  Nobody laughs.\n\r"),
    own("LAUGH", "`Bright yellow`%s`yellow` laughs out loud!  Ha ha ha!\n\r"),
    own("MEOW", "`Bright magenta`%s`magenta` meows like a kitten.  Meeeow!\n\r"),
    own("MOAN", "`Bright white`%s`white` moans softly.\n\r"),
    own("MOSH", "`Bright red`%s`red` starts a mosh pit in the middle of the Skarnhall!\n\r"),
    own("MUMBLE", "`Bright white`%s`white` mumbles something nobody can understand.\n\r"),
    own("NOD", "`Bright cyan`%s`cyan` nods in agreement.\n\r"),
    own("OUCH", "`Bright red`%s`red` yells \"OUCH!  That really hurt!\"\n\r"),
    own("PANT", "`Bright white`%s`white` pants heavily.\n\r"),
    own("PONDER", "`Bright cyan`%s`cyan` ponders the meaning of life.\n\r"),
    own("POUT", "`Bright magenta`%s`magenta` pouts.\n\r"),
    own("PURR", "`Bright magenta`%s`magenta` purrs contentedly.\n\r"),
    own("QUIET", "`Bright white`%s`white` asks everyone to please be quiet!\n\r"),
    own("ROCK", "`Bright red`%s`red` rocks out on an air guitar!\n\r"),
    own("SAD", "`Bright blue`%s`blue` is very sad.\n\r"),
    own("SCREAM", "`Bright red`%s`red` screams!  AAAAAAAAHHHHH!!!\n\r"),
    own("SERIOUS", "`Bright white`%s`white` is being very serious now.\n\r"),
    own("SHOCK", "`Bright yellow`%s`yellow` is in total shock!\n\r"),
    own("SING", "`Bright cyan`%s`cyan` sings a song of battle and glory.  La la la!\n\r"),
    own("SLITHER", "`Bright green`%s`green` slithers across the floor like a snake.\n\r"),
    own("SMELL", "`Bright green`%s`green` smells something funny in here...\n\r"),
    own("SMILE", "`Bright yellow`%s`yellow` smiles happily.\n\r"),
    own("SNICKER", "`Bright yellow`%s`yellow` snickers.\n\r"),
    own("SNEEZE", "`Bright white`%s`white` sneezes.  AAAH-CHOOO!\n\r"),
    own("SOB", "`Bright blue`%s`blue` sobs quietly in the corner.\n\r"),
    own("TAGALL", "`Bright cyan`%s`cyan` tags everyone in the Skarnhall!  You are ALL it!\n\r"),
    own("UPSET", "`Bright red`%s`red` is very upset!\n\r"),
    own("WHISTLE", "`Bright cyan`%s`cyan` whistles a merry tune.\n\r"),
    own("YAWN", "`Bright white`%s`white` yawns.  How boring...\n\r"),
    own("ZOO", "`Bright green`%s`green` thinks this place is a zoo!\n\r"),

    // ---- Emotes with the actor's name, then the victim's ----
    aimed("ANGER", "`Bright red`%s`red` is very angry with %s!\n\r"),
    aimed("ARMWRESTL", "`Bright white`%s`white` challenges %s to an arm wrestling match!\n\r"),
    aimed("BEAT-UP", "`Bright red`%s`red` beats up %s!  Ouch!\n\r"),
    aimed("BOW", "`Bright cyan`%s`cyan` bows before %s.\n\r"),
    aimed("BUY", "`Bright yellow`%s`yellow` buys %s a round of ale.\n\r"),
    aimed("CARESS", "`Bright magenta`%s`magenta` gently caresses %s.\n\r"),
    aimed("COMFORT", "`Bright cyan`%s`cyan` comforts %s.  There, there...\n\r"),
    aimed("CUDDLE", "`Bright magenta`%s`magenta` cuddles up to %s.\n\r"),
    aimed("CURTSY", "`Bright cyan`%s`cyan` curtsies gracefully before %s.\n\r"),
    aimed("DANCE", "`Bright magenta`%s`magenta` dances with %s.\n\r"),
    aimed("DIP", "`Bright magenta`%s`magenta` dips %s low in a graceful dance.\n\r"),
    aimed("DORK", "`Bright yellow`%s`yellow` thinks %s is a real dork!\n\r"),
    aimed("DROP", "`Bright white`%s`white` drops %s on the floor.  Oops!\n\r"),
    aimed("DUEL", "`Bright red`%s`red` challenges %s to a duel!\n\r"),
    aimed("EMBRACE", "`Bright magenta`%s`magenta` embraces %s warmly.\n\r"),
    aimed("EXAMINE", "`Bright cyan`%s`cyan` examines %s from head to toe.\n\r"),
    aimed("EXCITE", "`Bright yellow`%s`yellow` gets %s all excited!\n\r"),
    aimed("FEEL", "`Bright magenta`%s`magenta` feels for %s.\n\r"),
    aimed("FLIRT", "`Bright magenta`%s`magenta` flirts with %s.\n\r"),
    aimed("FONDLE", "`Bright magenta`%s`magenta` fondles %s's hand.\n\r"),
    aimed("FORGIVE", "`Bright cyan`%s`cyan` forgives %s.\n\r"),
    aimed("GLARE", "`Bright red`%s`red` glares at %s.\n\r"),
    aimed("GLOW", "`Bright yellow`%s`yellow` glows at the sight of %s.\n\r"),
    aimed("GOOSE", "`Bright magenta`%s`magenta` goosed %s!  Honk!\n\r"),
    aimed("GRAB", "`Bright white`%s`white` grabs %s by the collar.\n\r"),
    aimed("GREET", "`bright yellow`Hi!`bright cyan` %s`cyan` greets %s warmly.\n\r"),
    aimed("HANDSHAKE", "`Bright cyan`%s`cyan` shakes hands with %s.\n\r"),
    aimed("HATE", "`Bright red`%s`red` hates %s!\n\r"),
    aimed("HELLO", "`Bright cyan`%s`cyan` says hello to %s.\n\r"),
    aimed("HIGHFIVE", "`Bright yellow`%s`yellow` gives %s a high five!\n\r"),
    aimed("HISS", "`Bright green`%s`green` hisses at %s.  Sssssss!\n\r"),
    aimed("HOSE", "`Bright cyan`%s`cyan` hoses %s down with cold water!\n\r"),
    aimed("HUG", "`Bright magenta`%s`magenta` gives %s a big hug.\n\r"),
    aimed("IMPRESS", "`Bright yellow`%s`yellow` tries to impress %s.\n\r"),
    aimed("JAB", "`Bright red`%s`red` jabs %s in the ribs.\n\r"),
    aimed("KICK", "`Bright red`%s`red` kicks %s in the shin!\n\r"),
    aimed("KISS", "`Bright magenta`%s`magenta` kisses %s.\n\r"),
    aimed("KLEENEX", "`Bright white`%s`white` hands %s a kleenex.\n\r"),
    aimed("LAUGHAT", "`Bright yellow`%s`yellow` laughs at %s!  Ha ha!\n\r"),
    aimed("LAUGHWITH", "`Bright yellow`%s`yellow` laughs along with %s.\n\r"),
    aimed("LIE", "`Bright white`%s`white` tells %s a big fat lie.\n\r"),
    aimed("LICK", "`Bright magenta`%s`magenta` licks %s.  Yuck!\n\r"),
    aimed("LOOK", "`Bright cyan`%s`cyan` looks at %s.\n\r"),
    aimed("LOVE", "`Bright magenta`%s`magenta` loves %s!\n\r"),
    aimed("MASSAGE", "`Bright magenta`%s`magenta` gives %s a soothing massage.\n\r"),
    aimed("MOON", "`Bright white`%s`white` moons %s!\n\r"),
    aimed("NIBBLE", "`Bright magenta`%s`magenta` nibbles on %s's ear.\n\r"),
    aimed("NOTICE", "`Bright cyan`%s`cyan` notices %s.\n\r"),
    aimed("NUDGE", "`Bright cyan`%s`cyan` nudges %s.\n\r"),
    aimed("PET", "`Bright magenta`%s`magenta` pets %s on the head.\n\r"),
    aimed("PICK-UP", "`Bright magenta`%s`magenta` tries a pick-up line on %s.\n\r"),
    aimed("PINCH", "`Bright red`%s`red` pinches %s.\n\r"),
    aimed("POINT", "`Bright cyan`%s`cyan` points at %s.\n\r"),
    aimed("PUNCH", "`Bright red`%s`red` punches %s in the nose!\n\r"),
    aimed("ROSE", "`Bright red`%s`red` gives %s a red rose.\n\r"),
    aimed("RUB", "`Bright magenta`%s`magenta` rubs %s's shoulders.\n\r"),
    aimed("SALUTE", "`Bright white`%s`white` salutes %s.\n\r"),
    aimed("SAY MAYBE", "`cyan`%s says \"`bright white`MAYBE`magenta`\" to %s.\n\r"),
    aimed("SAY NO", "`cyan`%s says \"`bright white`NO`magenta`\" to %s.\n\r"),
    aimed("SAY YES", "`cyan`%s says \"`bright white`YES`magenta`\" to %s.\n\r"),
    aimed("SCRATCH", "`Bright green`%s`green` scratches %s's back.\n\r"),
    aimed("SEDUCE", "`Bright magenta`%s`magenta` tries to seduce %s.\n\r"),
    aimed("SHAKE", "`Bright white`%s`white` shakes %s by the shoulders.\n\r"),
    aimed("SHOW", "`Bright cyan`%s`cyan` shows %s something interesting.\n\r"),
    aimed("SIT", "`Bright cyan`%s`cyan` sits down next to %s.\n\r"),
    aimed("SLAM", "`Bright red`%s`red` body slams %s!\n\r"),
    aimed("SLAP", "`Bright red`%s`red` slaps %s across the face!\n\r"),
    aimed("SLIME", "`Bright green`%s`green` slimes %s!\n\r"),
    aimed("SLIP", "`Bright cyan`%s`cyan` slips %s a secret note.\n\r"),
    aimed("SMACK", "`Bright red`%s`red` smacks %s upside the head!\n\r"),
    aimed("SORRY", "`Bright cyan`%s`cyan` apologizes to %s.\n\r"),
    aimed("SPANK", "`Bright red`%s`red` spanks %s!\n\r"),
    aimed("SPITON", "`Bright green`%s`green` spits on %s!\n\r"),
    aimed("SQUEEZE", "`Bright magenta`%s`magenta` squeezes %s tightly.\n\r"),
    aimed("STAB", "`Bright red`%s`red` stabs %s in the back!\n\r"),
    aimed("STARE", "`Bright cyan`%s`cyan` stares at %s.\n\r"),
    aimed("STEAL", "`Bright blue`%s`blue` tries to steal %s's heart.\n\r"),
    aimed("STROKE", "`Bright magenta`%s`magenta` strokes %s's hair.\n\r"),
    aimed("TEASE", "`Bright yellow`%s`yellow` teases %s.\n\r"),
    aimed("TELL", "`Bright cyan`%s`cyan` has something to tell %s.\n\r"),
    aimed("THANK", "`Bright cyan`%s`cyan` thanks %s.\n\r"),
    aimed("TICKLE", "`Bright yellow`%s`yellow` tickles %s!  Kitchy kitchy koo!\n\r"),
    aimed("TONGUE", "`Bright magenta`%s`magenta` sticks out a tongue at %s.\n\r"),
    aimed("TOUCH", "`Bright magenta`%s`magenta` touches %s.\n\r"),
    aimed("VOODOO", "`Bright red`%s`red` sticks pins in a voodoo doll of %s!\n\r"),
    aimed("WAVE", "`Bright cyan`%s`cyan` waves to %s.\n\r"),
    aimed("WELCOME", "`Bright cyan`%s`cyan` welcomes %s to the Skarnhall!\n\r"),
    aimed("WHINE", "`Bright white`%s`white` whines to %s.\n\r"),
    aimed("WINK", "`Bright magenta`%s`magenta` winks at %s.\n\r"),
    aimed("YELL", "`Bright red`%s`red` yells at %s!\n\r"),

    // ---- Emotes to the target node's chat only ----
    directed("Gnome", kActor, "`Bright Green`%s `Dark Green` just turned into a Gnome! Can you catch it?\n\r"),
    directed("Koran", kActor, "`Bright Green`%s `Dark Green`has enlightened you on the Muslim teachings.\n\r"),
    directed("TAG", kActor, "`Bright CYAN`%s `cyan` runs away yelling \"You are it!\"\n\r"),
    directed("ZOOM", kActor, "`Bright Green`%s `Dark Green`flew by you on a modem!\n\r"),

    // ---- An emote without a name ----
    plain("BELCH", "`bright white`BEEELLLLCCCCHHHH!\n\r"),

    // ---- Emotes with behaviours of their own ----
    effect("BRIBE", Bribe),
    effect("CARROT", Carrot),
    effect("CATCHGNOME", CatchGnome),
    effect("FOODFIGHT", FoodFight),
    effect("GLENDOCK", Glendock),
    plain("Vesk", "`bright blue`The author of the Kelmora IGMs is an exceptional person, don't you think?\n\r"),
    effect("SIBYLSTATS", SibylStats),
    effect("hook", Hook),
    directed("kook", kNothing, "`Bright Blue`You have been accused of being a foolish and eccentric person!\n\r"),
    effect("ROB", Rob),
    effect("ROBSIBYL", RobSibyl),
    effect("SLEEP", Sleep),
    directed("ZONK", kActor, "You have been knocked on the head by `Bright Green`%s`Dark Green`!\n\r"),
};

}  // namespace

// A view of the table itself, not a copy. The table has static storage, so the span and the rows
// in it stay valid for the whole run. The length is taken from the array type, so a new row needs
// no count changed anywhere.
std::span<const ChatKeyword> ChatKeywords() { return kKeywords; }

// The row returned lies in the static table: the caller may keep the pointer, must not free it and
// cannot change the row. ChatAction does one such lookup per call, and a null result ends that
// call before anything is built or sent.
const ChatKeyword* FindChatKeyword(const char* word) {
  // strcasecmp must not be given a null pointer. Treating null as an unknown word sends it down
  // the same path as a mistyped one, so the caller sees "What?!?!".
  if (!word) return nullptr;
  // Scans in table order, which is what gives the system keywords precedence over the emotes.
  for (const ChatKeyword& row : kKeywords) {
    // The whole word has to match: "TAG" does not find TAGALL, nor "LAUGH" LAUGHAT, and "HOOK"
    // finds the row written "hook". Nothing is trimmed, so "HUG" with a trailing blank finds no
    // row, and "SAY NO" needs exactly one space. An empty word matches nothing, as no row has one.
    if (strcasecmp(row.word, word) == 0) return &row;
  }
  return nullptr;
}

// The count holds for each text separately, not for the row as a whole. It has to agree with the
// arguments that fill_text in chat_action.cpp passes for the same fill. A text with fewer places
// is fine, but one with more would make snprintf read an argument that was never passed, which is
// undefined behaviour.
int ChatFillCount(ChatFill fill) {
  // Without a default label, a compiler that warns about unhandled enumerators points here when a
  // new fill is added; fill_text has the same kind of switch and needs the matching case.
  switch (fill) {
    case ChatFill::kNothing: return 0;
    case ChatFill::kActor: return 1;
    // The single value is the victim's weapon and not the actor's name, so the text of WANTTOF
    // cannot say who is challenging.
    case ChatFill::kWeapon: return 1;
    // These three share the actor as first value and differ only in the second: the program name,
    // the victim's name or this node's number. The node number is kept as a string, so its place
    // is a %s like the others and not a %d.
    case ChatFill::kActorProgram:
    case ChatFill::kActorVictim:
    case ChatFill::kActorNode: return 2;
  }
  // Reached only by a value outside the enumerators, such as one made by a cast. It reports no
  // places, and it gives the function a return value on every path.
  return 0;
}
