"""Wall scaling, the short bow and the long bow played in the real program through the menus: the score
lands in its table in QARNINFO.DAT and the fee is gone from PLAYER.DAT after the visit; a hang-up in the
middle of a game ends the visit with the lost-carrier errorlevel, saves the caller with the fee taken and
leaves the node free for the next visit."""
import re
import signal
import time

import pytest

from test_events import (CARRIER_LOST, COURTYARD, GOLD, LEVEL_4_FEE, MAIN_MENU, World,
                         back_to_the_fee, close_the_event, enter_event, table)

WALL, SHORT_BOW, LONG_BOW = 8, 7, 6
LANES = {20: "4", 40: "5", 60: "6"}  # the short bow's firing columns and their keys


@pytest.fixture
def world(tmp_path, qarnair_bin):
    return World(tmp_path, qarnair_bin.parent)


def climber_column(session):
    """The climber's column on row 10, 0 while it is not seen."""
    for column in range(35, 44):
        if session.cell(10, column)[0] in "☺☻":
            return column
    return 0


def clear_above(session, column):
    """No window right above the climber and no rock that could come down on it with a climb."""
    def glyph(row, c):
        return session.cell(row, c)[0]
    if glyph(9, column) in "∞╫":
        return False
    return not any(glyph(row, c) == "∞" for row in (8, 9) for c in range(column - 1, column + 2))


def play_until_scored(session, start_text, total_pattern, play):
    """Games from the start box on, each played by play(session), until one scores (at most three: a
    game that scores nothing records nothing). The number of games, each paid for."""
    games = 0
    while True:
        games += 1
        session.expect_text(start_text)
        session.send(" ")
        play(session)
        session.wait_until(lambda s: re.search(total_pattern, s.screen_text()), what="the total")
        if int(re.search(total_pattern, session.screen_text()).group(1)) > 0 or games == 3:
            return games
        back_to_the_fee(session)  # the closing box and the table's pause
        session.send("Y")


def climb_three_times(session):
    """Three climbs, each when nothing waits right above, then Q (which also answers the box of a rock or a
    window that ended the climb first)."""
    session.wait_until(lambda s: "Time Left:" in s.row_text(1), what="the status line")
    climbs = 0
    deadline = time.monotonic() + 20
    while climbs < 3 and time.monotonic() < deadline and "Make your choice" not in session.screen_text():
        session.pump(0.05)
        column = climber_column(session)
        if column and clear_above(session, column):
            session.send("8")
            climbs += 1
            session.pump(0.1)
    session.send("q")


def targets(session):
    """(row, column) of the targets on rows 3 to 5, by what is drawn there."""
    found = []
    for row in (3, 4, 5):
        text = session.row_text(row)
        for column in range(10, 71):
            if column <= len(text) and text[column - 1] in "^#*" and session.cell(row, column)[2] == 1:
                found.append((row, column))
    return found


def status_score(session):
    match = re.search(r"Score: (\d{4})", session.row_text(1))
    return int(match.group(1)) if match else 0


