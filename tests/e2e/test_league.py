"""Three systems of an InterBBS league on this machine: a hub and two members, each with a real binkd on
a loopback port and a spool of its own. A caller on each member plays the river into its table; MAINTAIN
sends each member's entries, the mailers carry them, the hub takes them in (every game played again) and
sends the league's tables back; each member then shows the other's champion, whose game watched there
ends as it ended where it was played. The second member's mailer is down when it sends: its packets wait
in its outbound and go when the mailer comes back, none lost or taken twice."""
import os
import re
import shutil
import signal
import socket
import subprocess
import time

import pytest

from test_events import MAIN_MENU, close_the_event, enter_event, play_river
from world import World

BINKD = shutil.which("binkd") or "/usr/sbin/binkd"
KEY = "a league key the three systems share"
LEAGUE = "Kelmora Cup"
TOLD = r"Your total score is (\d+) \((\d+) feet\)\."
DELIVERY = 60  # seconds a mailer gets to carry a packet
RUN = 300      # seconds a league run gets (it plays every game again)

pytestmark = pytest.mark.skipif(not os.path.exists(BINKD), reason="binkd is not installed")


def free_ports(count):
    """Ports free on 127.0.0.1 now: each bound by the system's choice, then let go."""
    sockets = []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


class System:
    """A BBS of the league: a world with its module in the league, and its binkd's spool and settings."""

    def __init__(self, root, build, address, bbs, champion):
        class Players(World):
            PLAYERS = [dict(World.PLAYERS[0], name=champion)] + World.PLAYERS[1:]

        self.world = Players(root, build)
        self.address, self.bbs, self.champion = address, bbs, champion
        self.spool = root / "spool"
        self.outbound, self.inbound = self.spool / "outbound", self.spool / "inbound"
        for directory in (self.outbound, self.inbound, self.spool / "temp"):
            directory.mkdir(parents=True)
        self.mailer = None

    def join(self, hub):
        config = self.world.kelmora / "KELMORA.CFG"
        lines = [f"SystemName {self.bbs}", f"FTNAddress {self.address}", f"LeagueName {LEAGUE}",
                 f"LeagueHub {hub.address}", f"LeagueOutbound {self.outbound}", f"LeagueInbound {self.inbound}"]
        config.write_bytes(config.read_bytes() + "".join(line + "\r\n" for line in lines).encode())
        (self.world.kelmora / "LEAGUE.KEY").write_text(KEY + "\n")

    def mailer_config(self, port, peers):
        """binkd's configuration: this system on 127.0.0.1:port, its peers by address and port."""
        lines = [f"domain fidonet {self.outbound} {self.address.split(':')[0]}",
                 f"address {self.address}@fidonet", f'sysname "{self.bbs}"', 'sysop "Test Sysop"',
                 'location "Loopback"', "nodeinfo 115200,TCP,BINKP", f"iport {port}", "bindaddr 127.0.0.1",
                 f"inbound {self.inbound}", f"inbound-nonsecure {self.inbound}", f"temp-inbound {self.spool}/temp",
                 f"log {self.spool}/binkd.log", "loglevel 4", "conlog 0", "rescan-delay 1", "call-delay 1",
                 "try 100", "hold 1"]
        lines += [f"node {peer.address}@fidonet 127.0.0.1:{peer_port} -" for peer, peer_port in peers]
        self.config = self.spool / "binkd.cfg"
        self.config.write_text("\n".join(lines) + "\n")

    def start_mailer(self):
        log = open(self.spool / "binkd.out", "ab")
        self.mailer = subprocess.Popen([BINKD, str(self.config)], stdout=log, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()

    def stop_mailer(self):
        if not self.mailer:
            return
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.mailer.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.mailer.wait(timeout=5)
                break
            except subprocess.TimeoutExpired:
                continue
        self.mailer = None

    def run(self, *args):
        done = subprocess.run([str(self.world.program), *args], cwd=self.world.root, capture_output=True,
                              text=True, timeout=RUN, stdin=subprocess.DEVNULL)
        assert done.returncode == 0, f"{self.bbs}: {' '.join(args)}\n{done.stdout}{done.stderr}"
        return done.stdout

    def packets(self):
        return sorted(p.name for p in self.inbound.glob("*.qlp"))

    def listed(self, flow):
        path = self.outbound / flow
        return [line for line in path.read_text().splitlines() if line] if path.exists() else []

    def mailer_log(self):
        path = self.spool / "binkd.log"
        return path.read_text(errors="replace") if path.exists() else ""


def wait_for(condition, what, systems):
    deadline = time.monotonic() + DELIVERY
    while not condition():
        if time.monotonic() > deadline:
            logs = "\n".join(f"--- {s.bbs}\n{s.mailer_log()[-3000:]}" for s in systems)
            raise AssertionError(f"waited {DELIVERY} s for {what}\n{logs}")
        time.sleep(0.2)


def play_the_river(system, run_program):
    """A caller of the system plays the river into its table; the closing line they saw."""
    session = enter_event(system.world, run_program, "R", "You approach the river and pick out a raft.")
    play_river(session)
    session.wait_until(lambda s: re.search(TOLD, s.screen_text()), what="the total")
    line = re.search(TOLD, session.screen_text()).group(0)
    close_the_event(session, TOLD)
    assert (system.world.kelmora / "REPLAYS" / "9-0.QRP").is_file()
    return line


def watch_in_the_league(system, run_program, other, line):
    """The league's river table on the system shows the other system's champion and their BBS; their game,
    watched, ends on the line they saw."""
    world = system.world
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU, timeout=10)
    session.send("A")
    session.expect_text("S)tandings of the InterBBS League")
    session.send("S")
    session.expect_text(f"InterBBS league {LEAGUE}")
    session.send("J")  # the river's table
    session.expect_text("to watch its game")
    rows = [r for r in range(1, 26) if other.champion in session.row_text(r)]
    assert len(rows) == 1, session.dump()  # taken from two packets, listed once
    row = rows[0]
    assert other.bbs in session.row_text(row)
    assert any(system.champion in session.row_text(r) for r in range(1, 26))
    place = int(re.match(r"\s*(\d+)\)", session.row_text(row)).group(1))
    session.send(str(place % 10))
    session.expect_text(f"The game of {other.champion} of {other.bbs} in River Rapids")
    session.send(" ")
    session.expect_text("Press any key to go back to the list", timeout=120)
    assert re.search(TOLD, session.screen_text()).group(0) == line
    session.send(" ")
    session.expect_text("to watch its game")
    session.send("x")
    session.expect_text(f"InterBBS league {LEAGUE}")
    session.send("Q")
    session.expect_text("scores for...")
    session.send("Q")
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0


