"""The life watch as a caller meets it: a caller who comes in at no hit points is found dead at the main
menu, and Minerva revives for gems or lets the caller die; the other nodes are told of the arrival, the
death, the resurrection and the departure."""
import struct

import pytest

from world import World, lord_record

MAIN_MENU = "What do you do?"
MINERVA_ASKS = "Do you will Minerva to resurrect you"
ACTION_RECORD = 392


@pytest.fixture
def world(tmp_path, qarnair_bin):
    world = World(tmp_path, qarnair_bin.parent)
    dead = dict(World.PLAYERS[0], hit_points=0)
    world.player_file.write_bytes(lord_record(**dead) + b"".join(lord_record(**p) for p in World.PLAYERS[1:]))
    # Someone on node 2, who is told what becomes of the caller.
    world.live_visit(2, b"Brynna".ljust(63, b"\0"))
    return world


def told_node_2(world):
    """What node 2 was told of the caller (the new non-player characters made on the first visit aside)."""
    data = (world.kelmora / "ACTION.2").read_bytes()
    texts = [data[at:at + 120].split(b"\0")[0].decode("cp437") for at in range(0, len(data), ACTION_RECORD)]
    return [text for text in texts if "has entered" not in text]


def enter_dead(world, run_program):
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.expect_text("Beginning test for correct Terminal Setup.")
    # The death screen replaces the terminal test before the main menu is ever drawn.
    session.wait_until(lambda s: "Beginning test" not in s.screen_text(), what="the death screen")
    assert MAIN_MENU not in session.screen_text()
    session.send(" ")  # the death screen
    session.expect_text(MINERVA_ASKS)
    assert "You have been killed!!!" in session.screen_text()
    return session


def test_minerva_takes_gems_when_asked_for_them(world, run_program):
    session = enter_dead(world, run_program)
    session.send("g")
    session.expect_text("I prefer gems over gold")
    session.expect_text("Press any key to continue")
    session.send(" ")
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0

    record = world.record(0)
    assert (record["hit_points"], record["dead"], record["gold"]) == (90, 0, 0)
    gems_taken = 7 - record["gems"]
    assert 0 <= gems_taken <= 7
    hoard = (world.kelmora / "SIBYL.DAT").read_bytes()
    assert struct.unpack_from("<ih", hoard) == (1234, gems_taken)
    assert told_node_2(world) == [
        "`Bright Green`Sir Test `Dark Green`has arrived at `Bright green`The Brenwick Tournament of Kelmora v2.00!\n\r",
        "`Bright Green`Sir Test `Dark Green`has been `bright red`killed!!\n\r",
        "`Bright green`Sir Test `Dark Green`has been resurrected by Minerva!\n\r",
        "`Bright Green`Sir Test `Dark Green`has departed `Bright green`The Brenwick Tournament of Kelmora v2.00!\n\r",
    ]


def test_refusing_minerva_ends_the_visit_dead(world, run_program):
    session = enter_dead(world, run_program)
    session.send("n")
    session.expect_text("Press any key to enter the after life...")
    session.send(" ")
    assert session.wait_exit() == 0

    record = world.record(0)
    assert (record["dead"], record["gold"], record["experience"]) == (5, 0, 4321 - 432)
    assert struct.unpack_from("<i", (world.kelmora / "SIBYL.DAT").read_bytes())[0] == 1234
    assert not world.presence.exists()
    assert told_node_2(world)[1:] == [
        "`Bright Green`Sir Test `Dark Green`has been `bright red`killed!!\n\r",
        "`Bright Green`Sir Test `Dark Green`has departed `Bright green`The Brenwick Tournament of Kelmora v2.00!\n\r",
    ]
