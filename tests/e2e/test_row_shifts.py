"""Row shifts reach only a caller whose terminal says it has them: the start asks the terminal what it is
(ESC[c) during its terminal test. A terminal that does not answer, as ANSI.SYS, gets a horse race without
a single shift code; one that answers as a cterm gets the track shifted, and sees the race as drawn."""
import re
import time

import pytest

from conftest import PATIENCE
from world import World

MAIN_MENU = "What do you do?"
COURTYARD = ")uit for the day"
FEE_QUESTION = "Do you pay the fee"
CTERM_ANSWER = b"\x1b[=67;84;101;114;109;1;316c"
SHIFT_CODE = re.compile(rb"\x1b\[\d*[P@]")


@pytest.fixture
def world(tmp_path, qarnair_bin):
    return World(tmp_path, qarnair_bin.parent)


def horse_race(world, run_program, answer):
    """A visit whose terminal gives `answer` to the question what it is, then one race at a gallop."""
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root, row_shifts=bool(answer))
    session.wait_until(lambda s: b"\x1b[c" in s.output, what="the question what the terminal is")
    if answer:
        session.send(answer)
    session.expect_text(MAIN_MENU)
    assert "ATTENTION" not in session.screen_text()  # an answer to the question is no answerback
    session.send("E")
    session.expect_text(COURTYARD)
    session.send("H")
    session.expect_text("Do you need instructions")
    session.send("n")
    session.expect_text(FEE_QUESTION)
    session.send("Y")
    session.expect_text("Rember to use A and L")
    race_starts = len(session.output)
    session.send(" ")
    session.pump(0.3)
    # A and L in turn, about as fast as the frames take them: typed further ahead, the keys beyond the
    # line's buffer would be lost.
    started = time.monotonic()
    session.track = None
    while "Your total score is" not in session.screen_text():
        assert time.monotonic() - started < PATIENCE, session.dump()
        session.send("AL")
        session.pump(0.05)
        if session.track is None and time.monotonic() - started > 1.5:
            session.track = [session.row_text(row) for row in (8, 9, 10)]  # in the middle of the race
    return session, bytes(session.output[race_starts:])


def test_an_ansi_sys_caller_never_receives_a_shift_code(world, run_program):
    session, race = horse_race(world, run_program, None)
    assert not SHIFT_CODE.search(race)
    assert re.search(r"Your total score is \d+", session.screen_text())


def test_a_caller_whose_terminal_answers_as_cterm_gets_the_track_shifted(world, run_program):
    session, race = horse_race(world, run_program, CTERM_ANSWER)
    assert len(SHIFT_CODE.findall(race)) > 100  # the track, frame after frame
    # In the middle of the race the horse stands where it is drawn, the ground beside it as the terminal
    # shifted it, and the frame of the picture beyond the track where it was.
    horse, legs, ground = session.track
    assert horse[29:35] == "  ___\"", horse
    assert legs[29:36] in ("'//  \\\\", "'\\\\  //"), legs
    assert set(ground[:75]) <= {"^", " "}, ground
    assert ground[75:] == horse[75:] == legs[75:], session.track
