#!/usr/bin/python3
"""The soak: eight nodes of one world play scripted visits for minutes (the river rapids with its fee,
the score lists, the courier, the on-line list and telegrams to each other), while nodes are killed with
kill -9 at random and restarted, a caller now and then stops reading their screen (and types on) until
the BBS hangs up on them (SIGHUP, then SIGKILL five seconds later), another process holds the score
file for a second or two now and then, and `qarnair MAINTAIN` pays out again and again. At the end every
node journeys back, and the run is judged:

- qarncheck finds every shared file whole (records whole, tables best first with one entry per player,
  ACTION files whole records, no presence file left);
- every telegram sent to a visit that lived to the end was shown in it exactly once; none was shown
  twice, nor in a later visit on that node;
- every MAINTAIN run and every visit that was not killed or hung up on ended with errorlevel 0; every
  visit hung up on ended as a hang-up (11), before the BBS's kill; no node hung;
- every node's INFO file is whole, and no player holds a place in the river's table without a fee paid.

    tests/e2e/soak.py [--nodes 8] [--seconds 200] [--kill-every 3] [--seed N] [--build build]

prints its figures and ends with status 1 when anything failed. tests/e2e/test_soak.py runs a short one."""
import argparse
import os
import pathlib
import random
import re
import signal
import struct
import subprocess
import sys
import threading
import time
from collections import Counter

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from caller import Caller  # noqa: E402
from world import World, extension_record, hold_file, lord_record, read_record  # noqa: E402

MAIN_MENU = "What do you do?"
INCOMING = "Incoming Inter-IGM Announcement"
COURTYARD = ")uit for the day"
FEE_QUESTION = "Do you pay the fee"
PACK = "You carefully open your pack to examine your belongings."
DEFENSE, STRENGTH = 40, 30   # every player's, without a spell
PLANE_SHIFT_REAGENTS = (-22, -23, -25)  # F, G, I of FGGI: a defense bonus while the spell lasts
TELEGRAM_ID = re.compile(rb"soak (\d+)-(\d+) \.")
STUCK_AFTER = 60.0  # seconds a node may take to show what it must show next
CARRIER_LOST = 11
BBS_KILLS_AFTER = 5.0  # seconds between a BBS's SIGHUP and its SIGKILL
START_GOLD, START_BANK = 5_000_000, 1000
RIVER = 9


class Stuck(Exception):
    pass


class Gone(Exception):
    """The node's program ended (killed, or it ended by itself)."""


class Visit:
    """One run of the program on a node: from its start to its end."""

    def __init__(self, node, number, started):
        self.node = node
        self.number = number
        self.started = started
        self.ended = None
        self.killed = False
        self.hung_up = False  # the BBS hung up on a caller who stopped reading
        self.status = None
        self.output = b""


