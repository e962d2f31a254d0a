"""The harness's terminal behaves like a BBS caller's terminal where pyte alone would not."""
import pytest

from bbs_terminal import BbsTerminal, cp437_byte

# (name, bytes sent, checks: list of ((row, column), (char, fg, bg, bright, blink)), cursor afterwards)
CASES = [
    ("control range shows glyphs", b"\x01\x05\x0b\x0e\x16\x19\x1a\x7f", [
        ((1, 1), ("\u263a", 7, 0, False, False)), ((1, 2), ("\u2663", 7, 0, False, False)),
        ((1, 3), ("\u2642", 7, 0, False, False)), ((1, 8), ("\u2302", 7, 0, False, False))], (1, 9)),
    ("high half is CP437", b"\xda\xc4\xb7\xdb", [
        ((1, 1), ("\u250c", 7, 0, False, False)), ((1, 4), ("\u2588", 7, 0, False, False))], (1, 5)),
    ("text after a control glyph still shows", b"\x05abc", [((1, 4), ("c", 7, 0, False, False))], (1, 5)),
    ("form feed clears and homes", b"\x1b[31mabc\x0c", [((1, 1), (" ", 4, 0, False, False))], (1, 1)),
    ("save and restore position only", b"\x1b[5;6H\x1b[s\x1b[1;31m\x1b[9;9H\x1b[uX",
     [((5, 6), ("X", 4, 0, True, False))], (5, 7)),
    ("clear screen homes", b"\x1b[10;10H\x1b[44m\x1b[2J", [((25, 80), (" ", 7, 1, False, False))], (1, 1)),
    ("flashing kept", b"\x1b[5;33mX\x1b[25mY\x1b[5mZ\x1b[0mW", [
        ((1, 1), ("X", 6, 0, False, True)), ((1, 2), ("Y", 6, 0, False, False)),
        ((1, 3), ("Z", 6, 0, False, True)), ((1, 4), ("W", 7, 0, False, False))], (1, 5)),
    ("bright read as bright", b"\x1b[1;32mX", [((1, 1), ("X", 2, 0, True, False))], (1, 2)),
    ("column 80 wraps at once", b"\x1b[3;80HA", [((3, 80), ("A", 7, 0, False, False))], (4, 1)),
    ("column 80 on row 25 scrolls at once", b"top\x1b[25;80HZ", [
        ((1, 1), (" ", 7, 0, False, False)), ((24, 80), ("Z", 7, 0, False, False))], (25, 1)),
]


@pytest.mark.parametrize("name,data,checks,cursor", CASES, ids=[c[0] for c in CASES])
def test_bbs_terminal(name, data, checks, cursor):
    terminal = BbsTerminal()
    terminal.feed(data)
    for (row, column), want in checks:
        assert tuple(terminal.screen.cell(row, column)) == want, (row, column)
    assert terminal.screen.position == cursor


def test_every_cp437_glyph_maps_back_to_its_byte():
    terminal = BbsTerminal()
    shown = [b for b in range(1, 256) if b not in (0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1B)]
    terminal.feed(bytes(shown))
    cells = [terminal.screen.cell(1 + i // 80, 1 + i % 80).char for i in range(len(shown))]
    assert [cp437_byte(c) for c in cells] == shown


def test_usage_text_on_the_screen(qarnair):
    session = qarnair()
    session.expect_text("The required line parameters are:")
    assert session.wait_exit() == 1
    assert "1- Node Number or CONFIG" in session.screen_text()
