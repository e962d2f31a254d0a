"""The joust, the horse race and the river rapids played in the real program through the menus: the
score lands in its table in QARNINFO.DAT and the fee is gone from PLAYER.DAT after the visit; a hang-up
in the middle of a game still saves the caller, fee taken. A race is ended early with Q: its full length
on the virtual clock is the unit tests'. How each event is played to a score quickly (PLAYS) serves
test_every_event.py too."""
import re
import signal
import struct
import time

import pytest

from conftest import PATIENCE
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


def to_the_courtyard(world, run_program):
    """A visit from its start to the courtyard."""
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU)
    session.send("E")
    session.expect_text(COURTYARD)
    return session


def pay_for(session, key, marker):
    """From the courtyard to the event's game, no instructions asked, the fee paid."""
    session.send(key)
    session.expect_text(marker)
    session.send("n")  # no instructions
    session.expect_text(FEE_QUESTION)
    session.expect_text(f"You must pay a fee of {LEVEL_4_FEE} gold")
    session.send("Y")


def enter_event(world, run_program, key, marker):
    """From the start of a visit to the event's start prompt, the fee paid."""
    session = to_the_courtyard(world, run_program)
    pay_for(session, key, marker)
    return session


def back_to_the_fee(session):
    """Keys through the closing box, a new rank and the table's pause until the fee is asked again."""
    deadline = time.monotonic() + PATIENCE
    while FEE_QUESTION not in session.screen_text():
        assert time.monotonic() < deadline, session.dump()
        session.send(" ")
        session.pump(0.3)


def close_the_event(session, total_pattern, timeout=PATIENCE):
    """The closing box, the table, then out of the event, the courtyard and the module. The score shown."""
    session.wait_until(lambda s: re.search(total_pattern, s.screen_text()), timeout=timeout, what=total_pattern)
    score = int(re.search(total_pattern, session.screen_text()).group(1))
    back_to_the_fee(session)
    session.send("N")
    session.expect_text(COURTYARD)
    journey_back(session)
    return score


def journey_back(session):
    """From the courtyard out of the module: the visit ends with errorlevel 0."""
    session.send("Q")
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0


# ---- Each event played to a score from its start prompt: (table, closing line, bullseye gold) ----

CROSSBOW_NOVICE, AXE_25 = 4, 1


def crossbow_row(session):
    """The crossbow's row, read from the number written unseen after it (1000 + its row), as a caller
    with a screen reader aims."""
    for row in range(3, 19):
        if session.row_text(row)[5:9] == str(1000 + row):
            return row
    return 0


def target_rows(session):
    """The rows of the targets on the field (columns 50 to 73): a glyph, a blank, its row unseen."""
    return [row for row in range(3, 19) if re.search(r"[\^#*] \d", session.row_text(row)[49:])]


def play_joust(session):
    session.expect_text("Rember to use A and L")
    session.send(" ")
    session.wait_until(lambda s: s.row_text(21)[GAUGE_COLUMN - 1:GAUGE_COLUMN + 2].strip().isdigit(), what="the gauge")
    session.wait_until(lambda s: int(s.row_text(21)[GAUGE_COLUMN - 1:GAUGE_COLUMN + 2]) <= 25,
                       what="the distance inside the window")
    session.send(" ")
    session.expect_text("You knocked him off of his horse!")
    session.send(" ")
    session.expect_text("Prepare for match number 2.")
    session.send("Q")
    return 10, r"Your total score is (\d+) \(1 wins\)", 0


def play_horse_race(session):
    session.expect_text("Rember to use A and L")
    session.send(" ")
    session.pump(0.3)
    session.send("q")  # the race ends at once with the seconds so far
    return 0, r"Your total score is (\d+)", 0


def play_river(session):
    session.expect_text("You shove off and prepare for a wild ride.")
    session.send(" ")
    session.expect_text("You hit the river bank!!!", timeout=120)
    session.send("\r")
    return 9, r"Your total score is (\d+) \(\d+ feet\)\.", 0


