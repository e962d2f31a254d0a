#!/usr/bin/env python3
"""Writes the replay harness's seed corpus (corpus/replays): recordings in the kept file's layout."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "replays")


def recording(table, account, score, seed, frames, keys, clock, rules=1, ansi=True, fmt=1):
    body = b"QRP\x1a" + struct.pack("<HHhhhBBIIII", fmt, rules, table, account, score, 1 if ansi else 0, 0, seed,
                                     frames, len(keys), len(clock))
    for frame, read, key in keys:
        body += struct.pack("<IHB", frame, read, ord(key))
    for reading in clock:
        body += struct.pack("<q", reading)
    return body + struct.pack("<I", zlib.crc32(body))


def main():
    os.makedirs(HERE, exist_ok=True)
    river = [(0, 0, " ")] + [(f, 0, "4" if f % 3 else "6") for f in range(2, 120, 2)]
    seeds = {
        "river_steered": recording(9, 0, 150, 12345, 200, river, []),
        "joust_struck": recording(10, 1, 40, 99, 300, [(0, 0, " ")] + [(f, 0, "AL"[f % 2]) for f in range(1, 90)]
                                  + [(95, 0, " "), (150, 0, "q")], [1_000_000 + 30 * n for n in range(6)]),
        "wall_timed": recording(8, 2, 12, 7, 240, [(0, 0, " ")] + [(f, 0, "8") for f in range(4, 200, 4)],
                                [1_700_000_000 + n // 10 for n in range(240)]),
        "axe_plain": recording(1, 3, 25, 5, 60, [(0, 0, " "), (10, 0, "x"), (30, 0, " "), (40, 0, "q")], [],
                               ansi=False),
        "nothing_read": recording(7, 4, 1, 1, 0, [], []),
    }
    cut = seeds["river_steered"][:50]
    seeds["cut_short"] = cut
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
