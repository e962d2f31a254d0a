// The door kit: everything the module knows of the caller's terminal, keyboard, clock, time limits,
// log and exit. Nothing above this layer touches a file descriptor, a signal or the clock directly.
//
// Screen positions are (row, column) from 1 on an 80 x 25 screen. Attributes are PC text attributes
// (bits 0-2 foreground, 3 bright, 4-6 background, 7 flashing); -1 means "no change".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace door {
class Link;
class Clock;
}  // namespace door

// Last error codes the kit reports in od_control.od_error.
enum OdError : int {
  ERR_NONE = 0,
  ERR_NOCARRIER,   // the caller's connection is gone
  ERR_NOGRAPHICS,  // a colour or screen operation needs ANSI/AVATAR the caller lacks
  ERR_MEMORY,      // a buffer could not be had
  ERR_PARAMETER,   // a rectangle or argument out of range
  ERR_FILEOPEN,    // a file could not be opened
  ERR_LIMIT,       // a limit (windows, lengths) was reached
};

// Errorlevels of the ends the kit forces itself (documented in the README).
enum OdExitReason : int {
  OD_EXIT_CRITICAL = 10,     // the kit cannot run (no configuration file, no terminal)
  OD_EXIT_CARRIER = 11,      // the caller hung up
  OD_EXIT_TIMELIMIT = 12,    // the caller's time ran out
  OD_EXIT_INACTIVITY = 13,   // no key for InactivityTimeout seconds
};

// od_edit_str flags and results.
enum : unsigned {
  EDIT_FLAG_EDIT_STRING = 0x01,   // start from what the buffer holds
  EDIT_FLAG_ALLOW_CANCEL = 0x02,  // Escape cancels and restores the buffer
  EDIT_FLAG_AUTO_ENTER = 0x04,    // the field ends by itself when full
};
enum OdEditResult : int { EDIT_RETURN_ERROR = 0, EDIT_RETURN_CANCEL = 1, EDIT_RETURN_ACCEPT = 2 };

// How the caller is connected. The door's options and environment (od_connection_options) say it as
// text; od_check_connection turns that into a descriptor and a telnet choice.
enum class OdTelnet { kAuto, kOn, kOff };  // kAuto: telnet on a TCP socket and on a socket handed over
struct OdConnectionSettings {
  std::string socket;  // --socket, QARNAIR_SOCKET: a socket descriptor handed over
  std::string door32;  // --door32, QARNAIR_DOOR32: a DOOR32.SYS whose lines 1 and 2 say the connection
  std::string telnet;  // --telnet, QARNAIR_TELNET: on, off or auto
};
struct OdConnection {
  int fd = -1;         // the descriptor the visit runs on; -1: standard input and output
  OdTelnet telnet = OdTelnet::kAuto;
};

// The kit's control block: settings the module makes before and after od_init, and what the kit reports.
struct OdControl {
  // Caller and visit.
  std::string info_path;        // drop-file directory (LORD's directory), with a trailing '/' when not empty
  std::string user_name;        // at most 35 characters
  std::string user_handle;      // at most 35 characters
  bool user_ansi = false;
  bool user_avatar = false;
  bool user_rip = false;
  int user_timelimit = 60;      // minutes left; the kit counts it down during the visit
  long baud = 0;                // connection speed, 0 = local
  int port = 0;                 // serial port number, 0 = COM1
  unsigned port_address = 0;
  int irq = 0;
  bool use_fossil = false;      // the port is driven through a FOSSIL driver (hand-over line 12)
  uint8_t node = 0;
  bool force_local = false;     // forced local mode
  // Nobody types (a sysop's batch run, perhaps without a terminal): the kit reads no keys, its waits only
  // pass time, and input that ends or fails ends nothing.
  bool no_caller = false;
  // The caller's terminal deletes and inserts characters in a line (ESC[nP, ESC[n@), as terminals of the
  // cterm family and VT102-class terminals do: game frames then shift a strip that scrolls sideways
  // instead of drawing it again. Off until the terminal names itself such in answer to od_ask_terminal;
  // the RowShifts keyword of the configuration file decides instead (Yes: on, No: never), and the
  // terminal is then not asked.
  bool user_row_shifts = false;
  bool row_shifts_configured = false;
  // The caller's terminal has margins and scrolls inside them (mode 69, ESC[l;rs, ESC[t;br, ESC[nS), as
  // the cterm family does: the busiest games then scroll a part of the screen instead of drawing it
  // again. On when the terminal names itself a cterm; the Margins keyword decides instead.
  bool user_margins = false;
  bool margins_configured = false;

