"""An 80 x 25 text screen to draw on, written out as ANSI art (CP437) or as plain text.

Screens never draw column 80: a character written there wraps the cursor at once on the terminals
callers use, and on row 25 it would scroll. Rows end with CR LF, except row 25, the last one.
"""

import random

ROWS, COLUMNS = 25, 80
LAST_COLUMN = 79  # column 80 is never drawn

# PC colours (the attribute's low nibble; 8 and up are the bright ones).
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

# PC colour order to ANSI colour order.
_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

# CP437 pictures of the control range, which Python's codec maps to controls.
_GLYPHS = {'☺': 0x01, '☻': 0x02, '♥': 0x03, '♦': 0x04, '♣': 0x05, '♠': 0x06, '♂': 0x0B,
           '♫': 0x0E, '☼': 0x0F, '►': 0x10, '◄': 0x11, '↕': 0x12, '‼': 0x13, '¶': 0x14,
           '§': 0x15, '↨': 0x17, '→': 0x1A, '∟': 0x1C, '↔': 0x1D, '▲': 0x1E, '▼': 0x1F,
           '⌂': 0x7F}

# Bytes no screen may hold: controls the terminal obeys (NUL, BEL, BS, TAB, LF, form feed, CR, the
# AVATAR codes ^V and ^Y, CAN, Ctrl-Z, ESC) and the three bytes the archive cannot store (E5, EF, F2).
FORBIDDEN = {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x16, 0x18, 0x19, 0x1A, 0x1B, 0xE5, 0xEF, 0xF2}


def attr(fg, bg=BLACK):
    return fg | (bg << 4)


def cp437(text):
    out = bytearray()
    for ch in text:
        out += bytes([_GLYPHS[ch]]) if ch in _GLYPHS else ch.encode('cp437')
    return bytes(out)