def test_three_systems_over_binkd(tmp_path, qarnair_bin, run_program):
    build = qarnair_bin.parent
    hub = System(tmp_path / "hub", build, "2:250/1", "Kelmora Keep", "Lord Hub")
    east = System(tmp_path / "east", build, "2:250/7", "East Vale BBS", "Sir Alder")
    west = System(tmp_path / "west", build, "2:250/9", "West Fen BBS", "Dame Wren")
    systems = (hub, east, west)
    ports = dict(zip(systems, free_ports(3)))
    hub.mailer_config(ports[hub], [(east, ports[east]), (west, ports[west])])
    for member in (east, west):
        member.mailer_config(ports[member], [(hub, ports[hub])])
    for system in systems:
        system.join(hub)
    try:
        hub.start_mailer()
        east.start_mailer()  # the west's mailer is down for now

        east_line = play_the_river(east, run_program)
        west_line = play_the_river(west, run_program)
        for member in (east, west):
            member.run("MAINTAIN")
        west.run("LEAGUE", "SEND")  # a second packet while its mailer is down

        wait_for(lambda: len(hub.packets()) == 1, "the east's packet at the hub", systems)
        assert len(west.listed("00fa0001.flo")) == 2  # the west's two packets wait in its outbound
        west.start_mailer()
        wait_for(lambda: len(hub.packets()) == 3, "the west's packets at the hub", systems)

        taken = hub.run("LEAGUE", "RECEIVE")
        assert taken.count("taken: 1 entries, every game played again") == 3, taken
        assert "refused" not in taken
        for member in (east, west):
            wait_for(lambda m=member: len(m.packets()) == 1, f"the league's tables at {member.bbs}", systems)
            assert "taken: 2 entries" in member.run("LEAGUE", "RECEIVE")
            assert not list(member.outbound.glob("*.qlp"))  # every packet sent, none left behind
        assert not (hub.inbound / "refused").exists()

        watch_in_the_league(east, run_program, west, west_line)
        watch_in_the_league(west, run_program, east, east_line)
    finally:
        for system in systems:
            system.stop_mailer()
