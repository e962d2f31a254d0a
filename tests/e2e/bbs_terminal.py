"""A pyte screen that behaves like a BBS caller's terminal (DOS ANSI.SYS, SyncTERM).

pyte 0.8 is a VT100-style terminal; a BBS terminal differs from it, and these classes correct that:

- bytes are CP437, and 0x01-0x1F (but BEL, BS, TAB, LF, CR, ESC and form feed) and 0x7F are glyphs;
- form feed clears the screen and homes the cursor;
- ESC[s / ESC[u save and restore the cursor position (position only);
- ESC[2J also homes the cursor, and erasing colours every cell (pyte skips cells never written);
- flashing (SGR 5) is kept per cell;
- a character written in column 80 wraps at once (scrolling on row 25), not when the next one comes;
- ESC[nP and ESC[n@ (delete and insert characters) are ignored, as ANSI.SYS does; a terminal made with
  row_shifts acts on them as a cterm does: the row's cells move, and the blanks that open take the
  drawing colour.

Cells are read back as (character, fg, bg, bright, blink) with PC colour numbers 0-7.
"""
from collections import namedtuple

import pyte
from pyte import control as ctrl

# CP437's pictures for the control range; the codec would leave these as controls.
_CONTROL_GLYPHS = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
                  "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
_KEPT_CONTROLS = {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1B}


def _decoding_table():
    table = [bytes([b]).decode("cp437") for b in range(256)]
    for b in range(1, 0x20):
        if b not in _KEPT_CONTROLS:
            table[b] = _CONTROL_GLYPHS[b - 1]
    table[0x7F] = "\u2302"
    return table


CP437 = _decoding_table()
FROM_UNICODE = {ch: b for b, ch in enumerate(CP437) if b not in _KEPT_CONTROLS}
FROM_UNICODE[" "] = 0x20


def cp437_decode(data: bytes) -> str:
    return "".join(CP437[b] for b in data)


def cp437_byte(ch: str) -> int:
    """The CP437 byte a screen character stands for."""
    return FROM_UNICODE[ch]


# pyte's names for the ANSI colours, as PC colour numbers.
PC_COLOUR = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6,
             "white": 7}


class BbsChar(namedtuple("BbsChar", pyte.screens.Char._fields + ("blink",))):
    __slots__ = ()

    def __new__(cls, data, fg="default", bg="default", bold=False, italics=False, underscore=False,
                strikethrough=False, reverse=False, blink=False):
        return super().__new__(cls, data, fg, bg, bold, italics, underscore, strikethrough, reverse, blink)


Cell = namedtuple("Cell", "char fg bg bright blink")


class BbsScreen(pyte.Screen):
    def __init__(self, columns=80, lines=25, row_shifts=False):
        self.saved_position = (0, 0)
        self.row_shifts = row_shifts
        super().__init__(columns, lines)

    @property
    def default_char(self):
        return BbsChar(" ")

    def reset(self):
        super().reset()
        self.cursor.attrs = self.default_char
        self.saved_position = (0, 0)

    def draw(self, data):
        # Write up to the end of the line, then wrap at once.
        while data:
            room = self.columns - self.cursor.x
            super().draw(data[:room])
            data = data[room:]
            if self.cursor.x >= self.columns:
                self.carriage_return()
                self.linefeed()

    def erase_in_display(self, how=0, *args, **kwargs):
        # pyte colours only the cells written before; a terminal clears every cell in the colour.
        if how == 0:
            rows = range(self.cursor.y + 1, self.lines)
        elif how == 1:
            rows = range(self.cursor.y)
        elif how in (2, 3):
            rows = range(self.lines)
        else:
            return
        for y in rows:
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs
        self.dirty.update(rows)
        if how in (0, 1):
            self.erase_in_line(how)
        if how == 2:
            self.cursor_position()

    def form_feed(self):
        self.erase_in_display(2)

    def delete_characters(self, count=None, *args, **kwargs):
        if not self.row_shifts:
            return
        count = min(count or 1, self.columns - self.cursor.x)
        line = self.buffer[self.cursor.y]
        cells = [line[x] for x in range(self.cursor.x, self.columns)]
        cells = cells[count:] + [self.cursor.attrs._replace(data=" ")] * count
        for x, cell in enumerate(cells, start=self.cursor.x):
            line[x] = cell
        self.dirty.add(self.cursor.y)

    def insert_characters(self, count=None, *args, **kwargs):
        if not self.row_shifts:
            return
        count = min(count or 1, self.columns - self.cursor.x)
        line = self.buffer[self.cursor.y]
        cells = [line[x] for x in range(self.cursor.x, self.columns)]
        cells = [self.cursor.attrs._replace(data=" ")] * count + cells[:len(cells) - count]
        for x, cell in enumerate(cells, start=self.cursor.x):
            line[x] = cell
        self.dirty.add(self.cursor.y)

    def save_cursor_position(self, *args, **kwargs):
        self.saved_position = (self.cursor.y, self.cursor.x)

    def restore_cursor_position(self, *args, **kwargs):
        self.cursor.y, self.cursor.x = self.saved_position

    def select_graphic_rendition(self, *attrs, **kwargs):
        blink = self.cursor.attrs.blink
        others = []
        for attr in attrs or (0,):
            if attr in (5, 6):
                blink = True
            elif attr == 25:
                blink = False
            else:
                if attr == 0:
                    blink = False
                others.append(attr)
        if others:
            super().select_graphic_rendition(*others)
        self.cursor.attrs = self.cursor.attrs._replace(blink=blink)

    # ---- Reading the screen ----

    def cell(self, row, column):
        """The cell at (row, column), both from 1: (char, fg, bg, bright, blink)."""
        ch = self.buffer[row - 1][column - 1]
        fg = 7 if ch.fg == "default" else PC_COLOUR[ch.fg]
        bg = 0 if ch.bg == "default" else PC_COLOUR[ch.bg]
        return Cell(ch.data, fg, bg, bool(ch.bold), bool(ch.blink))

    def attrib(self, row, column):
        """The cell's colours as one PC attribute byte."""
        c = self.cell(row, column)
        return c.fg | (8 if c.bright else 0) | (c.bg << 4) | (0x80 if c.blink else 0)

    def row_text(self, row):
        return "".join(self.buffer[row - 1][x].data for x in range(self.columns)).rstrip(" ")

    def text(self):
        return "\n".join(self.row_text(r) for r in range(1, self.lines + 1))

    @property
    def position(self):
        """The cursor as (row, column) from 1."""
        return self.cursor.y + 1, self.cursor.x + 1


class BbsStream(pyte.Stream):
    basic = dict(pyte.Stream.basic)
    basic[ctrl.FF] = "form_feed"
    csi = dict(pyte.Stream.csi, s="save_cursor_position", u="restore_cursor_position")
    events = pyte.Stream.events | {"form_feed", "save_cursor_position", "restore_cursor_position"}

    def feed_bytes(self, data: bytes):
        self.feed(cp437_decode(data))


class BbsTerminal:
    """An 80 x 25 BBS terminal fed with the bytes a program sends (a cterm with row_shifts)."""

    def __init__(self, columns=80, lines=25, row_shifts=False):
        self.screen = BbsScreen(columns, lines, row_shifts)
        self.stream = BbsStream(self.screen)

    def feed(self, data: bytes):
        self.stream.feed_bytes(data)
