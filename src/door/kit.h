// The kit's own state, shared by its source files. Nothing outside src/door includes this,
// except tests, which use kit_attach to run the kit on a FakeLink and a VirtualClock.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "door/link.h"

namespace door {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// Keys typed ahead that the kit keeps, as a serial line's receive buffer holds them; the rest are dropped.
constexpr size_t kKeyBufferSize = 256;

struct Cell {
  unsigned char ch = ' ';
  uint8_t attrib = 0x07;
};

// What the caller's terminal shows: kept equal to it by interpreting every byte sent.
struct ShadowScreen {
  Cell cells[kRows][kColumns];
  int row = 1;       // cursor, from 1
  int column = 1;
  int saved_row = 1;
  int saved_column = 1;
  uint8_t attrib = 0x07;   // current drawing attribute on the terminal
  // What the terminal showed before the kit started is unknown: the cells are known once the whole
  // screen has been cleared, the cursor once it has been placed. Until then nothing is skipped as
  // "already there".
  bool cells_known = false;
  bool cursor_known = false;
  // The last byte was a glyph in column 80 that wrapped the cursor. Terminals that hold such a wrap back
  // until the next glyph disagree about where the cursor is, so only an absolute move is safe next.
  bool just_wrapped = false;
  // Glyphs written since mark_writes was last cleared (a game frame's invisible text is sent always).
  bool written[kRows][kColumns] = {};
  // A terminal with margins (the cterm family): mode 69 on makes ESC[l;rs set the left and right margins
  // instead of saving the cursor; ESC[t;br sets the top and bottom ones. Scrolling, and inserting and
  // deleting characters, then stay inside them.
  bool margin_mode = false;
  int top = 1, bottom = kRows, left = 1, right = kColumns;
};

// Where the ANSI/AVATAR interpreter stands between bytes: a sequence may arrive split over several sends.
struct Emulator {
  enum class State : uint8_t {
    Text,
    Escape,         // after ESC
    Csi,            // after ESC [, reading parameters
    AvatarCommand,  // after Ctrl-V
    AvatarAttrib,   // Ctrl-V Ctrl-A, the attribute byte next
    AvatarRow,      // Ctrl-V Ctrl-H, the row next
    AvatarColumn,   // ... then the column
    RepeatChar,     // after Ctrl-Y, the character next
    RepeatCount,    // ... then the count
  };
  static constexpr int kMaxParams = 16;
  State state = State::Text;
  int params[kMaxParams] = {};
  int param_count = 0;     // parameters started so far (a parameter starts at its first digit or ';')
  bool private_form = false;  // ESC[? ...: a terminal mode
  unsigned char held = 0;  // the row of Ctrl-V Ctrl-H, the character of Ctrl-Y
};

// A framed window and what it covers, so removing it puts the screen back.
struct Window {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::vector<unsigned char> covered;  // (character, attribute) pairs, row by row
  int row = 1, column = 1;             // cursor when the window was opened
  uint8_t attrib = 0x07;               // drawing attribute when the window was opened
};

// A warning the kit shows on the bottom row, and what that row held before.
struct BottomWarning {
  bool shown = false;
  bool idle = false;               // the inactivity warning (a key takes it away)
  int64_t remove_at_ms = 0;
  Cell covered[kColumns];          // the row as it was
  Cell drawn[kColumns];            // the row as the warning left it
};

// What the kit knows of a terminal: its screen, where the interpreter stands in the bytes, the colour
// last sent.
struct TerminalState {
  ShadowScreen screen;
  Emulator emulator;
  int sent_attrib = -1;
};

// What the game frames have cost since the kit was attached: for the bench and the tests.
struct FrameCounts {
  long drawn = 0;          // frames ended (the outermost od_frame_end)
  long sent = 0;           // pictures sent: a frame at its end, or frames held and sent merged
  long first_drawn = 0;    // first frames of a match, race or round (after od_wait_quiet_line) ...
  long first_sent = 0;     // ... and those of them sent at their end
  long changed_cells = 0;  // cells the sent pictures changed: the floor of one byte each
  long bytes = 0;          // what the sent pictures cost
  long shifts = 0;         // row shifts among those bytes (ESC[nP, ESC[n@)
  long repairs = 0;        // pictures that needed cells sent again (the encoder's model of the terminal erred)
};

struct Kit {
  Link* link = nullptr;
  Clock* clock = nullptr;
  bool started = false;

