"""One live visit per node: a second start on a node in use is refused and changes nothing, while a
presence file left by a visit that was killed does not block the next start."""
import fcntl
import shutil
import signal
import subprocess

import pytest

from conftest import ROOT

MAIN_MENU = "What do you do?"
NODE_SCRIPT = ROOT / "tools" / "qarnair-node"


def lord_form(world):
    return ("1", f"{world.lord}/")


def files_of(*folders):
    """Every file's bytes and modification time, by path."""
    return {p: (p.read_bytes(), p.stat().st_mtime_ns) for folder in folders for p in folder.iterdir()
            if p.is_file() and p.name != "QARN001.LOG"}


def test_a_second_start_on_a_live_node_is_refused_and_the_first_visits_save_stands(world, run_program):
    world.write_hand_over(minutes=30)
    first = run_program(world.program, *lord_form(world), cwd=world.root)
    first.expect_text(MAIN_MENU)
    presence = world.presence.read_bytes()

    # LORD hands the node over again while the first caller is still on.
    world.write_hand_over(minutes=45)
    before = files_of(world.lord, world.kelmora)
    second = subprocess.run([str(world.program), *lord_form(world)], capture_output=True, timeout=20,
                            cwd=world.root)
    assert second.returncode == 1
    assert b"ERROR: A visit is already in progress on node 1; this start is refused." in second.stdout
    assert "Start refused: a visit is already in progress on node 1" in (world.kelmora / "QARN001.LOG").read_text()
    assert files_of(world.lord, world.kelmora) == before, "nothing written, nothing removed"
    assert world.presence.read_bytes() == presence

    first.send("J")
    assert first.wait_exit() == 0
    assert int(world.hand_over_read()[4]) in (29, 30), "the first visit's hand-over stands"
    assert not world.presence.exists()


def test_a_start_after_a_killed_visit_takes_the_node(world, run_program):
    first = run_program(world.program, *lord_form(world), cwd=world.root)
    first.expect_text(MAIN_MENU)
    first.child.kill(signal.SIGKILL)
    assert first.wait_exit() == -signal.SIGKILL
    assert world.presence.exists(), "a killed visit leaves its presence file"

    world.write_hand_over(minutes=40)
    second = run_program(world.program, *lord_form(world), cwd=world.root)
    second.expect_text(MAIN_MENU)
    assert world.presence.read_bytes()[:9] == b"Sir Test\0"
    second.send("J")
    assert second.wait_exit() == 0
    assert int(world.hand_over_read()[4]) in (39, 40)
    assert not world.presence.exists()


@pytest.mark.parametrize("door_dir", [None, "nodes"])
def test_the_node_script_passes_over_a_node_a_visit_holds(world, run_program, door_dir):
    """A caller on node 1 who came in by LORD's own line (or through another module directory with the
    same DoorDir) holds node 1; the node script gives the next caller node 2."""
    node_files = world.kelmora
    if door_dir:
        node_files = world.root / door_dir
        node_files.mkdir()
        for name in ("FAIRTIME.DAT", "NPC.DAT"):
            shutil.copy(world.kelmora / name, node_files / name)
        world.write_config(door_dir=str(node_files))
    world.add_node(2, account=1, handle="Brynna")
    presence = node_files / "ZEP_IGMS.1"
    presence.write_bytes(b"Sir Test".ljust(63, b"\0"))
    with open(presence, "rb+") as held:
        fcntl.lockf(held, fcntl.LOCK_EX)
        session = run_program(NODE_SCRIPT, world.kelmora, f"{world.lord}/", cwd=world.root)
        session.expect_text("What do you do?")
        session.send("J")
        assert session.wait_exit() == 0
    assert "Begin visit" in (world.kelmora / "QARN002.LOG").read_text()
    assert not (world.kelmora / "QARN001.LOG").exists()
