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
  drawing colour;
- a terminal made with margins acts as a cterm does on mode 69 (ESC[?69h / ESC[?69l), on ESC[l;rs while
  that mode is on (left and right margins; otherwise ESC[s saves the cursor), on ESC[t;br (top and
  bottom margins; both home the cursor) and on ESC[nS / ESC[nT, which scroll inside the margins; a line
  feed on the bottom margin and the row shifts keep inside them too, and blanks that open take the
  drawing colour. Other terminals ignore all of these.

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
    def __init__(self, columns=80, lines=25, row_shifts=False, margins=False):
        self.saved_position = (0, 0)
        self.row_shifts = row_shifts
        self.has_margins = margins
        self.margin_mode = False
        self.top, self.bottom, self.left, self.right = 0, lines - 1, 0, columns - 1  # from 0, inclusive
        super().__init__(columns, lines)

    @property
    def default_char(self):
        return BbsChar(" ")

    def reset(self):
        super().reset()
        self.cursor.attrs = self.default_char
        self.saved_position = (0, 0)
        self.margin_mode = False
        self.top, self.bottom, self.left, self.right = 0, self.lines - 1, 0, self.columns - 1

    # ---- Margins (a cterm's) ----

    def _left_right(self):
        return (self.left, self.right) if self.margin_mode else (0, self.columns - 1)

    def _margins_set(self):
        return (self.top, self.bottom, *self._left_right()) != (0, self.lines - 1, 0, self.columns - 1)

    def _inside_columns(self):
        left, right = self._left_right()
        return left <= self.cursor.x <= right

    def set_mode(self, *modes, **kwargs):
        if self.has_margins and kwargs.get("private"):
            if 69 in modes:
                self.margin_mode, self.left, self.right = True, 0, self.columns - 1
            return
        if not kwargs.get("private"):
            super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if self.has_margins and kwargs.get("private"):
            if 69 in modes:
                self.margin_mode, self.left, self.right = False, 0, self.columns - 1
            return
        if not kwargs.get("private"):
            super().reset_mode(*modes, **kwargs)

    @staticmethod
    def _pair(params, size):
        first = params[0] if len(params) > 0 and params[0] else 1
        last = params[1] if len(params) > 1 and params[1] else size
        last = min(last, size)
        return (first - 1, last - 1) if first < last else None

    def set_margins(self, *params, **kwargs):
        if not self.has_margins or kwargs.get("private"):
            return
        pair = self._pair(params, self.lines)
        if pair:
            self.top, self.bottom = pair
            self.cursor_position()

    def scroll(self, count):
        """Inside the margins, the rows move count up (down when negative)."""
        left, right = self._left_right()
        height = self.bottom - self.top + 1
        count = max(-height, min(height, count))
        blank = self.cursor.attrs._replace(data=" ")
        old = {y: [self.buffer[y][x] for x in range(left, right + 1)] for y in range(self.top, self.bottom + 1)}
        for y in range(self.top, self.bottom + 1):
            source = y + count
            cells = old[source] if self.top <= source <= self.bottom else [blank] * (right - left + 1)
            line = self.buffer[y]
            for x, cell in enumerate(cells, start=left):
                line[x] = cell
        self.dirty.update(range(self.top, self.bottom + 1))

    def scroll_up(self, count=None, *args, **kwargs):
        if self.has_margins and not kwargs.get("private"):
            self.scroll(count or 1)

    def scroll_down(self, count=None, *args, **kwargs):
        if self.has_margins and not kwargs.get("private"):
            self.scroll(-(count or 1))

    def index(self):
        if not (self.has_margins and self._margins_set()):
            saved, self.margins = self.margins, None
            super().index()
            self.margins = saved
            return
        if self.cursor.y == self.bottom:
            if self._inside_columns():
                self.scroll(1)
        elif self.cursor.y < self.lines - 1:
            self.cursor_down()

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

    def _shift_span(self):
        """The columns a row shift moves: from the cursor to the right margin; None outside the margins."""
        if not self.row_shifts or not self._inside_columns():
            return None
        return self._left_right()[1] + 1

    def delete_characters(self, count=None, *args, **kwargs):
        end = self._shift_span()
        if end is None:
            return
        count = min(count or 1, end - self.cursor.x)
        line = self.buffer[self.cursor.y]
        cells = [line[x] for x in range(self.cursor.x, end)]
        cells = cells[count:] + [self.cursor.attrs._replace(data=" ")] * count
        for x, cell in enumerate(cells, start=self.cursor.x):
            line[x] = cell
        self.dirty.add(self.cursor.y)

    def insert_characters(self, count=None, *args, **kwargs):
        end = self._shift_span()
        if end is None:
            return
        count = min(count or 1, end - self.cursor.x)
        line = self.buffer[self.cursor.y]
        cells = [line[x] for x in range(self.cursor.x, end)]
        cells = [self.cursor.attrs._replace(data=" ")] * count + cells[:len(cells) - count]
        for x, cell in enumerate(cells, start=self.cursor.x):
            line[x] = cell
        self.dirty.add(self.cursor.y)

    def save_cursor_position(self, *params, **kwargs):
        if self.has_margins and self.margin_mode:
            pair = self._pair(params, self.columns)
            if pair:
                self.left, self.right = pair
                self.cursor_position()
            return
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
    csi = dict(pyte.Stream.csi, s="save_cursor_position", u="restore_cursor_position", S="scroll_up",
               T="scroll_down")
    events = pyte.Stream.events | {"form_feed", "save_cursor_position", "restore_cursor_position", "scroll_up",
                                   "scroll_down"}

    def feed_bytes(self, data: bytes):
        self.feed(cp437_decode(data))


class BbsTerminal:
    """An 80 x 25 BBS terminal fed with the bytes a program sends (a cterm with row_shifts and margins)."""

    def __init__(self, columns=80, lines=25, row_shifts=False, margins=False):
        self.screen = BbsScreen(columns, lines, row_shifts, margins)
        self.stream = BbsStream(self.screen)

    def feed(self, data: bytes):
        self.stream.feed_bytes(data)
