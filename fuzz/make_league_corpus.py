#!/usr/bin/env python3
"""Writes the league packet harness's seed corpus (corpus/league_packets): packets in the league's layout,
signed with the harness's key, and a few that are not."""
import hashlib
import hmac
import os
import struct

from make_replay_corpus import recording

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "league_packets")
KEY = b"the fuzzing league's shared key"


def text(value):
    raw = value.encode("cp437")
    return bytes([len(raw)]) + raw


def packet(kind, league, sender, sequence, entries, key=KEY):
    body = b"QLP\x1a" + struct.pack("<HB", 1, kind) + text(league) + text(sender) + struct.pack("<QH", sequence,
                                                                                                 len(entries))
    for table, score, date, player, bbs, origin, rec in entries:
        body += struct.pack("<BhI", table, score, date) + text(player) + text(bbs) + text(origin)
        body += struct.pack("<I", len(rec)) + rec
    return body + hmac.new(key, body, hashlib.sha256).digest()


def main():
    os.makedirs(HERE, exist_ok=True)
    river = recording(9, 0, 150, 12345, 200, [(0, 0, " ")] + [(f, 0, "46"[f % 2]) for f in range(2, 60, 2)], [])
    axe = recording(1, 3, 25, 5, 60, [(0, 0, " "), (10, 0, "x"), (30, 0, " "), (40, 0, "q")], [])
    scores = packet(1, "Kelmora Cup", "2:250/7", 1797589303,
                    [(9, 150, 20261217, "Brynna", "The Far Tower", "2:250/7", river),
                     (1, 25, 20261216, "Quinn", "The Far Tower", "2:250/7", axe)])
    seeds = {
        "member_scores": scores,
        "hub_tables": packet(2, "Kelmora Cup", "2:250/1", 42,
                             [(9, 150, 20261217, "Brynna", "The Far Tower", "2:250/7", river),
                              (9, 120, 20261215, "Sir Test", "Hub BBS", "2:250/1.3", river)]),
        "empty": packet(1, "Kelmora Cup", "21:1/101", 7, []),
        "wrong_key": packet(1, "Kelmora Cup", "2:250/7", 1, [], key=b"another key entirely"),
        "cut_short": scores[:len(scores) // 2],
        "control_bytes": packet(1, "Kelmora Cup", "2:250/7", 1,
                                [(9, 150, 20261217, "Bry\x1bnna", "The Far Tower", "2:250/7", river)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
