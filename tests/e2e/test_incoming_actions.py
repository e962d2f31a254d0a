"""An action another node sends reaches the caller at once while the caller waits at the main menu (the
module watches its ACTION file: it does not look for it in passes), and what the action changes stays in
LORD's player file after the visit."""
import fcntl
import struct

from world import World

MAIN_MENU = "What do you do?"
INCOMING = "Incoming Inter-IGM Announcement"


def action_record(text, hit_points=0, gold=0):
    """A 392-byte action record: three texts of 120 bytes, then the thirteen changes."""
    record = bytearray(392)
    raw = text.encode("cp437")
    record[0:len(raw)] = raw
    struct.pack_into("<hhhiiihhhhhhh", record, 360, hit_points, 0, 0, 0, gold, 0, 0, 0, 0, 0, 0, 0, 0)
    return bytes(record)


def send_from_another_node(world, record):
    """Appends to node 1's ACTION file under its exclusive lock, as a sending node does."""
    with open(world.kelmora / "ACTION.1", "ab") as action:
        fcntl.lockf(action, fcntl.LOCK_EX)
        action.write(record)


def test_a_gift_and_a_heal_from_another_node_arrive_at_once_and_are_kept(world, visit):
    # Passes of 30 seconds: an action found only by looking in passes would come after a minute and a half.
    config = world.kelmora / "KELMORA.CFG"
    config.write_bytes(config.read_bytes().replace(b"PollTime 50", b"PollTime 30000"))
    session = visit("1", f"{world.lord}/")
    session.expect_text(MAIN_MENU, timeout=10)
    session.pump(0.5)  # waiting now, the first look taken
    send_from_another_node(world, action_record("`bright green`Brynna`green` gives you a purse and a salve.",
                                                hit_points=10, gold=500))
    session.expect_text(INCOMING, timeout=5)
    assert "Brynna gives you a purse and a salve." in session.screen_text()
    session.send(" ")
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    record = world.record(0)
    caller = World.PLAYERS[0]
    assert (record["gold"], record["hit_points"]) == (caller["gold"] + 500, caller["hit_points"] + 10)