  // Output side.
  ShadowScreen screen;
  int sent_attrib = -1;     // attribute last sent to the caller, -1 before any
  Emulator emulator;        // the interpreter's place in the bytes sent so far
  int plain_filter = 0;     // escape sequences being cut out for a plain caller: 0 none, 1 after ESC, 2 in CSI
  std::vector<std::unique_ptr<Window>> windows;  // open windows, oldest first
  // A game frame being drawn: `screen` is the picture the frame makes, `shown` what the caller's
  // terminal still shows, and nothing is sent until the frame ends (od_frame_end). A frame that ended
  // while the caller's line was still busy is held (`held`; `screen` is the terminal's again): the next
  // frame is drawn on top of it, and what both changed goes out together once the line has room, or
  // before anything else is sent or read back.
  int frame_depth = 0;
  bool frame_held = false;
  TerminalState shown;
  TerminalState held;
  bool first_frame_next = false;   // od_wait_quiet_line ran: the next frame is a game's first
  bool quieting = false;           // od_wait_quiet_line is waiting
  bool pausing = false;            // od_sleep or mswait is waiting (a game's pause between frames)
  size_t queued_after_frame = 0;   // what the line still held when the last frame had ended
  FrameCounts frame_counts;
  // Nobody sees the output (od_run_unseen): game frames are drawn straight onto the screen, and neither
  // planned nor sent, as for a plain caller. What a game does depends on nothing else.
  bool unseen = false;
  // The bench's reference: unseen work plans its frames all the same, as it did before it did not.
  bool unseen_frames_planned = false;
  // While the ways of sending a frame are tried, the bytes for the caller go here instead.
  std::string* capture = nullptr;
  // Drawing is hidden (od_hide_drawing): nothing goes to the caller, and `behind` is what the terminal
  // still shows.
  bool hidden = false;
  TerminalState behind;

  // Input side.
  std::string pending_keys;        // keys received (already normalised) and not yet taken; kKeyBufferSize at most
  bool after_cr = false;           // the last key was CR: an LF right after it is part of the same Enter
  int64_t last_key_ms = 0;         // for the inactivity timer
  int64_t next_minute_ms = 0;      // when the caller's minutes next count down
  int door_minutes_left = 0;       // MaximumDoorTime's own count; INT_MAX when there is no such limit
  int time_warned = 0;             // minutes left at the last time-limit warning, 0 before any
  bool idle_warned = false;        // the inactivity warning is out for this idle spell
  BottomWarning warning;
  bool carrier_lost = false;
  bool exiting = false;
  // The terminal's answer to od_ask_terminal: looked for in what the caller sends; until answer_until_ms
  // the start of one that came in part waits in answer_part for the rest.
  bool terminal_asked = false;
  int64_t answer_until_ms = 0;
  std::string answer_part;

