#!/usr/bin/env python3
"""Writes the replay harness's seed corpus (corpus/replays): recordings in the kept file's layouts, the
current format (2) and the first (1), which the program still reads."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "replays")
ANSI, AVATAR, RIP = 1, 2, 4


def number(value):
    """7 bits a byte, the lowest first, the top bit set on all bytes but the last."""
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def zigzag(value):
    return value * 2 if value >= 0 else -value * 2 - 1


def body(frames, keys, clock):
    out = number(frames) + number(len(keys)) + number(len(clock))
    frame, read = 0, -1
    for key_frame, key_read, key in keys:
        step = key_frame - frame
        skipped = key_read - read - 1 if step == 0 else key_read
        out += number(step * 2 + (1 if skipped else 0))
        if skipped:
            out += number(skipped)
        out += key.encode("latin-1")
        frame, read = key_frame, key_read
    last, i = 0, 0
    while i < len(clock):
        run = 1
        while i + run < len(clock) and clock[i + run] == clock[i]:
            run += 1
        out += number(run) + number(zigzag(clock[i] - last))
        last = clock[i]
        i += run
    return out


def recording(table, account, score, seed, frames, keys, clock, rules=1, terminal=ANSI, fmt=2):
    head = b"QRP\x1a" + struct.pack("<HHhhhBBI", fmt, rules, table, account, score, terminal, 0, seed)
    if fmt == 2:
        data = body(frames, keys, clock)
        whole = head + struct.pack("<I", len(data)) + data
    else:
        whole = head + struct.pack("<III", frames, len(keys), len(clock))
        for frame, read, key in keys:
            whole += struct.pack("<IHB", frame, read, ord(key))
        for reading in clock:
            whole += struct.pack("<q", reading)
    return whole + struct.pack("<I", zlib.crc32(whole))


def main():
    os.makedirs(HERE, exist_ok=True)
    river = [(0, 0, " ")] + [(f, 0, "4" if f % 3 else "6") for f in range(2, 120, 2)]
    joust = [(0, 0, " ")] + [(f, 0, "AL"[f % 2]) for f in range(1, 90)] + [(95, 0, " "), (95, 2, "A"), (150, 0, "q")]
    wall = [(0, 0, " ")] + [(f, 0, "8") for f in range(4, 200, 4)]
    wall_clock = [1_700_000_000 + n // 10 for n in range(240)]
    axes = [(0, 0, " "), (10, 0, "x"), (30, 0, " "), (40, 0, "q")]
    seeds = {
        "river_steered": recording(9, 0, 150, 12345, 200, river, []),
        "joust_struck": recording(10, 1, 40, 99, 300, joust, [1_000_000 + 30 * n for n in range(6)]),
        "wall_timed": recording(8, 2, 12, 7, 240, wall, wall_clock),
        "axe_plain": recording(1, 3, 25, 5, 60, axes, [], terminal=0),
        "river_avatar": recording(9, 5, 35, 3, 50, river[:20], [-5, 2**40, 2**40, -(2**62)], terminal=ANSI | AVATAR),
        "nothing_read": recording(7, 4, 1, 1, 0, [], []),
        "first_river_steered": recording(9, 0, 150, 12345, 200, river, [], fmt=1),
        "first_wall_timed": recording(8, 2, 12, 7, 240, wall, wall_clock, fmt=1),
        "first_axe_plain": recording(1, 3, 25, 5, 60, axes, [], terminal=0, fmt=1),
    }
    seeds["cut_short"] = seeds["river_steered"][:50]
    seeds["first_cut_short"] = seeds["first_river_steered"][:50]
    for name in os.listdir(HERE):
        os.remove(os.path.join(HERE, name))
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
