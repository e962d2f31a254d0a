#!/usr/bin/python3
"""Writes the seed corpora of the fuzz harnesses (fuzz/corpus/<harness>/), each input laid out as its
harness takes it apart. Run again after a harness changes the layout of its input. Inputs a fuzzer found
(kept in the corpus beside these, so that every replay tries them again) are left as they are."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"


def i16(value):
    return struct.pack("<h", value)


def score_file(tables):
    data = bytearray()
    for event in range(15):
        entries = list(tables.get(event, [])) + [(0, -1)] * 10
        for score, account in entries[:10]:
            data += struct.pack("<hh", score, account)
    return bytes(data)


def treasure_record(name, picture=1, dice=(0, 0, 3, 0, 0, 0, 0, 0), description="A fine thing."):
    record = bytearray(701)
    record[0:len(name)] = name.encode("cp437")
    for line in range(8):
        text = f"{description} ({line + 1})".encode("cp437")[:79]
        record[31 + 80 * line:31 + 80 * line + len(text)] = text
    struct.pack_into("<hhihhh", record, 671, picture, 0, 0, 0, 0, 0)
    struct.pack_into("<8h", record, 685, *dice)
    return bytes(record)


def action_record(text1, text2="", text3="", changes=(0,) * 13):
    record = bytearray(392)
    for i, text in enumerate((text1, text2, text3)):
        raw = text.encode("cp437")[:119]
        record[120 * i:120 * i + len(raw)] = raw
    struct.pack_into("<hhhiiihhhhhhh", record, 360, *changes)
    return bytes(record)


def presence(alias, where="The Brenwick Tournament of Kelmora v2.00", account=1):
    record = bytearray(63)
    record[0:len(alias)] = alias.encode("cp437")[:20]
    record[21:21 + len(where)] = where.encode("cp437")[:40]
    struct.pack_into("<h", record, 61, account)
    return bytes(record)


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


SEEDS = {
    "score_tables": {
        "new_file": bytes([10, 0]) + i16(120),
        "joust_table": bytes([10, 3]) + i16(95) + score_file({10: [(140, 1), (100, 2), (90, 3), (80, 4)]}),
        "foreign_and_twice": bytes([10, 0]) + i16(958)
        + score_file({10: [(999, 1), (980, -7), (960, 2), (950, 1), (940, 3)], 0: [(100, 150), (90, 4)]}),
        "unsorted_short": bytes([0, 5]) + i16(-20) + score_file({0: [(10, 1), (50, 2), (-30, 3)]})[:45],
    },
    "item_records": {
        "potion_and_ring": i16(20) + i16(3) + bytes([34 - 6, 3, 34 + 1, 2] + [0, 0] * 18) + bytes([1])
        + i16(2 + 701) + b"\x01\x00" + treasure_record("Ring of Mending", dice=(1, 1, 2, 0, 1, 1, 1, 1))
        + b"\x10\x00" + b"".join(treasure_record(f"Special {n}") for n in range(1, 8)),
        "missing_items": i16(60) + i16(0) + bytes([34 + 9, 1, 34 - 20, 5] + [0, 0] * 18) + bytes([0]) + i16(0),
    },
    "action_files": {
        "telegram": i16(60) + i16(60) + i16(3) + b"\x00"
        + action_record("`Bright Green`Brynna`Dark Green` : well met\n\r", "         again`Dark Green`\n\r"),
        "blows_and_a_cut_record": i16(15) + i16(100) + i16(3) + b"\x01"
        + action_record("`bright red`A blow!", changes=(-30, 0, 1, 70000, -5, 1500, 1, 2, 3, 4, 5, 6, 7))
        + action_record("A long name arriving: Sir Bartholomew the Bold has arrived at The Brenwick Tournament!")
        + action_record("cut short")[:200],
        "less_than_a_record": i16(60) + i16(60) + i16(1) + b"\x00" + b"half a record",
    },
    "presence_records": {
        "brynna_in_chat": bytes([1 | 4 << 2]) + b"ryn\x00Tobin the Grey\x00" + presence("Brynna"),
        "by_number_plain": bytes([2 | 20 << 2]) + b"2\x00\x00" + presence("Old Tobin", "LORD's Inn", 2),
        "unterminated": bytes([4 << 2]) + b"x\x00\x00" + b"A" * 63,
    },
    "chat_keywords": {
        "log_on": bytes([0]) + b"LOGONNOW!\x00Sir Test\x00\x00",
        "table_word": bytes([1 | 2]) + b"\x00" + bytes([5, 1, 0, 1, 0, 1, 1, 0]) + b"Brynna\x00\x03",
        "unknown_with_format": bytes([0]) + b"%s%n%x\x00%s %n\x00\x02",
        "npc_acts": bytes([1 | 4 | 8]) + b"\x00" + bytes([12, 0, 0]) + b"Grendel\x00\x01",
    },
    "configuration": {
        "as_written": crlf(["SysopName Test Sysop", "SystemName Test BBS", "BBSDir /bbs/lord/", "Nodes 4",
                            "Total_NPCs 10", ";DisableLogging", ";FALSE", "ShowUninstalled FALSE", "MBBS FALSE",
                            "PollTime 50", "Multitasker NONE"]),
        "by_hand": b"; mine\nNodes 4 ; four\r\nInactivityTimeout 120\r\n  sysopname   Me  \r\nDoorDir /tmp\r\n"
                   b"BBSDir C:\\LORD\\\r\nDisableLogging\r\n;TRUE\r\nMultitasker win\rjunk\nNodes 6",
    },
    "hand_over": {
        "local_ansi": b"; test node\r\nLOCAL\r\n0\r\nPORT 3F8 4\x00"
        + crlf(["3", "RIP NO", "FAIRY YES", "60", "Sir Test", "Test", "Caller", "0", "0", "0", "INTERNAL",
                "Test node", "CLEAN MODE OFF"]),
        "remote_fossil": b"COM2\nFOSSIL\n\x00"
        + b"\n".join([b"5", b"RIP YES", b"FAIRY NO", b"99999", b"%s%n", b"", b"Last", b"2", b"38400",
                      b"57600", b"FOSSIL", b"status", b"CLEAN MODE ON"]),
    },
    "screens": {
        "ansi": b"\x00\x1b[2J\x1b[1;33mThe Brenwick Tournament\x1b[0m\r\n\x1b[10;20H\x1b[44;37mboxed\x1b[s\x1b[5C"
                b"\x1b[u\x1b[K\r\n\x1a SAUCE",
        "avatar": b"\x01\x0c\x16\x01\x1eAVATAR\x16\x08\x05\x0a\x19-\x10 done",
        "plain": b"\x02Plain text\r\nwith lines\nand a\tTab and \x08backspace" + b"x" * 200,
    },
    "archives": {
        "ansi_screen": b"\x01QARNMAIN\x00" + b"\x1b[2J\x1b[1;32mWelcome\r\n\x1b[0mto the fair\r\n",
        "plain_screen": b"\x00SCORLIST\x00Rank Name Score\r\nline two\r\n",
        "packed_archive": b"\x01X\x00@#junk\r\n  leading blanks\r\n",
    },
}


def main():
    for harness, seeds in SEEDS.items():
        folder = CORPUS / harness
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
