"""The ways of launching the module that docs/ describes, each run as its page says: LORD starting it from
3RDPARTY.DAT (after the setup screen's install), a telnet daemon in front of tools/qarnair-node, and a BBS
that runs the door on a pseudo-terminal with standard input and output. The raw TCP socket and the socket
handed over in DOOR32.SYS are run in test_telnet.py."""
import os
import shlex
import signal
import shutil
import subprocess
import tempfile

import pytest

from conftest import PATIENCE, ROOT
from telnet_caller import TelnetCaller
from test_telnet import NODE_SCRIPT, free_port, log_lines, wait_for_log, wait_listening
from world import World

MAIN_MENU = "What do you do?"


@pytest.fixture
def world(qarnair_bin):
    root = tempfile.mkdtemp(prefix="qr", dir="/tmp")  # short paths fit the setup screen's lines
    yield World(f"{root}/w", qarnair_bin.parent)
    shutil.rmtree(root)


def test_lord_starts_the_module_from_its_list_of_modules(world, run_program):
    """docs/launch-lord.md: the setup screen installs the entry; LORD runs its line with the node for `*`."""
    session = run_program(world.program, "config", cwd=world.root)
    session.expect_text("Configuration")
    session.send("3")
    session.expect_text("Enter the Lord Directory")
    session.send(f"{world.lord}\r")
    session.send("I")
    session.expect_text("has been installed!")
    session.send(" ")
    session.send("Q")
    session.expect_text("Save any changes")
    session.send("Y")
    assert session.wait_exit() == 0

    entry = (world.lord / "3RDPARTY.DAT").read_bytes().decode("cp437").split("\r\n")
    command = entry[0].replace(" * ", " 1 ")
    assert entry[1] == "`$B`%`^renwick `$T`%`^ournament of `#K`5elmora"
    # LORD runs the line from its own directory, the node in place of the star.
    visit = run_program(*shlex.split(command), cwd=world.lord)
    visit.expect_text(MAIN_MENU)
    visit.send("J")
    assert visit.wait_exit() == 0

    # The page's by-hand lines, as a sysop types them into a shell.
    page = (ROOT / "docs" / "launch-lord.md").read_text()
    by_hand = page[page.rindex("    line=$("):].splitlines()[:2]
    script = "\n".join(line.strip().replace("/bbs/lord", str(world.lord)) for line in by_hand)
    visit = run_program("/bin/bash", "-c", script, cwd=world.root)
    visit.expect_text(MAIN_MENU)
    visit.send("J")
    assert visit.wait_exit() == 0


def test_a_telnet_daemon_in_front_of_the_node_script(world):
    """docs/launch-telnetd.md: socat (or inetd) hands each connection to telnetd, which runs
    qarnair-node on a pseudo-terminal; a caller who hangs up there is saved with errorlevel 11."""
    port = free_port()
    listener = subprocess.Popen([str(NODE_SCRIPT), "--listen", f"127.0.0.1:{port}", "--telnetd", str(world.kelmora),
                                 f"{world.lord}/"], start_new_session=True, stderr=subprocess.DEVNULL)
    try:
        wait_listening(port)
        caller = TelnetCaller("127.0.0.1", port)
        caller.expect_text(MAIN_MENU)
        caller.send("J")
        caller.wait_closed()
        wait_for_log(world, 1, "End visit, errorlevel 0")

        caller = TelnetCaller("127.0.0.1", port)
        caller.expect_text(MAIN_MENU)
        caller.hang_up()
        wait_for_log(world, 1, "End visit, errorlevel 11")
        assert world.record(0)["on_now"] == 0
    finally:
        os.killpg(listener.pid, signal.SIGTERM)
        listener.wait(timeout=PATIENCE)


def test_a_bbs_running_the_door_on_a_pseudo_terminal(world, run_program):
    """docs/launch-bbs.md: standard input and output a pseudo-terminal, the node taken by the script."""
    world.add_node(2, account=1, handle="Brynna")
    first = run_program(NODE_SCRIPT, str(world.kelmora), f"{world.lord}/", cwd=world.lord)
    first.expect_text(MAIN_MENU)
    second = run_program(NODE_SCRIPT, str(world.kelmora), f"{world.lord}/", cwd=world.lord)
    second.expect_text(MAIN_MENU)
    assert (world.kelmora / "ZEP_IGMS.2").exists(), "the second caller got the next node"
    first.expect_text("Brynna has arrived")
    first.send(" ")
    first.expect_text(MAIN_MENU)
    first.send("J")
    assert first.wait_exit() == 0
    second.expect_text("has departed")
    second.send(" ")
    second.expect_text(MAIN_MENU)
    second.send("J")
    assert second.wait_exit() == 0
    assert any("errorlevel 0" in line for line in log_lines(world, 2))
