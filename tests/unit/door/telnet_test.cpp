// Telnet on a raw socket: what the door asks of the client, what of the client's bytes are keys, what
// the client receives of the door's bytes; and the link on a real socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>

#include "door/link.h"
#include "door/telnet.h"

namespace {

// Plain char, so that the bytes go straight into std::string initializer lists; a value of 0x80 or
// more is negative where char is signed.
const char IAC = '\xFF', DONT = '\xFE', DO = '\xFD', WONT = '\xFC', WILL = '\xFB', SB = '\xFA', SE = '\xF0';
const char BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31, LINEMODE = 34;

std::string neg(char command, char option) { return {IAC, command, option}; }
// A window-size report; a size byte of 0xFF is doubled inside it, as every IAC is.
std::string naws(int columns, int rows) {
  // The braces make a string of these three characters.
  std::string report{IAC, SB, NAWS};
  // Each size goes out as two bytes, high byte first: naws(255, 300) gives 00 FF FF 01 2C between
  // the opening and the closing commands, the FF of 255 being doubled.
  for (int byte : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
    report += char(byte);
    if (byte == 0xFF) report += IAC;
  }
  return report + IAC + SE;
}
bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TelnetCodec, TheStartAsksForCharacterModeBinaryAndTheWindowSize) {
  door::TelnetCodec codec;
  std::string wire;
  codec.start(wire);
  for (const std::string& asked : {neg(WILL, ECHO_), neg(WILL, SGA), neg(DO, SGA), neg(WILL, BINARY), neg(DO, BINARY),
                                   neg(DO, NAWS)})
    EXPECT_TRUE(holds(wire, asked)) << int(asked[1]) << " " << int(asked[2]);
  // Asking is not enough: character mode counts only once the client has agreed.
  EXPECT_FALSE(codec.character_mode());

  std::string keys;
  wire.clear();
  // Nine bytes, three commands of three. The joined string is a temporary that lives until the
  // call returns, so its data stays valid.
  codec.receive((neg(DO, ECHO_) + neg(WILL, SGA) + neg(DO, SGA)).data(), 9, keys, wire);
  EXPECT_TRUE(codec.character_mode());
  EXPECT_EQ(keys, "");
  EXPECT_EQ(wire, "") << "answers to what the door asked are not answered again";
}

struct Received {
  const char* name;
  // A std::string and not a char pointer, because the client's bytes may hold a NUL.
  std::string from_client;
  std::string keys;
  std::string answer_holds;  // part of what the door answers ("" for nothing in particular)
};
void PrintTo(const Received& c, std::ostream* os) { *os << c.name; }

// Lengths are given where a literal holds a NUL: "Sir Test", a carriage return and the NUL make 10
// bytes, and the NUL comes through with the keys. The literal "a\xFF" "b" is split because the hex
// escape would otherwise take the b as a further digit.
const Received kReceived[] = {
    {"PlainKeys", std::string("Sir Test\r\0", 10), std::string("Sir Test\r\0", 10), ""},
    {"WindowSizeInTheMiddleOfAName", "Sir " + neg(WILL, NAWS) + naws(132, 43) + "Test\r\n", "Sir Test\r\n", ""},
    {"DoubledFFIsOneKey", std::string("a") + IAC + IAC + "b", std::string("a\xFF" "b"), ""},
    {"ATerminalTypeOfferIsRefused", "x" + neg(WILL, TTYPE) + "y", "xy", neg(DONT, TTYPE)},
    {"LinemodeAskedForIsRefused", neg(DO, LINEMODE) + "q", "q", neg(WONT, LINEMODE)},
    {"ASubnegotiationOfAnOptionNeverAgreedIsNoKey",
     "k" + std::string{IAC, SB, TTYPE, 0, 'A', 'N', 'S', 'I', IAC, SE} + "!", "k!", ""},
    {"CommandsAreNoKeys", std::string{'1', IAC, '\xF1' /* NOP */, '2', IAC, '\xF6' /* AYT */, '3'}, "123", ""},
};

class TelnetKeys : public ::testing::TestWithParam<Received> {};

