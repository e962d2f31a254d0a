"""qarncheck, the sysop's check of the files the nodes share: a world as the module leaves it is whole;
each kind of damage a crash, a full disk or a killed node can leave is named, with exit status 1."""
import os
import struct
import subprocess

import pytest

from world import World


@pytest.fixture
def check(world, qarnair_bin):
    def run(*args):
        done = subprocess.run([str(qarnair_bin.parent / "tools" / "qarncheck"), str(world.kelmora), *args],
                              capture_output=True, text=True, timeout=30)
        return done.returncode, done.stdout
    return run


def test_a_world_the_module_left_is_whole(world, check):
    world.write_scores({10: [(140, 1), (100, 2), (90, 0)], 0: [(900, 2)]})
    status, report = check()
    assert status == 0, report
    assert "ok         PLAYER.DAT     3 records" in report
    assert "ok         QARNINFO.DAT   15 tables" in report
    assert report.endswith("everything is whole\n")


DAMAGE = {
    "cut_player_record": (lambda w: w.player_file.write_bytes(w.player_file.read_bytes()[:-10]),
                          "NOT WHOLE  PLAYER.DAT     698 bytes"),
    "hole_in_a_table": (lambda w: w.write_scores({10: [(140, 1), (0, -1), (90, 2)]}),
                        "table 10 place 3 (90, 2): an entry below an empty place"),
    "player_listed_twice": (lambda w: w.write_scores({9: [(140, 1), (100, 1)]}),
                            "table 9 place 2 (100, 1): the player's second entry"),
    "unsorted_table": (lambda w: w.write_scores({0: [(10, 1), (50, 2)]}), "table 0 place 2 (50, 2): not in score order"),
    "foreign_account": (lambda w: w.write_scores({0: [(10, 999)]}), "an account no player can hold"),
    "cut_action_record": (lambda w: (w.kelmora / "ACTION.3").write_bytes(b"x" * 500),
                          "NOT WHOLE  ACTION.3       500 bytes: a record cut short"),
    "killed_visit": (lambda w: w.presence.write_bytes(b"\0" * 63), "NOT WHOLE  ZEP_IGMS.1     left by a visit"),
    "link_at_a_replay": (lambda w: replay_entry(w, "10-1.QRP").symlink_to(w.player_file),
                         "NOT WHOLE  REPLAYS/10-1.QRP a symbolic link where a recording belongs"),
    "fifo_at_a_replay": (lambda w: os.mkfifo(replay_entry(w, "10-1.QRP")),
                         "NOT WHOLE  REPLAYS/10-1.QRP a FIFO where a recording belongs"),
}


def replay_entry(world, name):
    (world.kelmora / "REPLAYS").mkdir(exist_ok=True)
    return world.kelmora / "REPLAYS" / name


@pytest.mark.parametrize("damage", sorted(DAMAGE))
def test_each_damage_is_named(world, check, damage):
    world.write_scores({10: [(140, 1)]})
    harm, line = DAMAGE[damage]
    harm(world)
    status, report = check()
    assert status == 1, report
    assert line in report, report


def test_a_live_visits_files_are_whole_and_its_waiting_actions_counted(world, check):
    world.live_visit(2, b"Brynna".ljust(63, b"\0"))
    (world.kelmora / "ACTION.2").write_bytes(bytes(392 * 2))
    (world.kelmora / "ACTION.4").write_bytes(bytes(392))
    status, report = check(f"{world.lord}/")
    assert status == 0, report
    assert "ok         ZEP_IGMS.2     a live visit" in report
    assert "ok         ACTION.2       2 records waiting" in report
    assert "note       ACTION.4       1 records for node 4, where nobody is on line" in report


def test_a_temporary_a_killed_write_left_is_noted_and_verify_names_a_link(world, check):
    world.write_scores({10: [(140, 1)]})
    replay_entry(world, "10-1.QRP.Xy12Ab").write_bytes(b"half a recording")
    status, report = check()
    assert status == 0, report
    assert "note       REPLAYS/10-1.QRP.Xy12Ab a temporary file left by a write that was cut short" in report
    replay_entry(world, "10-1.QRP").symlink_to(world.player_file)
    done = subprocess.run([str(world.program), "VERIFY"], cwd=world.root, capture_output=True, text=True, timeout=120)
    assert done.returncode == 1, done.stdout
    assert "REPLAYS/10-1.QRP: a symbolic link where a recording belongs" in done.stdout
    assert "REPLAYS/10-1.QRP.Xy12Ab: a temporary file left by a write" in done.stdout


def test_a_module_directory_without_its_screens_is_not_whole(world, check, run_program):
    for screen in world.kelmora.iterdir():
        if screen.suffix.upper() in (".ANS", ".ASC", ".RIP", ".ART"):
            screen.unlink()
    status, report = check()
    assert status == 1
    assert "NOT WHOLE  QARNANS.ART    none in" in report and "NOT WHOLE  QARNASC.ART    none in" in report
    assert "NOT WHOLE  *.ANS          50 of 50 screens missing" in report and " QARNMAIN " in report

    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text("What do you do?")
    session.send("Z")  # a key the menu has no use for: it is drawn again
    session.expect_text("What do you do?")
    session.send("J")
    assert session.wait_exit() == 0
    log = (world.kelmora / "QARN001.LOG").read_text()
    assert log.count("Screen missing: QARNMAIN ") == 1, log
