"""Games watched live from another node in the real program: node 1 plays while node 2 watches from the
main menu's W. The watcher follows the game to its closing box, whose screen is the player's; one who
joins late catches up; a player who hangs up ends the watch with a word; a game under other rules is
refused with one; watching costs the watcher no gold. (That a watched player's bytes are those of the same game unwatched is shown on the virtual clock,
tests/unit/tournament/live_file_test.cpp.)"""
import re
import signal
import struct
import time
import zlib

import pytest

from conftest import PATIENCE
from test_events import CARRIER_LOST, COURTYARD, GOLD, MAIN_MENU, back_to_the_fee, pay_for
from world import World

START_PROMPT = "Rember to use A and L"
LIST_HEADING = "Games being played right now"
INCOMING = "Incoming Inter-IGM Announcement"
NOBODY = "Nobody is playing an event right now."
GONE = "The game has ended: the node of Sir Test is gone."


@pytest.fixture
def world(tmp_path, qarnair_bin):
    world = World(tmp_path, qarnair_bin.parent)
    world.add_node(2, account=1, handle="Brynna")
    return world


def visit(world, run_program, node):
    session = run_program(world.program, node, f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU)
    return session


def at_the_start_prompt(world, run_program, key, marker):
    """Node 1's caller at the event's start prompt, the fee paid; node 2's at its main menu."""
    watcher = visit(world, run_program, "2")
    player = visit(world, run_program, "1")
    watcher.expect_text(INCOMING)  # the player's arrival
    watcher.send(" ")
    watcher.expect_text(MAIN_MENU)
    player.send("E")
    player.expect_text(COURTYARD)
    pay_for(player, key, marker)
    player.expect_text(START_PROMPT)
    return player, watcher


def watch(watcher, event):
    """From the main menu to the game chosen from the list."""
    watcher.send("W")
    watcher.expect_text(LIST_HEADING)
    assert re.search(rf"1\) Sir Test in the {event} on node 1, for \d+:\d\d", watcher.screen_text()), watcher.dump()
    watcher.send("1")


def same_screens(player, watcher, total):
    """Both show the closing box with the same total over the same last picture."""
    for session in (player, watcher):
        session.wait_until(lambda s: re.search(total, s.screen_text()), what=total)
    until_same_text(player, watcher)
    for row in range(1, 26):
        for column in range(1, 81):
            assert looks(player.cell(row, column)) == looks(watcher.cell(row, column)), (row, column)


def until_same_text(player, watcher):
    """Waits until the watcher's screen reads as the player's (the rest of a picture may be on its way)."""
    deadline = time.monotonic() + PATIENCE
    while player.screen_text() != watcher.screen_text():
        assert time.monotonic() < deadline, "player:\n" + player.dump() + "\nwatcher:\n" + watcher.dump()
        player.pump(0.05)
        watcher.pump(0.05)


def looks(cell):
    """What a cell shows: a blank shows its background alone."""
    char, fg, bg, bright, blink = cell
    return (char, bg, blink) if char == " " else cell


def leave(player, watcher):
    """The watcher back to the list, which is empty now, and to the main menu; then both out of the
    module, the watcher once the player's departure has reached it."""
    watcher.send(" ")
    watcher.expect_text(LIST_HEADING)
    watcher.expect_text(NOBODY)
    watcher.send(" ")
    watcher.expect_text(MAIN_MENU)
    back_to_the_fee(player)
    player.send("N")
    player.expect_text(COURTYARD)
    player.send("Q")
    player.expect_text(MAIN_MENU)
    player.send("J")
    assert player.wait_exit() == 0
    departed(watcher)


def departed(watcher):
    """The player's departure answered, and the watcher out of the module."""
    watcher.expect_text(INCOMING)
    watcher.send(" ")
    watcher.expect_text(MAIN_MENU)
    watcher.send("J")
    assert watcher.wait_exit() == 0