  // Program and system.
  std::string prog_name;        // the kit's program name, at most 39 characters
  std::string user_location;    // the module's name as the kit holds it
  std::string sysop_name;       // at most 39 characters
  std::string system_name;      // at most 39 characters
  std::string status_help;      // status-line help text

  // Log.
  std::string log_file_name;
  bool disable_logging = false;

  // Configuration file.
  std::string config_file;
  bool config_reader = false;   // read config_file inside od_init
  // Called for every non-empty, non-comment line, with the upper-cased keyword and the value.
  std::function<void(const char* keyword, const char* value)> config_function;
  std::string door_dir;         // DoorDir: made the current directory after the whole file is read

  // Timers.
  int inactivity_seconds = 300; // InactivityTimeout; 0 = no inactivity limit
  int max_door_time = 0;        // MaximumDoorTime: minutes a visit may last at most; 0 = no such limit
  bool time_checks = true;      // time-limit and inactivity checks on

  // Output settings.
  unsigned char border_chars[8] = {0xDA, 0xC4, 0xB7, 0xB3, 0xD4, 0xBC, 0xCD, 0xBA};
  bool page_pausing = false;
  char colour_char = 0;         // one-character colour prefix; 0 = off (backquote names stay on)
  bool clear_on_exit = false;

  // Connection.
  OdConnectionSettings connection_settings;
  OdConnection connection;

  // Callbacks.
  std::function<void()> before_exit;

  // Reported by the kit.
  int od_error = ERR_NONE;
};

extern OdControl od_control;

// ---- Start and end (called by main and the start-up code) ----

// Starts the kit: reads the configuration file when config_reader is on (ending the program with
// OD_EXIT_CRITICAL and "Unable to access configuration file." when it cannot), opens the log, starts the
// time-limit and inactivity timers, sets the terminal up. Safe to call once per process.
void od_init();
// The value the configuration file (config_file) gives keyword, as od_init will take it: the last line
// naming it wins, DoorDir and BBSDir come made absolute against the current directory. Nothing when no
// line names it (a switch such as DisableLogging gives an empty value). Nothing is applied: a module finds
// its directory with it before it reads the first of its files.
std::optional<std::string> od_config_value(const char* keyword);
// One line of a configuration file split as od_init's reader splits it: the keyword (its significant
// characters) and the value, without the blanks around them. False for a blank or comment line (what
// follows a semicolon or a carriage return does not count).
bool od_config_line(const std::string& line, std::string& keyword, std::string& value);
// The door's own options at the front of the command line: --socket N (a socket descriptor the BBS
// handed over), --door32 PATH (a DOOR32.SYS: line 1 the kind of connection, 0 local, 1 serial, 2 telnet;
// line 2 the descriptor) and --telnet on|off|auto, each also as "--name=value"; the environment's
// QARNAIR_SOCKET, QARNAIR_DOOR32 and QARNAIR_TELNET stand for an option not given. Takes the options out
// of argv (the arguments after them move up to argv[1]) and returns the new argc; -1 and the reason in
// error for an option without a value. Nothing is opened or checked yet.
int od_connection_options(int argc, char** argv, std::string& error);
// Makes the connection the options name ready for od_init: reads DOOR32.SYS and checks that the
// descriptor is open (and a socket, for telnet). False and the reason in error when it is not: a visit
// then must not start. Descriptors handed over are never closed, shut down or changed by the kit.
bool od_check_connection(std::string& error);
// The caller's window size (columns, rows) as the telnet client or the terminal reports it; false when
// nothing reported one. Kept for what may use it: the screens are drawn for 80 x 25 whatever it says.
bool od_window_size(int& columns, int& rows);
// Ends the program: runs before_exit exactly once, logs the end, restores the terminal, flushes, exits.
[[noreturn]] void od_exit(int errorlevel, bool hang_up);
// True from od_init until the program ends: from then on a visit may only end through od_exit.
bool od_started();
// True while the caller is connected (always true for a local visit until the terminal goes away).
bool od_carrier();
// One time-stamped line to the log, unless logging is off. Returns false when it could not be written.
bool od_log_write(const char* text);

// ---- Time (every wait and clock read of the module goes through the kit's clock) ----

