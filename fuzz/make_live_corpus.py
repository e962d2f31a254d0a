#!/usr/bin/env python3
"""Writes the live-file harness's seed corpus (corpus/live_files): games as a node writes them while they
are played, whole, cut short and damaged."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "live_files")


def header(table, account, seed, rules=1, ansi=True, fmt=1, started=1_700_000_000):
    body = b"QLV\x1a" + struct.pack("<HHhhBBIq", fmt, rules, table, account, 1 if ansi else 0, 0, seed, started)
    return body + struct.pack("<I", zlib.crc32(body))


def entry(frame, reads, keys=(), clock=(), last=None):
    body = struct.pack("<BIHHH", 2 if last is not None else 1, frame, reads, len(keys), len(clock))
    for key_frame, read, key in keys:
        body += struct.pack("<IHB", key_frame, read, ord(key))
    for reading in clock:
        body += struct.pack("<q", reading)
    if last is not None:
        body += struct.pack("<Bh", 1 if last else 0, last or 0)
    sized = struct.pack("<H", len(body)) + body
    return sized + struct.pack("<I", zlib.crc32(sized))


def main():
    os.makedirs(HERE, exist_ok=True)
    race = header(0, 1, 4242) + entry(0, 0) + entry(0, 1, [(0, 0, " ")])
    for frame in range(1, 80):
        race += entry(frame, 0, [(frame - 1, 0, "AL"[frame % 2])] if frame > 1 else [], [1_000_000 + 25 * frame])
    joust = header(10, 2, 99) + entry(0, 0) + entry(0, 1, [(0, 0, " ")]) + entry(40, 0, [(f, 0, "A") for f in range(1, 40)])
    seeds = {
        "horse_race_going_on": race,
        "horse_race_over": race + entry(80, 1, [(80, 0, "q")], [], last=321),
        "joust_at_a_box": joust + entry(40, 1, [(40, 0, " ")]),
        "left_at_the_start": header(9, 0, 5) + entry(0, 0) + entry(0, 1, [(0, 0, "Q")], last=0),
        "header_only": header(8, 3, 7),
        "cut_in_an_entry": (joust + entry(41, 0, [(40, 0, "L")]))[:-5],
        "damaged_entry": joust[:60] + b"\xff" + joust[61:],
        "other_format": header(0, 1, 1, fmt=9) + entry(0, 0),
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
