"""The sysop setup screen, `qarnair config`, on the local console: KELMORA.CFG edited and saved, and the
module's entry in LORD's 3RDPARTY.DAT added and taken out."""
import os
import shutil
import tempfile

import pytest

from world import World, RECORD_SIZE

TITLE = "The Brenwick Tournament of Kelmora v2.00 Configuration"
SAVE_QUESTION = "Save any changes (Choose Y if you Installed or Uninstalled)? (Y/N)"
PROG_NAME = "The Brenwick Tournament of Kelmora v2.00"
DESCRIPTION = b"`$B`%`^renwick `$T`%`^ournament of `#K`5elmora"


@pytest.fixture
def world(qarnair_bin):
    # A short root, as a sysop's /bbs/lord/ is: the directories fit on the form's lines without wrapping.
    root = tempfile.mkdtemp(prefix="qs", dir="/tmp")
    yield World(f"{root}/w", qarnair_bin.parent)
    shutil.rmtree(root)


@pytest.fixture
def setup(world, run_program):
    """Starts the setup screen through the module directory's link and waits for the form."""
    def start():
        session = run_program(world.program, "config", cwd=world.root)
        session.expect_text(TITLE)
        return session
    return start


def press(session, key, shows):
    session.send(key)
    session.expect_text(shows)


def field(session, row):
    """A field's value: what follows its label's colon."""
    return session.row_text(row).split(": ", 1)[1]


def leave(session, answer):
    press(session, "Q", SAVE_QUESTION)
    session.send(answer)
    assert session.wait_exit() == 0


def module_line(world, tail=""):
    return f"{world.kelmora}/qarnair * {world.lord}/{tail}".encode()


def test_without_a_configuration_file_the_form_shows_the_defaults(world, setup):
    (world.kelmora / "KELMORA.CFG").unlink()
    session = setup()
    assert session.row_text(3) == "  [1] SysOp Name: No Name       [2] BBS Name: No Board"
    assert [field(session, row) for row in range(4, 12)] == ["/bbs/lord/", "Y", "2", "10", "Y", "N", "50", "N"]
    assert session.row_text(13) == f"  [I] Install {PROG_NAME}"
    leave(session, "N")
    assert not (world.kelmora / "KELMORA.CFG").exists()


def test_a_directory_typed_without_its_separator_is_stored_with_one(world, setup):
    session = setup()
    press(session, "3", "Enter the Lord Directory:")
    session.send(f"{world.root}/otherlord\r")
    session.expect_text(f"Lord Directory: {world.root}/otherlord/")
    leave(session, "Y")
    lines = (world.kelmora / "KELMORA.CFG").read_bytes().split(b"\r\n")
    assert lines[2] == f"BBSDir {world.root}/otherlord/".encode()


def test_the_multitasker_goes_round_from_os2_in_four(world, setup):
    config = world.kelmora / "KELMORA.CFG"
    config.write_bytes(config.read_bytes().replace(b"Multitasker NONE", b"Multitasker OS2"))
    session = setup()
    assert field(session, 11) == "O"
    for expected in "DWNO":
        session.send("0")
        session.wait_until(lambda s: field(s, 11) == expected and TITLE in s.screen_text(), what=expected)
    leave(session, "Y")
    assert config.read_bytes().split(b"\r\n")[10] == b"Multitasker OS2"


def test_install_on_a_major_bbs_and_uninstall(world, setup):
    others = b"/bbs/doors/one 1\r\nThe first`2 one\r\n\r\n  /bbs/doors/two * MBBS\r\nTwo\r\n"
    module_list = world.lord / "3RDPARTY.DAT"
    module_list.write_bytes(others)
    session = setup()
    press(session, "8", "Is this a Major BBS System: Y")
    press(session, "I", f"{PROG_NAME} has been installed!")
    press(session, " ", TITLE)
    assert module_list.read_bytes() == others + module_line(world, " MBBS") + b"\r\n" + DESCRIPTION + b"\r\n"

    press(session, "I", "has been installed!")   # twice: LORD lists it twice
    press(session, " ", TITLE)
    press(session, "U", f"{PROG_NAME} has been uninstalled!")
    press(session, " ", TITLE)
    assert module_list.read_bytes() == others, "every entry goes with its title; the other lines stay in order"
    leave(session, "Y")
    lines = (world.kelmora / "KELMORA.CFG").read_bytes().split(b"\r\n")
    assert lines[6] == b";FALSE" and lines[8] == b"MBBS TRUE"


def test_quitting_without_saving_leaves_the_file_untouched_even_after_an_install(world, setup):
    config = world.kelmora / "KELMORA.CFG"
    before = config.read_bytes()
    session = setup()
    press(session, "1", "Enter the SysOp Name:")
    session.send("Somebody Else\r")
    session.expect_text("SysOp Name: Somebody Else")
    press(session, "I", "has been installed!")
    session.send(" ")
    leave(session, "N")
    assert config.read_bytes() == before
    assert (world.lord / "3RDPARTY.DAT").read_bytes().startswith(module_line(world) + b"\r\n")


