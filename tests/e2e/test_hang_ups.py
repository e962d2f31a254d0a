"""Callers who hang up at random moments: SIGHUP, a terminal closed under the program, the end of its
input, or SIGHUP while the program's writes wait on a terminal nobody reads, during the start, in each of
the three events, in the river while another process holds the score file (the hang-up may fall in the
score's wait for it), in the pack, while a spell is cast, at the courier and while a telegram is written.
A SIGHUP is followed by the BBS's SIGKILL five seconds later. Every trial is a fresh demo world; afterwards
LORD's files and the module's say the same thing: the fee taken at most once and only with its game (and
saved before a score's entry began), no spell bonus left in the record, nothing else of the caller or
anybody else changed, the record and INFO.1 written back, the node free.

The trials are drawn from a seed (printed; QARNAIR_HANGUP_SEED=N repeats them); QARNAIR_HANGUP_TRIALS sets
their number (200) and QARNAIR_HANGUP_PARALLEL how many of a shard run at once (6). The one seeded sequence
is dealt out to SHARDS tests, each trial to one, so that parallel workers share them out."""
import concurrent.futures
import fcntl
import os
import random
import signal
import struct
import time
from collections import Counter

import pytest

from caller import Caller
from test_demo import make_demo
from world import RECORD_SIZE, hold_file, read_record

TRIALS = int(os.environ.get("QARNAIR_HANGUP_TRIALS", "200"))
SEED = int(os.environ.get("QARNAIR_HANGUP_SEED") or random.randrange(1, 100000))
PARALLEL = int(os.environ.get("QARNAIR_HANGUP_PARALLEL", "6"))
SHARDS = 10

MAIN_MENU = "What do you do?"
COURTYARD = ")uit for the day"
FEE_QUESTION = "Do you pay the fee"
PACK = "You carefully open your pack to examine your belongings."
CARRIER_LOST = 11
EXTENSION_SIZE = 720
PACK_BYTES = 80           # twenty slots of (item, uses)
GOLD, BANK, FEE = 2500, 10000, 160  # Sir Demo's purse, and the fee at his level 5
HURT = 30                 # hit points of a caller who needs a potion
PLANE_SHIFT = {-22: 1, -23: 2, -25: 1}  # reagent: uses a cast of FGGI spends
EVENT_OF_KEY = {"J": 10, "H": 0, "R": 9}


def play(keys, times):
    """Keys of a game, one every few tenths of a second: never Y, so no second fee is ever paid."""
    return [(keys[i % len(keys)], None) for i in range(times)]


def event_steps(key, marker, game_keys):
    return [("E", COURTYARD), (key, marker), ("n", FEE_QUESTION), ("Y", None), (" ", None)] + play(game_keys, 40)


SCENARIOS = {
    "joust": event_steps("J", "You take your steed up to", " AL"),
    "horse race": event_steps("H", "You take your steed up to the starting gate", "AL"),
    "river rapids": event_steps("R", "You approach the river and pick out a raft.", "46"),
    "pack": [("C", PACK), ("1", "Use which item (A - T) ?"), ("A", "uses left."), (" ", PACK)],
    "spell": [("C", PACK), ("3", "in the spell (<Enter> Cancels):"), ("FGGI\r", "the Plane Shift spell!"), (" ", PACK)],
    "courier": [("P", "provide for you?"), ("D", "Deposit how many"), ("1000\r", "leaves to make the deposit."),
                (" ", MAIN_MENU)],
    "telegram": [("S", "Send a Telegram to which node"), ("2\r", "Telegram to Node 2."), ("hung up\r", None),
                 ("\r", MAIN_MENU)],
}
# The river played to its score's entry while another process holds QARNINFO.DAT: the entry waits.
SCENARIOS["river, score file held"] = event_steps("R", "You approach the river and pick out a raft.", " ")[:4] + [
    (" ", "You hit the river bank!!!"), ("\r", "Your total score is"), (" ", None)]
HELD = "river, score file held"
# A BBS's hang-up: SIGHUP, then SIGKILL this many seconds later if the program is still there.
BBS_KILLS_AFTER = 5
HOW = ("SIGHUP", "closed terminal", "end of input", "SIGHUP on a full terminal")


def live_node_2(kelmora):
    """A caller on node 2, alive for the trial: the presence file held locked, as a visit holds it."""
    path = kelmora / "ZEP_IGMS.2"
    path.write_bytes(b"Brynna".ljust(61, b"\0") + struct.pack("<h", 1))
    handle = open(path, "rb+")
    fcntl.lockf(handle, fcntl.LOCK_SH)
    return handle


def snapshot(folder):
    lord, kelmora = folder / "lord", folder / "kelmora"
    files = {"PLAYER.DAT": lord / "PLAYER.DAT", "PLAYERS.INV": kelmora / "PLAYERS.INV",
             "QARNINFO.DAT": kelmora / "QARNINFO.DAT", "INFO.1": lord / "INFO.1"}
    return {name: path.read_bytes() if path.exists() else b"" for name, path in files.items()}


