"""End-to-end harness: the real program in a pseudo-terminal, its screen read back through pyte.

A test asks for `qarnair` (a factory) and starts the program with arguments; it gets a `Session`:

    session = qarnair("1", str(world.lord_dir))
    session.expect_text("Make your choice")
    session.send("J")
    assert session.cell(10, 5) == ("┌", 9, 0, True, False)   # (char, fg, bg, bright, blink)
    assert session.wait_exit() == 0

Everything the program writes is fed into a BbsScreen (tests/e2e/bbs_terminal.py), 80 x 25, CP437.
"""
import os
import pathlib
import random
import time

import pexpect
import pytest

from bbs_terminal import BbsTerminal
from caller import process_state

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The tree ./test.sh builds, unless QARNAIR_BUILD names another.
BUILD = pathlib.Path(os.environ.get("QARNAIR_BUILD", ROOT / "build-test"))

# A seeded sequence split into tests that run in parallel draws from one seed in every worker: drawn once
# here, in the process that starts the workers, which inherit it.
for seed_name in ("QARNAIR_HANGUP_SEED",):
    os.environ.setdefault(seed_name, str(random.randrange(1, 100000)))


def pytest_configure(config):
    config.addinivalue_line("markers", "optimised: needs the optimised build (./test.sh runs it against the gcc "
                                       "build and the rest against the sanitizer build)")


ROWS, COLUMNS = 25, 80
# How long a test waits for what the program should show before it fails. Only a fault takes this long:
# on a machine at eight busy processes per core a screen can still take seconds to come.
PATIENCE = 60.0


