"""A caller's visit from the command line to the end: the start-up forms, the hand-over file in and
out, the main menu's leave keys, and a hang-up."""
import signal
import subprocess

import pytest

from world import World

MAIN_MENU = "What do you do?"
INFO_SCREEN = "The Brenwick Tournament IGM TM"
LOUD_TEST = "Beginning test for correct Terminal Setup."
PAUSE = "Press any key to continue"
CARRIER_LOST = 11  # the kit's errorlevel for a caller who hung up


def run(world, *args):
    return subprocess.run([str(world.program), *args], capture_output=True, timeout=20, cwd=world.root)


def lord_form(world):
    return ("1", f"{world.lord}/")


@pytest.mark.parametrize("node", ["../1", "1/2", "12345", "1.2", "a b", "-1"])
def test_a_node_that_is_not_1_to_4_letters_or_digits_gets_the_usage(world, node):
    result = run(world, node, str(world.lord))
    assert result.returncode == 1
    assert b"The required line parameters are:" in result.stdout
    assert not list(world.kelmora.glob("ZEP_IGMS*")) and not list(world.root.glob("ZEP_IGMS*"))


def test_missing_configuration_gives_its_error(world):
    (world.kelmora / "KELMORA.CFG").unlink()
    result = run(world, *lord_form(world))
    assert result.returncode == 1
    assert result.stdout.startswith(b"\n\nThe required line parameters are:")
    assert result.stdout.endswith(b"ERROR: The KELMORA.CFG file was not found, please run qarnair CONFIG\n")


def test_missing_hand_over_file_rings_twice_and_fails(world):
    world.hand_over.unlink()
    result = run(world, *lord_form(world))
    assert result.returncode == 1
    assert result.stdout == f"ERROR:\a\a {world.lord}/INFO.1 Does not exist!\n\r".encode()
    assert not world.presence.exists()


def test_lord_form_visit(world, visit):
    session = visit(*lord_form(world))
    session.expect_text(INFO_SCREEN)
    session.expect_text(LOUD_TEST)
    session.expect_text(MAIN_MENU)
    assert world.presence.exists()
    presence = world.presence.read_bytes()
    assert len(presence) == 63
    assert presence[:9] == b"Sir Test\0"
    assert presence[21:61] == b"The Brenwick Tournament of Kelmora v2.00"
    assert presence[61:63] == b"\0\0"

    session.send("d")
    session.expect_text(PAUSE)
    assert MAIN_MENU not in session.screen_text()
    session.send(" ")
    session.expect_text(MAIN_MENU)

    session.send("Y")
    session.expect_text("Sir Test's (Male) Information")
    sheet = session.screen_text()
    for shown in ("Gold on hand  : 1234", "Gold in bank         : 5678", "Hit Points           : 75 of 90",
                  "Attack Strength      : 33", "Weapon        : Short Sword", "Not Married",
                  "Warrior", "travelling with a Horse"):
        assert shown in sheet
    session.send(" ")
    session.expect_text(MAIN_MENU)

    session.send("\r")  # only the host form leaves with Enter
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0

    lines = world.hand_over_read()
    assert lines[:4] == ["0", "3", "RIP NO", "FAIRY NO"]
    assert int(lines[4]) in (59, 60)
    assert lines[5:] == ["Sir Test", "Test", "Caller", "0", "0", "0", "INTERNAL", "Test node", "CLEAN MODE OFF"]
    assert not world.presence.exists()
    record = world.record(0)
    assert (record["name"], record["gold"], record["on_now"]) == ("`2Sir Test", 1234, 1)


def host_form_args(world, code, minutes="25"):
    text = str(world.lord)
    return ("1", text, code, minutes, f"{world.lord}/")


def test_host_form_with_the_hosts_code_leaves_with_enter(world, visit):
    key = world.make_key()
    session = visit(*host_form_args(world, World.code(key, str(world.lord))))
    session.expect_text(MAIN_MENU)
    assert INFO_SCREEN not in session.screen_text() and LOUD_TEST not in session.screen_text()
    session.send("\r")
    assert session.wait_exit() == 0
    assert int(world.hand_over_read()[4]) in (24, 25), "the host's minutes replace the hand-over file's"


def qarncode(world, *args):
    tool = world.build / "tools" / "qarncode"
    return subprocess.run([str(tool), *args], capture_output=True, check=True, timeout=10).stdout.decode().strip()


@pytest.mark.parametrize("file_minutes", [0, 3])
def test_host_form_minutes_are_in_force_from_the_start(world, visit, file_minutes):
    """LORD's file may say the caller has no time left; the host's 30 minutes count from the first check."""
    world.write_hand_over(minutes=file_minutes)
    qarncode(world, "--new-key", str(world.kelmora))
    text = "node 1 Sir Test"
    session = visit("1", text, qarncode(world, str(world.kelmora), text), "30", f"{world.lord}/")
    session.expect_text(MAIN_MENU)
    assert "minutes are left" not in session.screen_text(), "no warning of the file's few minutes"
    session.send("\r")
    assert session.wait_exit() == 0
    assert int(world.hand_over_read()[4]) in (29, 30)
    log = (world.kelmora / "QARN001.LOG").read_text()
    assert "30 minutes left" in log and f" {file_minutes} minutes left" not in log


@pytest.mark.parametrize("case", ["wrong key", "no key file", "changed text"])
def test_host_form_without_a_good_code_runs_as_lord_form(world, visit, case):
    key = world.make_key()
    text = str(world.lord)
    if case == "wrong key":
        code = World.code("another key that is long enough", text)
    elif case == "no key file":
        code = World.code(key, text)
        (world.kelmora / "HANDOVER.KEY").unlink()
    else:
        code = World.code(key, text + "x")
    session = visit(*host_form_args(world, code))
    session.expect_text(INFO_SCREEN)
    session.expect_text(MAIN_MENU)
    session.send("\r")
    session.expect_text(MAIN_MENU)
    session.send("j")
    assert session.wait_exit() == 0
    assert int(world.hand_over_read()[4]) in (59, 60), "a LORD-form visit keeps the hand-over file's minutes"


def test_hang_up_at_the_main_menu_still_saves_the_caller(world, visit):
    world.write_hand_over(minutes=30)
    world.hand_over.write_bytes(world.hand_over.read_bytes().replace(b"\r\n", b"\n"))  # LORD may write LF only
    session = visit(*lord_form(world))
    session.expect_text(MAIN_MENU)
    session.child.kill(signal.SIGHUP)
    assert session.wait_exit() == CARRIER_LOST
    assert world.record(0)["on_now"] == 0
    assert world.hand_over.read_bytes().count(b"\r\n") == 14
    assert int(world.hand_over_read()[4]) in (29, 30)
    assert not world.presence.exists()
