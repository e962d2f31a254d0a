"""The standings outside the game: the bulletins MAINTAIN writes for the BBS and its web server, and the
caller's own places on the score boards, as the real program makes them."""
import subprocess

import pytest

from bbs_terminal import BbsTerminal, cp437_decode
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
