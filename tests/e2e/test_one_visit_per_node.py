"""One live visit per node: a second start on a node in use is refused and changes nothing, while a
presence file left by a visit that was killed does not block the next start."""
import signal
import subprocess

MAIN_MENU = "What do you do?"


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
