"""MAINTAIN and VERIFY run from cron with nobody watching: one that cannot find KELMORA.CFG or LORD's
PLAYER.DAT writes nothing, says why on standard error and in the log, and ends with errorlevel 1; a
payout that could not be made whole ends 1 too; VERIFY only reads."""
import subprocess

import pytest

from world import World


@pytest.fixture
def world(tmp_path, qarnair_bin):
    return World(tmp_path, qarnair_bin.parent)


def files_under(folder):
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*"))


def run(world, form, cwd):
    return subprocess.run([str(world.program), form], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=60, cwd=cwd)


@pytest.mark.parametrize("form", ["MAINTAIN", "VERIFY"])
@pytest.mark.parametrize("setting, reason", [
    ("no configuration", "KELMORA.CFG (no such file or directory)"),
    ("BBSDir without LORD", "no LORD PLAYER.DAT in"),
    ("BBSDir misspelt", "has no BBSDir line"),
])
def test_a_batch_run_without_lord_writes_nothing_and_fails(world, tmp_path, form, setting, reason):
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (world.kelmora / "FAIRTIME.DAT").unlink()
    if setting == "no configuration":
        (world.kelmora / "KELMORA.CFG").unlink()
    elif setting == "BBSDir without LORD":
        world.write_config(lord_dir=f"{elsewhere}/")
    else:
        text = (world.kelmora / "KELMORA.CFG").read_text()
        (world.kelmora / "KELMORA.CFG").write_text(text.replace("BBSDir", "BBSDri"))
    before = files_under(tmp_path)
    result = run(world, form, elsewhere)
    assert result.returncode == 1
    assert reason in result.stderr and "nothing was written" in result.stderr
    log = world.kelmora / "QARN000.LOG"
    assert files_under(tmp_path) == sorted(set(before) | {"kelmora/QARN000.LOG"})
    assert f"{form} refused: " in log.read_text() and reason in log.read_text()


def test_verify_of_a_module_without_score_tables_makes_none(world):
    result = run(world, "VERIFY", world.root)
    assert result.returncode == 0, result.stderr
    assert "No score tables yet" in result.stdout
    assert not (world.kelmora / "QARNINFO.DAT").exists()


def test_a_payout_that_cannot_post_its_news_fails(world):
    world.write_scores({0: [(812, 1)]})
    (world.lord / "LOGNOW.TXT").mkdir()  # no file can be written there
    result = run(world, "MAINTAIN", world.root)
    assert result.returncode == 1
    assert "the payout was not made whole" in result.stderr
    log = (world.kelmora / "QARN000.LOG").read_text()
    assert "LOGNOW.TXT" in log and "Maintenance failed" in log
