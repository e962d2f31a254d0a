// The caller on standard input and output.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "door/link.h"
#include "door/telnet.h"

namespace door {
namespace {

// A signal that means the caller is gone wakes the poll through this pipe.
int g_signal_pipe[2] = {-1, -1};
volatile sig_atomic_t g_ending_signal = 0;

void on_hang_up_signal(int signal_number) {
  int saved = errno;
  if (g_ending_signal == 0) g_ending_signal = signal_number;
  if (g_signal_pipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(g_signal_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

// The process that made the pipe: a child forked after it makes its own, or a hang-up of one process
// would end the visits of its siblings too.
pid_t g_signal_pipe_owner = 0;

void make_signal_pipe() {
  if (g_signal_pipe[0] >= 0 && g_signal_pipe_owner == getpid()) return;
  for (int& fd : g_signal_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (pipe(g_signal_pipe) != 0) return;
  g_signal_pipe_owner = getpid();
  for (int fd : g_signal_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void catch_hang_up_signals() {
  make_signal_pipe();
  struct sigaction action {};
  action.sa_handler = on_hang_up_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocked write must notice the hang-up too
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A write to a closed socket fails with EPIPE instead of killing the door before its exit work.
  signal(SIGPIPE, SIG_IGN);
}

// The terminal's settings before raw mode, put back however the process ends.
struct SavedTerminal {
  int fd = -1;
  bool raw = false;
  termios settings{};
};
SavedTerminal g_saved_terminal;

void restore_terminal() {
  if (!g_saved_terminal.raw) return;
  tcsetattr(g_saved_terminal.fd, TCSADRAIN, &g_saved_terminal.settings);
  g_saved_terminal.raw = false;
}

// A door that crashes must not leave the sysop's terminal raw: it is put back, then the signal does what
// it would have done (a core dump, a sanitizer's report).
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous_fatal[std::size(kFatalSignals)];

void on_fatal_signal(int signal_number) {
  restore_terminal();
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == signal_number) sigaction(signal_number, &g_previous_fatal[i], nullptr);
  raise(signal_number);  // delivered as the handler returns
}

void restore_terminal_on_crash() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &g_previous_fatal[i]);
}

void enter_raw_mode(int fd) {
  termios settings{};
  if (!isatty(fd) || tcgetattr(fd, &settings) != 0) return;
  if (!g_saved_terminal.raw) {
    g_saved_terminal.fd = fd;
    g_saved_terminal.settings = settings;
  }
  static bool registered = false;
  if (!registered) {
    std::atexit(restore_terminal);
    restore_terminal_on_crash();
    registered = true;
  }
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &settings) == 0) g_saved_terminal.raw = true;
}

// The length of a UTF-8 sequence from its first byte; 0 for a byte that cannot start one.
size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

uint32_t decode_utf8(const std::string& seq) {
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(seq[i])); };
  switch (seq.size()) {
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

bool contains_utf8(const char* text) {
  if (!text) return false;
  for (const char* p = text; *p; ++p)
    if (strncasecmp(p, "utf-8", 5) == 0 || strncasecmp(p, "utf8", 4) == 0) return true;
  return false;
}

constexpr size_t kOutputChunk = 4096;
// A flush outside a wait waits this long for a line that takes nothing before it leaves the rest queued
// (and does not wait at all while the line is known to take nothing).
constexpr int64_t kFlushPatienceMs = 1000;
// What is kept for a line that takes nothing; more is dropped (nobody reads it).
constexpr size_t kMostKeptForAStalledLine = 1 << 20;

int64_t now_ms() { return RealClock().monotonic_ms(); }

// The output's terminal or pipe opened again, without blocking, as its own open file: the BBS's
// descriptor and its flags stay as they were lent. A regular file is never opened again (the new
// open would write from its start); -1 when it is not a terminal or pipe, or cannot be opened.
int open_again_without_blocking(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !(S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) return -1;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int copy = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened {};
  if (copy >= 0 && (fstat(copy, &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino ||
                    opened.st_rdev != status.st_rdev)) {
    ::close(copy);
    return -1;
  }
  return copy;
}

#ifdef __linux__
// What makes the watched file worth a look: a writer closed it, or it was renamed into place.
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
// The watch itself has ended (its directory removed or unmounted), or events were lost.
constexpr uint32_t kWatchEnds = IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF;

constexpr int64_t kNetworkFileSystems[] = {
    NFS_SUPER_MAGIC, SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC, FUSE_SUPER_MAGIC, V9FS_MAGIC,
    AFS_SUPER_MAGIC, AFS_FS_MAGIC,    CODA_SUPER_MAGIC, CEPH_SUPER_MAGIC, OCFS2_SUPER_MAGIC, NCP_SUPER_MAGIC,
    0x01161970 /* GFS2 */, 0x0BD00BD0 /* Lustre */, 0x47504653 /* GPFS */, 0x20030528 /* OrangeFS */,
};
#endif

}  // namespace

bool is_network_file_system(int64_t type) {
#ifdef __linux__
  for (int64_t network : kNetworkFileSystems)
    if (static_cast<uint32_t>(type) == static_cast<uint32_t>(network)) return true;
#else
  (void)type;
#endif
  return false;
}

bool is_socket(int fd) {
  struct stat status {};
  return fd >= 0 && fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool is_tcp_socket(int fd) {
  if (!is_socket(fd)) return false;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int type = 0;
  socklen_t type_length = sizeof type;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length) != 0) return false;
  return type == SOCK_STREAM && (address.ss_family == AF_INET || address.ss_family == AF_INET6);
}

bool wants_utf8(bool local, bool output_is_terminal, const char* charset_override, const char* locale) {
  if (charset_override) {
    if (strcasecmp(charset_override, "utf8") == 0 || strcasecmp(charset_override, "utf-8") == 0) return true;
    if (strcasecmp(charset_override, "cp437") == 0) return false;
  }
  return local && output_is_terminal && contains_utf8(locale);
}

StdioLink::StdioLink(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

StdioLink::~StdioLink() {
  close();
  end_watch();
  if (out_copy_fd_ >= 0) ::close(out_copy_fd_);
}

int StdioLink::ending_signal() { return g_ending_signal; }

bool StdioLink::output_is_terminal() const { return isatty(out_fd_) != 0; }

void StdioLink::speak_telnet() {
  if (!telnet_) telnet_ = std::make_unique<TelnetCodec>();
}

bool StdioLink::character_mode() const { return telnet_ && telnet_->character_mode(); }

bool StdioLink::window_size(int& columns, int& rows) {
  if (telnet_) return telnet_->window_size(columns, rows);
  winsize size{};
  for (int fd : {out_fd_, in_fd_}) {
    if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns = size.ws_col;
      rows = size.ws_row;
      return true;
    }
  }
  return false;
}

void StdioLink::open() {
  if (opened_) return;
  opened_ = true;
  catch_hang_up_signals();
  enter_raw_mode(in_fd_);
  out_socket_ = is_socket(out_fd_);
  if (!out_socket_ && out_copy_fd_ < 0) out_copy_fd_ = open_again_without_blocking(out_fd_);
  if (telnet_) {
    telnet_->start(out_);
    flush();
  }
}

void StdioLink::close() {
  flush();
  if (opened_ && g_saved_terminal.fd == in_fd_) restore_terminal();
  opened_ = false;
}

void StdioLink::send(const char* data, size_t length) {
  if (gone_) return;
  if (utf8_) {
    std::string translated;
    for (size_t i = 0; i < length; ++i) translated += cp437_to_utf8(static_cast<unsigned char>(data[i]));
    put(translated.data(), translated.size());
  } else {
    put(data, length);
  }
  if (out_.size() >= kOutputChunk) flush();
}

void StdioLink::put(const char* data, size_t length) {
  if (stalled_since_ms_ >= 0 && out_.size() >= kMostKeptForAStalledLine) return;
  if (telnet_)
    telnet_->send(data, length, out_);
  else
    out_.append(data, length);
}

void StdioLink::flush() { write_queued(-1, stalled_since_ms_ >= 0 ? 0 : kFlushPatienceMs); }

size_t StdioLink::queued() {
  int pending = 0;
  if (gone_ || ioctl(out_fd_, TIOCOUTQ, &pending) != 0 || pending < 0) pending = 0;
  return out_.size() + static_cast<size_t>(pending);
}

ssize_t StdioLink::write_now() {
  for (;;) {
    ssize_t n = 0;
    if (out_socket_) {
      n = ::send(out_fd_, out_.data(), out_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (out_copy_fd_ >= 0) {
      n = ::write(out_copy_fd_, out_.data(), out_.size());
    } else {
      // Neither a socket nor a terminal or pipe that could be opened again: a write only once the
      // line has room, of no more than the least room that means (a hang-up signal still cuts it).
      pollfd out{out_fd_, POLLOUT, 0};
      if (poll(&out, 1, 0) == 0) return 0;
      n = ::write(out_fd_, out_.data(), std::min(out_.size(), size_t{256}));
    }
    if (n >= 0) return n;
    if (errno == EINTR && g_ending_signal == 0) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;  // EPIPE, EIO, a hang-up signal: nobody is reading any more
  }
}

void StdioLink::write_queued(int64_t deadline_ms, int64_t patience_ms) {
  int64_t took_at = now_ms();  // when the line last took something
  while (!out_.empty() && !gone_) {
    if (g_ending_signal != 0) break;
    ssize_t n = write_now();
    if (n < 0) break;
    int64_t now = now_ms();
    if (n > 0) {
      out_.erase(0, static_cast<size_t>(n));
      stalled_since_ms_ = -1;
      took_at = now;
      continue;
    }
    if (stalled_since_ms_ < 0) stalled_since_ms_ = now;
    int64_t until = deadline_ms;
    if (patience_ms >= 0 && (until < 0 || took_at + patience_ms < until)) until = took_at + patience_ms;
    if (until >= 0 && now >= until) return;
    int wait = until < 0 ? -1 : static_cast<int>(std::min<int64_t>(until - now, INT32_MAX));
    pollfd fds[2] = {{out_fd_, POLLOUT, 0}, {g_signal_pipe[0], POLLIN, 0}};
    if (poll(fds, 2, wait) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) break;
  }
  if (out_.empty() || gone_) return;
  gone_ = true;  // the line failed, or a signal said the caller is gone: nothing reaches them any more
  out_.clear();
}

size_t StdioLink::take_keys(char* buffer, size_t count) {
  if (telnet_) {
    std::string keys;
    telnet_->receive(buffer, count, keys, out_);
    flush();  // the answers to the client's negotiation go out at once
    // Telnet only ever takes bytes out, so the keys fit where the bytes were.
    keys.copy(buffer, keys.size());
    count = keys.size();
  }
  return take_input(buffer, count);
}

size_t StdioLink::take_input(char* buffer, size_t count) {
  if (!utf8_) return count;
  size_t out = 0;
  for (size_t i = 0; i < count; ++i) {
    auto byte = static_cast<unsigned char>(buffer[i]);
    if (utf8_partial_.empty()) {
      size_t expected = utf8_length(byte);
      if (expected == 1) {
        buffer[out++] = static_cast<char>(byte);
      } else if (expected > 1) {
        utf8_partial_ += static_cast<char>(byte);
      }
      continue;
    }
    if ((byte & 0xC0) != 0x80) {  // a broken sequence: drop it and read this byte afresh
      utf8_partial_.clear();
      --i;
      continue;
    }
    utf8_partial_ += static_cast<char>(byte);
    if (utf8_partial_.size() == utf8_length(static_cast<unsigned char>(utf8_partial_[0]))) {
      int cp437 = unicode_to_cp437(decode_utf8(utf8_partial_));
      if (cp437 >= 0) buffer[out++] = static_cast<char>(cp437);
      utf8_partial_.clear();
    }
  }
  return out;
}

int StdioLink::receive(char* buffer, size_t capacity, int timeout_ms) {
  const int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  write_queued(deadline, -1);
  if (g_ending_signal != 0) gone_ = true;
  if (gone_) return -1;
  if (capacity == 0) return 0;
  for (;;) {
    int wait = -1;
    if (deadline >= 0) {
      int64_t left = deadline - now_ms();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    // The signal pipe and the watch take part only when they exist (a descriptor of -1 is skipped).
    pollfd fds[3] = {{in_fd_, POLLIN, 0}, {g_signal_pipe[0], POLLIN, 0}, {watch_fd_, POLLIN, 0}};
    int ready = poll(fds, 3, wait);
    if (g_ending_signal != 0 || (g_signal_pipe[0] >= 0 && fds[1].revents != 0)) {
      gone_ = true;
      return -1;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      gone_ = true;
      return -1;
    }
    if (ready == 0) return 0;
    if (fds[2].revents != 0 && read_watch_events()) {
      file_changed_ = true;
      if (fds[0].revents == 0) return 0;
    }
    if (fds[0].revents == 0) continue;  // another file of the directory changed: wait on
    if (fds[0].revents & POLLNVAL) {
      gone_ = true;
      return -1;
    }
    ssize_t n = read(in_fd_, buffer, capacity);
    if (n > 0) {
      size_t keys = take_keys(buffer, static_cast<size_t>(n));
      if (keys > 0) return static_cast<int>(keys);
      if (gone_) return -1;  // answering the client found it gone
      continue;  // only negotiation, or half a UTF-8 key: wait for the rest
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    gone_ = true;  // end of input, EIO or a hang-up
    return -1;
  }
}

bool StdioLink::watch_file(const std::string& directory, const std::string& name) {
  end_watch();
#ifdef __linux__
  struct statfs where {};
  if (statfs(directory.c_str(), &where) != 0 || is_network_file_system(where.f_type)) return false;
  watch_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_fd_ < 0) return false;
  if (inotify_add_watch(watch_fd_, directory.c_str(), kWatchedEvents | IN_ONLYDIR) < 0) {
    end_watch();
    return false;
  }
  watch_name_ = name;
  return true;
#else
  (void)directory;
  (void)name;
  return false;
#endif
}

bool StdioLink::take_file_change() {
  // A change that came while nobody waited is still waiting in the watch.
  if (!file_changed_ && watch_fd_ >= 0 && read_watch_events()) file_changed_ = true;
  bool changed = file_changed_;
  file_changed_ = false;
  return changed;
}

bool StdioLink::read_watch_events() {
#ifdef __linux__
  bool ours = false;
  bool ended = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(watch_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // drained (EAGAIN)
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW) ours = true;  // events were lost: ours may be among them
      if (event->mask & kWatchEnds) ended = true;
      if ((event->mask & kWatchedEvents) && event->len > 0 && strcasecmp(event->name, watch_name_.c_str()) == 0)
        ours = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (ended) end_watch();
  return ours || ended;
#else
  return false;
#endif
}

void StdioLink::end_watch() {
  if (watch_fd_ >= 0) ::close(watch_fd_);
  watch_fd_ = -1;
}

}  // namespace door
