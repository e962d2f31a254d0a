"""Two callers on two nodes of one world: each sees the other come and go, who is on line, and telegrams
from node 1 to node 2, which node 2 takes in while its caller waits at the main menu."""
import pytest

from world import World

MAIN_MENU = "What do you do?"
INCOMING = "Incoming Inter-IGM Announcement"
PROGRAM = "The Brenwick Tournament of Kelmora v2.00"


@pytest.fixture
def world(tmp_path, qarnair_bin):
    world = World(tmp_path, qarnair_bin.parent)
    world.add_node(2, account=1, handle="Brynna")
    return world


@pytest.fixture
def nodes(world, run_program):
    """Node 2 (Brynna) and node 1 (Sir Test), both at the main menu."""
    started = {}
    for node in ("2", "1"):
        session = run_program(world.program, node, f"{world.lord}/", cwd=world.root)
        session.expect_text(MAIN_MENU)
        started[node] = session
    return started["1"], started["2"]


def telegram(sender, lines):
    """Types the lines into the telegram window (a blank line ends it before the third)."""
    for line in lines:
        sender.send(line + "\r")
    if len(lines) < 3:
        sender.send("\r")


WINDOW_TEXT = 61  # columns inside the incoming window, from column 10 to its border at 71


def answered(session, text):
    """An incoming action's window that holds `text` (as far as the window's border), answered with a key."""
    session.expect_text(INCOMING)
    assert text[:WINDOW_TEXT] in session.screen_text()
    session.send(" ")
    session.expect_text(MAIN_MENU)
    assert INCOMING not in session.screen_text()


def test_two_nodes_see_each_other_and_exchange_telegrams(world, nodes):
    one, two = nodes
    answered(two, f"Sir Test has arrived at {PROGRAM}!")

    one.send("L")
    one.expect_text("List of Players and NPCs On-line")
    screen = one.screen_text()
    assert f"Node   1 : Sir Test at {PROGRAM}" in screen
    assert f"Node   2 : Brynna at {PROGRAM}" in screen
    assert "Node   3 : Nobody" in screen and "Node   4 : Nobody" in screen
    one.send(" ")
    one.expect_text(MAIN_MENU)

    # By node number, three lines; one of them holds what a formatter would act on.
    one.send("S")
    one.expect_text("Send a Telegram to which node")
    one.send("2\r")
    one.expect_text("Telegram to Node 2. Blank line to quit.")
    telegram(one, ["Well met, Brynna!", "The joust waits: %s%n%x", "Bring a horse."])
    one.expect_text(MAIN_MENU)
    two.expect_text(INCOMING)
    window = two.screen_text()
    assert "Sir Test : Well met, Brynna!" in window
    assert "The joust waits: %s%n%x" in window
    assert "Bring a horse." in window
    assert two.row_text(12).index("The joust waits") == two.row_text(11).index("Well met"), \
        "the second line stands under the first line's text"
    two.send(" ")
    two.expect_text(MAIN_MENU)
    assert INCOMING not in two.screen_text()

    # By part of a name, confirmed.
    one.send("S")
    one.expect_text("Send a Telegram to which node")
    one.send("ryn\r")
    one.expect_text("Do you mean Brynna (Y/n) ?")
    one.send("y")
    one.expect_text("Telegram to Node 2. Blank line to quit.")
    telegram(one, ["Found you by name."])
    two.expect_text(INCOMING)
    assert "Sir Test : Found you by name." in two.screen_text()
    two.send(" ")
    two.expect_text(MAIN_MENU)

    one.send("J")
    assert one.wait_exit() == 0
    answered(two, f"Sir Test has departed {PROGRAM}!")
    two.send("J")
    assert two.wait_exit() == 0
    assert not list(world.kelmora.glob("ACTION.*")) and not list(world.kelmora.glob("ACTTEMP.*"))
