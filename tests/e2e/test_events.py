"""The joust, the horse race and the river rapids played in the real program through the menus: the
score lands in its table in QARNINFO.DAT and the fee is gone from PLAYER.DAT after the visit; a hang-up
in the middle of a game still saves the caller, fee taken."""
import re
import signal
import struct
import time

import pytest

from world import World, lord_record

MAIN_MENU = "What do you do?"
COURTYARD = ")uit for the day"
FEE_QUESTION = "Do you pay the fee"
CARRIER_LOST = 11
LEVEL_4_FEE = 80  # 10 x 2^(4 - 1)
GOLD = 1234       # the test caller's gold on hand
GAUGE_COLUMN = 18


@pytest.fixture
def world(tmp_path, qarnair_bin):
    return World(tmp_path, qarnair_bin.parent)


def table(world, event):
    """(score, account) pairs of one event's best-ten table."""
    data = (world.kelmora / "QARNINFO.DAT").read_bytes()
    return [struct.unpack_from("<hh", data, 40 * event + 4 * k) for k in range(10)]


def enter_event(world, run_program, key, marker):
    """From the start of a visit to the event's start prompt, the fee paid."""
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU, timeout=10)
    session.send("E")
    session.expect_text(COURTYARD)
    session.send(key)
    session.expect_text(marker)
    session.send("n")  # no instructions
    session.expect_text(FEE_QUESTION)
    session.expect_text(f"You must pay a fee of {LEVEL_4_FEE} gold")
    session.send("Y")
    return session


def close_the_event(session, total_pattern, timeout):
    """The closing box, the table, then out of the event, the courtyard and the module. The score shown."""
    session.wait_until(lambda s: re.search(total_pattern, s.screen_text()), timeout=timeout, what=total_pattern)
    score = int(re.search(total_pattern, session.screen_text()).group(1))
    # Keys through the closing box, the new rank and the table's pause until the fee is asked again.
    deadline = time.monotonic() + 10
    while FEE_QUESTION not in session.screen_text():
        assert time.monotonic() < deadline, session.dump()
        session.send(" ")
        session.pump(0.3)
    session.send("N")
    session.expect_text(COURTYARD)
    session.send("Q")
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    return score


def test_a_joust_won_with_a_strike_in_the_window(world, run_program):
    session = enter_event(world, run_program, "J", "You take your steed up to")
    session.expect_text("Rember to use A and L")
    session.send(" ")
    # The distance gauge: strike once it shows the target of match 1 or less.
    session.wait_until(lambda s: s.row_text(21)[GAUGE_COLUMN - 1:GAUGE_COLUMN + 2].strip().isdigit(), what="the gauge")
    session.wait_until(lambda s: int(s.row_text(21)[GAUGE_COLUMN - 1:GAUGE_COLUMN + 2]) <= 25, timeout=30,
                       what="the distance inside the window")
    session.send(" ")
    session.expect_text("You knocked him off of his horse!")
    session.send(" ")
    session.expect_text("Prepare for match number 2.")
    session.send("Q")
    score = close_the_event(session, r"Your total score is (\d+) \(1 wins\)", timeout=10)
    assert score > 0
    assert (score, 0) in table(world, 10)
    assert world.record(0)["gold"] == GOLD - LEVEL_4_FEE


def test_a_horse_race_at_a_gallop(world, run_program):
    session = enter_event(world, run_program, "H", "You take your steed up to the starting gate")
    session.expect_text("Rember to use A and L")
    session.send(" ")
    session.pump(0.3)
    # A and L in turn, about as fast as the frames take them (one key a frame): a caller who types far
    # ahead overruns the line's buffer, and the keys that overrun it are lost.
    deadline = time.monotonic() + 40
    while "Your total score is" not in session.screen_text() and time.monotonic() < deadline:
        session.send("AL")
        pace = time.monotonic() + 0.05
        while time.monotonic() < pace:
            session.pump(0.01)
    score = close_the_event(session, r"Your total score is (\d+)", timeout=40)
    assert 1000 - 3 * 16 <= score <= 1000 - 3 * 12
    assert (score, 0) in table(world, 0)
    assert world.record(0)["gold"] == GOLD - LEVEL_4_FEE


def test_a_river_run_without_steering(world, run_program):
    session = enter_event(world, run_program, "R", "You approach the river and pick out a raft.")
    session.expect_text("You shove off and prepare for a wild ride.")
    session.send(" ")
    session.expect_text("You hit the river bank!!!", timeout=120)
    feet = int(re.search(r"You made it (\d+) feet", session.screen_text()).group(1))
    session.send("\r")
    score = close_the_event(session, r"Your total score is (\d+) \(\d+ feet\)\.", timeout=10)
    assert score == 5 * feet
    assert (score, 0) in table(world, 9)
    assert world.record(0)["gold"] == GOLD - LEVEL_4_FEE


def test_a_hang_up_during_a_race_keeps_the_fee_and_saves_the_caller(world, run_program):
    players = [dict(World.PLAYERS[0], horse=0)] + World.PLAYERS[1:]
    world.player_file.write_bytes(b"".join(lord_record(**p) for p in players))
    rent = (4 - 1) ^ 200
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU, timeout=10)
    session.send("E")
    session.expect_text(COURTYARD)
    session.send("H")
    session.expect_text(f"Want to rent one for {rent}")
    session.send("Y")
    session.expect_text("Do you need instructions")
    session.send("\r")
    session.expect_text(FEE_QUESTION)
    session.send("\r")  # Enter pays, like Y
    session.expect_text("Rember to use A and L")
    session.send(" ")
    session.pump(1.0)  # the race is on
    session.child.kill(signal.SIGHUP)
    assert session.wait_exit() == CARRIER_LOST
    record = world.record(0)
    assert record["gold"] == GOLD - rent - LEVEL_4_FEE
    assert record["on_now"] == 0
    assert record["horse"] == 0  # the rent was for one entry
    assert not world.presence.exists()
