"""The score boards from the main menu, the daily payout on a caller's first visit of a LORD day, and
the sysop's MAINTAIN form on the demo world, as the real program does them."""
import subprocess

import pytest

from test_demo import make_demo
from world import World

MAIN_MENU = "What do you do?"
SCORE_MENU = "Your squire looks at you and ask which event you want to see"
MAINTENANCE = b"Please wait, running daily maintenance..."
BONUS = b"Congratulations!"


@pytest.fixture
def world(tmp_path, qarnair_bin):
    return World(tmp_path, qarnair_bin.parent)


def visit(world, run_program):
    return run_program(world.program, "1", f"{world.lord}/", cwd=world.root)


def test_the_score_boards_behind_the_main_menu(world, run_program):
    world.write_scores({10: [(1450, 1), (620, 0)], 0: [(812, 2)]})
    session = visit(world, run_program)
    session.expect_text(MAIN_MENU)
    session.send("a")
    session.expect_text(SCORE_MENU)
    session.send("k")
    session.expect_text("Rankings for event: Joust")
    screen = session.screen_text()
    assert "  1) - Brynna               - 1450" in screen
    assert "  2) - Sir Test             - 620" in screen
    assert "  3) - No Participant       - 0" in screen
    session.send(" ")
    session.expect_text(SCORE_MENU)
    session.send("t")
    session.expect_text("Tournament Rankings")
    screen = session.screen_text()
    assert "  1) - Brynna               - 11" in screen
    assert "  2) - Old Tobin            - 11" in screen
    assert "  3) - Sir Test             - 10" in screen
    session.send(" ")
    session.expect_text(SCORE_MENU)
    session.send("q")
    session.expect_text(MAIN_MENU)
    session.send("j")
    assert session.wait_exit() == 0
    assert world.mail(1) == b"", "looking at the boards pays nothing"


def test_the_first_caller_of_a_new_lord_day_runs_the_payout_once(world, run_program):
    world.write_scores({10: [(1450, 1), (620, 0)]})
    World.dos_text(world.lord / "TIME.DAT", ["43"])
    seen = []
    for _ in range(2):
        session = visit(world, run_program)
        session.expect_text(MAIN_MENU)
        session.send("j")
        assert session.wait_exit() == 0
        seen.append(bytes(session.output).count(MAINTENANCE))
    assert seen == [1, 0], "only the first caller of the day waits for the payout"
    assert world.mail(1).count(BONUS) == 1
    assert b"gold and `03`2 charm today since you are on level `011`2." in world.mail(1)
    assert world.mail(0).count(BONUS) == 1
    assert (world.kelmora / "FAIRTIME.DAT").read_bytes() == b"43\r\n"
    news = (world.lord / "LOGNOW.TXT").read_bytes().split(b"\r\n")
    assert news[1] == b"`$1st`2 - `0Brynna   `$2nd `2- `0`2Sir Test   `$3rd `2- `0No Participant"


def run_maintain(folder, times=1):
    program = folder / "kelmora" / "qarnair"
    for _ in range(times):
        # A nightly batch: no terminal, nothing to read.
        result = subprocess.run([str(program), "MAINTAIN"], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=30, cwd=folder)
        assert result.returncode == 0, result.stdout
    return folder / "lord"


def test_maintain_on_the_demo_world_pays_its_leaders(tmp_path, qarnair_bin):
    make_demo(qarnair_bin, tmp_path)
    lord = run_maintain(tmp_path)
    mails = {account: (lord / f"MAIL{account}.DAT") for account in range(5)}
    paid = {account for account, path in mails.items() if path.exists()}
    assert len(paid) == 3
    assert all(mails[account].read_bytes().count(BONUS) == 1 for account in paid)
    news = (lord / "LOGNOW.TXT").read_bytes()
    assert news.count(b"\r\n") == 4 and b"Leaders." in news
    assert b"Running Maintenance" in (tmp_path / "kelmora" / "QARN000.LOG").read_bytes()
    assert (tmp_path / "kelmora" / "FAIRTIME.DAT").read_bytes() == b"42\r\n", "the form leaves the day file"


def test_maintain_twice_on_one_day_pays_twice(tmp_path, qarnair_bin):
    make_demo(qarnair_bin, tmp_path)
    lord = run_maintain(tmp_path, times=2)
    paid = [path for path in lord.glob("MAIL*.DAT")]
    assert len(paid) == 3
    assert all(path.read_bytes().count(BONUS) == 2 for path in paid)
    assert (lord / "LOGNOW.TXT").read_bytes().count(b"\r\n") == 8


def test_maintain_in_the_sysops_terminal(tmp_path, qarnair_bin, run_program):
    make_demo(qarnair_bin, tmp_path)
    session = run_program(tmp_path / "kelmora" / "qarnair", "maintain", cwd=tmp_path)
    session.expect_text("The Brenwick Tournament of Kelmora v2.00")
    assert session.wait_exit() == 0
    assert len(list((tmp_path / "lord").glob("MAIL*.DAT"))) == 3
