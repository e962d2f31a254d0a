"""A champion's game kept and watched in the real program: a caller runs the river rapids into its
table; on a second visit the score menu's list offers the game, which plays again to the same closing
line and score, with no fee taken; `qarnair VERIFY` finds the kept game's score, and a recording with one
key changed no longer gives it."""
import re
import subprocess

import pytest

from test_events import GOLD, LEVEL_4_FEE, MAIN_MENU, close_the_event, enter_event, play_river, table
from world import World

RIVER = 9
TOLD = r"Your total score is (\d+) \((\d+) feet\)\."


@pytest.fixture
def world(tmp_path, qarnair_bin):
    return World(tmp_path, qarnair_bin.parent)


def verify(world):
    return subprocess.run([str(world.program), "VERIFY"], cwd=world.root, capture_output=True, text=True, timeout=120)


def test_a_river_run_kept_watched_and_verified(world, run_program):
    session = enter_event(world, run_program, "R", "You approach the river and pick out a raft.")
    play_river(session)
    session.wait_until(lambda s: re.search(TOLD, s.screen_text()), what="the total")
    played = re.search(TOLD, session.screen_text()).group(0)
    score = close_the_event(session, TOLD)
    assert (score, 0) in table(world, RIVER)
    kept = world.kelmora / "REPLAYS" / "9-0.QRP"
    assert kept.is_file()

    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU, timeout=10)
    session.send("A")
    session.expect_text("scores for...")
    session.send("J")
    session.expect_text("to watch its game")
    assert "no replay" not in session.screen_text()
    session.send("1")
    session.expect_text("Any key stops it")
    session.send(" ")
    session.expect_text("Press any key to go back to the list", timeout=120)
    assert re.search(TOLD, session.screen_text()).group(0) == played
    session.send(" ")
    session.expect_text("to watch its game")
    session.send("x")
    session.expect_text("scores for...")
    session.send("Q")
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    assert world.record(0)["gold"] == GOLD - LEVEL_4_FEE  # the one game paid for, none for watching

    checked = verify(world)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert f"River Rapids #1 (account 0, score {score}): the replay gives its score" in checked.stdout

    data = bytearray(kept.read_bytes())
    data[40] ^= 0x01  # a key's byte changed by hand, the checksum left as it was
    kept.write_bytes(bytes(data))
    checked = verify(world)
    assert checked.returncode == 1
    assert "no replay: the recording is damaged" in checked.stdout
    assert kept.is_file()
