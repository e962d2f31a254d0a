"""A door run as root by mistake harms nothing: every file the module makes takes the owner and group of
the directory it is made in, so the BBS's account plays on afterwards; the log warns of the risk."""
import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest

from world import World

BBS_ACCOUNT = 65534  # nobody / nogroup: an account that owns the BBS's folders and nothing else
MAIN_MENU = "What do you do?"

pytestmark = pytest.mark.skipif(os.geteuid() != 0 or not shutil.which("setpriv"),
                                reason="needs root, and setpriv to play as the BBS's account")


def give_away(folder):
    for path in [folder, *folder.rglob("*")]:
        os.lchown(path, BBS_ACCOUNT, BBS_ACCOUNT)


def owners(folder):
    return {str(path.relative_to(folder)): (path.lstat().st_uid, path.lstat().st_gid) for path in folder.rglob("*")}


def play_one_visit(world, run_program, *prefix):
    session = run_program(*prefix, world.program, "1", f"{world.lord}/", cwd=world.lord)
    session.expect_text(MAIN_MENU)
    session.send("J")
    return session.wait_exit()


@pytest.fixture
def bbs_folder():
    """A folder the BBS's account can reach (pytest's own are root's alone)."""
    with tempfile.TemporaryDirectory(prefix="qarnair-bbs-") as folder:
        yield pathlib.Path(folder)


def test_a_root_visit_leaves_every_file_to_the_bbs_account(bbs_folder, qarnair_bin, run_program):
    tmp_path = bbs_folder
    world = World(tmp_path, qarnair_bin.parent)
    (world.kelmora / "FAIRTIME.DAT").unlink()  # a new module: the visit makes its day file
    (world.lord / "TIME.DAT").unlink()
    world.write_scores({0: [(812, 1)]})  # a payout: LORD mail and news are made in LORD's folder
    give_away(tmp_path)
    assert play_one_visit(world, run_program) == 0
    made = owners(tmp_path)
    for name in ("kelmora/FAIRTIME.DAT", "kelmora/PLAYERS.INV", "kelmora/CURRENT.DAY", "kelmora/QARN001.LOG",
                 "lord/TIME.DAT", "lord/LOGNOW.TXT", "lord/MAIL1.DAT"):
        assert name in made, name
    assert {path: owner for path, owner in made.items() if owner != (BBS_ACCOUNT, BBS_ACCOUNT)} == {}
    assert "a door run as root puts the whole system at risk" in (world.kelmora / "QARN001.LOG").read_text()

    as_bbs = ["setpriv", f"--reuid={BBS_ACCOUNT}", f"--regid={BBS_ACCOUNT}", "--clear-groups", "--"]
    assert play_one_visit(world, run_program, *as_bbs) == 0
    assert (world.kelmora / "QARN001.LOG").read_text().count("End visit, errorlevel 0") == 2


def test_a_key_made_by_root_is_the_bbs_accounts(tmp_path, qarnair_bin):
    module = tmp_path / "kelmora"
    module.mkdir()
    give_away(tmp_path)
    subprocess.run([str(qarnair_bin.parent / "tools" / "qarncode"), "--new-key", str(module)], check=True,
                   capture_output=True, timeout=30)
    key = (module / "HANDOVER.KEY").stat()
    assert (key.st_uid, key.st_gid, key.st_mode & 0o777) == (BBS_ACCOUNT, BBS_ACCOUNT, 0o600)


def test_a_module_directory_the_bbs_account_cannot_write_says_why(bbs_folder, qarnair_bin, run_program):
    """The folders are root's: the visit names the file and the system's reason, and the log lines it
    cannot write reach standard error."""
    world = World(bbs_folder, qarnair_bin.parent)
    give_away(world.lord)
    os.chmod(bbs_folder, 0o755)
    as_bbs = ["setpriv", f"--reuid={BBS_ACCOUNT}", f"--regid={BBS_ACCOUNT}", "--clear-groups", "--"]
    session = run_program(*as_bbs, world.program, "1", f"{world.lord}/", cwd=world.lord)
    assert session.wait_exit() == 1
    shown = session.output.decode("cp437")
    assert f"ERROR OPENING {world.kelmora}/ZEP_IGMS.1: permission denied" in shown, shown
    assert f"(not in the log {world.kelmora}/QARN001.LOG: Permission denied)" in shown, shown


def test_a_configuration_the_bbs_account_cannot_read_says_so(bbs_folder, qarnair_bin):
    world = World(bbs_folder, qarnair_bin.parent)
    give_away(bbs_folder)
    config = world.kelmora / "KELMORA.CFG"
    os.chown(config, 0, 0)
    os.chmod(config, 0o600)
    as_bbs = ["setpriv", f"--reuid={BBS_ACCOUNT}", f"--regid={BBS_ACCOUNT}", "--clear-groups", "--"]
    visit = subprocess.run([*as_bbs, str(world.program), "1", f"{world.lord}/"], capture_output=True, text=True,
                           timeout=30, cwd=world.lord)
    assert visit.returncode == 1
    assert f"ERROR: cannot read {config} (permission denied)" in visit.stdout, visit.stdout
    maintain = subprocess.run([*as_bbs, str(world.program), "MAINTAIN"], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=30, cwd=world.lord)
    assert maintain.returncode == 1
    assert f"cannot read {config} (permission denied)" in maintain.stderr, maintain.stderr
