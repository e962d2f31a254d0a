"""Starts a careless sysop or a hostile world can make: files that are not what they claim, numbers and
line ends from outside. Each case runs the real program in a pseudo-terminal on a world made here."""
import os

import pytest

MAIN_MENU = "What do you do?"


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
@pytest.mark.parametrize("places", [["kelmora/QARNMAIN.ANS"], ["kelmora/QARNANS.ART"],
                                    ["kelmora/QARNMAIN.ANS", "kelmora/QARNANS.ART"], ["lord/NODE1.DAT"]],
                         ids=["screen", "archive", "screen-and-archive", "node-file"])
def test_a_file_that_is_no_file_counts_as_missing_and_the_menu_comes(world, visit, kind, places):
    for name in places:
        put_in_place(world.root / name, kind)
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


@pytest.mark.parametrize("field, value, back", [
    ("minutes", 2147483648, (32766, 32767)),
    ("caller_baud", 99999999999999999, (2147483647,)),
    ("port_baud", -5, (0,)),
])
def test_numbers_in_the_hand_over_file_are_held_to_their_fields(world, visit, field, value, back):
    world.write_hand_over(**{field: value})
    session = visit(*lord_form(world))
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    lines = world.hand_over_read()
    assert int(lines[{"minutes": 4, "caller_baud": 9, "port_baud": 10}[field]]) in back


def test_a_hand_over_file_with_carriage_returns_only(world, visit):
    world.write_hand_over(minutes=40, handle="Sir CR", first="Carrie", last="Return", status="On the road")
    world.hand_over.write_bytes(world.hand_over.read_bytes().replace(b"\r\n", b"\r"))
    session = visit(*lord_form(world))
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    lines = world.hand_over_read()
    assert int(lines[4]) in (39, 40)
    assert lines[5:8] == ["Sir CR", "Carrie", "Return"] and lines[12] == "On the road"
    assert "Begin visit: Carrie Return, node 1, 40 minutes left" in (world.kelmora / "QARN001.LOG").read_text()


def test_a_carriage_return_inside_a_configuration_line_ends_it(world, visit):
    config = world.kelmora / "KELMORA.CFG"
    config.write_bytes(config.read_bytes().replace(b"SysopName Test Sysop\r\n",
                                                   b"SysopName Bob\rDisableLogging\r\n"))
    session = visit(*lord_form(world))
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    assert "Begin visit" in (world.kelmora / "QARN001.LOG").read_text(), "logging stays on"
