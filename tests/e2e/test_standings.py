"""The standings outside the game: the bulletins MAINTAIN writes for the BBS and its web server, and the
caller's own places on the score boards, as the real program makes them."""
import re
import signal
import subprocess

import pytest

from bbs_terminal import BbsTerminal, cp437_decode
from test_events import CARRIER_LOST, close_the_event, enter_event
from world import World, lord_record

HOSTILE = "<b>&\"'"
BULLETINS = ["QARNBULL.ANS", "QARNBULL.ASC", "QARNBULL.HTM"]


@pytest.fixture
def world(tmp_path, qarnair_bin):
    world = World(tmp_path, qarnair_bin.parent)
    with open(world.player_file, "ab") as players:
        players.write(lord_record(name=HOSTILE, real_name="Hostile Caller", level=2))  # account 3
    world.write_scores({10: [(1450, 3), (620, 0)], 0: [(812, 1)], 9: [(300, 3)]})
    return world


SEPARATOR = b"`2" + b"=-" * 37 + b"="


def lord_mails(data):
    """The messages of a LORD mail file as LORD reads it: CR LF lines, each message between two separator
    lines; the lines the reader sees, without LORD's colour codes."""
    assert data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b"")
    mails, inside = [], False
    for line in data.split(b"\r\n")[:-1]:
        if line == SEPARATOR:
            if not inside:
                mails.append([])
            inside = not inside
            continue
        assert inside, line
        if not re.fullmatch(rb"`[}EGb{KMD,:]-?\d+", line):
            mails[-1].append(re.sub(r"`.", "", line.decode("cp437")))
    assert not inside
    return mails


def race_to_first_place(world, run_program):
    """Brynna holds the horse race's first place with 1; the caller's race ended at once takes it."""
    world.write_scores({0: [(1, 1)]})
    session = enter_event(world, run_program, "H", "You take your steed up to the starting gate")
    session.expect_text("Rember to use A and L")
    session.send(" ")
    session.pump(0.3)
    session.send("Q")
    return session


def test_a_new_first_place_is_in_the_news_and_its_holder_mailed(world, run_program):
    score = close_the_event(race_to_first_place(world, run_program), r"Your total score is (\d+)")
    news = (world.lord / "LOGNOW.TXT").read_bytes().split(b"\r\n")
    assert news == [f"`0`2Sir Test`2 is first in `0Horse Riding`2 at `#K`5elmora`2 with `0{score}`2!".encode(),
                    b"`.                                `2-`0=`2-`0=`2-`0=`2-", b""]
    assert lord_mails(world.mail(1)) == [["Sir Test has taken your first place in Horse Riding",
                                          f"at the Brenwick Tournament of Kelmora with a score of {score}.",
                                          "Your squire awaits you: come and win it back!"]]
    assert world.mail(0) == b""


def test_a_caller_who_hangs_up_at_the_congratulation_has_made_the_news(world, run_program):
    session = race_to_first_place(world, run_program)
    session.expect_text("Press the spacebar to continue")
    session.send(" ")
    session.expect_text("Congratulations!  You are now ranked #1!")
    session.child.kill(signal.SIGHUP)
    assert session.wait_exit() == CARRIER_LOST
    assert b"is first in `0Horse Riding" in (world.lord / "LOGNOW.TXT").read_bytes()
    assert len(lord_mails(world.mail(1))) == 1


def maintain(world):
    result = subprocess.run([str(world.program), "MAINTAIN"], stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=60, cwd=world.root)
    assert result.returncode == 0, result.stdout


def test_maintain_writes_the_bulletins_on_80_columns(world):
    with open(world.kelmora / "KELMORA.CFG", "ab") as config:
        config.write(b"BulletinDir bulletins\r\n")
    bulletins = world.kelmora / "bulletins"
    bulletins.mkdir()
    maintain(world)
    assert sorted(path.name for path in bulletins.iterdir()) == BULLETINS

    plain = cp437_decode((bulletins / "QARNBULL.ASC").read_bytes()).split("\r\n")
    assert plain[-1] == "" and all(len(line) <= 79 for line in plain)
    # The ANSI bulletin on a terminal of 80 columns: each line on its own row, none wrapped.
    terminal = BbsTerminal(columns=80, lines=len(plain) + 1)
    terminal.feed((bulletins / "QARNBULL.ANS").read_bytes())
    assert [terminal.screen.row_text(row + 1).rstrip() for row in range(len(plain))] == plain
    text = "\n".join(plain)
    assert "Standings of" in text and "at Test BBS" in text
    assert f"1. {HOSTILE:<20}   1450" in text and f"1. {'Brynna':<20}    812" in text
    assert f"1. {HOSTILE:<20}     22" in text, "the ranking: two first places"

    html = (bulletins / "QARNBULL.HTM").read_text(encoding="utf-8")
    assert "&lt;b&gt;&amp;&quot;&#39;" in html and HOSTILE not in html and "<script" not in html


def test_without_a_bulletin_directory_none_is_written(world):
    maintain(world)
    made = [path.name for path in world.root.rglob("QARNBULL*")]
    assert made == []


def test_your_places_on_the_score_boards(world, run_program):
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text("What do you do?")
    session.send("a")
    session.expect_text("Y)our places")
    session.send("y")
    session.expect_text("Tournament ranking:")
    screen = session.screen_text()
    assert "Your places in the tournament, Sir Test" in screen
    assert "   Joust                    - 2nd   - 620" in screen
    assert "   Horse Riding             - none" in screen
    assert "Tournament ranking: 10 points, 3rd of the ten leaders" in screen
    session.send(" ")
    session.expect_text("Y)our places")
    session.send("q")
    session.expect_text("What do you do?")
    session.send("j")
    assert session.wait_exit() == 0