def slots(extension):
    return [struct.unpack_from("<hh", extension, 4 * slot) for slot in range(20)]


def uses_of(pack, item):
    return sum(uses for slot_item, uses in pack if slot_item == item)


def tables(data):
    return [[struct.unpack_from("<hh", data, 40 * event + 4 * k) for k in range(10)] for event in range(15)]


def check_common(folder, before, after, status, during_start):
    problems = []
    kelmora = folder / "kelmora"
    if status != CARRIER_LOST and not (during_start and status == -signal.SIGHUP):
        problems.append(f"exit status {status}")
    presence = kelmora / "ZEP_IGMS.1"
    if presence.exists():
        with open(presence, "rb+") as handle:
            try:
                fcntl.lockf(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                problems.append("the node is still held")
        if not during_start:
            problems.append("the presence file is left")
    if (kelmora / "ACTTEMP.1").exists():
        problems.append("ACTTEMP.1 is left")
    old_lines, new_lines = before["INFO.1"].split(b"\r\n"), after["INFO.1"].split(b"\r\n")
    if len(new_lines) != len(old_lines) or [l for i, l in enumerate(new_lines) if i != 4] != \
            [l for i, l in enumerate(old_lines) if i != 4] or not 0 <= int(new_lines[4]) <= int(old_lines[4]):
        problems.append(f"INFO.1 written back wrong: {after['INFO.1']!r}")
    players = len(before["PLAYER.DAT"]) // RECORD_SIZE
    if after["PLAYER.DAT"][RECORD_SIZE:] != before["PLAYER.DAT"][RECORD_SIZE:] or len(after["PLAYER.DAT"]) != len(
            before["PLAYER.DAT"]):
        problems.append("another player's record changed")
    if after["PLAYERS.INV"][EXTENSION_SIZE:] != before["PLAYERS.INV"][EXTENSION_SIZE:]:
        problems.append("another player's pack changed")
    if after["PLAYERS.INV"][PACK_BYTES:EXTENSION_SIZE] != before["PLAYERS.INV"][PACK_BYTES:EXTENSION_SIZE]:
        problems.append("the caller's extension record changed besides the pack")
    return problems, players


def changed_fields(before, after):
    old, new = read_record(before["PLAYER.DAT"], 0), read_record(after["PLAYER.DAT"], 0)
    return {field for field in old if field != "on_now" and old[field] != new[field]}, old, new


def check_scenario(name, folder, before, after):
    """What the scenario may have changed, either way the hang-up fell."""
    problems = []
    changed, old, new = changed_fields(before, after)
    old_pack, new_pack = slots(before["PLAYERS.INV"]), slots(after["PLAYERS.INV"])
    allowed = set()
    score_tables_changed = [e for e, (a, b) in enumerate(zip(tables(before["QARNINFO.DAT"]),
                                                              tables(after["QARNINFO.DAT"]))) if a != b]
    if name in ("joust", "horse race", "river rapids", HELD):
        event = EVENT_OF_KEY[SCENARIOS[name][1][0]]
        allowed = {"gold"}
        if new["gold"] not in (GOLD, GOLD - FEE):
            problems.append(f"gold {new['gold']}: the fee is {FEE}, taken once")
        if score_tables_changed and (score_tables_changed != [event] or new["gold"] != GOLD - FEE):
            problems.append(f"tables {score_tables_changed} changed (gold {new['gold']})")
        if score_tables_changed:
            entries = [entry for entry in tables(after["QARNINFO.DAT"])[event] if entry[0] != 0]
            if [a for _, a in entries].count(0) != 1:
                problems.append(f"the caller's entries: {entries}")
    elif name == "pack":
        allowed = {"hit_points"}
        healed = (new["hit_points"], uses_of(new_pack, -6))
        if healed != (HURT, 3) and not (healed[0] > HURT and healed[1] == 2):
            problems.append(f"hit points and potions {healed}")
    elif name == "spell":
        spent = {item: uses_of(old_pack, item) - uses_of(new_pack, item) for item in PLANE_SHIFT}
        if spent not in ({item: 0 for item in PLANE_SHIFT}, PLANE_SHIFT):
            problems.append(f"reagents spent {spent}")
    elif name == "courier":
        allowed = {"gold", "bank"}
        if (new["gold"], new["bank"]) not in ((GOLD, BANK), (GOLD - 1000, BANK + 990)):
            problems.append(f"gold and bank {new['gold']}, {new['bank']}")
    elif name == "telegram":
        sent = (folder / "kelmora" / "ACTION.2")
        data = sent.read_bytes() if sent.exists() else b""
        if len(data) not in (0, 392) or (data and b"hung up" not in data[:120]):
            problems.append(f"telegrams on node 2: {len(data)} bytes")
    if name not in ("pack", "spell") and new_pack != old_pack:
        problems.append("the pack changed")
    if name == HELD and score_tables_changed:
        problems.append("a score entered while its file was held")
    if name not in ("joust", "horse race", "river rapids", HELD) and score_tables_changed:
        problems.append(f"tables {score_tables_changed} changed")
    if changed - allowed:
        problems.append(f"fields changed: {sorted(changed - allowed)} (defense {old['defense']} -> {new['defense']})")
    return problems


def run_trial(trial, qarnair_bin, root):
    index, name, how, cut, delay = trial
    folder = root / f"trial{index:03d}"
    folder.mkdir()
    make_demo(qarnair_bin, folder)
    if name == "pack":
        players = bytearray((folder / "lord" / "PLAYER.DAT").read_bytes())
        struct.pack_into("<h", players, 72, HURT)
        (folder / "lord" / "PLAYER.DAT").write_bytes(bytes(players))
    node_2 = live_node_2(folder / "kelmora") if name == "telegram" else None
    held = None
    if name == HELD:  # another process's lock on the score file, for the whole visit
        held = hold_file(folder / "kelmora" / "QARNINFO.DAT")
    before = snapshot(folder)
    caller = Caller(folder / "kelmora" / "qarnair", ["1", f"{folder}/lord/"], folder, how == "end of input")
    steps = SCENARIOS[name]
    reached = "start"
    if cut >= 0 and caller.wait_for(MAIN_MENU, timeout=30):
        reached = "main menu"
        for keys, marker in steps[:cut]:
            caller.send(keys)
            if marker is None:
                time.sleep(0.3)
            elif not caller.wait_for(marker):
                break
            reached = repr(keys)
        if cut < len(steps):
            caller.send(steps[cut][0])  # the hang-up falls somewhere in what this key starts
    time.sleep(delay)
    if how == "SIGHUP on a full terminal":
        caller.stop_reading()
        for _ in range(30):  # a key every tenth of a second: a menu drawn again for each, read by nobody
            caller.type_unread("x")
            time.sleep(0.1)
        caller.hang_up("SIGHUP")
    else:
        caller.hang_up(how)
    status = caller.wait_exit(timeout=BBS_KILLS_AFTER) if how.startswith("SIGHUP") else caller.wait_exit()
    after = snapshot(folder)
    if node_2:
        node_2.close()
    if held:
        held.close()
        # Every step taken: the closing box's key was typed, and the score's entry began its wait.
        if cut == len(steps) and reached == repr(steps[-1][0]) and \
                read_record(after["PLAYER.DAT"], 0)["gold"] != GOLD - FEE:
            problems_of_fee = ["the fee was not saved before the score's entry"]
        else:
            problems_of_fee = []
    else:
        problems_of_fee = []
    problems, _ = check_common(folder, before, after, status, cut < 0)
    problems += check_scenario(name, folder, before, after) + problems_of_fee
    return (name, how, reached, problems)


def seeded_trials():
    """The whole sequence of trials the seed draws, the same in every worker."""
    rng = random.Random(SEED)
    trials = []
    for index in range(TRIALS):
        name = rng.choice(sorted(SCENARIOS))
        # A few fall during the start, before the main menu; the rest anywhere in the scenario.
        cut = -1 if rng.random() < 0.05 else rng.randrange(len(SCENARIOS[name]) + 1)
        trials.append((index, name, rng.choice(HOW), cut, rng.uniform(0.0, 1.2)))
    return trials


@pytest.mark.parametrize("shard", range(SHARDS))
def test_hang_ups_at_random_moments_lose_nothing(tmp_path, qarnair_bin, shard):
    trials = seeded_trials()[shard::SHARDS]
    with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
        results = list(pool.map(lambda trial: run_trial(trial, qarnair_bin, tmp_path), trials))
    failed = [(trial, result) for trial, result in zip(trials, results) if result[3]]
    print(f"\nhang-up trials: {len(trials)} of {TRIALS}, shard {shard + 1} of {SHARDS} (seed {SEED}), failed {len(failed)}; "
          f"by scenario {dict(Counter(r[0] for r in results))}; by hang-up {dict(Counter(r[1] for r in results))}; "
          f"during the start {sum(1 for r in results if r[2] == 'start')}, at the main menu "
          f"{sum(1 for r in results if r[2] == 'main menu')}, later {sum(1 for r in results if r[2] not in ('start', 'main menu'))}")
    assert not failed, f"seed {SEED} (QARNAIR_HANGUP_SEED={SEED} repeats it):\n" + "\n".join(
        f"trial {trial[0]} {trial[1]}, {trial[2]}, cut {trial[3]} after {result[2]}: {result[3]}"
        for trial, result in failed[:20])
