// The two things the kit needs from the platform: the caller's connection (with what else may end a
// wait: a file other processes write) and a clock. Each has a real implementation and a complete fake,
// so any menu or game runs headless in a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <sys/types.h>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace door {

class TelnetCodec;

// Monotonic milliseconds, wall-clock seconds, sleeping and waiting for a file other processes hold. All
// waiting in the kit goes through here.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t monotonic_ms() = 0;
  virtual int64_t wall_seconds() = 0;
  virtual void sleep_ms(int64_t ms) = 0;
  // Takes an open-file-description lock of lock_type (F_RDLCK, F_WRLCK) on the whole of fd's file,
  // waiting up to wait_ms (0: not at all) while other processes hold a conflicting one. Returns 0,
  // EAGAIN when the file was still held when the time was up (the whole wait_ms has passed then), or
  // the errno of another failure. Here: a look, the time passes, a last look (how time passes on a
  // virtual clock).
  virtual int lock_file(int fd, short lock_type, int64_t wait_ms);
};

// The caller's connection. Bytes are always CP437 at this interface.
class Link {
 public:
  virtual ~Link() = default;
  virtual void send(const char* data, size_t length) = 0;
  virtual void flush() {}
  // Waits up to timeout_ms (negative: without limit) for bytes from the caller.
  // Returns the count read (> 0), 0 when none came in time, -1 when the connection is gone.
  virtual int receive(char* buffer, size_t capacity, int timeout_ms) = 0;
  // Terminal set-up and restore (raw mode); no-ops where there is no terminal.
  virtual void open() {}
  virtual void close() {}
  // Bytes sent that the caller's line has not carried yet, as far as the system can tell (0 when it
  // cannot): a game holds frames back while a slow line is still busy with earlier ones.
  virtual size_t queued() { return 0; }
  // Since when (the monotonic milliseconds of the real clock, or the fake's virtual ones) the caller's
  // line has taken nothing of what waits to be sent; -1 while it takes what it is sent. Nobody reads a
  // line that takes nothing: the kit counts the caller inactive from then, whatever keys come.
  virtual int64_t stalled_since() { return -1; }
  // The caller's window in columns and rows, as the terminal or the telnet client reports it; false when
  // nothing says.
  virtual bool window_size(int& columns, int& rows) {
    (void)columns;
    (void)rows;
    return false;
  }

  // From now on receive() also returns (0) as soon as the file `name` in `directory` has been written
  // and closed, or renamed into place, by any process. The file need not exist yet. False when such
  // changes cannot be seen as they happen (a network file system, where another machine's writes go
  // unnoticed, or no facility for it): nothing is watched then.
  virtual bool watch_file(const std::string& directory, const std::string& name) {
    (void)directory;
    (void)name;
    return false;
  }
  // Whether the watched file changed since the last call; the change is taken.
  virtual bool take_file_change() { return false; }
  // Whether the watch stands (it ends when its directory is removed or unmounted).
  virtual bool watching() const { return false; }
};

// File systems on which a change made from another machine is not seen by the local watch facility:
// NFS, SMB/CIFS, FUSE (sshfs and the like), 9P, AFS, Ceph, cluster file systems. `type` is statfs's f_type.
bool is_network_file_system(int64_t type);

class RealClock final : public Clock {
 public:
  int64_t monotonic_ms() override;
  int64_t wall_seconds() override;
  void sleep_ms(int64_t ms) override;
  // Waits in the kernel's queue of the file's lock, so processes that wait are served as the holders
  // let go rather than when a blind pause happens to end; a timer ends the wait at wait_ms.
  int lock_file(int fd, short lock_type, int64_t wait_ms) override;

 private:
  int look_now_and_then(int fd, short lock_type, int64_t deadline);
};

// The caller on standard input and output, as a Linux BBS hands a native door its connection, or on a
// socket descriptor the BBS handed over (then in_fd and out_fd are the same).
// A terminal on stdin is put in raw mode by open() and restored by close() (and at process exit, also
// when the process crashes).
// End of input, EIO, POLLHUP, SIGHUP and SIGTERM all mean the connection is gone: receive() returns -1
// from then on. Output is buffered and written out before every wait for input. A write never blocks
// the visit: what the line does not take is kept until it does, a wait for input waits for the line at
// most until its own time is up, and a signal that ends the connection ends any wait at once.
// The descriptors belong to whoever started the door: the link never closes them, shuts them down or
// changes their flags, so a BBS gets its socket back as it lent it.
class StdioLink final : public Link {
 public:
  explicit StdioLink(int in_fd = 0, int out_fd = 1);
  ~StdioLink() override;
  StdioLink(const StdioLink&) = delete;
  StdioLink& operator=(const StdioLink&) = delete;

