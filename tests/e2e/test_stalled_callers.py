"""No node held hostage. A caller whose line stops taking what the visit sends (a terminal nobody reads, a
socket whose window is full) is inactive however many keys still come, and the visit ends through the
normal exit, the record and the hand-over file written; a hang-up ends a visit blocked on such a line, or
waiting for a file another process holds, at once, before the BBS's kill a few seconds later.

Each test gives the program far longer than it needs (a hang is what fails them, never a slow machine)."""
import fcntl
import os
import signal
import socket
import subprocess
import time

from caller import Caller
from conftest import PATIENCE
from test_events import GOLD, LEVEL_4_FEE, enter_event, play_river, table

MAIN_MENU = "What do you do?"
CARRIER_LOST, INACTIVITY = 11, 13
INACTIVE_AFTER = 10  # seconds: InactivityTimeout in these worlds
BBS_KILLS_AFTER = 5  # seconds between a BBS's SIGHUP and its SIGKILL
RIVER = 9


def inactive_after(world, seconds):
    lines = (world.kelmora / "KELMORA.CFG").read_bytes() + f"InactivityTimeout {seconds}\r\n".encode()
    (world.kelmora / "KELMORA.CFG").write_bytes(lines)


def log_text(world):
    log = world.kelmora / "QARN001.LOG"
    return log.read_text(errors="replace") if log.exists() else ""


def assert_saved(world, since_ns, gold=GOLD, hung_up=False):
    """The visit's end ran: the record saved after since_ns (and, after a hang-up, gone from line), the
    hand-over file written back whole, the node free."""
    record = world.record(0)
    assert world.player_file.stat().st_mtime_ns > since_ns, "the record was not saved at the end"
    assert record["gold"] == gold
    if hung_up:
        assert record["on_now"] == 0
    assert world.hand_over.read_bytes().count(b"\r\n") == 14, world.hand_over.read_bytes()
    assert not world.presence.exists(), "the presence file is left"


def type_nonstop(write, until_gone, seconds):
    """A key every tenth of a second into a screen nobody reads, until the program is gone or the time is
    up; whether the program could take them does not matter (a key that does not fit is dropped)."""
    deadline = time.monotonic() + seconds
    while not until_gone() and time.monotonic() < deadline:
        try:
            write(b"x")  # an unknown key: the main menu is drawn again
        except (BlockingIOError, BrokenPipeError, ConnectionResetError, OSError):
            pass
        time.sleep(0.1)


def unread_pty_caller(world):
    """The program on a terminal that is read until the main menu shows, then never again."""
    caller = Caller(world.program, ["1", f"{world.lord}/"], world.root, pipes=False)
    assert caller.wait_for(MAIN_MENU, timeout=PATIENCE), caller.screen_text()
    caller.closing = True
    caller.reader.join()
    fcntl.fcntl(caller.master, fcntl.F_SETFL, fcntl.fcntl(caller.master, fcntl.F_GETFL) | os.O_NONBLOCK)
    return caller


def test_a_terminal_nobody_reads_ends_the_visit_as_inactive_with_everything_saved(world):
    inactive_after(world, INACTIVE_AFTER)
    caller = unread_pty_caller(world)
    stalled = time.time_ns()
    type_nonstop(lambda key: os.write(caller.master, key), lambda: not caller.alive(), INACTIVE_AFTER + 4 * PATIENCE)
    assert caller.wait_exit(timeout=1) == INACTIVITY, "the visit held the node"
    assert_saved(world, stalled)
    assert "Inactivity timeout, visit ended" in log_text(world)


def test_a_hang_up_ends_a_visit_blocked_on_a_full_terminal_before_the_bbs_kills_it(world):
    caller = unread_pty_caller(world)
    stalled = time.time_ns()
    type_nonstop(lambda key: os.write(caller.master, key), lambda: not caller.alive(), 5)  # the line fills up
    assert caller.alive()
    caller.process.send_signal(signal.SIGHUP)
    status = caller.wait_exit(timeout=BBS_KILLS_AFTER)
    assert status == CARRIER_LOST, f"{status}: the hang-up was not heard while the write waited"
    assert_saved(world, stalled, hung_up=True)


