// Telnet through libtelnet: the options the door asks for and accepts, and its bytes both ways.
#include <cstddef>
#include <cstdio>  // libtelnet.h uses size_t and va_list without including them
#include <cstdarg>

#include <libtelnet.h>

#include "door/telnet.h"

namespace door {
namespace {

// What the door agrees to (us: WILL) and what it asks the client to do (him: DO). Every other option
// the client offers or asks for is refused by libtelnet.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

constexpr unsigned char kIac = 255, kSb = 250, kWill = 251, kDont = 254;
// The longest subnegotiation the door reads: a window size is 4 bytes (8 with every byte doubled), and
// libtelnet's own buffer is far longer.
constexpr size_t kLongestSubnegotiation = 512;

}  // namespace

TelnetCodec::TelnetCodec() : telnet_(telnet_init(kOptions, &TelnetCodec::on_event, 0, this)) {}

TelnetCodec::~TelnetCodec() {
  if (telnet_) telnet_free(telnet_);
}

void TelnetCodec::on_event(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetCodec*>(self)->handle(*event);
}

void TelnetCodec::handle(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      if (keys_) keys_->append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_SEND:
      if (wire_) wire_->append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT: {
      bool on = event.type == TELNET_EV_DO;
      if (event.neg.telopt == TELNET_TELOPT_BINARY) binary_out_ = on;
      if (event.neg.telopt == TELNET_TELOPT_ECHO) client_lets_door_echo_ = on;
      break;
    }
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
      if (event.neg.telopt == TELNET_TELOPT_SGA) client_suppresses_go_ahead_ = event.type == TELNET_EV_WILL;
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == TELNET_TELOPT_NAWS && event.sub.size == 4) {
        auto byte = [&](size_t i) { return static_cast<unsigned char>(event.sub.buffer[i]); };
        columns_ = byte(0) << 8 | byte(1);
        rows_ = byte(2) << 8 | byte(3);
      }
      break;
    default:
      // Commands (AYT, IP, NOP...), other subnegotiations and what libtelnet warns of: none is a key.
      break;
  }
}

void TelnetCodec::start(std::string& wire) {
  wire_ = &wire;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  wire_ = nullptr;
}

void TelnetCodec::after_command(unsigned char c) {
  if (c == kSb) {
    position_ = Position::Sub;
    sub_length_ = 0;
  } else if (c >= kWill && c <= kDont) {
    position_ = Position::Option;
  } else {
    position_ = Position::Data;
  }
}

std::string TelnetCodec::without_long_subnegotiations(const char* data, size_t length) {
  std::string kept;
  kept.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(data[i]);
    switch (position_) {
      case Position::Data: if (c == kIac) position_ = Position::Command; break;
      case Position::Command: after_command(c); break;
      case Position::Option: position_ = Position::Data; break;
      case Position::Sub:
        if (c == kIac) {
          position_ = Position::SubCommand;
        } else if (++sub_length_ > kLongestSubnegotiation) {
          position_ = Position::Dropping;
          continue;
        }
        break;
      case Position::SubCommand:
        if (c == kIac) {
          position_ = Position::Sub;  // a doubled 0xFF: one byte of the subnegotiation
          if (++sub_length_ > kLongestSubnegotiation) position_ = Position::Dropping;
        } else {
          after_command(c);  // SE ends it; libtelnet takes another command as its end too
        }
        break;
      case Position::Dropping:
        if (c == kIac) position_ = Position::DroppingCommand;
        continue;
      case Position::DroppingCommand:
        if (c == kIac) {
          position_ = Position::Dropping;
          continue;
        }
        // The end: libtelnet, which holds the subnegotiation's start, is given it (too long to be a
        // window size, it is ignored).
        kept += static_cast<char>(kIac);
        after_command(c);
        break;
    }
    kept += static_cast<char>(c);
  }
  return kept;
}

void TelnetCodec::receive(const char* data, size_t length, std::string& keys, std::string& wire) {
  keys_ = &keys;
  wire_ = &wire;
  std::string kept = without_long_subnegotiations(data, length);
  telnet_recv(telnet_, kept.data(), kept.size());
  keys_ = nullptr;
  wire_ = nullptr;
}

void TelnetCodec::send(const char* data, size_t length, std::string& wire) {
  wire_ = &wire;
  if (binary_out_) {
    telnet_send(telnet_, data, length);
  } else {
    // The network virtual terminal's rule: a bare CR is CR NUL, so the client takes no line end for it.
    size_t from = 0;
    for (size_t i = 0; i < length; ++i) {
      if (data[i] != '\r' || (i + 1 < length && data[i + 1] == '\n')) continue;
      telnet_send(telnet_, data + from, i + 1 - from);
      static const char kNul = '\0';
      telnet_send(telnet_, &kNul, 1);
      from = i + 1;
    }
    telnet_send(telnet_, data + from, length - from);
  }
  wire_ = nullptr;
}

bool TelnetCodec::window_size(int& columns, int& rows) const {
  if (columns_ == 0 && rows_ == 0) return false;
  columns = columns_;
  rows = rows_;
  return true;
}

}  // namespace door
