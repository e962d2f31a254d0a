"""A caller on a telnet connection: Python's telnetlib as the client, the screen read back through the same
BBS terminal as the pseudo-terminal sessions (conftest.Session), with the client's side of the option
negotiation written out here so that a test can see what the door asked for and send a window size when
it likes.

    caller = TelnetCaller("127.0.0.1", port)
    caller.expect_text("What do you do?")
    caller.send("J")
    caller.wait_closed()
"""
import select
import socket
import time
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import telnetlib

from bbs_terminal import BbsTerminal
from conftest import COLUMNS, ROWS, Session

IAC, DO, DONT, WILL, WONT, SB, SE = (bytes([b]) for b in (255, 253, 254, 251, 252, 250, 240))
BINARY, ECHO, SGA, NAWS = (bytes([b]) for b in (0, 1, 3, 31))
# What this client agrees to: the door may echo, suppress go-aheads and send binary; the client itself
# suppresses go-aheads, sends binary and reports its window size.
DOOR_MAY = {ECHO, SGA, BINARY}
CLIENT_WILL = {SGA, BINARY, NAWS}


def naws_report(columns, rows):
    report = b""
    for byte in (columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF):
        report += bytes([byte]) * (2 if byte == 255 else 1)
    return IAC + SB + NAWS + report + IAC + SE


def connect(host, port, timeout=10.0):
    """A connection, retried while the listener is still coming up."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return telnetlib.Telnet(host, port, timeout=timeout)
        except OSError:
            if time.monotonic() >= deadline:
                raise
            time.sleep(0.05)


class TelnetCaller(Session):
    """A Session whose program is at the other end of a telnet connection."""

    def __init__(self, host, port, window=(COLUMNS, ROWS)):  # noqa: no Session.__init__: no child process
        self.terminal = BbsTerminal(COLUMNS, ROWS)
        self.screen = self.terminal.screen
        self.output = bytearray()
        self.exitstatus = None
        self.window = window
        self.received = []     # (command, option) of every negotiation from the door, in order
        self.closed = False
        self.telnet = connect(host, port)
        self.telnet.set_option_negotiation_callback(self._negotiate)

    # ---- The client's side of the options ----

    def _negotiate(self, sock, command, option):
        if command in (DO, DONT, WILL, WONT):
            self.received.append((command, option))
        if command == WILL:
            sock.sendall(IAC + (DO if option in DOOR_MAY else DONT) + option)
        elif command == DO:
            sock.sendall(IAC + (WILL if option in CLIENT_WILL else WONT) + option)
            if option == NAWS:
                sock.sendall(naws_report(*self.window))

    def asked(self, command, option):
        return (command, option) in self.received

    def send_window_size(self, columns, rows):
        self.telnet.get_socket().sendall(naws_report(columns, rows))

    # ---- Session's transport ----

    def send(self, keys):
        if isinstance(keys, str):
            keys = keys.encode("cp437")
        self.telnet.write(keys)  # doubles 0xFF

    def pump(self, wait=0.05):
        got = False
        while not self.closed:
            ready, _, _ = select.select([self.telnet.get_socket()], [], [], 0 if got else wait)
            if not ready and not self.telnet.cookedq and not self.telnet.rawq:
                return got
            try:
                data = self.telnet.read_very_eager()
            except (EOFError, ConnectionError):
                self.closed = True
                return got
            if data:
                self.output += data
                self.terminal.feed(data)
                got = True
            elif not ready:
                return got
        return got

    def alive(self):
        return not self.closed

    def wait_closed(self, timeout=10.0):
        """Waits until the door ends the connection."""
        deadline = time.monotonic() + timeout
        while not self.closed and time.monotonic() < deadline:
            self.pump(0.05)
        if not self.closed:
            raise AssertionError(f"the connection stayed open for {timeout}s\n{self.dump()}")

    def hang_up(self):
        """The caller drops the line."""
        self.telnet.get_socket().shutdown(socket.SHUT_RDWR)
        self.close()

    def close(self):
        self.closed = True
        self.telnet.close()
