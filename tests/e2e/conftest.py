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
import time

import pexpect
import pytest

from bbs_terminal import BbsTerminal

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("QARNAIR_BUILD", ROOT / "build"))

ROWS, COLUMNS = 25, 80


class Session:
    """One run of a program in an 80 x 25 pseudo-terminal, as a caller's terminal sees it."""

    def __init__(self, program, args=(), cwd=None, env=None):
        full_env = dict(os.environ)
        full_env.update({"TERM": "ansi", "QARNAIR_CHARSET": "cp437", "LANG": "C.UTF-8"})
        full_env.update(env or {})
        self.terminal = BbsTerminal(COLUMNS, ROWS)
        self.screen = self.terminal.screen
        self.output = bytearray()   # every byte the program wrote
        self.exitstatus = None
        self.child = pexpect.spawn(str(program), [str(a) for a in args], cwd=cwd and str(cwd),
                                   env=full_env, dimensions=(ROWS, COLUMNS), encoding=None)

    # ---- Talking to the program ----

    def send(self, keys):
        """Types keys (str or bytes) as the caller would."""
        self.child.send(keys.encode("cp437") if isinstance(keys, str) else keys)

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

    def expect_text(self, text, timeout=5.0):
        """Waits until `text` shows anywhere on the screen; fails with the screen shown."""
        self._wait_for(lambda: text in self.screen_text(), timeout, f"text {text!r}")

    def answer_incoming(self, until, timeout=10.0):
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

    def wait_until(self, condition, timeout=5.0, what="condition"):
        """Waits until condition(session) is true."""
        self._wait_for(lambda: condition(self), timeout, what)

    def wait_exit(self, timeout=10.0):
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
    """Starts any program in a Session: run_program(path, *args, cwd=None, env=None)."""
    sessions = []

    def start(program, *args, cwd=None, env=None):
        session = Session(program, args, cwd=cwd, env=env)
        sessions.append(session)
        return session

    yield start
    for session in sessions:
        session.close()


@pytest.fixture
def qarnair(qarnair_bin, run_program):
    """Starts build/qarnair in a Session: qarnair(*args, cwd=None, env=None)."""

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
