"""A caller's side of the real program for the tests that run many at once: the program on a pseudo-
terminal (or on pipes, whose end is the end of its input), its screen kept by a reader thread in a
BbsTerminal, every byte it wrote kept too, and the ways a connection ends."""
import fcntl
import os
import pathlib
import select
import signal
import struct
import subprocess
import termios
import threading
import time

from bbs_terminal import BbsTerminal


def process_state(pid):
    """The kernel's one-letter state of a process (R running, S asleep...), None when it has gone."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2]


class Caller:
    """The program with a terminal (a pseudo-terminal) or with pipes (for the end of its input)."""

    def __init__(self, program, args, cwd, pipes):
        env = dict(os.environ, TERM="ansi", QARNAIR_CHARSET="cp437", LANG="C.UTF-8")
        self.terminal = BbsTerminal(80, 25)
        self.lock = threading.Lock()
        self.output = bytearray()  # every byte the program wrote
        self.master = None
        self.closing = False
        if pipes:
            self.process = subprocess.Popen([str(program), *args], cwd=cwd, env=env, stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            self.read_from = self.process.stdout.fileno()
        else:
            self.master, slave = os.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            self.process = subprocess.Popen([str(program), *args], cwd=cwd, env=env, stdin=slave, stdout=slave,
                                            stderr=slave, start_new_session=True,
                                            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
            os.close(slave)
            self.read_from = self.master
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        # Never blocked in a read: a terminal closed under a read would stay open until the read returned.
        while not self.closing:
            if not select.select([self.read_from], [], [], 0.05)[0]:
                continue
            try:
                data = os.read(self.read_from, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.terminal.feed(data)
                self.output += data

    def send(self, keys):
        """Types keys once the program waits for them: a menu's key wait throws away what was typed before
        it began, and on a busy machine a key sent as soon as the menu shows could come too early."""
        self.settle()
        data = keys.encode("cp437")
        try:
            if self.master is None:
                self.process.stdin.write(data)
                self.process.stdin.flush()
            else:
                os.write(self.master, data)
        except OSError:
            pass  # the program is gone: what it left is what the trial checks

    def settle(self, timeout=60.0):
        """Waits until the program sleeps with nothing left to send (it waits for a key or a moment)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            written = len(self.output)
            if process_state(self.process.pid) in ("S", "Z", None) and not select.select([self.read_from], [], [], 0)[0]:
                time.sleep(0.002)
                if len(self.output) == written:
                    return
            time.sleep(0.002)

    def stop_reading(self):
        """From now on nobody reads what the program writes (a terminal whose caller stalled); keys can
        still be typed with type_unread."""
        self.closing = True
        self.reader.join()
        if self.master not in (None, -1):
            fcntl.fcntl(self.master, fcntl.F_SETFL, fcntl.fcntl(self.master, fcntl.F_GETFL) | os.O_NONBLOCK)

    def type_unread(self, keys):
        """Types keys without waiting for anything: when the program takes none, they are dropped."""
        try:
            if self.master is None:
                self.process.stdin.write(keys.encode("cp437"))
                self.process.stdin.flush()
            else:
                os.write(self.master, keys.encode("cp437"))
        except OSError:
            pass

    def screen_text(self):
        with self.lock:
            return self.terminal.screen.text()

    def shows(self, text):
        return text in self.screen_text()

    def alive(self):
        return self.process.poll() is None

    def wait_for(self, text, timeout=20.0):
        deadline = time.monotonic() + timeout
        while not self.shows(text):
            if time.monotonic() > deadline or self.process.poll() is not None:
                return False
            time.sleep(0.02)
        return True

    def hang_up(self, how):
        if how == "SIGHUP":
            self.process.send_signal(signal.SIGHUP)
        elif how == "closed terminal":
            self.closing = True
            self.reader.join()
            os.close(self.master)
            self.master = -1
        else:
            self.process.stdin.close()

    def wait_exit(self, timeout=30.0):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "still running"
        self.reader.join(5)  # what the program wrote last
        if self.master not in (None, -1):
            self.closing = True
            self.reader.join()
            os.close(self.master)
            self.master = -1
        return status
