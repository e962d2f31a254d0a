"""Callers on telnet: a listener started by tools/qarnair-node hands each connection's raw TCP socket to the
module on the first free node, and the module speaks telnet on it itself; a BBS hands the module a socket
it accepted, named in a DOOR32.SYS. Python's telnetlib is the caller's client."""
import fcntl
import os
import pathlib
import re
import signal
import socket
import struct
import subprocess
import time

import pytest

from conftest import PATIENCE
from telnet_caller import BINARY, DO, ECHO, NAWS, SGA, WILL, TelnetCaller
from world import World

ROOT = pathlib.Path(__file__).resolve().parents[2]
NODE_SCRIPT = ROOT / "tools" / "qarnair-node"
MAIN_MENU = "What do you do?"
COURTYARD = ")uit for the day"
FEE_QUESTION = "Do you pay the fee"
GAUGE_COLUMN = 18
CARRIER_LOST = 11
WINDOW_TEXT = 61  # columns inside the incoming window, up to its border


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def log_lines(world, node):
    path = world.kelmora / f"QARN{node:03d}.LOG"
    return path.read_text(errors="replace").splitlines() if path.exists() else []


def wait_for_log(world, node, text, timeout=PATIENCE):
    deadline = time.monotonic() + timeout
    while not any(text in line for line in log_lines(world, node)):
        assert time.monotonic() < deadline, f"QARN{node:03d}.LOG has no {text!r}: {log_lines(world, node)}"
        time.sleep(0.05)


@pytest.fixture
def world(tmp_path, qarnair_bin):
    world = World(tmp_path, qarnair_bin.parent)
    world.add_node(2, account=1, handle="Brynna")
    # LORD may end its lines with LF alone; a hand-over file written back has CR LF.
    for node in (1, 2):
        info = world.lord / f"INFO.{node}"
        info.write_bytes(info.read_bytes().replace(b"\r\n", b"\n"))
    return world


def wait_listening(port, timeout=PATIENCE):
    """Until something listens on the port (a probe connection would start a visit)."""
    deadline = time.monotonic() + timeout
    while True:
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                return
        assert time.monotonic() < deadline, f"nothing listens on port {port}"
        time.sleep(0.05)


@pytest.fixture
def listener(world):
    """tools/qarnair-node --listen on a port of this machine; its address."""
    port = free_port()
    process = subprocess.Popen([str(NODE_SCRIPT), "--listen", f"127.0.0.1:{port}", str(world.kelmora),
                                f"{world.lord}/"], start_new_session=True, stderr=subprocess.PIPE)
    wait_listening(port)
    yield "127.0.0.1", port
    os.killpg(process.pid, signal.SIGTERM)
    process.wait(timeout=PATIENCE)


def caller(listener):
    return TelnetCaller(*listener)


def play_a_joust(session):
    """From the main menu: one joust, a strike inside the window, then back at the main menu. The score."""
    session.send("E")
    session.expect_text(COURTYARD)
    session.send("J")
    session.expect_text("You take your steed up to")
    session.send("n")
    session.expect_text(FEE_QUESTION)
    session.send("Y")
    session.expect_text("Rember to use A and L")
    session.send(" ")
    gauge = lambda s: s.row_text(21)[GAUGE_COLUMN - 1:GAUGE_COLUMN + 2].strip()
    session.wait_until(lambda s: gauge(s).isdigit(), what="the gauge")
    session.wait_until(lambda s: int(gauge(s) or 99) <= 25, what="the distance inside the window")
    session.send(" ")
    session.expect_text("You knocked him off of his horse!")
    session.send(" ")
    session.expect_text("Prepare for match number 2.")
    session.send("Q")
    session.wait_until(lambda s: re.search(r"Your total score is (\d+)", s.screen_text()), what="the score")
    score = int(re.search(r"Your total score is (\d+)", session.screen_text()).group(1))
    deadline = time.monotonic() + PATIENCE
    while FEE_QUESTION not in session.screen_text():
        assert time.monotonic() < deadline, session.dump()
        session.send(" ")
        session.pump(0.3)
    session.send("N")
    session.expect_text(COURTYARD)
    session.send("Q")
    session.expect_text(MAIN_MENU)
    return score


def test_two_telnet_callers_at_once_each_on_a_node_of_its_own(world, listener):
    one = caller(listener)
    one.expect_text(MAIN_MENU)
    for asked in [(WILL, ECHO), (WILL, SGA), (DO, SGA), (WILL, BINARY), (DO, BINARY), (DO, NAWS)]:
        assert one.asked(*asked), f"the door never asked {asked}: {one.received}"
    two = caller(listener)
    two.answer_incoming(MAIN_MENU)
    assert "Brynna" in (world.kelmora / "ZEP_IGMS.2").read_bytes().decode("cp437")
    one.expect_text("Brynna has arrived at The Brenwick Tournament of Kelmora v2.00!"[:WINDOW_TEXT])
    one.send(" ")
    one.expect_text(MAIN_MENU)

    # A telegram to a name typed key by key, the client's window changing size half-way through it.
    one.send("S")
    one.expect_text("Send a Telegram to which node")
    for key in "Bryn":
        one.send(key)
    one.send_window_size(132, 50)
    one.expect_text("Bryn")
    for key in "na\r":
        one.send(key)
    # The whole name, as typed, names Brynna's node at once (a garbled one would be "an Invalid Name").
    one.expect_text("Telegram to Node 2. Blank line to quit.")
    assert b"Invalid Name" not in one.output
    one.send("A lance \xa0 for you\r\r")  # CP437 0xFF is a key like any other: the client doubles it
    one.expect_text(MAIN_MENU)
    two.expect_text("Incoming Inter-IGM Announcement")
    assert "Sir Test : A lance \xa0 for you" in two.screen_text()
    two.send(" ")
    two.expect_text(MAIN_MENU)

    score = play_a_joust(one)
    assert score > 0

    one.send("J")
    one.wait_closed()
    two.expect_text("Sir Test has departed The Brenwick Tournament of Kelmora v2.00!"[:WINDOW_TEXT])
    two.send(" ")
    two.expect_text(MAIN_MENU)
    two.send("J")
    two.wait_closed()
    for node in (1, 2):
        wait_for_log(world, node, "End visit, errorlevel 0")
        assert (world.lord / f"INFO.{node}").read_bytes().count(b"\r\n") == 14
    assert world.record(0)["gold"] == 1234 - 80, "Sir Test paid his level-4 fee"
    scores = (world.kelmora / "QARNINFO.DAT").read_bytes()
    assert struct.pack("<hh", score, 0) in scores[400:440], "the joust's table holds the score"