// The same bytes give the same keys however the network cuts them up.
TEST_P(TelnetKeys, OnlyTheCallersKeysComeThroughWhereverTheBytesAreSplit) {
  const Received& c = GetParam();
  // The cut runs from 0 up to and including the full length, so the first and the last round hand
  // over everything in one piece beside an empty one. Each round needs a fresh codec, as options
  // agreed in one would carry over to the next; keys and wire gather the output of both calls.
  for (size_t cut = 0; cut <= c.from_client.size(); ++cut) {
    door::TelnetCodec codec;
    std::string keys, wire;
    codec.receive(c.from_client.data(), cut, keys, wire);
    codec.receive(c.from_client.data() + cut, c.from_client.size() - cut, keys, wire);
    EXPECT_EQ(keys, c.keys) << "cut at " << cut;
    if (!c.answer_holds.empty()) {
      // Searched for and not compared, since wire may hold other answers as well.
      EXPECT_TRUE(holds(wire, c.answer_holds)) << "cut at " << cut;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TelnetKeys, ::testing::ValuesIn(kReceived),
                         [](const ::testing::TestParamInfo<Received>& info) { return info.param.name; });

TEST(TelnetCodec, TheLastWindowSizeReportedIsKept) {
  door::TelnetCodec codec;
  int columns = 0, rows = 0;
  // Until a report has come in there is no size to give.
  EXPECT_FALSE(codec.window_size(columns, rows));
  std::string keys, wire;
  // 255 puts a doubled FF into the report and 300 needs the high byte (1 * 256 + 44), so both must
  // be decoded rightly.
  std::string reports = neg(WILL, NAWS) + naws(80, 25) + naws(255, 300);
  codec.receive(reports.data(), reports.size(), keys, wire);
  ASSERT_TRUE(codec.window_size(columns, rows));
  EXPECT_EQ(columns, 255);
  EXPECT_EQ(rows, 300);
}

// A subnegotiation longer than the protocol library's buffer: none of it becomes keys, closed or not,
// wherever the network cuts it; what follows its end is read as ever.
TEST(TelnetCodec, ASubnegotiationTooLongIsDroppedWholeNeverKeys) {
  // Filled with a letter, so that a byte leaking out of the subnegotiation would show up among the
  // keys.
  const std::string opened = neg(WILL, NAWS) + std::string{IAC, SB, NAWS} + std::string(16385, 'J');
  // The 9000 IACs pair up into 4500 doubled ones. The count must be even: an odd one left over
  // would pair with the IAC of the closing IAC SE, and the end would be missed.
  const std::string doubled = std::string{IAC, SB, NAWS} + std::string(9000, 'J') + std::string(9000, IAC);
  struct Case {
    std::string bytes;
    std::string keys;
  } cases[] = {
      {opened, ""},
      {opened + IAC + SE + "ok" + naws(100, 40), "ok"},
      {doubled + IAC + SE + "ok", "ok"},
  };
  for (const Case& c : cases) {
    // For the case with doubled IACs, the cut 3 from the end falls between the closing IAC and SE,
    // and the one 1 from the end between the o and the k.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{700}, c.bytes.size() - 3, c.bytes.size() - 1}) {
      door::TelnetCodec codec;
      std::string keys, wire;
      codec.receive(c.bytes.data(), cut, keys, wire);
      codec.receive(c.bytes.data() + cut, c.bytes.size() - cut, keys, wire);
      EXPECT_EQ(keys, c.keys) << "cut at " << cut;
    }
  }
  door::TelnetCodec codec;
  std::string keys, wire;
  std::string closed = cases[1].bytes;
  codec.receive(closed.data(), closed.size(), keys, wire);
  int columns = 0, rows = 0;
  ASSERT_TRUE(codec.window_size(columns, rows)) << "a report after the long one is read";
  EXPECT_EQ(columns, 100);
  EXPECT_EQ(rows, 40);
}

TEST(TelnetCodec, TheDoorsBytesReachTheClientWithFFDoubledAndBareCarriageReturnsKeptApart) {
  door::TelnetCodec codec;
  std::string wire;
  const std::string door_bytes("\xDB\xFF\r\n\rX\r", 7);
  codec.send(door_bytes.data(), door_bytes.size(), wire);
  // Seven bytes become ten: the FF is doubled, CR LF stays as it is, and the CR before X and the
  // one at the end each get a NUL. The last one gets it at once, without waiting to see what the
  // next send brings.
  EXPECT_EQ(wire, std::string("\xDB\xFF\xFF\r\n\r\0X\r\0", 10)) << "before the client agrees to binary";

  std::string keys;
  wire.clear();
  std::string agreed = neg(DO, BINARY);
  codec.receive(agreed.data(), agreed.size(), keys, wire);
  // Drops whatever the agreement itself was answered with, leaving only the door's bytes to
  // compare.
  wire.clear();
  codec.send(door_bytes.data(), door_bytes.size(), wire);
  // Eight bytes now: the NULs are gone, but FF is still doubled, as IAC keeps its meaning in
  // binary.
  EXPECT_EQ(wire, std::string("\xDB\xFF\xFF\r\n\rX\r", 8)) << "in binary";
}

// ---- The link on a socket, as an inetd service or a BBS hands it over ----

class TelnetSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
    // One descriptor serves both directions, as a socket does.
    link_ = std::make_unique<door::StdioLink>(ends_[0], ends_[0]);
    link_->speak_telnet();
    link_->open();
  }
  void TearDown() override {
    // The link goes first, while its descriptor is still open; closing the ends is left to the
    // test, and -1 marks one it has closed already.
    link_.reset();
    for (int fd : ends_)
      if (fd >= 0) close(fd);
  }
  void client_sends(const std::string& bytes) {
    ASSERT_EQ(write(ends_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  std::string client_gets() {
    // Sent bytes stay in the link's buffer until a flush. MSG_DONTWAIT then makes an empty line
    // return "" where a plain read would hang.
    link_->flush();
    char buffer[4096];
    ssize_t n = recv(ends_[1], buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  // Waits for keys: a read that brings only negotiation waits on.
  std::string keys() {
    char buffer[64];
    int n = link_->receive(buffer, sizeof buffer, 1000);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  int ends_[2] = {-1, -1};
  std::unique_ptr<door::StdioLink> link_;
};

TEST_F(TelnetSocket, NegotiationIsAnsweredAndKeptOutOfTheKeys) {
  EXPECT_TRUE(holds(client_gets(), neg(WILL, ECHO_)));
  client_sends(neg(DO, ECHO_) + neg(WILL, SGA) + neg(WILL, NAWS) + naws(100, 30));
  client_sends("J");
  EXPECT_EQ(keys(), "J");
  EXPECT_TRUE(link_->character_mode());
  int columns = 0, rows = 0;
  ASSERT_TRUE(link_->window_size(columns, rows));
  EXPECT_EQ(columns, 100);
  EXPECT_EQ(rows, 30);
  client_sends(neg(WILL, TTYPE));
  client_sends("k");
  EXPECT_EQ(keys(), "k");
  EXPECT_TRUE(holds(client_gets(), neg(DONT, TTYPE)));
}

TEST_F(TelnetSocket, OutputHasItsFFDoubled) {
  // Takes the opening negotiation off the line, so that the next read holds only the output.
  client_gets();
  link_->send("\xFF", 1);
  EXPECT_EQ(client_gets(), std::string("\xFF\xFF"));
}

TEST_F(TelnetSocket, TheClientGoneIsAHangUpAndTheDescriptorStaysOpen) {
  close(ends_[1]);
  // Keeps TearDown from closing the same number twice.
  ends_[1] = -1;
  char buffer[8];
  EXPECT_EQ(link_->receive(buffer, sizeof buffer, 1000), -1);
  link_->close();
  link_.reset();
  EXPECT_TRUE(door::is_socket(ends_[0])) << "the link never closes a descriptor it was lent";
}

TEST(SocketKinds, OnlyATcpSocketIsTakenForTelnet) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(door::is_socket(pair[0]));
  EXPECT_FALSE(door::is_tcp_socket(pair[0]));
  // Never connected: the kind of socket decides, not whether it has a peer.
  int tcp = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(tcp, 0);
  EXPECT_TRUE(door::is_tcp_socket(tcp));
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_FALSE(door::is_socket(pipe_ends[0]));
  for (int fd : {pair[0], pair[1], tcp, pipe_ends[0], pipe_ends[1]}) close(fd);
  // Asked right after the close, before another open can be given the same number.
  EXPECT_FALSE(door::is_socket(tcp)) << "closed";
}

}  // namespace
