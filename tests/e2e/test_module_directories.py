"""Where a visit keeps its files: DoorDir and BBSDir from KELMORA.CFG, relative or elsewhere, and a BBSDir
that is not LORD's directory. The real program in a pseudo-terminal on a world made here."""
from world import EXTENSION_SIZE, extension_record

MAIN_MENU = "What do you do?"


def log_of(world):
    path = world.kelmora / "QARN001.LOG"
    return path.read_text() if path.exists() else ""


def test_relative_directories_are_taken_from_where_the_program_was_started(world, run_program):
    world.write_config(lord_dir="lord/", door_dir="kelmora")
    world.write_hand_over(minutes=45)
    # Started by a relative name from the folder above both, as a BBS's door script may.
    session = run_program("/bin/sh", "-c", "exec kelmora/qarnair 1 lord/", cwd=world.root)
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    shown = session.output.decode("cp437")
    assert "ERROR" not in shown and "ERROR" not in log_of(world)
    assert len((world.kelmora / "PLAYERS.INV").read_bytes()) == EXTENSION_SIZE, "the extension record saved"
    assert int(world.hand_over_read()[4]) in (44, 45), "the hand-over file went back"
    assert world.record(0)["on_now"] == 1
    assert not world.presence.exists()


def test_a_door_dir_elsewhere_is_the_one_module_directory_of_the_visit(world, run_program):
    data = world.root / "data"
    data.mkdir()
    (data / "PLAYERS.INV").write_bytes(extension_record("Keeps his own story", "T"))
    world.write_config(door_dir=str(data))
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    session.answer_incoming(MAIN_MENU)  # the non-player characters made there arrive on the node first
    assert (data / "ZEP_IGMS.1").exists() and not world.presence.exists(), "on line where the nodes look"
    assert (data / "NPC.DAT").exists() and (world.kelmora / "NPC.DAT").read_bytes() == world.npc_bytes()
    session.send("J")
    assert session.wait_exit() == 0
    extension = (data / "PLAYERS.INV").read_bytes()
    assert extension[80:99] == b"Keeps his own story", "the record loaded from DoorDir went back there whole"
    assert not (world.kelmora / "PLAYERS.INV").exists()
    assert not (data / "ZEP_IGMS.1").exists() and not world.presence.exists()
    assert (data / "CURRENT.DAY").exists() and not (world.kelmora / "CURRENT.DAY").exists()


def test_a_bbs_dir_without_lords_player_file_creates_nothing_and_fails(world, run_program):
    elsewhere = world.root / "not-lord"
    elsewhere.mkdir()
    world.write_config(lord_dir=f"{elsewhere}/")
    hand_over = world.hand_over.read_bytes()
    session = run_program(world.program, "1", f"{world.lord}/", cwd=world.root)
    assert session.wait_exit() == 1
    assert f"ERROR OPENING {elsewhere}/PLAYER.DAT" in session.output.decode("cp437")
    assert "BBSDir in KELMORA.CFG must name LORD's directory." in session.screen_text()
    assert f"ERROR Opening: {elsewhere}/PLAYER.DAT" in log_of(world)
    assert list(elsewhere.iterdir()) == [], "no player file and no hand-over file made there"
    assert world.hand_over.read_bytes() == hand_over, "LORD's own hand-over file is left as LORD wrote it"
    assert not world.presence.exists()