def test_a_horse_race_watched_from_its_start(world, run_program):
    gold = world.record(1)["gold"]
    player, watcher = at_the_start_prompt(world, run_program, "H", "You take your steed up to the starting gate")
    watch(watcher, "Horse Race")
    watcher.expect_text(START_PROMPT)
    player.send(" ")
    for n in range(30):
        player.send("AL"[n % 2])
        player.pump(0.05)
    player.send("q")
    same_screens(player, watcher, r"Your total score is (\d+)")
    leave(player, watcher)
    assert world.record(1)["gold"] == gold
    assert world.record(0)["gold"] < GOLD  # the player paid


def test_a_joust_joined_late(world, run_program):
    player, watcher = at_the_start_prompt(world, run_program, "J", "You take your steed up to")
    player.send(" ")
    player.wait_until(lambda s: s.row_text(21)[17:20].strip().isdigit(), what="the gauge")
    player.wait_until(lambda s: int(s.row_text(21)[17:20]) <= 25, what="the distance inside the window")
    player.send(" ")
    player.expect_text("You knocked him off of his horse!")
    # The watcher comes in while the player reads the box after the first match.
    watch(watcher, "Joust")
    watcher.expect_text("You knocked him off of his horse!")
    until_same_text(player, watcher)
    player.send(" ")
    player.expect_text("Prepare for match number 2.")
    watcher.expect_text("Prepare for match number 2.")
    player.send("Q")
    same_screens(player, watcher, r"Your total score is (\d+) \(1 wins\)")
    leave(player, watcher)


def test_a_hang_up_ends_the_watch_with_a_word(world, run_program):
    gold = world.record(1)["gold"]
    player, watcher = at_the_start_prompt(world, run_program, "H", "You take your steed up to the starting gate")
    player.send(" ")
    player.send("A")
    watch(watcher, "Horse Race")
    watcher.wait_until(lambda s: START_PROMPT not in s.screen_text() and s.screen_text().strip(), what="the race")
    player.child.kill(signal.SIGHUP)  # the caller's line drops
    assert player.wait_exit() == CARRIER_LOST
    watcher.answer_incoming(GONE)  # the player's departure reaches the watcher meanwhile
    # The departure's window may still come behind the box and take the key typed for it (a key wait
    # shows the actions waiting before it returns a key): the box is answered until it has gone.
    deadline = time.monotonic() + PATIENCE
    while LIST_HEADING not in watcher.screen_text():
        assert time.monotonic() < deadline, watcher.dump()
        watcher.settle()
        if LIST_HEADING not in watcher.screen_text():
            watcher.send(" ")
        watcher.pump(0.05)
    watcher.expect_text(NOBODY)
    watcher.send(" ")
    watcher.expect_text(MAIN_MENU)
    watcher.send("J")
    assert watcher.wait_exit() == 0
    assert world.record(1)["gold"] == gold


@pytest.mark.parametrize("field, offset", [("rules", 6), ("format", 4)])
def test_a_game_of_another_version_is_refused_with_a_word(world, run_program, field, offset):
    """Its events' rules changed, or its live file is of another format."""
    player, watcher = at_the_start_prompt(world, run_program, "H", "You take your steed up to the starting gate")
    live = world.kelmora / "QARNLIVE.1"
    header = bytearray(live.read_bytes()[:30])
    header[offset:offset + 2] = struct.pack("<H", 999)
    header[26:30] = struct.pack("<I", zlib.crc32(bytes(header[:26])))
    with open(live, "r+b") as file:
        file.write(header)
    watcher.send("W")
    watcher.expect_text(LIST_HEADING)
    if field == "format":
        watcher.expect_text("1) A game on node 1, played under another version of the program")
    watcher.send("1")
    watcher.expect_text("That game is played under other rules (another version of the program).")
    watcher.send(" ")
    watcher.expect_text(LIST_HEADING)