class Node(threading.Thread):
    """A caller on one node, playing scripted visits until the soak winds down."""

    def __init__(self, soak, node):
        super().__init__(daemon=True)
        self.soak = soak
        self.node = node
        self.rng = random.Random(soak.seed * 100 + node)
        self.caller = None
        self.visit = None
        self.visits = []
        self.sequence = 0
        self.problems = []
        self.idle = threading.Event()
        self.lock = threading.Lock()
        self.windows_answered = 0

    # ---- The program ----

    def start_visit(self):
        world = self.soak.world
        self.caller = Caller(world.program, [str(self.node), f"{world.lord}/"], world.root, pipes=False)
        with self.lock:
            self.visit = Visit(self.node, len(self.visits), time.monotonic())
            self.visits.append(self.visit)
            self.visit.process = self.caller.process

    def end_visit(self, killed):
        visit = self.visit
        status = self.caller.wait_exit(timeout=30)
        visit.ended = time.monotonic()
        visit.killed = killed or visit.killed
        visit.status = status
        with self.caller.lock:
            visit.output = bytes(self.caller.output)

    def kill(self):
        """kill -9, from the soak's killer."""
        with self.lock:
            if self.visit and self.visit.ended is None and not self.idle.is_set() and not self.visit.hung_up:
                self.visit.killed = True
                self.visit.process.send_signal(signal.SIGKILL)
                return True
        return False

    # ---- Waiting for the screen, answering what other nodes send ----

    def answer_incoming(self, text):
        """A window of an action from another node: a key, then the next window or the screen under it."""
        if INCOMING not in text:
            return False
        self.caller.send(" ")
        self.windows_answered += 1
        deadline = time.monotonic() + 3
        while self.caller.screen_text() == text and time.monotonic() < deadline:
            if not self.caller.alive():
                raise Gone()
            time.sleep(0.02)
        return True

    def wait_for(self, *texts, timeout=STUCK_AFTER):
        """Waits until one of texts shows (answering incoming windows meanwhile); returns it."""
        deadline = time.monotonic() + timeout
        while True:
            if not self.caller.alive():
                raise Gone()
            screen = self.caller.screen_text()
            if not self.answer_incoming(screen):
                for text in texts:
                    if text in screen:
                        return text
            if time.monotonic() > deadline:
                raise Stuck(f"node {self.node} waited {timeout:.0f}s for {texts}:\n{screen}")
            time.sleep(0.03)

    def step(self, keys, *then, before=None):
        """Sends keys and waits for one of then. A window that comes up just as a menu reads its key takes
        the key for itself, and a key typed while a prompt's screen is still pausing before its question is
        thrown away by the question's key wait: when the prompt (before) still shows once such a window is
        gone, or seconds later with the program waiting, or the screen is as it was before the key, the key
        goes again."""
        self.caller.settle()
        unanswered = self.caller.screen_text()
        self.caller.send(keys)
        time.sleep(0.15)
        if not then:
            return None
        deadline = time.monotonic() + STUCK_AFTER
        while True:
            try:
                return self.wait_for(*then, timeout=3)
            except Stuck:
                if time.monotonic() > deadline:
                    raise Stuck(f"node {self.node} waited {STUCK_AFTER:.0f}s after {keys!r} for {then}:\n"
                                f"{self.caller.screen_text()}")
                screen = self.caller.screen_text()
                if before and before in screen or screen == unanswered:
                    self.caller.send(keys)  # after the program settles: it waits for a key

    # ---- What a caller does ----

    def river(self):
        self.step("E", COURTYARD, before=MAIN_MENU)
        self.step("R", "Do you need instructions", before=COURTYARD)
        self.step("n", FEE_QUESTION, before="Do you need instructions")
        if self.step("Y", "You shove off", "Press any key", "enough gold", before=FEE_QUESTION) != "You shove off":
            self.step(" ", COURTYARD)
        else:
            self.caller.send(" ")
            time.sleep(0.5)
            while True:  # the raft goes until it hits a bank; then the boxes and the table
                shown = self.wait_for("<Enter/Return>", "Press the spacebar", "Press any key", FEE_QUESTION)
                if shown == FEE_QUESTION:
                    break
                self.caller.send("\r" if shown == "<Enter/Return>" else " ")
                time.sleep(0.3)
            self.step("N", COURTYARD, before=FEE_QUESTION)
        self.step("Q", MAIN_MENU, before=COURTYARD)

    def scores(self):
        self.step("A", "Your squire looks at you", before=MAIN_MENU)
        self.step(self.rng.choice("AJKT"), "Press any key to continue", before="Your squire looks at you")
        self.step(" ", "Your squire looks at you")
        self.step("Q", MAIN_MENU, before="Your squire looks at you")

    def courier(self):
        self.step("P", "provide for you?", before=MAIN_MENU)
        if self.rng.random() < 0.5:
            self.step("D", "Deposit how many")
        else:
            self.step("W", "Withdraw how many")
        self.step(f"{self.rng.randint(1, 50)}\r", "Press any key", "leaves", MAIN_MENU)
        if not self.caller.shows(MAIN_MENU):
            self.step(" ", MAIN_MENU)

    def spell(self):
        """Plane Shift: a defense bonus for the visit, never saved into the record, however the visit ends."""
        self.step("C", PACK, before=MAIN_MENU)
        self.step("3", "in the spell (<Enter> Cancels):", before=PACK)
        self.step("FGGI\r", "the Plane Shift spell!", "The spell failed", "Press a key")
        self.step(" ", PACK)
        self.step("\r", MAIN_MENU, before=PACK)

    def on_line_list(self):
        self.step("L", "List of Players and NPCs On-line", before=MAIN_MENU)
        while self.step(" ", MAIN_MENU, "Press any key to continue") != MAIN_MENU:  # a page of 18 lines each
            pass

    def telegram(self):
        target = self.rng.choice([n for n in range(1, self.soak.nodes + 1) if n != self.node])
        self.step("S", "Send a Telegram to which node", before=MAIN_MENU)
        shown = self.step(f"{target}\r", f"Telegram to Node {target}.", "Invalid Node Number")
        if shown != f"Telegram to Node {target}.":
            self.step(" ", "Send a Telegram to which node")
            self.step("Q\r", MAIN_MENU)
            return
        self.sequence += 1
        ident = f"{self.node}-{self.sequence}"
        typed = time.monotonic()
        self.caller.send(f"soak {ident} .\r")
        shown = self.step("\r", MAIN_MENU, "any more:")
        sent = shown == MAIN_MENU
        if not sent:
            self.step(" ", MAIN_MENU)
        self.soak.telegram(self.node, ident, target, typed, time.monotonic(), sent)

    def stall(self):
        """The caller stops reading the screen and types on; the BBS hangs up on them: SIGHUP, and SIGKILL
        if the program is still there five seconds later. The visit must end as a hang-up, saved."""
        with self.lock:
            if self.visit.killed:
                raise Gone()
            self.visit.hung_up = True
        self.caller.stop_reading()
        for _ in range(self.rng.randint(10, 40)):  # the main menu drawn again for each key, read by nobody
            self.caller.type_unread("x")
            time.sleep(0.1)
        self.caller.process.send_signal(signal.SIGHUP)
        try:
            self.caller.process.wait(BBS_KILLS_AFTER)
        except subprocess.TimeoutExpired:
            self.caller.process.kill()
        raise Gone()

    ACTIVITIES = ("river", "scores", "courier", "on_line_list", "spell", "telegram", "telegram")
    STALL_CHANCE = 0.04  # of each activity: the visit ends, so seldom, or few visits would live to the end

    def journey_back(self):
        """J at the main menu; a window that came in first takes the J as its key, so J until it ends."""
        deadline = time.monotonic() + STUCK_AFTER
        while self.caller.alive():
            if time.monotonic() > deadline:
                raise Stuck(f"node {self.node} does not journey back:\n{self.caller.screen_text()}")
            try:
                self.wait_for(MAIN_MENU)
            except Gone:
                return
            self.caller.send("J")
            end = time.monotonic() + 2
            while self.caller.alive() and time.monotonic() < end:
                time.sleep(0.05)

    # ---- A node's life ----

    def run(self):
        try:
            while True:  # a visit killed is started again, also while the soak winds down
                self.start_visit()
                try:
                    self.wait_for(MAIN_MENU, timeout=STUCK_AFTER)
                    while not self.soak.winding_down.is_set():
                        if self.rng.random() < self.STALL_CHANCE:
                            self.stall()
                        getattr(self, self.rng.choice(self.ACTIVITIES))()
                    self.idle.set()
                    self.soak.all_idle.wait()
                    self.wait_for(MAIN_MENU)
                    end = time.monotonic() + 3  # the last telegrams to this node arrive
                    while time.monotonic() < end:
                        self.wait_for(MAIN_MENU)
                        time.sleep(0.1)
                    self.journey_back()
                    self.end_visit(killed=False)
                    return
                except Gone:
                    self.end_visit(killed=False)
                    if self.visit.hung_up:
                        if self.visit.status != CARRIER_LOST:
                            self.problems.append(f"node {self.node} visit {self.visit.number} hung up on ended with "
                                                 f"{self.visit.status}")
                    elif not self.visit.killed:
                        self.problems.append(f"node {self.node} visit {self.visit.number} ended by itself: "
                                             f"{self.visit.status}")
                    time.sleep(self.rng.uniform(0.2, 1.5))
        except Stuck as stuck:
            self.problems.append(f"HANG {stuck}")
            self.caller.process.kill()
            self.end_visit(killed=True)
        finally:
            self.idle.set()