  // The watched file (od_watch_file).
  bool watching = false;
  bool file_changed = false;       // changed since a wait last reported it
};

Kit& kit();

inline TerminalState terminal_state(const Kit& k) { return {k.screen, k.emulator, k.sent_attrib}; }
inline void set_terminal_state(Kit& k, const TerminalState& state) {
  k.screen = state.screen;
  k.emulator = state.emulator;
  k.sent_attrib = state.sent_attrib;
}

// ---- Output core (src/door/output.cpp, emulator.cpp) ----

// What colour and cursor codes the caller's terminal understands. No link (before od_init): Plain.
enum class Graphics { Plain, Ansi, Avatar };
Graphics graphics();

// The one send path: every byte for the caller goes through here. remote sends the bytes to the caller
// (to standard output when no link is attached); shadow interprets them on the shadow screen, so the
// shadow always equals the caller's terminal. Plain callers never receive escape sequences.
void emit(const char* bytes, size_t n, bool remote = true, bool shadow = true);
inline void emit(const std::string& bytes, bool remote = true) { emit(bytes.data(), bytes.size(), remote); }

// Interprets bytes as the caller's terminal does (DOS ANSI.SYS and SyncTERM semantics, AVATAR/0 when
// avatar is on; ESC[nP and ESC[n@ shift the cursor's row when shifts is on, as the terminals that have
// them do). Returns true when the bytes set the drawing attribute.
// With margins on, mode 69, the margins ESC[l;rs and ESC[t;br, and the scrolls ESC[nS and ESC[nT act
// as on a cterm, and shifts and line feeds keep inside the margins.
bool interpret(ShadowScreen& screen, Emulator& emulator, const char* bytes, size_t n, bool avatar,
               bool shifts = false, bool margins = false);

// The escape sequence that makes a terminal that shows `from` draw in `to` (-1: nothing sent yet):
// ANSI select-graphic-rendition with only the changes. Empty when nothing changes.
std::string ansi_attrib_change(int from, uint8_t to);

// A character our own drawing may put in a cell: terminal controls would act instead of showing.
unsigned char drawable(unsigned char c, bool avatar);

// The shortest bytes that take the terminal's cursor from where `screen` has it to (row, column), in
// the codes of `mode` (never for Plain); empty when it is there already. Only cursor moves every BBS
// terminal knows: ANSI.SYS's CSI H, A, B, C, D, or AVATAR's, and CR, BS and CR LF.
std::string cursor_move(const ShadowScreen& screen, int row, int column, Graphics mode);
// The same from a cursor at (row, column); trusted false: where it is may not be relied on (unknown, or
// just wrapped), so only an absolute move will do.
struct Cursor {
  int row = 1, column = 1;
  bool trusted = false;
};
std::string cursor_move(const Cursor& from, int row, int column, Graphics mode);
// Its size, without writing it out.
size_t cursor_move_size(const Cursor& from, int row, int column, Graphics mode);

// Two cells look the same on the caller's screen: the same character in the same colours, or, when
// blanks_by_background, blanks on the same background (a blank shows no foreground).
bool looks_the_same(const Cell& shown, const Cell& wanted, bool blanks_by_background);
// Text the caller's screen shows in the colour of its background (black on black): invisible, yet
// screen readers read it, so it is always sent.
bool invisible(const Cell& cell);

// Brings the cells of a rectangle to `wanted` (its cells row by row), sending only those that do not
// look the same already (and those `forced`, when given: one flag per cell), by the cheapest cursor
// moves and colour changes. Leaves the cursor and the drawing attribute where the last cell left them.
// Without blanks_by_background every cell ends with exactly the wanted attribute (screens saved and
// restored come back byte for byte); with it, blanks may keep another foreground.
void update_cells(int left, int top, int right, int bottom, const Cell* wanted, const bool* forced = nullptr,
                  bool blanks_by_background = false);

// Brings the caller's terminal from what the kit's screen shows to `wanted` (the whole screen, row by
// row), sending the cells that do not look the same (blanks by their background) and those `forced`, by
// whichever way costs the fewest bytes (src/door/frame_encoder.cpp); counts what it sent in
// frame_counts. The cursor and the colour in force are where the sending left them.
void send_picture(const Cell* wanted, const bool* forced);
// The terminal the caller has: ANSI with row shifts (ESC[nP, ESC[n@) in force.
bool row_shifts();
// The terminal the caller has: ANSI with margins (mode 69, ESC[l;rs, ESC[t;br) and scrolls in force.
bool margins();
// On such a terminal, outside game frames: moves what the rectangle shows `up` rows up (down when
// negative) and `right` columns right (left when negative) inside it, by setting the margins around it
// and scrolling; the cells that open are blanks in the drawing colour. The margins and mode 69 are off
// again when it returns, so ESC[s saves the cursor once more. False (nothing sent) on other terminals.
bool scroll_within_margins(int left, int top, int right, int bottom, int up, int right_by);

// Sends what an open or held game frame drew, now (a wait inside a frame or for a key, the end of a
// visit); an open frame goes on. Nothing when no frame is open or held.
void frame_flush();
// Before output outside frames, or reading the screen back: a held frame goes out first, and the cursor
// and colour return to where they were, so what follows lands as it was meant to.
void settle_held_frame();

// Points the kit at a link and clock (tests: a FakeLink and a VirtualClock) and resets all its state.
// A kit started with od_init on such a link runs its timers on that clock; od_exit still ends the
// process, so tests of the ends the kit forces run it in a child (a death test or a fork).
void kit_attach(Link* link, Clock* clock);

// ---- Waiting and input (shared by the input, clock and visit sources) ----

constexpr int64_t kForever = INT64_MAX;
constexpr int64_t kTickMs = 55;          // the PC timer tick mswait counts in
constexpr int64_t kMswaitCapMs = 30000;

// The kit's clock: the attached one, or the real clock before anything is attached.
Clock& kit_clock();
// When mswait(milliseconds) begun at now_ms ends: the next tick boundary after (ms - 10) / 55 more.
int64_t mswait_deadline(int64_t now_ms, uint16_t milliseconds);
// What besides its deadline may end a wait.
enum WaitEnd : unsigned {
  END_ON_KEY = 1,     // a key is waiting
  END_ON_FILE = 2,    // the watched file changed (od_watch_file)
  END_ON_MINUTE = 4,  // the caller's minutes left changed
};
// Waits until the clock reads deadline_ms (kForever: no limit) or one of `ends` happens. Meanwhile reads
// what the caller sends and keeps the time limits and the carrier watched. Returns at once when the
// carrier is gone (a started kit ends the visit instead). Returns the OdWake bits of what ended it.
unsigned kit_wait_until(int64_t deadline_ms, unsigned ends);
inline void kit_wait(int64_t deadline_ms, bool until_key) { kit_wait_until(deadline_ms, until_key ? unsigned{END_ON_KEY} : 0u); }
// Takes what the caller has sent so far, without waiting.
void kit_poll();
// Keys as they come off the link: CR LF and CR NUL become one CR, NUL is dropped, DEL becomes Backspace.
// A terminal's answer to od_ask_terminal is taken out (src/door/terminal_query.cpp).
void kit_take_bytes(const char* data, size_t length);
// What the caller sent, without the terminal's answers to od_ask_terminal; the start of an answer that
// has not all come yet is kept back until it has, or until the time for it is over.
std::string without_terminal_answers(const char* data, size_t length);
// The start of an answer kept back, as keys, once the time for the answer is over.
void release_answer_part();

// ---- Timers and the forced ends (visit source) ----

// Counts the minutes down, warns, and ends the visit when a limit is reached.
void kit_check_timers();
// The next moment kit_check_timers has something to do, kForever when nothing.
int64_t kit_next_timer_ms();
// The caller's connection is gone: record it, and end a started visit through od_exit.
void kit_lose_carrier();
// A key came in: the caller is there, so an inactivity warning goes away.
void kit_note_key();

}  // namespace door
