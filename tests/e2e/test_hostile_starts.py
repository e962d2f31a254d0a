"""Starts a careless sysop or a hostile world can make: files that are not what they claim, numbers and
line ends from outside. Each case runs the real program in a pseudo-terminal on a world made here."""
import os

import pytest

from world import World

MAIN_MENU = "What do you do?"


@pytest.fixture
def world(tmp_path, qarnair_bin):
    return World(tmp_path, qarnair_bin.parent)


@pytest.fixture
def visit(world, run_program):
    return lambda *args: run_program(world.program, *args, cwd=world.root)


def lord_form(world):
    return ("1", f"{world.lord}/")


def put_in_place(path, kind):
    """A FIFO (its open would wait for ever), /dev/zero (bytes without end) or a directory."""
    if path.is_symlink() or path.exists():
        path.unlink()
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "dev-zero":
        path.symlink_to("/dev/zero")
    else:
        path.mkdir()


KINDS = ["fifo", "dev-zero", "directory"]


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("places", [["QARNMAIN.ANS"], ["QARNANS.ART"], ["QARNMAIN.ANS", "QARNANS.ART"]],
                         ids=["screen", "archive", "screen-and-archive"])
def test_a_screen_or_archive_that_is_no_file_still_gives_the_menu(world, visit, kind, places):
    for name in places:
        put_in_place(world.kelmora / name, kind)
    session = visit(*lord_form(world))
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0


@pytest.mark.parametrize("kind", KINDS)
def test_a_node_file_that_is_no_file_counts_as_one_without_a_port(world, visit, kind):
    put_in_place(world.lord / "NODE1.DAT", kind)
    session = visit(*lord_form(world))
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0


@pytest.mark.parametrize("kind", KINDS)
def test_a_hand_over_file_that_is_no_file_is_missing(world, visit, kind):
    put_in_place(world.hand_over, kind)
    session = visit(*lord_form(world))
    assert session.wait_exit() == 1
    assert f"{world.lord}/INFO.1 Does not exist!" in session.output.decode("cp437")
    assert not world.presence.exists()


@pytest.mark.parametrize("kind", KINDS)
def test_a_configuration_file_that_is_no_file_is_missing(world, visit, kind):
    put_in_place(world.kelmora / "KELMORA.CFG", kind)
    session = visit(*lord_form(world))
    assert session.wait_exit() == 1
    assert "ERROR: The KELMORA.CFG file was not found" in session.output.decode("cp437")