class FullWindowCaller:
    """A BBS hands the program a TCP socket (DOOR32.SYS); the caller's end reads until the main menu
    shows, then never again, with a receive buffer so small that the window is soon full."""

    def __init__(self, world, tmp_path):
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        self.client = socket.socket()
        self.client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
        self.client.connect(server.getsockname())
        self.accepted, _ = server.accept()
        server.close()
        self.accepted.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
        fd = self.accepted.fileno()
        door32 = tmp_path / "DOOR32.SYS"
        lines = ["2", str(fd), "38400", "Test BBS 1.0", "1", "Test Caller", "Sir Test", "10", "60", "1", "1"]
        door32.write_bytes("".join(line + "\r\n" for line in lines).encode())
        env = dict(os.environ, QARNAIR_DOOR32=str(door32), QARNAIR_CHARSET="cp437")
        self.process = subprocess.Popen([str(world.program), "1", f"{world.lord}/"], cwd=world.root, env=env,
                                        pass_fds=(fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.accepted.close()  # the program holds it now

    def read_until(self, text, timeout=PATIENCE):
        seen = b""
        self.client.settimeout(0.2)
        deadline = time.monotonic() + timeout
        while text.encode() not in seen and time.monotonic() < deadline:
            try:
                seen += self.client.recv(65536)
            except socket.timeout:
                continue
        return text.encode() in seen


def test_a_socket_whose_window_is_full_ends_the_visit_as_inactive_with_everything_saved(world, tmp_path):
    inactive_after(world, INACTIVE_AFTER)
    caller = FullWindowCaller(world, tmp_path)
    try:
        assert caller.read_until(MAIN_MENU)
        stalled = time.time_ns()
        caller.client.setblocking(False)
        type_nonstop(caller.client.send, lambda: caller.process.poll() is not None, INACTIVE_AFTER + 4 * PATIENCE)
        if caller.process.poll() is None:
            caller.process.kill()
        assert caller.process.wait() == INACTIVITY, "the visit held the node"
    finally:
        caller.client.close()
    assert_saved(world, stalled)


def test_a_hang_up_while_the_score_file_is_held_saves_the_fee_and_logs_the_lost_score(world, run_program):
    """A BBS's end of a visit: SIGHUP, and SIGKILL five seconds later, while another process holds
    QARNINFO.DAT at the score's entry."""
    world.write_scores({})
    session = enter_event(world, run_program, "R", "You approach the river and pick out a raft.")
    _, total, _ = play_river(session)
    session.wait_until(lambda s: "Your total score is" in s.screen_text(), what="the closing box")
    with open(world.score_file, "rb+") as held:
        fcntl.lockf(held, fcntl.LOCK_EX)  # another node's lock, for as long as it likes
        session.send(" ")  # the closing box's key: the score's entry waits for the file
        session.pump(1.0)
        pid = session.program_pid()
        assert pid is not None
        waiting = time.time_ns()
        os.kill(pid, signal.SIGHUP)
        deadline = time.monotonic() + BBS_KILLS_AFTER
        while session.alive() and time.monotonic() < deadline:
            session.pump(0.05)
        if session.alive():
            os.kill(pid, signal.SIGKILL)
        status = session.wait_exit()
    assert status == CARRIER_LOST, f"{status}: the visit still waited for the score file when the BBS killed it"
    assert_saved(world, waiting, gold=GOLD - LEVEL_4_FEE, hung_up=True)
    assert all(account != 0 for score, account in table(world, RIVER) if score), "a score entered after all"
    assert f"The entry fee of {LEVEL_4_FEE} gold for River Rapids was taken, but the score" in log_text(world)