// Waits on 55 ms timer ticks: more than (ms - 10) / 55 tick boundaries (0 when ms <= 10), at most 30000 ms.
void mswait(uint16_t milliseconds);
// The idle wait of a key prompt: waits like mswait(milliseconds) but ends as soon as a key is waiting,
// so the key is answered at once. True when a key is waiting.
bool od_wait_key(uint16_t milliseconds);
// ---- The idle wait that costs nothing: wake only when something can have changed ----

// Lets od_wait_event wake when the file `name` in `directory` (which need not exist yet) is written and
// closed, or renamed into place, by any process; with every_write, at every write to it (a file its writer
// keeps open) and at its removal. It takes the place of the watch before. Call after od_init. False when such changes cannot
// be seen as they happen (a network file system, where other machines' writes go unnoticed, or no facility
// for it): the caller must then look at the file in passes.
bool od_watch_file(const char* directory, const char* name, bool every_write = false);
// True while the watch od_watch_file set up stands (it ends when its directory goes away).
bool od_watching();

// What ended od_wait_event; several bits when several came together.
enum OdWake : unsigned {
  WAKE_KEY = 1,       // a key is waiting
  WAKE_FILE = 2,      // the watched file changed, or the watch ended (reported once)
  WAKE_MINUTE = 4,    // the caller's minutes left changed
  WAKE_DEADLINE = 8,  // the deadline came
};
constexpr int64_t OD_NO_DEADLINE = INT64_MAX;
// Sleeps without polling until a key is waiting, the watched file changed, the caller's minutes left
// changed, or od_msec() reaches deadline_ms (OD_NO_DEADLINE: no deadline). The time limit and inactivity
// run meanwhile as in every wait. Returns what ended it; 0 when the caller is gone.
unsigned od_wait_event(int64_t deadline_ms);

// Monotonic milliseconds, for pacing frames.
int64_t od_msec();
// Wall-clock seconds (like time()), for game time limits and dates.
int64_t od_time();
// The run-time millisecond delay that paces game frames.
void od_sleep(int64_t milliseconds);
// Runs `work` on a kit of its own that shows nobody anything, reads no keys and whose clock moves only
// when it sleeps or waits: a game played again to check its score runs as fast as the machine allows.
// Its screen holds what was drawn; game frames are not planned (od_frame_begin).
// The kit as it stood (its caller, screen and timers) is back afterwards.
void od_run_unseen(const std::function<void()>& work);
// Drawing changes the kit's screen alone until od_show_drawing: the caller's terminal keeps what it showed
// (a watcher's screen while a game is caught up with). Game frames cost nothing meanwhile.
void od_hide_drawing();
// Brings the caller's terminal to what the kit's screen shows now, in one picture of the cells that
// differ (the cursor, its saved place and the colour in force too), and sends drawing again.
void od_show_drawing();

// ---- Output (all of it updates the shadow screen) ----

// printf-style formatting, then colour descriptions between backquotes are interpreted.
void od_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Parses one colour description (the text up to a backquote or the end) into an attribute.
uint8_t od_color_config(const char* description);
// For files other programs show (a BBS's bulletins, a web page): the ANSI code that takes a terminal
// showing attribute `from` (-1: nothing known) to `to`, empty when nothing changes; and the UTF-8 form of
// a CP437 character's glyph, as a local terminal is sent it (the bytes a terminal acts on come back as
// what it acts on: a page replaces them first).
std::string od_ansi_colour(int from, uint8_t to);
std::string_view od_cp437_utf8(unsigned char c);
void od_set_attrib(int attribute);
void od_set_color(int foreground, int background);
// Sends bytes as they are; local_echo false skips the local screen (RIP for the caller only).
void od_disp(const char* buffer, size_t length, bool local_echo);
void od_disp_str(const char* text);
void od_putch(char c);
void od_repeat(char c, uint8_t count);
// Text with ANSI or AVATAR codes, interpreted on the shadow screen; sent to the caller when remote is true.
void od_disp_emu(const char* text, bool remote);
void od_emulate(char c);
// Sends a whole screen file; false when it cannot be opened or is not a regular file (a FIFO, a device
// or a directory counts as missing).
bool od_send_file(const char* path);
void od_clr_scr();
void od_clr_line();
void od_set_cursor(int row, int column);
// A box with the window border characters in the current attribute.
bool od_draw_box(int left, int top, int right, int bottom);

// ---- Screen blocks (rectangles of (character, attribute) byte pairs, row by row) ----