def shoot_until_a_hit(session):
    """Arrows at the targets coming toward a lane (right along rows 3 and 5, left along row 4), and now
    and then at random, until one hits; then Q."""
    session.wait_until(lambda s: "Arrows Left:" in s.row_text(1), what="the status line")
    deadline = time.monotonic() + 40
    shot = 0
    while status_score(session) == 0 and time.monotonic() < deadline:
        session.pump(0.05)
        for row, column in targets(session):
            for lane, key in LANES.items():
                ahead = lane - column if row != 4 else column - lane
                if 1 <= ahead <= 2:
                    session.send(key)
        shot += 1
        if shot % 4 == 0:
            session.send("456"[shot // 4 % 3])
    session.send("q")


@pytest.mark.parametrize("key, introduction, start_text, total, play, event", [
    ("W", "The tower looms above you as you approach it.", "You have 60 seconds to climb the tower.",
     r"Your total score is (\d+) \((\d+) feet\)\.", climb_three_times, WALL),
    ("S", "Walking over to the tower, you notice the pigeons", "You have 60 seconds and 75 arrows",
     r"Your total score is (\d+) \((\d+) hits\)", shoot_until_a_hit, SHORT_BOW),
], ids=["wall", "short_bow"])
def test_a_timed_game_through_the_menus(world, run_program, key, introduction, start_text, total, play, event):
    session = enter_event(world, run_program, key, introduction)
    games = play_until_scored(session, start_text, total, play)
    score = close_the_event(session, total)
    assert score > 0
    assert (score, 0) in table(world, event)
    assert world.record(0)["gold"] == GOLD - games * LEVEL_4_FEE
    if event == WALL:
        assert score % 5 == 0


def last_mark(session):
    """The meter's last mark (its column) and its letter, (0, '') before the first."""
    marks = session.row_text(22)[:75]
    letters = session.row_text(23)
    column = len(marks.rstrip())
    return (column, letters[column - 1] if 0 < column <= len(letters) else "")


def play_long_bow(session):
    """The practice shot and the three that count, each with the bow low and the meter stopped on green.
    The finish's second line offers Q; the spacebar records."""
    seen = session.output.count(b"BULLSEYE!!!")
    session.expect_text("miles per hour.")
    session.expect_text("shoot your practice shot")
    session.send(" ")
    for shot in range(4):
        # The bow low (the aim value above 0 in any wind), then the meter stopped once it shows green.
        session.wait_until(lambda s: any(s.cell(row, 5)[0] == ")" for row in range(10, 21)), what="the bow")
        if shot == 0:
            session.send("22222")
        session.send(" ")
        session.wait_until(lambda s: last_mark(s)[0] > 0, what="the meter")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and last_mark(session)[1] not in ("G", "X") and last_mark(session)[0] < 73:
            session.pump(0.02)
        session.send(" ")
        box = "continue or q)uit" if shot == 3 else ("competition shots" if shot == 0 else "shoot again")
        session.wait_until(lambda s: box in s.screen_text() or "BULLSEYE" in s.screen_text(), what=box)
        if "BULLSEYE" in session.screen_text():
            session.send(" ")
            session.expect_text(box)
        if shot < 3:
            session.send(" ")
    bullseyes = session.output.count(b"BULLSEYE!!!") - seen
    return LONG_BOW, r"Your total score is (\d+)[ ║]*\n[^\n]*continue or q\)uit", 500 * bullseyes


def long_bow_until_scored(session):
    """Games of the long bow until one scores (at most three: a wind can beat the meter's reader); each
    game that scored nothing cost its fee too."""
    games, gold = 0, 0
    while True:
        games += 1
        event, total, bullseyes = play_long_bow(session)
        gold += bullseyes
        session.wait_until(lambda s: re.search(total, s.screen_text()), what="the total")
        if int(re.search(total, session.screen_text()).group(1)) > 0 or games == 3:
            return event, total, gold - (games - 1) * LEVEL_4_FEE
        back_to_the_fee(session)
        session.send("Y")


def until_scored(start_text, total, play, event):
    """A timed game played to a score; each game that scored nothing cost its fee too."""
    def play_it(session):
        games = play_until_scored(session, start_text, total, play)
        return event, total, -(games - 1) * LEVEL_4_FEE
    return play_it


# Wall scaling and the bows by their courtyard keys, as the events' test of every event takes them.
PLAYS = {
    "W": ("The tower looms above you as you approach it.",
          until_scored("You have 60 seconds to climb the tower.", r"Your total score is (\d+) \((\d+) feet\)\.",
                       climb_three_times, WALL)),
    "S": ("Walking over to the tower, you notice the pigeons",
          until_scored("You have 60 seconds and 75 arrows", r"Your total score is (\d+) \((\d+) hits\)",
                       shoot_until_a_hit, SHORT_BOW)),
    "L": ("Walking over to the long bow range", long_bow_until_scored),
}


def test_a_game_of_the_long_bow(world, run_program):
    session = enter_event(world, run_program, "L", "Walking over to the long bow range")
    event, total_pattern, gold = long_bow_until_scored(session)
    total = close_the_event(session, total_pattern)
    assert total > 0
    assert (total, 0) in table(world, LONG_BOW)
    assert world.record(0)["gold"] == GOLD - LEVEL_4_FEE + gold


@pytest.mark.parametrize("key, introduction, playing", [
    ("W", "The tower looms above you", lambda s: "Time Left:" in s.row_text(1)),
    ("S", "Walking over to the tower, you notice the pigeons", lambda s: "Arrows Left:" in s.row_text(1)),
    ("L", "Walking over to the long bow range", lambda s: last_mark(s)[0] > 0),
], ids=["wall", "short_bow", "long_bow"])
def test_a_hang_up_in_the_middle_of_a_game(world, run_program, key, introduction, playing):
    session = enter_event(world, run_program, key, introduction)
    session.wait_until(lambda s: "Make your choice" in s.screen_text(), what="the start box")
    session.send(" ")
    if key == "L":
        session.wait_until(lambda s: any(s.cell(row, 5)[0] == ")" for row in range(10, 21)), what="the bow")
        session.send(" ")
    session.wait_until(playing, what="the game under way")
    session.child.kill(signal.SIGHUP)
    assert session.wait_exit() == CARRIER_LOST
    record = world.record(0)
    assert record["gold"] == GOLD - LEVEL_4_FEE
    assert record["on_now"] == 0
    assert not world.presence.exists()
    # The node is free: the next visit comes in.
    again = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    again.expect_text(MAIN_MENU)
    again.send("J")
    assert again.wait_exit() == 0
