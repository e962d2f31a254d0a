"""The kit's shadow screen equals what a BBS terminal shows after the same bytes, cell for cell.

tests/driver/kitdrive runs the kit for an ANSI caller through a long seeded mix of output operations
(coloured text, cursor moves, screen files with ANSI, rectangle copies, windows, saved screens, game
frames with strips of random colours that scroll) and writes the bytes sent plus snapshots of its
shadow screen; the bytes go through the harness's terminal and every snapshot is compared with the
terminal at that point. Each seed runs for an ANSI.SYS terminal and for a cterm with row shifts and
margins (parts of the screen scrolled inside them).
"""
import subprocess

import pytest

from bbs_terminal import BbsTerminal, cp437_byte
from conftest import BUILD

OPERATIONS = 1500
SEEDS = [1, 2, 3, 7, 42, 1234, 99991, 31337]


def read_snapshots(path):
    snapshots = []
    lines = path.read_text().splitlines()
    for i in range(0, len(lines), 26):
        _, offset, row, column = lines[i].split()
        rows = [bytes.fromhex(line) for line in lines[i + 1:i + 26]]
        snapshots.append((int(offset), (int(row), int(column)), rows))
    return snapshots


def differences(terminal, rows, cursor):
    screen = terminal.screen
    found = []
    for r, data in enumerate(rows, start=1):
        for c in range(1, 81):
            want_ch, want_attrib = data[(c - 1) * 2], data[(c - 1) * 2 + 1]
            got_ch, got_attrib = cp437_byte(screen.cell(r, c).char), screen.attrib(r, c)
            if (got_ch, got_attrib) != (want_ch, want_attrib):
                found.append(f"{r},{c}: shadow {want_ch:02x}/{want_attrib:02x} terminal {got_ch:02x}/{got_attrib:02x}")
    if screen.position != cursor:
        found.append(f"cursor: shadow {cursor} terminal {screen.position}")
    return found


@pytest.fixture
def kitdrive_bin():
    path = BUILD / "tests" / "driver" / "kitdrive"
    assert path.exists(), f"build the test driver first: {path}"
    return path


@pytest.mark.parametrize("row_shifts", [False, True], ids=["ansi_sys", "cterm"])
@pytest.mark.parametrize("seed", SEEDS)
def test_shadow_screen_equals_the_terminal(kitdrive_bin, tmp_path, seed, row_shifts):
    terminal_kind = ["shifts"] if row_shifts else []
    subprocess.run([str(kitdrive_bin), str(seed), str(OPERATIONS), str(tmp_path), *terminal_kind], check=True,
                   timeout=900)  # a guard against a hang only: the sanitizer build plans frames slowly
    sent = (tmp_path / "sent.bin").read_bytes()
    snapshots = read_snapshots(tmp_path / "shadow.txt")
    assert len(snapshots) > OPERATIONS // 20

    terminal = BbsTerminal(row_shifts=row_shifts, margins=row_shifts)
    fed = 0
    for number, (offset, cursor, rows) in enumerate(snapshots):
        terminal.feed(sent[fed:offset])
        fed = offset
        found = differences(terminal, rows, cursor)
        assert not found, f"seed {seed}, snapshot {number} (byte {offset}):\n" + "\n".join(found[:20])
    assert len(sent) > 20000  # the run drew plenty