class Canvas:
    def __init__(self, name, seed=None):
        self.name = name
        self.cells = [[None] * (COLUMNS + 1) for _ in range(ROWS + 1)]  # [row][column] from 1
        self.random = random.Random(seed if seed is not None else name)

    # ---- drawing ----

    def put(self, row, column, text, colour):
        """Text at (row, column) in one attribute; `text` is str (CP437 pictures allowed) or bytes."""
        data = cp437(text) if isinstance(text, str) else bytes(text)
        for i, byte in enumerate(data):
            self.cell(row, column + i, byte, colour)

    def cell(self, row, column, byte, colour):
        if not (1 <= row <= ROWS and 1 <= column <= LAST_COLUMN):
            raise ValueError(f'{self.name}: ({row}, {column}) is off the drawable screen')
        if byte in FORBIDDEN:
            raise ValueError(f'{self.name}: byte {byte:#04x} at ({row}, {column}) is not allowed')
        self.cells[row][column] = (byte, colour)

    def fill(self, top, left, bottom, right, text, colour):
        byte = cp437(text)[0]
        for row in range(top, bottom + 1):
            for column in range(left, right + 1):
                self.cell(row, column, byte, colour)

    def centre(self, row, text, colour, left=1, right=LAST_COLUMN):
        width = len(cp437(text))
        self.put(row, left + (right - left + 1 - width) // 2, text, colour)

    def box(self, top, left, bottom, right, colour, double=True, fill=None, title=None,
            title_colour=None):
        h, v, tl, tr, bl, br = ('═', '║', '╔', '╗', '╚', '╝') if double else ('─', '│', '┌', '┐', '└', '┘')
        if fill is not None:
            self.fill(top + 1, left + 1, bottom - 1, right - 1, ' ', fill)
        self.put(top, left, tl + h * (right - left - 1) + tr, colour)
        self.put(bottom, left, bl + h * (right - left - 1) + br, colour)
        for row in range(top + 1, bottom):
            self.put(row, left, v, colour)
            self.put(row, right, v, colour)
        if title:
            self.centre(top, f' {title} ', title_colour if title_colour is not None else colour, left, right)

    def scatter(self, top, left, bottom, right, choices, density):
        """Random cells from `choices` [(text, colour), ...] over a rectangle, `density` of them."""
        for row in range(top, bottom + 1):
            for column in range(left, right + 1):
                if self.random.random() < density:
                    text, colour = self.random.choice(choices)
                    self.put(row, column, text, colour)

    # ---- reading back (for the checks) ----

    def at(self, row, column):
        """(byte, attribute) as the screen shows it after a clear: untouched cells are grey blanks."""
        return self.cells[row][column] or (0x20, attr(GREY))

    def blank(self, row, column):
        byte, colour = self.at(row, column)
        return byte == 0x20 and colour & 0xF0 == 0

    def untouched(self, top, left, bottom, right):
        return all(self.blank(r, c) for r in range(top, bottom + 1) for c in range(left, right + 1))

    # ---- output ----

    def ansi(self, rows=ROWS, clear=False, full=False):
        """The screen as ANSI art covering `rows` rows, after clearing the screen when `clear` is set.
        With fewer than 25 rows the cursor is left at the start of the row below the last; blank cells
        are skipped with cursor moves, not painted, unless `full` asks for every cell of the screen to be
        painted (a screen sent again over itself, which must hide all that was drawn on it)."""
        out = bytearray(b'\x1b[0m' + (b'\x1b[2J' if clear else b'') + b'\x1b[H')
        current = attr(GREY)
        for row in range(1, rows + 1):
            last = max((c for c in range(1, LAST_COLUMN + 1) if not self.blank(row, c)), default=0)
            if full:
                last = LAST_COLUMN
            column = 1
            while column <= last:
                if full and self.blank(row, column) and current & 0xF0 == 0:
                    out += b' '  # a blank shows as one in any colour on black
                    column += 1
                    continue
                if self.blank(row, column) and not full:
                    run = column
                    while run <= last and self.blank(row, run):
                        run += 1
                    count = run - column
                    if current == attr(GREY) and count < 4:
                        out += b' ' * count
                    else:
                        out += f'\x1b[{count}C'.encode()
                    column = run
                    continue
                byte, colour = self.at(row, column)
                if colour != current:
                    out += sgr(colour)
                    current = colour
                out.append(byte)
                column += 1
            if row < ROWS:
                if current & 0xF0:  # no background colour may run into the next row
                    out += sgr(attr(GREY))
                    current = attr(GREY)
                out += b'\r\n'
        out += b'\x1b[0m'
        return bytes(out)


def sgr(colour):
    parts = ['0']
    if colour & 0x08:
        parts.append('1')
    if colour & 0x80:
        parts.append('5')
    parts.append(str(30 + _ANSI[colour & 7]))
    if colour & 0x70:
        parts.append(str(40 + _ANSI[(colour >> 4) & 7]))
    return ('\x1b[' + ';'.join(parts) + 'm').encode()


def plain(lines, clear=False):
    """Plain text: ASCII lines of at most 79 characters with CR LF line ends, after a form feed (the
    plain caller's clear screen) when `clear` is set."""
    out = []
    for line in lines:
        line = line.rstrip(' ')
        if len(line) > LAST_COLUMN or any(not (32 <= ord(ch) < 127) for ch in line):
            raise ValueError(f'plain line not 79 printable ASCII characters: {line!r}')
        out.append(line)
    return (b'\x0c' if clear else b'') + ('\r\n'.join(out) + '\r\n').encode('ascii')


def plain_box(title, lines=(), width=LAST_COLUMN):
    """A frame of '+', '-' and '|' around a centred title, then the given lines in a frame below it."""
    rule = '+' + '-' * (width - 2) + '+'
    framed = [rule, '|' + title.center(width - 2) + '|', rule]
    if lines:
        framed += ['| ' + line.ljust(width - 4) + ' |' for line in lines] + [rule]
    return framed
