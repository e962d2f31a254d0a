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

void TelnetCodec::receive(const char* data, size_t length, std::string& keys, std::string& wire) {
  keys_ = &keys;
  wire_ = &wire;
  telnet_recv(telnet_, data, length);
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
