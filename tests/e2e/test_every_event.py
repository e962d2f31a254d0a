"""Every event of the courtyard played once in one visit of the real program, each game ended as soon as
its rules allow with a score: every closing box is seen, every score lands in its event's table in
QARNINFO.DAT and every fee is gone from PLAYER.DAT after the visit. And a hang-up in the middle of the
crossbow or of an axe's flight ends the visit as a lost carrier, the caller saved with the fee taken."""
import re
import signal
import time

from test_events import CARRIER_LOST, COURTYARD, FEE_QUESTION, GAUGE_COLUMN, GOLD, LEVEL_4_FEE, MAIN_MENU, table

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
    session.wait_until(lambda s: int(s.row_text(21)[GAUGE_COLUMN - 1:GAUGE_COLUMN + 2]) <= 25, timeout=30,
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


def play_axes(session):
    session.expect_text("Which throwing event do you want to participate in?")
    session.send("1")
    session.expect_text("The wind speed is")
    session.send(" ")
    session.pump(0.3)  # the axe slides; keys typed before the slide do not throw
    session.send("x")
    session.wait_until(lambda s: "ready to throw" in s.screen_text() or "BULLSEYE" in s.screen_text(), timeout=10,
                       what="the throw's end")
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


def back_to_the_fee(session):
    """Keys through the closing box, a new rank and the table's pause until the fee is asked again."""
    deadline = time.monotonic() + 10
    while FEE_QUESTION not in session.screen_text():
        assert time.monotonic() < deadline, session.dump()
        session.send(" ")
        session.pump(0.3)


def test_every_event_once(world, run_program):
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU, timeout=10)
    session.send("E")
    session.expect_text(COURTYARD)
    scores, bonus = {}, 0
    for key, (introduction, play) in PLAYS.items():
        session.send(key)
        session.expect_text(introduction)
        session.send("n")  # no instructions
        session.expect_text(FEE_QUESTION)
        session.send("Y")
        event, total, gold = play(session)
        bonus += gold
        session.wait_until(lambda s: re.search(total, s.screen_text()) and "continue" in s.screen_text(),
                           timeout=10, what=f"the closing box of {key}")
        scores[event] = int(re.search(total, session.screen_text()).group(1))
        back_to_the_fee(session)
        session.send("N")
        session.expect_text(COURTYARD)
    session.send("Q")
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    for event, score in scores.items():
        assert score > 0, (event, scores)
        assert (score, 0) in table(world, event), (event, score)
    assert world.record(0)["gold"] == GOLD - len(PLAYS) * LEVEL_4_FEE + bonus


def start_game(world, run_program, key, introduction, choice, start):
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU, timeout=10)
    session.send("E")
    session.expect_text(COURTYARD)
    session.send(key)
    session.expect_text(introduction)
    session.send("n")
    session.expect_text(FEE_QUESTION)
    session.send("Y")
    session.expect_text(choice)
    session.send({"A": "3", "C": "e"}[key])
    session.expect_text(start)
    session.send(" ")
    return session


def hang_up(session):
    session.child.kill(signal.SIGHUP)
    assert session.wait_exit() == CARRIER_LOST


def test_a_hang_up_in_the_crossbow_saves_the_caller(world, run_program):
    session = start_game(world, run_program, "C", "You wander over to the crossbow event", "two categories",
                         "You have 60 seconds")
    session.wait_until(lambda s: s.row_text(1).startswith("Time Left:"), what="the status line")
    session.send("8 2 ")
    session.pump(0.5)
    hang_up(session)
    record = world.record(0)
    assert record["gold"] == GOLD - LEVEL_4_FEE
    assert record["on_now"] == 0
    assert not world.presence.exists()


def test_a_hang_up_while_an_axe_flies_saves_the_caller(world, run_program):
    session = start_game(world, run_program, "A", "You walk up to the axe throwing event", "Which throwing event",
                         "The wind speed is")
    session.pump(0.3)
    session.send("x")
    # The axe leaves column 1 and spins across: 33 pictures of 50 ms.
    session.wait_until(lambda s: any(s.row_text(row)[20:60].strip() for row in range(1, 22)), timeout=5,
                       what="the axe in flight")
    hang_up(session)
    record = world.record(0)
    assert record["gold"] == GOLD - LEVEL_4_FEE
    assert record["on_now"] == 0
    assert not world.presence.exists()