def play_crossbow(session):
    session.expect_text("Participate in the N)ovice or e)xpert event?")
    session.send("\r")  # Enter: novice
    session.expect_text("You have 60 seconds to accumulate your score.")
    session.send(" ")
    deadline = time.monotonic() + 45
    while not re.search(r"Score: 0*[1-9]", session.row_text(1)):
        assert time.monotonic() < deadline, session.dump()
        session.pump(0.1)
        bow, targets = crossbow_row(session), target_rows(session)
        if bow and targets:
            nearest = min(targets, key=lambda row: abs(row - bow))
            session.send(("8" if nearest < bow else "2") * abs(nearest - bow) + " ")
            session.pump(0.4)
    session.send("q")  # recorded like a full game
    return CROSSBOW_NOVICE, r"Your total score is (\d+) \(\d+ hits\)", 0


def axe_sliding(session):
    """The axe slides down column 1: its upper half shows there."""
    return any(session.row_text(row).startswith("\u2584") for row in range(1, 20))


def throw_the_axe(session):
    """From the wind box: the axe thrown as soon as it is seen sliding (keys typed before the slide do
    not throw); an axe that reached the ground first brings the wind box back and is thrown again."""
    deadline = time.monotonic() + 30
    while True:
        assert time.monotonic() < deadline, session.dump()
        session.expect_text("The wind speed is")
        session.send(" ")
        session.wait_until(lambda s: axe_sliding(s) or "The wind speed is" not in s.screen_text(), what="the slide")
        session.wait_until(axe_sliding, what="the axe sliding")
        session.send("x")
        session.wait_until(lambda s: not axe_sliding(s), what="the throw")
        session.wait_until(lambda s: any(w in s.screen_text() for w in ("ready to throw", "BULLSEYE", "wind speed")),
                           what="the throw's end")
        if "The wind speed is" not in session.screen_text():
            return


def play_axes(session):
    session.expect_text("Which throwing event do you want to participate in?")
    session.send("1")
    throw_the_axe(session)
    bonus = 50 if "BULLSEYE" in session.screen_text() else 0
    if bonus:
        session.send(" ")
        session.expect_text("ready to throw")
    session.send("q")  # to the finish: the total so far is recorded
    return AXE_25, r"Your total score is (\d+)", bonus


# The events by their courtyard keys: what the introduction says, and how a game is played to a score.
PLAYS = {
    "A": ("You walk up to the axe throwing event", play_axes),
    "C": ("You wander over to the crossbow event", play_crossbow),
    "H": ("You take your steed up to the starting gate", play_horse_race),
    "J": ("You take your steed up to", play_joust),
    "R": ("You approach the river and pick out a raft.", play_river),
}



def test_a_joust_won_with_a_strike_in_the_window(world, run_program):
    session = enter_event(world, run_program, "J", "You take your steed up to")
    event, total, _ = play_joust(session)
    score = close_the_event(session, total)
    assert score > 0
    assert (score, 0) in table(world, event)
    assert world.record(0)["gold"] == GOLD - LEVEL_4_FEE


def test_a_horse_race_ended_early_with_q(world, run_program):
    session = enter_event(world, run_program, "H", "You take your steed up to the starting gate")
    session.expect_text("Rember to use A and L")
    session.send(" ")
    session.pump(0.3)
    session.send("AL" * 10 + "Q")  # typed ahead: the horse takes one each frame, and Q ends the race
    score = close_the_event(session, r"Your total score is (\d+)")
    assert 0 < score <= 1000 and (1000 - score) % 3 == 0, "1000 less three points a second taken"
    assert (score, 0) in table(world, 0)
    assert world.record(0)["gold"] == GOLD - LEVEL_4_FEE


def test_a_river_run_without_steering(world, run_program):
    session = enter_event(world, run_program, "R", "You approach the river and pick out a raft.")
    event, total, _ = play_river(session)
    told = r"Your total score is (\d+) \((\d+) feet\)\."
    session.wait_until(lambda s: re.search(told, s.screen_text()), what="the total")
    score, feet = map(int, re.search(told, session.screen_text()).groups())
    assert score == 5 * feet
    assert close_the_event(session, total) == score
    assert (score, 0) in table(world, event)
    assert world.record(0)["gold"] == GOLD - LEVEL_4_FEE


def test_a_hang_up_during_a_race_keeps_the_fee_and_saves_the_caller(world, run_program):
    players = [dict(World.PLAYERS[0], horse=0)] + World.PLAYERS[1:]
    world.player_file.write_bytes(b"".join(lord_record(**p) for p in players))
    rent = (4 - 1) ^ 200
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU)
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