class Session:
    """One run of a program in an 80 x 25 pseudo-terminal, as a caller's terminal sees it."""

    def __init__(self, program, args=(), cwd=None, env=None, row_shifts=False):
        full_env = dict(os.environ)
        full_env.update({"TERM": "ansi", "QARNAIR_CHARSET": "cp437", "LANG": "C.UTF-8"})
        full_env.update(env or {})
        self.terminal = BbsTerminal(COLUMNS, ROWS, row_shifts)
        self.screen = self.terminal.screen
        self.output = bytearray()   # every byte the program wrote
        self.exitstatus = None
        self.child = pexpect.spawn(str(program), [str(a) for a in args], cwd=cwd and str(cwd),
                                   env=full_env, dimensions=(ROWS, COLUMNS), encoding=None)

    # ---- Talking to the program ----

    def send(self, keys):
        """Types keys (str or bytes) as the caller would, once the program waits for them (see settle)."""
        self.settle()
        self.child.send(keys.encode("cp437") if isinstance(keys, str) else keys)

    def settle(self, timeout=PATIENCE):
        """Waits until the program sleeps with nothing left to send: it waits for a key or for a moment.

        A menu's key wait throws away the keys typed before it began, as the door's menus always did; on a
        busy machine a key sent as soon as the menu shows could arrive before the wait, and be lost."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid = self.program_pid()
            # Asleep with nothing to send, it is not blocked on a full terminal: it waits.
            if pid is None or process_state(pid) in ("S", None) and not self.pump(0):
                return
            self.pump(0.002)

    def program_pid(self):
        """The process that answers the keys, while it runs."""
        return self.child.pid if self.child.isalive() else None

    def pump(self, wait=0.05):
        """Takes in what the program has written so far, waiting up to `wait` seconds for the first byte."""
        got = False
        while True:
            try:
                data = self.child.read_nonblocking(65536, timeout=0 if got else wait)
            except (pexpect.TIMEOUT, pexpect.EOF):
                return got
            self.output += data
            self.terminal.feed(data)
            got = True

    def expect_text(self, text, timeout=PATIENCE):
        """Waits until `text` shows anywhere on the screen; fails with the screen shown."""
        self._wait_for(lambda: text in self.screen_text(), timeout, f"text {text!r}")

    def answer_incoming(self, until, timeout=PATIENCE):
        """Answers the windows of incoming actions, each with a key, until `until` shows."""
        answered = None
        deadline = time.monotonic() + timeout
        while True:
            self.pump(0.02)
            text = self.screen_text()
            if until in text:
                return
            if "Incoming Inter-IGM Announcement" in text and text != answered:
                self.send(" ")
                answered = text
            if time.monotonic() >= deadline:
                raise AssertionError(f"waited {timeout}s for {until!r} behind incoming actions\n{self.dump()}")

    def wait_until(self, condition, timeout=PATIENCE, what="condition"):
        """Waits until condition(session) is true."""
        self._wait_for(lambda: condition(self), timeout, what)

    def wait_exit(self, timeout=PATIENCE):
        """Waits for the program to end and returns its exit status (or -signal)."""
        deadline = time.monotonic() + timeout
        while self.child.isalive() and time.monotonic() < deadline:
            self.pump(0.05)
        self.pump(0)
        if self.child.isalive():
            raise AssertionError(f"the program did not end within {timeout}s\n{self.dump()}")
        self.child.close()
        status = self.child.exitstatus
        self.exitstatus = status if status is not None else -self.child.signalstatus
        return self.exitstatus

    def alive(self):
        """Whether the program (or the connection to it) is still there."""
        return self.child.isalive()

    def close(self):
        if self.child.isalive():
            self.child.terminate(force=True)
        self.child.close()

    # ---- Reading the screen ----

    def cell(self, row, column):
        """(char, fg, bg, bright, blink) of a cell, row and column from 1, colours 0-7."""
        return tuple(self.screen.cell(row, column))

    def attrib(self, row, column):
        """A cell's colours as a PC attribute byte."""
        return self.screen.attrib(row, column)

    def row_text(self, row):
        return self.screen.row_text(row)

    def screen_text(self):
        """The 25 rows, trailing blanks cut, joined with newlines."""
        return self.screen.text()

    @property
    def cursor(self):
        """(row, column) from 1."""
        return self.screen.position

    def dump(self):
        rows = [f"{r:2d}|{self.row_text(r)}" for r in range(1, ROWS + 1)]
        return "screen:\n" + "\n".join(rows) + f"\ncursor: {self.cursor}"

    def _wait_for(self, condition, timeout, what):
        deadline = time.monotonic() + timeout
        while True:
            self.pump(0.02)
            if condition():
                return
            if time.monotonic() >= deadline or not self.alive() and not self.pump(0):
                if condition():
                    return
                raise AssertionError(f"waited {timeout}s for {what}\n{self.dump()}")


@pytest.fixture
def qarnair_bin():
    path = BUILD / "qarnair"
    assert path.exists(), f"build the program first: {path}"
    return path


@pytest.fixture
def run_program():
    """Starts any program in a Session: run_program(path, *args, cwd=None, env=None, row_shifts=False)
    (row_shifts: the caller's terminal acts on ESC[nP and ESC[n@, as a cterm does)."""
    sessions = []

    def start(program, *args, cwd=None, env=None, row_shifts=False):
        session = Session(program, args, cwd=cwd, env=env, row_shifts=row_shifts)
        sessions.append(session)
        return session

    yield start
    for session in sessions:
        session.close()


@pytest.fixture
def qarnair(qarnair_bin, run_program):
    """Starts the build's qarnair in a Session: qarnair(*args, cwd=None, env=None)."""

    def start(*args, cwd=None, env=None):
        return run_program(qarnair_bin, *args, cwd=cwd, env=env)

    return start


@pytest.fixture
def world(tmp_path, qarnair_bin):
    """A LORD directory and a module directory made for the test (tests/e2e/world.py)."""
    from world import World
    return World(tmp_path, qarnair_bin.parent)


@pytest.fixture
def visit(world, run_program):
    """Starts the program through the module directory's link, from the folder above both, as LORD would."""
    return lambda *args: run_program(world.program, *args, cwd=world.root)
