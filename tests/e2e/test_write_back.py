"""Writes that fail: a full disk under LORD's directory or the module directory. The folder is a small
tmpfs of its own, filled to the last page (mounting needs root; elsewhere these cases are skipped)."""
import errno
import shutil
import subprocess

import pytest

MAIN_MENU = "What do you do?"


def fill(folder):
    """Takes every free page of the file system under folder."""
    with open(folder / "FILLER", "wb", buffering=0) as filler:
        while True:
            try:
                filler.write(b"\0" * 4096)
            except OSError as error:
                assert error.errno == errno.ENOSPC
                break
        for size in (512, 64, 1):  # what is left of the last page
            try:
                while True:
                    filler.write(b"\0" * size)
            except OSError:
                pass


@pytest.fixture
def small_disk(tmp_path):
    """Puts a folder of the world on a tmpfs of its own: small_disk(folder) keeps what it held."""
    mounted = []

    def mount(folder):
        keep = tmp_path / "kept"
        shutil.copytree(folder, keep, symlinks=True)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=0755", "tmpfs", str(folder)],
                                capture_output=True)
        if result.returncode != 0:
            shutil.rmtree(keep)
            pytest.skip("no tmpfs can be mounted here (needs root)")
        mounted.append(folder)
        for item in keep.iterdir():
            shutil.move(str(item), str(folder / item.name))
        keep.rmdir()

    yield mount
    for folder in mounted:
        subprocess.run(["umount", "-l", str(folder)], check=False)


def test_a_hand_over_file_that_cannot_be_written_back_is_kept(world, run_program, small_disk):
    small_disk(world.lord)
    world.write_hand_over(minutes=50)
    lords_text = world.hand_over.read_bytes()
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU)
    fill(world.lord)
    session.send("J")
    assert session.wait_exit() == 1
    assert world.hand_over.read_bytes() == lords_text, "LORD's file is whole, as LORD wrote it"
    assert f"ERROR WRITING {world.lord}/INFO.1" in session.output.decode("cp437")
    log = (world.kelmora / "QARN001.LOG").read_text()
    assert "Error writing the INFO.[NODE] file" in log and "No space left on device" in log
    assert sorted(p.name for p in world.lord.iterdir()) == ["FILLER", "INFO.1", "NODE1.DAT", "PLAYER.DAT", "TIME.DAT"]


def test_a_start_that_cannot_write_its_presence_file_says_so_and_removes_it(world, run_program, small_disk):
    small_disk(world.kelmora)
    fill(world.kelmora)
    hand_over = world.hand_over.read_bytes()
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    assert session.wait_exit() == 1
    assert f"ERROR WRITING {world.kelmora}/ZEP_IGMS.1" in session.output.decode("cp437")
    assert not world.presence.exists()
    assert world.hand_over.read_bytes() == hand_over
