"""A LORD directory and a module directory for one test, written byte by byte from the file layouts
(never by the program's own writers), with the program linked into the module directory."""
import fcntl
import hashlib
import hmac
import os
import pathlib
import struct

RECORD_SIZE = 236
DAY = 42

# (offset, struct format) of the record fields the tests set or read; texts are (length byte, bytes).
_TEXTS = {"name": (0, 20), "real_name": (21, 50), "weapon": (82, 20), "armour": (131, 20),
          "time_entered": (173, 5), "extra_text": (182, 25)}
_NUMBERS = {
    "hit_points": (72, "<h"), "max_hit_points": (78, "<h"), "weapon_number": (80, "<h"),
    "forest_fights": (105, "<h"), "player_fights": (107, "<h"), "gold": (109, "<i"), "bank": (113, "<i"),
    "defense": (117, "<h"), "strength": (119, "<h"), "charm": (121, "<h"), "level": (127, "<h"),
    "last_day_played": (129, "<h"), "armour_number": (152, "<h"), "dead": (154, "<b"), "gems": (156, "<h"),
    "experience": (158, "<i"), "sex": (162, "<b"), "lays": (166, "<h"), "on_now": (170, "<b"),
    "last_stat_day": (171, "<h"), "skill_class": (179, "<b"), "horse": (180, "<h"), "married_to": (208, "<h"),
    "kids": (210, "<h"), "game_wins": (212, "<h"), "player_kills": (227, "<h"),
}


def hold_file(path):
    """Another node's exclusive lock on a shared file (an open-file-description lock, as the program
    takes, which this process's other opens of the file leave alone), held until the handle is closed."""
    handle = open(path, "rb+")
    fcntl.fcntl(handle, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, 0, 0, 0, 0))
    return handle


def lord_record(**fields):
    """One 236-byte PLAYER.DAT record."""
    record = bytearray(RECORD_SIZE)
    values = {"married_to": -1, "last_day_played": DAY, "last_stat_day": DAY}
    values.update(fields)
    for field, value in values.items():
        if field in _TEXTS:
            offset, size = _TEXTS[field]
            raw = value.encode("cp437")[:size]
            record[offset] = len(raw)
            record[offset + 1:offset + 1 + len(raw)] = raw
        else:
            offset, fmt = _NUMBERS[field]
            struct.pack_into(fmt, record, offset, value)
    return bytes(record)


EXTENSION_SIZE = 720


def extension_record(description, owner, counters_day=DAY):
    """One 720-byte PLAYERS.INV record: no items, the first description line, the owner check (the first
    letter of the real name) in the last byte."""
    record = bytearray(EXTENSION_SIZE)
    raw = description.encode("cp437")[:79]
    record[80:80 + len(raw)] = raw
    struct.pack_into("<h", record, 717, counters_day)
    record[719] = ord(owner)
    return bytes(record)


def read_record(data, account):
    """The fields of _NUMBERS and _TEXTS of one record."""
    record = data[account * RECORD_SIZE:(account + 1) * RECORD_SIZE]
    fields = {f: struct.unpack_from(fmt, record, off)[0] for f, (off, fmt) in _NUMBERS.items()}
    for field, (offset, _size) in _TEXTS.items():
        fields[field] = record[offset + 1:offset + 1 + record[offset]].decode("cp437")
    return fields


def hand_over_lines(account=0, graphics=3, rip="RIP NO", fairy="FAIRY NO", minutes=60, handle="Sir Test",
                    first="Test", last="Caller", com="0", caller_baud=0, port_baud=0, driver="INTERNAL",
                    status="Test node", clean="CLEAN MODE OFF"):
    return [str(account), str(graphics), rip, fairy, str(minutes), handle, first, last, com,
            str(caller_baud), str(port_baud), driver, status, clean]