  void send(const char* data, size_t length) override;
  void flush() override;
  int receive(char* buffer, size_t capacity, int timeout_ms) override;
  void open() override;
  void close() override;
  // What is buffered here, and what the system still holds for the terminal or socket (TIOCOUTQ).
  size_t queued() override;
  int64_t stalled_since() override { return stalled_since_ms_; }
  bool watch_file(const std::string& directory, const std::string& name) override;
  bool take_file_change() override;
  bool watching() const override { return watch_fd_ >= 0; }
  bool window_size(int& columns, int& rows) override;

  // Speak telnet on the connection (a raw TCP socket): call before open(), which asks for character mode.
  void speak_telnet();
  bool telnet() const { return telnet_ != nullptr; }
  // Whether the telnet client agreed to character mode (false without telnet).
  bool character_mode() const;

  // Translate CP437 to UTF-8 on the way out (and UTF-8 keys back to CP437 on the way in).
  void set_utf8(bool on) { utf8_ = on; }
  bool utf8() const { return utf8_; }
  bool output_is_terminal() const;
  // The signal that ended the connection (SIGHUP, SIGTERM...), 0 when none did.
  static int ending_signal();

 private:
  // Writes what is queued while the line takes it, up to deadline_ms (negative: no deadline) and until
  // the line has taken nothing for patience_ms (negative: no such limit); the rest stays queued.
  void write_queued(int64_t deadline_ms, int64_t patience_ms);
  // One write of what is queued that never blocks: the bytes the line took, 0 when it took none, -1 when
  // the connection is gone.
  ssize_t write_now();
  // Queues bytes that are already in the caller's character set: through telnet when it is spoken.
  void put(const char* data, size_t length);
  // Keys out of what was read (telnet taken out, UTF-8 turned into CP437), in place; their count.
  size_t take_keys(char* buffer, size_t count);
  size_t take_input(char* buffer, size_t count);
  // Reads the watch's events; true when one of them concerns the watched file (or the watch ended).
  bool read_watch_events();
  void end_watch();

  int in_fd_;
  int out_fd_;
  bool utf8_ = false;
  bool gone_ = false;
  bool opened_ = false;
  std::string out_;           // bytes waiting to be written
  int out_copy_fd_ = -1;      // the output's terminal or pipe opened again without blocking, -1 when none
  bool out_socket_ = false;   // the output is a socket: written without blocking by send()
  int64_t stalled_since_ms_ = -1;
  std::string utf8_partial_;  // a UTF-8 key split over two reads
  std::unique_ptr<TelnetCodec> telnet_;
  int watch_fd_ = -1;         // the directory watch, -1 when none
  std::string watch_name_;
  bool file_changed_ = false;
};

// Whether fd is a TCP socket (IPv4 or IPv6): what an inetd service or socat hands a program, on which
// the program itself must speak telnet.
bool is_tcp_socket(int fd);
// Whether fd is an open socket of any kind.
bool is_socket(int fd);

// Whether a visit's CP437 output is translated to UTF-8. Remote callers get raw CP437 (their BBS
// translates if it must); a local visit on a terminal whose locale is UTF-8 is translated.
// charset_override is QARNAIR_CHARSET ("cp437" or "utf8" decide alone; anything else is ignored),
// locale the first set of LC_ALL, LC_CTYPE, LANG.
bool wants_utf8(bool local, bool output_is_terminal, const char* charset_override, const char* locale);

// The UTF-8 form of one CP437 byte as a local terminal should show it. The control bytes a terminal must
// act on (NUL, BEL, BS, TAB, LF, CR, ESC) stay themselves; every other byte shows its glyph.
std::string_view cp437_to_utf8(unsigned char c);
// The CP437 byte for a key typed as a Unicode code point: ASCII and the upper half of CP437; -1 for the rest
// (a glyph of the control range typed locally must not turn into a control key).
int unicode_to_cp437(uint32_t code_point);