bool od_gettext(int left, int top, int right, int bottom, void* block);
bool od_puttext(int left, int top, int right, int bottom, const void* block);
// 4000 bytes: the whole screen.
bool od_save_screen(void* buffer);
bool od_restore_screen(const void* buffer);
// A framed window with a centred title; it saves what it covers. nullptr when it cannot be made.
void* od_window_create(int left, int top, int right, int bottom, const char* title, int border_attrib,
                       int title_attrib, int inside_attrib, int reserved);
bool od_window_remove(void* window);

// ---- Game frames ----

// A game draws each frame over the one before. From od_frame_begin to od_frame_end the drawing goes to the
// shadow screen only; od_frame_end sends the cells that changed (a blank on an unchanged background stays
// as it is, whatever its foreground) in whichever order costs fewer bytes: along the rows, changing the
// colour as the cells need it, or colour by colour, each colour sent once and the cursor skipping (or
// writing over cells still to be painted) between its cells. On a terminal with row shifts
// (user_row_shifts) a strip whose cells moved sideways is shifted first when that is cheaper. Invisible text
// written in the frame (characters in the colour of their background) is sent even when it is there
// already: screen readers read it. Afterwards the cursor and the colour in force are where the sending
// left them: the next drawing places the cursor and sets its colour first. A wait inside a frame sends
// what was drawn so far. Plain callers and unseen work (od_run_unseen): both do nothing, text is sent as
// it is drawn. Frames nest; the outermost counts.
// A frame that ends while the caller's line still holds more earlier output than it carried since the
// frame before (as far as the system can tell) is held and goes out merged with a later frame: over a slow
// line the picture changes as often as the line allows, never lags more than a frame's worth of the line,
// and the game keeps its pace. Any other output, a wait for a key or reading the screen back sends a held
// frame first.
void od_frame_begin();
void od_frame_end();
// Ends an open frame however deeply it is nested (a game stopped in the middle of one): what it drew is
// sent. Nothing when no frame is open.
void od_frame_close();
// Before the first frame of a match, race or round: waits until the caller's line has carried what was
// sent before it (the screens and boxes ahead of the game), as far as the system can tell and at most
// 30 seconds, so the caller sees the game from its first frame. The game's clock starts after it; keys
// typed meanwhile wait for the game.
void od_wait_quiet_line();

// ---- Input ----

// Asks an ANSI caller's terminal what it is (Device Attributes, ESC[c), unless the configuration file has
// decided on row shifts. Does not wait: the start's terminal test waits half a second anyway. The answer
// is taken out of the keys whenever it comes (a key typed meanwhile stays a key) and switches
// user_row_shifts on when it names a terminal of the cterm family or a VT102-class one; no answer leaves
// it off.
void od_ask_terminal();

// One key from the caller; with wait false, 0 at once when none is waiting. CR LF and CR NUL come as one
// CR, DEL as Backspace (0x08), NUL is never a key; nothing else is changed (cursor keys arrive as their
// escape sequences). Waiting keeps the time limits running; a lost carrier ends a started visit, and
// makes a kit that was never started return 0.
char od_get_key(bool wait);
void od_clear_keybuffer();
// Waits for one of keys (letters in either case) and returns the list's character.
char od_get_answer(const char* keys);
// Echoed line input: at most length characters, each from lowest to highest, ends on Enter (then CR LF is
// echoed). Backspace erases. buffer holds length + 1 bytes.
void od_input_str(char* buffer, int length, unsigned char lowest, unsigned char highest);
// Field editor at (row, column): format holds one mask character per position ('9' a digit, 'A' a letter,
// '?' or anything else any character that shows as itself; control codes are never taken). The field
// shows in highlight_attrib while it is edited and in normal_attrib afterwards, blank positions as
// blank_char. Keys: text is inserted at the cursor; Backspace, Delete, Left/Right (also Ctrl-S/Ctrl-D),
// Home, End, Ctrl-Y clears; Enter accepts; Escape cancels with EDIT_FLAG_ALLOW_CANCEL. buffer holds
// strlen(format) + 1 bytes; after a cancel, or when the caller is gone, it holds what the field began with
// (empty without EDIT_FLAG_EDIT_STRING). Returns an OdEditResult; EDIT_RETURN_ERROR for a field off the
// screen (or over the bottom-right cell), a plain caller, or a caller who is gone.
int od_edit_str(char* buffer, const char* format, int row, int column, uint8_t normal_attrib,
                uint8_t highlight_attrib, char blank_char, unsigned flags);
