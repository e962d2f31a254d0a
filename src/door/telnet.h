// Telnet on the caller's connection, for a door whose input and output are a raw TCP socket (an inetd
// service, socat, a socket a BBS hands over). Kit-internal, like kit.h: the link uses it, nothing above.
//
// The protocol itself is libtelnet's; this keeps what the door needs of it: character mode asked for,
// the client's offers answered or refused, every negotiation kept out of the keys, 0xFF doubled on the
// way out, and the window size a client reports.
#pragma once

#include <cstddef>
#include <string>

struct telnet_t;
union telnet_event_t;

namespace door {

class TelnetCodec {
 public:
  TelnetCodec();
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // What the door asks for as the visit starts: the server echoes (WILL ECHO), no go-aheads either way
  // (WILL and DO SUPPRESS-GO-AHEAD), eight-bit bytes both ways (WILL and DO BINARY), and the window
  // size (DO NAWS). A stock client then sends each key as it is typed.
  void start(std::string& wire);
  // Bytes from the client: the caller's keys are appended to `keys`, answers to the client to `wire`.
  // A sequence split over two reads is kept until its end arrives.
  void receive(const char* data, size_t length, std::string& keys, std::string& wire);
  // The door's bytes as the client must receive them, appended to `wire`: 0xFF doubled and, while the
  // client has not agreed to binary, a carriage return not followed by a line feed sent as CR NUL.
  void send(const char* data, size_t length, std::string& wire);

  // The window size the client last reported (NAWS); false before any report.
  bool window_size(int& columns, int& rows) const;
  // Whether the client agreed to what character mode needs: it leaves the echo to the door and
  // sends without go-aheads.
  bool character_mode() const { return client_lets_door_echo_ && client_suppresses_go_ahead_; }

 private:
  // Where the client's bytes stand in the protocol, as far as a subnegotiation's length is concerned.
  enum class Position { Data, Command, Option, Sub, SubCommand, Dropping, DroppingCommand };

  static void on_event(telnet_t* telnet, telnet_event_t* event, void* self);
  void handle(const telnet_event_t& event);
  // The client's bytes that go on to libtelnet: a subnegotiation longer than any the door takes is
  // dropped up to its end, which libtelnet would otherwise end where its buffer does, its rest as keys.
  std::string without_long_subnegotiations(const char* data, size_t length);
  // After IAC: the command byte c (outside a subnegotiation, or ending one).
  void after_command(unsigned char c);

  telnet_t* telnet_ = nullptr;
  std::string* keys_ = nullptr;  // where the event handler puts what it gets, during one call
  std::string* wire_ = nullptr;
  bool binary_out_ = false;      // the client said DO BINARY: our bytes go as they are
  bool client_lets_door_echo_ = false;
  bool client_suppresses_go_ahead_ = false;
  int columns_ = 0;
  int rows_ = 0;
  Position position_ = Position::Data;
  size_t sub_length_ = 0;  // bytes of the subnegotiation being read
};

}  // namespace door