// Time that moves only when someone sleeps or waits: a 60-second game runs in microseconds.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(int64_t start_ms = 1'000'000, int64_t wall_start = 1'700'000'000)
      : now_(start_ms), wall_base_(wall_start), start_(start_ms) {}
  int64_t monotonic_ms() override { return now_; }
  int64_t wall_seconds() override { return wall_base_ + (now_ - start_) / 1000; }
  void sleep_ms(int64_t ms) override { if (ms > 0) now_ += ms; }
  void advance_to(int64_t ms) { if (ms > now_) now_ = ms; }

 private:
  int64_t now_;
  int64_t wall_base_;
  int64_t start_;
};

// A scripted caller on a virtual clock: keys arrive at set virtual times, everything sent is kept. A
// caller who watches the screen instead decides what to type each time the program waits (never while
// it only polls), from what the kit's shadow screen shows then: a game played by its picture.
class FakeLink final : public Link {
 public:
  using Decide = std::function<std::string()>;
  explicit FakeLink(VirtualClock& clock) : clock_(clock) {}
  void send(const char* data, size_t length) override;
  int receive(char* buffer, size_t capacity, int timeout_ms) override;

  // Bytes that arrive `after_ms` after the previous scripted arrival (or after now, for the first).
  void type(const std::string& bytes, int64_t after_ms = 0);
  // Bytes that arrive at an absolute virtual time.
  void type_at(int64_t at_ms, const std::string& bytes);
  // Once the script is used up, `how` is asked at each wait (at most once for each virtual moment);
  // what it returns arrives at once. A wait without a limit then passes 100 ms at a time.
  void decide(Decide how) { decide_ = std::move(how); }
  // `how` is asked again in the same virtual moment when more has been sent since it was last asked: a
  // caller who answers what has just come (a benchmark's caller sees every frame, the first after a
  // prompt too).
  void decide_on_new_output(bool on = true) { decide_on_new_output_ = on; }
  // The connection drops once the script is used up (instead of waiting for ever).
  void hang_up_when_done(bool on = true) { hang_up_ = on; }
  // The connection drops at this virtual time, whatever is left.
  void hang_up_at(int64_t at_ms) { hang_up_at_ = at_ms; }
  // A line that carries this many bytes a second (0: at once); what it has not carried yet is queued().
  void line_rate(int64_t bytes_per_second) { line_rate_ = bytes_per_second; }
  size_t queued() override;
  // The watched file changes at a virtual time (another node leaves something for this one). A change
  // and a key due at the same moment: the key comes first.
  void change_file_at(int64_t at_ms);
  // Whether watch_file succeeds: false stands for a network file system.
  void watchable(bool on) { watchable_ = on; }
  // The watch ends, as when its directory is removed.
  void end_watch() { watching_ = false; }
  // Called each time the kit waits for the caller (a receive that may wait), before time moves on:
  // what the caller sees while the program waits for a key.
  void when_waiting(std::function<void()> look) { when_waiting_ = std::move(look); }

  bool watch_file(const std::string& directory, const std::string& name) override;
  bool take_file_change() override;
  bool watching() const override { return watching_; }

  const std::string& sent() const { return sent_; }
  void clear_sent() { sent_.clear(); }

 private:
  struct Arrival {
    int64_t at_ms;
    std::string bytes;
  };
  VirtualClock& clock_;
  std::deque<Arrival> script_;
  std::string sent_;
  bool hang_up_ = false;
  int64_t hang_up_at_ = INT64_MAX;
  Decide decide_;
  int64_t decided_at_ = -1;
  size_t decided_sent_ = 0;  // what had been sent when `decide_` was last asked
  bool decide_on_new_output_ = false;
  int64_t line_rate_ = 0;
  int64_t line_free_us_ = 0;  // when the line has carried everything sent
  std::deque<int64_t> changes_;  // virtual times of the watched file's changes, in order
  bool watchable_ = true;
  bool watching_ = false;
  bool file_changed_ = false;
  std::function<void()> when_waiting_;
  static constexpr int64_t kGiveUpAfterMs = 31LL * 24 * 3600 * 1000;
  int64_t ran_out_at_ms_ = -1;  // when the script was found used up, -1 while it is not
};

}  // namespace door