class Soak:
    def __init__(self, build, root, nodes, seconds, kill_every, seed):
        self.build = pathlib.Path(build)
        self.nodes = nodes
        self.seconds = seconds
        self.kill_every = kill_every
        self.seed = seed
        self.world = self.make_world(pathlib.Path(root))
        self.winding_down = threading.Event()
        self.all_idle = threading.Event()
        self.telegrams = []
        self.telegram_lock = threading.Lock()
        self.kills = 0
        self.holds = 0
        self.maintain_runs = []

    def make_world(self, root):
        world = World(root, self.build)
        players = [dict(World.PLAYERS[0], gold=START_GOLD, bank=START_BANK, level=6, defense=DEFENSE, strength=STRENGTH)]
        players += [dict(name=f"Knight {n}", real_name=f"Knight {n} Real", level=5 + n % 6, hit_points=100,
                         max_hit_points=100, gold=START_GOLD, bank=START_BANK, horse=1, defense=DEFENSE, strength=STRENGTH)
                    for n in range(1, self.nodes)]
        world.player_file.write_bytes(b"".join(lord_record(**p) for p in players))
        packs = b""
        for player in players:  # the reagents of Plane Shift, plenty of them
            record = bytearray(extension_record("A knight at the fair.", player["real_name"][0]))
            for slot, item in enumerate(PLANE_SHIFT_REAGENTS):
                struct.pack_into("<hh", record, 4 * slot, item, 999)
            packs += bytes(record)
        (world.kelmora / "PLAYERS.INV").write_bytes(packs)
        # The item files of the demo world: the reagents' names.
        demo = root / "demo"
        subprocess.run([str(self.build / "tools" / "mkdemo"), str(demo), str(self.build / "qarnair")], check=True,
                       capture_output=True, timeout=60)
        for items in ("TREASURE.DAT", "SPECIAL.DAT"):
            (world.kelmora / items).write_bytes((demo / "kelmora" / items).read_bytes())
        config = world.kelmora / "KELMORA.CFG"
        config.write_bytes(config.read_bytes().replace(b"Nodes 4", f"Nodes {self.nodes}".encode()))
        for node in range(2, self.nodes + 1):
            world.add_node(node, account=node - 1, handle=f"Knight {node - 1}")
        return world

    def telegram(self, sender, ident, target, typed, done, sent):
        with self.telegram_lock:
            self.telegrams.append(dict(sender=sender, ident=ident, target=target, typed=typed, done=done, sent=sent))

    def killer(self, nodes, rng):
        while not self.winding_down.wait(rng.uniform(0.5, 1.5) * self.kill_every):
            if rng.choice(nodes).kill():
                self.kills += 1

    def hold_scores(self, rng):
        """Another process holds QARNINFO.DAT now and then, as a node does while it enters a score: the
        nodes that want it wait."""
        while not self.winding_down.wait(rng.uniform(2.0, 6.0)):
            with hold_file(self.world.kelmora / "QARNINFO.DAT"):
                self.holds += 1
                time.sleep(rng.uniform(0.5, 2.5))

    def maintain(self):
        while not self.winding_down.wait(2.0):
            done = subprocess.run([str(self.world.program), "MAINTAIN"], cwd=self.world.root, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=60)
            self.maintain_runs.append(done.returncode)

    def run(self):
        rng = random.Random(self.seed)
        nodes = [Node(self, n) for n in range(1, self.nodes + 1)]
        for node in nodes:
            node.start()
            time.sleep(0.3)
        self.world.write_scores({})
        helpers = [threading.Thread(target=self.killer, args=(nodes, rng), daemon=True),
                   threading.Thread(target=self.hold_scores, args=(random.Random(self.seed + 1),), daemon=True),
                   threading.Thread(target=self.maintain, daemon=True)]
        for helper in helpers:
            helper.start()
        time.sleep(self.seconds)
        self.winding_down.set()
        for helper in helpers:
            helper.join()
        for node in nodes:
            node.idle.wait(STUCK_AFTER * 2)
        self.all_idle.set()
        for node in nodes:
            node.join(STUCK_AFTER * 2)
        return self.judge(nodes)

    def judge(self, nodes):
        problems = [problem for node in nodes for problem in node.problems]
        visits = {node.node: node.visits for node in nodes}
        seen = Counter()  # (node, visit number, ident) -> windows
        for node_visits in visits.values():
            for visit in node_visits:
                for match in TELEGRAM_ID.finditer(visit.output):
                    if int(match[1]) != visit.node:  # not the node's own telegram, echoed as it was typed
                        seen[(visit.node, visit.number, f"{int(match[1])}-{int(match[2])}")] += 1
        shown_in = {}
        for (node, number, ident), count in seen.items():
            shown_in.setdefault(ident, []).append((node, number, count))
        figures = Counter()
        for telegram in self.telegrams:
            ident, target = telegram["ident"], telegram["target"]
            places = shown_in.get(ident, [])
            total = sum(count for _, _, count in places)
            figures["telegrams typed"] += 1
            if total > 1:
                problems.append(f"telegram {ident} to node {target} shown {total} times: {places}")
                figures["doubled"] += 1
            if any(node != target for node, _, _ in places):
                problems.append(f"telegram {ident} shown on another node than {target}: {places}")
            if not telegram["sent"]:
                figures["told not sent"] += 1
                if total:
                    problems.append(f"telegram {ident}: its sender was told it was not sent, but it was shown")
                continue
            figures["sent"] += 1
            # The visit on the target node that lived through the whole send.
            receivers = [v for v in visits[target] if v.started <= telegram["typed"] and
                         (v.ended is None or v.ended >= telegram["done"])]
            if len(receivers) != 1:
                figures["sent while the target restarted"] += 1
                continue
            receiver = receivers[0]
            shown_there = sum(count for node, number, count in places if number == receiver.number)
            if total and not shown_there:
                problems.append(f"telegram {ident} shown in a later visit on node {target}: {places}")
            if receiver.killed or receiver.hung_up:
                figures["sent to a visit killed or hung up on later"] += 1
                figures["... of those shown"] += shown_there
                continue
            figures["sent to a visit that lived to the end"] += 1
            if shown_there == 1:
                figures["... shown exactly once"] += 1
            else:
                figures["lost"] += 1
                problems.append(f"telegram {ident} to node {target} visit {receiver.number} shown {shown_there} times")
        all_visits = [v for node_visits in visits.values() for v in node_visits]
        for visit in all_visits:
            if not visit.killed and not visit.hung_up and visit.status != 0:
                problems.append(f"node {visit.node} visit {visit.number} ended with {visit.status}")
        failed_maintain = [code for code in self.maintain_runs if code != 0]
        if failed_maintain:
            problems.append(f"MAINTAIN ended with {failed_maintain}")
        records = self.world.player_file.read_bytes()
        for account in range(self.nodes):
            record = read_record(records, account)
            if (record["defense"], record["strength"]) != (DEFENSE, STRENGTH):
                problems.append(f"account {account}: defense {record['defense']}, strength {record['strength']}: "
                                f"a spell's bonus was saved")
        # A place in the river's table only with a fee paid: the fee reaches the record before the score
        # reaches the table, however the visit ended.
        for score, account in struct.iter_unpack("<hh", self.world.score_file.read_bytes()[40 * RIVER:40 * RIVER + 40]):
            record = read_record(records, account) if score else None
            if record and record["gold"] + record["bank"] >= START_GOLD + START_BANK:
                problems.append(f"account {account} holds {score} in the river's table without a fee paid")
        for node in range(1, self.nodes + 1):
            hand_over = (self.world.lord / f"INFO.{node}").read_bytes()
            if hand_over.count(b"\r\n") != 14:
                problems.append(f"INFO.{node} is not whole: {hand_over!r}")
        check = subprocess.run([str(self.build / "tools" / "qarncheck"), str(self.world.kelmora)],
                               capture_output=True, text=True, timeout=60)
        if check.returncode != 0:
            problems.append("qarncheck:\n" + check.stdout)
        figures["visits"] = len(all_visits)
        figures["killed (kill -9)"] = sum(1 for v in all_visits if v.killed)
        figures["hung up on after they stopped reading"] = sum(1 for v in all_visits if v.hung_up)
        figures["score file held by another process"] = self.holds
        figures["MAINTAIN runs"] = len(self.maintain_runs)
        return figures, problems, check.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--nodes", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=200)
    parser.add_argument("--kill-every", type=float, default=3.0, help="seconds between kill -9s, on average")
    parser.add_argument("--seed", type=int, default=random.randrange(1, 100000))
    parser.add_argument("--build", default=str(pathlib.Path(__file__).resolve().parents[2] / "build"))
    parser.add_argument("--root", help="where the world is made (a fresh temporary folder by default)")
    args = parser.parse_args()
    import tempfile
    root = args.root or tempfile.mkdtemp(prefix="qarnair-soak-")
    print(f"soak: {args.nodes} nodes, {args.seconds:.0f} s, a kill -9 every {args.kill_every} s or so, seed {args.seed}, "
          f"world in {root}", flush=True)
    figures, problems, check = Soak(args.build, root, args.nodes, args.seconds, args.kill_every, args.seed).run()
    for name, value in figures.items():
        print(f"  {name}: {value}")
    print(check)
    for problem in problems:
        print("PROBLEM:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
