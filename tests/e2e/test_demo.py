"""The demo world: what mkdemo writes is a LORD directory and a module directory a visit runs in."""
import struct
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


ITEM_RECORD = 701
REAGENTS = {-17: "Belladona Sprig", -18: "Dragon Claw", -19: "Eye of Newt", -20: "Fairy Wing", -21: "Bulb of Garlic",
            -22: "Incense Stick", -23: "Night Mushroom", -24: "Quartz Dust", -25: "Wolfsbane Sprig",
            -27: "Nightshade", -28: "Boktok Root", -29: "Spider Silk", -30: "Toad Stools",
            -31: "Flower of Shryad", -32: "Krutak Tree Sap", -13: "Snake Scales"}


def read_items(path, sign):
    """{item number: (name, eight lines, picture, eight dice)} of the named records of an item file."""
    data = path.read_bytes()
    assert (len(data) - 2) % ITEM_RECORD == 0
    items = {}
    for index in range((len(data) - 2) // ITEM_RECORD):
        record = data[2 + index * ITEM_RECORD:2 + (index + 1) * ITEM_RECORD]
        name = record[:31].split(b"\0")[0].decode("cp437")
        if not name:
            continue
        lines = [record[31 + 80 * k:111 + 80 * k].split(b"\0")[0].decode("cp437") for k in range(8)]
        picture = struct.unpack_from("<h", record, 671)[0]
        dice = struct.unpack_from("<8h", record, 685)
        items[sign * (index + 1)] = (name, lines, picture, dice)
    return items


def test_demo_world_holds_item_files_and_a_pack(tmp_path, qarnair_bin):
    make_demo(qarnair_bin, tmp_path)
    kelmora = tmp_path / "kelmora"
    items = read_items(kelmora / "TREASURE.DAT", 1)
    items.update(read_items(kelmora / "SPECIAL.DAT", -1))
    for number, (name, lines, picture, _dice) in items.items():
        assert all(lines) and all(len(line) <= 68 for line in lines), name
        for form in ("ANS", "ASC"):
            assert (kelmora / f"OBJS{picture:04d}.{form}").exists(), f"{name}: picture {picture}"
    assert {n: items[n][0] for n in REAGENTS} == REAGENTS
    assert items[-6][3][2] > 0 and items[-7][3][2] > items[-6][3][2], "the healing potions heal"
    assert any(min(dice) < 0 for _n, _l, _p, dice in items.values()), "a cursed item"
    assert sum(1 for number in items if number > 0) >= 6
    pack = (kelmora / "PLAYERS.INV").read_bytes()[:80]
    slots = [struct.unpack_from("<hh", pack, 4 * slot) for slot in range(20)]
    carried = [(item, uses) for item, uses in slots if item]
    assert len(carried) >= 4 and all(item in items and uses > 0 for item, uses in carried)