def test_a_telnet_caller_who_hangs_up_is_saved(world, listener):
    session = caller(listener)
    session.expect_text(MAIN_MENU)
    session.send("E")
    session.expect_text(COURTYARD)
    session.hang_up()
    wait_for_log(world, 1, "End visit, errorlevel 11")
    assert any("Carrier lost" in line for line in log_lines(world, 1))
    assert world.record(0)["on_now"] == 0
    assert world.hand_over.read_bytes().count(b"\r\n") == 14
    assert not world.presence.exists()


def test_a_caller_finds_every_node_taken(world, qarnair_bin):
    """Two nodes in the configuration, both locked: the script tells the caller and starts nothing."""
    world.write_config()
    config = world.kelmora / "KELMORA.CFG"
    config.write_bytes(config.read_bytes().replace(b"Nodes 4", b"Nodes 2"))
    locks = [open(world.kelmora / f"QARNNODE.{node}", "a") for node in (1, 2)]
    for lock in locks:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    run = subprocess.run([str(NODE_SCRIPT), str(world.kelmora), f"{world.lord}/"], capture_output=True, timeout=20,
                         stdin=subprocess.DEVNULL)
    assert run.returncode == 1
    assert b"All 2 nodes are busy" in run.stdout
    assert not world.presence.exists() and not log_lines(world, 1)
    for lock in locks:
        lock.close()


# ---- A socket handed over by a BBS, named in DOOR32.SYS ----

class HandedOver:
    """A BBS's part: it accepts the caller, writes DOOR32.SYS and starts the module with the socket open."""

    def __init__(self, world, tmp_path):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.world = world
        self.door32 = tmp_path / "DOOR32.SYS"
        self.accepted = None

    def start(self, *door_options):
        client = TelnetCaller(*self.server.getsockname())
        self.accepted, _ = self.server.accept()
        fd = self.accepted.fileno()
        lines = ["2", str(fd), "38400", "Test BBS 1.0", "1", "Test Caller", "Sir Test", "10", "60", "1", "1"]
        self.door32.write_bytes("".join(line + "\r\n" for line in lines).encode())
        env = dict(os.environ, QARNAIR_DOOR32=str(self.door32), QARNAIR_CHARSET="cp437")
        self.process = subprocess.Popen([str(self.world.program), *door_options, "1", f"{self.world.lord}/"],
                                        cwd=self.world.root, env=env, pass_fds=(fd,), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return client

    def close(self):
        if self.accepted:
            self.accepted.close()
        self.server.close()


@pytest.fixture
def bbs(world, tmp_path):
    handed = HandedOver(world, tmp_path)
    yield handed
    handed.close()


def test_a_socket_handed_over_in_door32_sys_carries_the_visit_and_comes_back_open(world, bbs):
    session = bbs.start()
    session.expect_text(MAIN_MENU)
    assert session.asked(WILL, ECHO) and session.asked(DO, NAWS)
    session.send("J")
    assert bbs.process.wait(timeout=PATIENCE) == 0
    assert bbs.process.stdout.read() == b"", "nothing went to standard output"
    # The BBS has its socket back, open both ways: the module neither closed nor shut it down.
    bbs.accepted.sendall(b"back at the BBS")
    session.expect_text("back at the BBS")
    session.send("x")
    assert bbs.accepted.recv(16) == b"x"


def test_a_caller_who_hangs_up_on_a_handed_over_socket_is_saved(world, bbs):
    session = bbs.start()
    session.expect_text(MAIN_MENU)
    session.hang_up()
    assert bbs.process.wait(timeout=PATIENCE) == CARRIER_LOST
    assert world.record(0)["on_now"] == 0
    assert world.hand_over.read_bytes().count(b"\r\n") == 14
    assert any("Carrier lost" in line for line in log_lines(world, 1))


def test_a_drop_file_naming_no_socket_starts_no_visit(world, bbs, tmp_path):
    door32 = tmp_path / "BAD.SYS"
    door32.write_bytes(b"2\r\n97\r\n")
    run = subprocess.run([str(world.program), "--door32", str(door32), "1", f"{world.lord}/"], capture_output=True,
                         timeout=20, stdin=subprocess.DEVNULL)
    assert run.returncode == 1
    assert b"descriptor 97 is not open in this program; no visit on node 1." in run.stderr
    assert not world.presence.exists()
    assert world.hand_over.read_bytes().count(b"\r\n") == 0, "LORD's hand-over file untouched"