def test_an_unreadable_module_list_is_reported_and_the_form_stays_open(world, setup):
    (world.lord / "3RDPARTY.DAT").mkdir()
    session = setup()
    press(session, "I", f"Unable to open {world.lord}/3RDPARTY.DAT.")
    session.expect_text(f"Didn't install {PROG_NAME}, Hit any key")
    press(session, " ", TITLE)
    press(session, "U", f"Unable to open {world.lord}/3RDPARTY.DAT.")
    session.expect_text(f"Didn't uninstall {PROG_NAME}, Press any key")
    press(session, " ", TITLE)
    leave(session, "Y")
    assert (world.kelmora / "KELMORA.CFG").read_bytes().split(b"\r\n")[6] == b";FALSE"


def test_saving_writes_the_eleven_lines_and_a_visit_starts_with_them(world, setup, run_program):
    (world.kelmora / "KELMORA.CFG").unlink()
    session = setup()
    for key, prompt, typed in (("1", "Enter the SysOp Name:", "Ada Sysop"), ("2", "Enter the BBS Name:", "Engine Room"),
                               ("3", "Enter the Lord Directory:", str(world.lord)), ("5", "Nodes:", "3"),
                               ("6", "alive at once:", "4"), ("9", "Enter poll time", "75")):
        press(session, key, prompt)
        session.send(typed + "\r")
        session.expect_text(TITLE)
    press(session, "4", "Use Logging: N")
    press(session, "0", "N)one: O")
    leave(session, "Y")
    assert (world.kelmora / "KELMORA.CFG").read_bytes() == (
        b"SysopName Ada Sysop\r\nSystemName Engine Room\r\n" + f"BBSDir {world.lord}/\r\n".encode() +
        b"Nodes 3\r\nTotal_NPCs 4\r\nDisableLogging\r\n;FALSE\r\nShowUninstalled TRUE\r\nMBBS FALSE\r\n"
        b"PollTime 75\r\nMultitasker OS2\r\n")

    world.npc_file.unlink()  # the first visit makes them: as many as Total_NPCs, each arriving on this node
    visit = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    visit.answer_incoming("What do you do?")
    assert (world.kelmora / "NPC.DAT").stat().st_size == 4 * RECORD_SIZE, "Total_NPCs 4 was read"
    visit.send("J")
    assert visit.wait_exit() == 0
    assert not list(world.kelmora.glob("QARN*.LOG")), "DisableLogging was read"


def test_a_hand_made_file_is_read_by_keyword_and_saved_in_place(world, setup):
    """The sysop's own order, comments and every keyword the kit knows stay; the form's values are
    written where their lines stand, and the lines the file lacked are added after the rest."""
    config = world.kelmora / "KELMORA.CFG"
    before = ("; Kelmora on the test board\r\n"
              f"BBSDir {world.lord}/\r\n"
              "Nodes 4\r\n"
              "InactivityTimeout 120\r\n"
              "SysopName Test Sysop\r\n"
              f"DoorDir {world.kelmora}\n"
              "SystemName Test BBS\r\n"
              "DisableLogging\r\n")
    config.write_bytes(before.encode())
    session = setup()
    assert session.row_text(3) == "  [1] SysOp Name: Test Sysop       [2] BBS Name: Test BBS"
    assert [field(session, row) for row in range(4, 12)] == [f"{world.lord}/", "N", "4", "10", "Y", "N", "50", "N"]
    press(session, "5", "Enter the Total Number of Nodes:")
    session.send("8\r")
    session.expect_text("Total Number of Nodes: 8")
    press(session, "4", "Use Logging: Y")
    leave(session, "Y")
    after = (before.replace("Nodes 4", "Nodes 8").replace("DisableLogging", ";DisableLogging")
             + "Total_NPCs 10\r\n;FALSE\r\nShowUninstalled TRUE\r\nMBBS FALSE\r\nPollTime 50\r\nMultitasker NONE\r\n")
    assert config.read_bytes() == after.encode()


@pytest.mark.skipif(os.geteuid() != 0 or not shutil.which("setpriv"), reason="needs root, and setpriv")
def test_a_save_that_cannot_write_is_told_where_it_can_be_read(world, run_program):
    """The module directory is root's, the sysop another account: the save fails, and the whole message
    with its reason stays on the screen until a key, before the form comes back."""
    os.chmod(world.root.parent, 0o755)
    before = (world.kelmora / "KELMORA.CFG").read_bytes()
    as_other = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
    session = run_program(*as_other, world.program, "config", cwd=world.root)
    session.expect_text(TITLE)
    press(session, "Q", SAVE_QUESTION)
    session.send("Y")
    session.expect_text("Nothing was saved.  Hit a key")
    screen = [session.row_text(row) for row in range(1, 26)]
    assert f"Unable to write {world.kelmora}/KELMORA.CFG:" in screen, screen
    assert "permission denied." in screen, screen
    press(session, " ", TITLE)
    leave(session, "N")
    assert (world.kelmora / "KELMORA.CFG").read_bytes() == before
