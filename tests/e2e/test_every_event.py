"""Every event of the courtyard played once in one visit of the real program, each game ended as soon as
its rules allow with a score: every closing box is seen, every score lands in its event's table in
QARNINFO.DAT and every fee is gone from PLAYER.DAT after the visit, and no byte that a line or a terminal
acts on went out as a glyph. And a hang-up in the middle of the
crossbow or of an axe's flight ends the visit as a lost carrier, the caller saved with the fee taken."""
import re
import signal

import test_wall_and_bows

from test_events import (CARRIER_LOST, COURTYARD, GOLD, LEVEL_4_FEE, PLAYS as RIDES_AND_RANGES, axe_sliding, back_to_the_fee, enter_event,
                         journey_back, pay_for, table, to_the_courtyard)


# All eight events by their courtyard keys.
PLAYS = {**RIDES_AND_RANGES, **test_wall_and_bows.PLAYS}

# NUL, BEL, TAB, FF, XON, XOFF, CAN, SUB and ESC: outside an escape sequence (ESC [ ... final) each is a
# fault; CR and LF end lines and BS is the kit's step one column left.
ACTED_ON = {0, 7, 9, 12, 17, 19, 24, 26, 27}
ESCAPE_SEQUENCE = re.compile(rb"\x1b\[[\x20-\x3f]*[\x40-\x7e]")


def control_bytes_as_glyphs(output):
    """Each byte a line or a terminal acts on that went out as a glyph, with the bytes before it."""
    text = ESCAPE_SEQUENCE.sub(b"", bytes(output))
    return [(byte, text[max(0, at - 24):at]) for at, byte in enumerate(text) if byte in ACTED_ON]


def test_every_event_once(world, run_program):
    session = to_the_courtyard(world, run_program)
    scores, bonus = {}, 0
    for key, (introduction, play) in PLAYS.items():
        pay_for(session, key, introduction)
        event, total, gold = play(session)
        bonus += gold
        session.wait_until(lambda s: re.search(total, s.screen_text()) and "continue" in s.screen_text(),
                           what=f"the closing box of {key}")
        scores[event] = int(re.search(total, session.screen_text()).group(1))
        back_to_the_fee(session)
        session.send("N")
        session.expect_text(COURTYARD)
    journey_back(session)
    assert control_bytes_as_glyphs(session.output) == []
    for event, score in scores.items():
        assert score > 0, (event, scores)
        assert (score, 0) in table(world, event), (event, score)
    assert world.record(0)["gold"] == GOLD - len(PLAYS) * LEVEL_4_FEE + bonus


def start_game(world, run_program, key, introduction, choice, start):
    session = enter_event(world, run_program, key, introduction)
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
    session.wait_until(axe_sliding, what="the axe sliding")
    session.send("x")
    # The axe leaves column 1 and spins across: 33 pictures of 50 ms.
    session.wait_until(lambda s: any(s.row_text(row)[20:60].strip() for row in range(1, 22)),
                       what="the axe in flight")
    hang_up(session)
    record = world.record(0)
    assert record["gold"] == GOLD - LEVEL_4_FEE
    assert record["on_now"] == 0
    assert not world.presence.exists()
