"""The caller's pack, spells and the royal courier in the demo world, as a caller uses them."""
import struct

from test_demo import make_demo
from world import read_record

MAIN_MENU = "What do you do?"
PACK = "You carefully open your pack to examine your belongings."
EXTENSION_SIZE = 720


def start_demo(tmp_path, qarnair_bin, run_program, **fields):
    """The demo world, with fields of the demo caller's record changed first."""
    make_demo(qarnair_bin, tmp_path)
    players = tmp_path / "lord" / "PLAYER.DAT"
    data = bytearray(players.read_bytes())
    offsets = {"hit_points": 72}
    for field, value in fields.items():
        struct.pack_into("<h", data, offsets[field], value)
    players.write_bytes(bytes(data))
    session = run_program(tmp_path / "kelmora" / "qarnair", "1", f"{tmp_path}/lord/", cwd=tmp_path)
    session.expect_text(MAIN_MENU)
    return session


def pack_slot(tmp_path, slot):
    """(item, uses) of a slot of the demo caller's pack in PLAYERS.INV."""
    extension = (tmp_path / "kelmora" / "PLAYERS.INV").read_bytes()[:EXTENSION_SIZE]
    return struct.unpack_from("<hh", extension, slot * 4)


def test_the_pack_shows_uses_and_casts_and_the_courier_moves_gold(tmp_path, qarnair_bin, run_program):
    session = start_demo(tmp_path, qarnair_bin, run_program)

    session.send("C")
    session.expect_text(PACK)
    session.expect_text("You have 2500 gold pieces and 10 gems on hand.")
    # The slots take columns 1 to 70; the pack's picture hangs to the right of them.
    assert session.row_text(6)[:70] == "  A) Healing Potion       (03 Uses)  B) Greater Healing Poti (01 Uses)"
    assert "C) Whetstone Charm" in session.row_text(7) and "D) Cursed Gauntlet" in session.row_text(7)
    assert "E) Fairy Wing           (04 Uses)" in session.row_text(8)
    assert "T) Empty" in session.row_text(15)

    session.send("c")  # a letter shows the item
    session.expect_text("< Press any key to Continue >")
    session.expect_text("A small grey stone threaded on a leather thong.")
    assert "You see before you..." in session.row_text(1)
    assert "A Sword" in session.row_text(9)  # its picture below the window
    session.send(" ")
    session.expect_text(PACK)

    session.send("1")
    session.expect_text("Use which item (A - T) ?")
    session.send("a")
    session.expect_text("You do not need to use a healing potion.")
    session.send(" ")
    session.expect_text(PACK)
    assert "(03 Uses)" in session.row_text(6)

    session.send("3")
    session.expect_text("in the spell (<Enter> Cancels):")
    assert "D Fairy Wing      ( 4)" in session.screen_text()
    session.send("ED\r")
    session.expect_text("the Light Healing spell!")
    session.send(" ")
    session.wait_until(lambda s: "E) Fairy Wing           (03 Uses)  F) Bulb of Garlic       (03 Uses)" in s.row_text(8),
                       what="the pack drawn again with the reagents spent")
    session.send("\r")
    session.expect_text(MAIN_MENU)

    session.send("P")
    session.expect_text("provide for you?")
    session.send("D")
    session.expect_text("Deposit how many of your 2500 gold pieces (0 Cancels, 1 ALL)? :")
    session.send("1000\r")
    session.expect_text("She then leaves to make the deposit.")
    saved = read_record((tmp_path / "lord" / "PLAYER.DAT").read_bytes(), 0)
    assert (saved["gold"], saved["bank"]) == (1500, 10000 + 990), "the courier saves at once"
    session.send(" ")
    session.expect_text(MAIN_MENU)

    session.send("p")
    session.expect_text("provide for you?")
    session.send("w")
    session.expect_text("Withdraw how many of your 10990 gold pieces (0 Cancels, 1 ALL)? :")
    session.send("500\r")
    session.expect_text("the paper from you and leaves abruptly.")
    session.send(" ")
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0

    record = read_record((tmp_path / "lord" / "PLAYER.DAT").read_bytes(), 0)
    assert record["gold"] == 2000
    assert record["bank"] == 10990 - 505
    assert record["hit_points"] == 120
    assert pack_slot(tmp_path, 4) == (-20, 3) and pack_slot(tmp_path, 5) == (-21, 3)


def test_a_hurt_caller_drinks_a_healing_potion(tmp_path, qarnair_bin, run_program):
    session = start_demo(tmp_path, qarnair_bin, run_program, hit_points=30)
    session.send("c")
    session.expect_text(PACK)
    session.send("1")
    session.expect_text("Use which item (A - T) ?")
    session.send("A")
    session.expect_text("There are 2 uses left.  Press any key to continue")
    session.expect_text("Warmth spreads through you as your wounds close.")
    session.send(" ")
    # The pack's title stands under the box the whole time: the pack drawn again is the slot's new count.
    session.wait_until(lambda s: "A) Healing Potion       (02 Uses)" in s.row_text(6), what="the pack drawn again")
    session.send("\r")
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    assert pack_slot(tmp_path, 0) == (-6, 2)
    assert read_record((tmp_path / "lord" / "PLAYER.DAT").read_bytes(), 0)["hit_points"] >= 30