class World:
    """lord/ holds LORD's files, kelmora/ is the module directory with the program linked in."""

    PLAYERS = [
        dict(name="`2Sir Test", real_name="Test Caller", level=4, hit_points=75, max_hit_points=90, gold=1234,
             bank=5678, strength=33, defense=21, charm=9, experience=4321, forest_fights=12, player_fights=2,
             weapon="Short Sword", armour="Ring Mail", gems=7, lays=3, on_now=1, skill_class=1, horse=1),
        dict(name="Brynna", real_name="Brynna Hale", level=11, hit_points=500, max_hit_points=500, gold=90000,
             sex=1, weapon="Dragon Lance", armour="Dragon Scale"),
        dict(name="Old Tobin", real_name="Tobin Marsh", level=8, hit_points=300, max_hit_points=300, gold=150),
    ]

    # The non-player characters a first visit would have made: a visit then begins at the main menu, not
    # with the windows of their arrival.
    NPCS = [dict(name=name, real_name=f"NPC {n}", level=n + 1, hit_points=20 * (n + 1), max_hit_points=20 * (n + 1),
                 gold=100 * (n + 1), on_now=1)
            for n, name in enumerate(["Aldric", "Berwyn", "Cadoc", "Delwen", "Eirian", "Ffion", "Gethin", "Heledd",
                                      "Idris", "Jestyn"])]

    def __init__(self, root, build):
        self.root = pathlib.Path(root)
        self.build = pathlib.Path(build)
        self.live_visits = []
        self.lord = self.root / "lord"
        self.kelmora = self.root / "kelmora"
        self.lord.mkdir(parents=True)
        self.kelmora.mkdir(parents=True)
        self.program = self.kelmora / "qarnair"
        self.program.symlink_to(self.build / "qarnair")
        for screen in self.build.iterdir():
            if screen.suffix.upper() in (".ANS", ".ASC", ".RIP", ".ART"):
                (self.kelmora / screen.name).symlink_to(screen)
        self.player_file.write_bytes(b"".join(lord_record(**p) for p in self.PLAYERS))
        self.npc_file.write_bytes(self.npc_bytes())
        self.write_hand_over()
        self.dos_text(self.lord / "NODE1.DAT", ["; test node", "LOCAL", "0", "PORT 3F8 4"])
        self.dos_text(self.lord / "TIME.DAT", [str(DAY)])
        self.dos_text(self.kelmora / "FAIRTIME.DAT", [str(DAY)])
        self.write_config()

    @staticmethod
    def dos_text(path, lines):
        path.write_bytes("".join(line + "\r\n" for line in lines).encode("cp437"))

    @property
    def player_file(self):
        return self.lord / "PLAYER.DAT"

    def npc_bytes(self):
        return b"".join(lord_record(**npc) for npc in self.NPCS)

    @property
    def npc_file(self):
        return self.kelmora / "NPC.DAT"

    @property
    def hand_over(self):
        return self.lord / "INFO.1"

    @property
    def presence(self):
        return self.kelmora / "ZEP_IGMS.1"

    def live_visit(self, node, record):
        """A caller on another node, alive: its presence file held open and locked as a visit holds it, for as
        long as the world lasts. A presence file nobody holds is one a killed visit left."""
        path = self.kelmora / f"ZEP_IGMS.{node}"
        path.write_bytes(record)
        handle = open(path, "rb+")
        fcntl.lockf(handle, fcntl.LOCK_SH)
        self.live_visits.append(handle)
        return handle

    def write_hand_over(self, **values):
        self.dos_text(self.hand_over, hand_over_lines(**values))

    def add_node(self, node, account, handle):
        """LORD's hand-over file and node file for another node, where the player `account` plays."""
        self.dos_text(self.lord / f"INFO.{node}", hand_over_lines(account=account, handle=handle))
        self.dos_text(self.lord / f"NODE{node}.DAT", [f"; test node {node}", "LOCAL", "0", "PORT 3F8 4"])

    def hand_over_read(self):
        return self.hand_over.read_bytes().decode("cp437").split("\r\n")[:-1]

    def write_config(self, lord_dir=None, door_dir=None):
        lines = ["SysopName Test Sysop", "SystemName Test BBS", f"BBSDir {lord_dir or f'{self.lord}/'}", "Nodes 4",
                 "Total_NPCs 10", ";DisableLogging", ";FALSE", "ShowUninstalled FALSE", "MBBS FALSE",
                 "PollTime 50", "Multitasker NONE"]
        if door_dir:
            lines.append(f"DoorDir {door_dir}")
        self.dos_text(self.kelmora / "KELMORA.CFG", lines)

    @property
    def score_file(self):
        return self.kelmora / "QARNINFO.DAT"

    def write_scores(self, tables):
        """QARNINFO.DAT: fifteen records of ten (score, account) pairs; tables maps an event to its
        entries, best first."""
        data = bytearray()
        for event in range(15):
            entries = list(tables.get(event, [])) + [(0, -1)] * 10
            for score, account in entries[:10]:
                data += struct.pack("<hh", score, account)
        self.score_file.write_bytes(bytes(data))

    def mail(self, account):
        path = self.lord / f"MAIL{account}.DAT"
        return path.read_bytes() if path.exists() else b""

    def record(self, account=0):
        return read_record(self.player_file.read_bytes(), account)

    def make_key(self):
        key = os.urandom(32).hex()
        (self.kelmora / "HANDOVER.KEY").write_text(key + "\n")
        return key

    @staticmethod
    def code(key, text):
        """What the host game passes: HMAC-SHA256 of the hand-over text, in hex."""
        return hmac.new(key.encode(), text.encode(), hashlib.sha256).hexdigest()
