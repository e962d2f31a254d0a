"""The demo world: what mkdemo writes is a LORD directory and a module directory a visit runs in."""
import subprocess

from world import read_record


def make_demo(qarnair_bin, folder):
    mkdemo = qarnair_bin.parent / "tools" / "mkdemo"
    subprocess.run([str(mkdemo), str(folder), str(qarnair_bin)], check=True, capture_output=True, timeout=30)
    subprocess.run([str(mkdemo), "--hand-over", str(folder)], check=True, capture_output=True, timeout=30)


def test_demo_world_holds_players_of_different_levels(tmp_path, qarnair_bin):
    make_demo(qarnair_bin, tmp_path)
    players = (tmp_path / "lord" / "PLAYER.DAT").read_bytes()
    assert len(players) % 236 == 0 and len(players) // 236 >= 4
    records = [read_record(players, account) for account in range(len(players) // 236)]
    assert records[0]["name"].endswith("Sir Demo")
    assert len({r["level"] for r in records}) == len(records)
    assert all(r["hit_points"] > 0 and r["real_name"] for r in records)
    config = (tmp_path / "kelmora" / "KELMORA.CFG").read_bytes().split(b"\r\n")
    assert config[0].startswith(b"SysopName ") and config[2] == f"BBSDir {tmp_path}/lord/".encode()
    assert [line.split(b" ")[0] for line in config[3:11]] == [
        b"Nodes", b"Total_NPCs", b";DisableLogging", b";FALSE", b"ShowUninstalled", b"MBBS", b"PollTime",
        b"Multitasker"]
    assert (tmp_path / "kelmora" / "qarnair").is_symlink()


def test_a_demo_visit_shows_the_information_screen_then_the_main_menu(tmp_path, qarnair_bin, run_program):
    make_demo(qarnair_bin, tmp_path)
    session = run_program(tmp_path / "kelmora" / "qarnair", "1", f"{tmp_path}/lord/", cwd=tmp_path)
    session.expect_text("The Brenwick Tournament IGM TM")
    session.expect_text("What do you do?")
    session.send("Y")
    session.expect_text("Sir Demo's (Male) Information")
    session.send(" ")
    session.expect_text("What do you do?")
    session.send("J")
    assert session.wait_exit() == 0
    subprocess.run([str(qarnair_bin.parent / "tools" / "mkdemo"), "--hand-over", str(tmp_path)], check=True)
    assert (tmp_path / "lord" / "INFO.1").read_bytes().split(b"\r\n")[4] == b"60"
