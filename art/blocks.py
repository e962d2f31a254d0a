"""Block art on the canvas: pictures drawn as pixels two to a cell (half-blocks), shaded ramps of ░▒▓█
for skies, grass and wood, and the tournament's block font.

A pixel picture is a grid of text rows, one character a pixel, with a key of colours; the rows are
read two at a time into ▀ ▄ █ cells, the brighter pixel of a cell as the foreground (a bright colour
cannot be a background).
"""

from canvas import (BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY, DGREY, LBLUE, LGREEN, LCYAN,
                    LRED, LMAGENTA, YELLOW, WHITE, attr)

# The background a bright colour stands for when it must be one.
DARKER = {DGREY: BLACK, LBLUE: BLUE, LGREEN: GREEN, LCYAN: CYAN, LRED: RED, LMAGENTA: MAGENTA,
          YELLOW: BROWN, WHITE: GREY}


def _background(c, row, column):
    return (c.at(row, column)[1] >> 4) & 7


def pixel_cell(c, row, column, top, bottom):
    """One cell from its two pixels (colours, None where the picture is open)."""
    if top is None and bottom is None:
        return
    if top == bottom:
        if top < 8:
            c.put(row, column, ' ', attr(GREY, top))
        else:
            c.put(row, column, '█', attr(top))
        return
    if bottom is None:
        c.put(row, column, '▀', attr(top, _background(c, row, column)))
    elif top is None:
        c.put(row, column, '▄', attr(bottom, _background(c, row, column)))
    elif bottom < 8:
        c.put(row, column, '▀', attr(top, bottom))
    elif top < 8:
        c.put(row, column, '▄', attr(bottom, top))
    else:
        c.put(row, column, '▀', attr(top, DARKER[bottom]))


def picture(c, row, column, rows, key):
    """Pixel rows (strings) drawn from cell (row, column): two pixel rows a cell, ' ' open. An odd
    first pixel row may start in a cell's lower half: pass rows with a leading ' ' row for that."""
    if len(rows) % 2:
        rows = list(rows) + ['']
    width = max(len(r) for r in rows)
    for i in range(0, len(rows), 2):
        upper, lower = rows[i].ljust(width), rows[i + 1].ljust(width)
        for k in range(width):
            top = key.get(upper[k]) if upper[k] != ' ' else None
            bottom = key.get(lower[k]) if lower[k] != ' ' else None
            pixel_cell(c, row + i // 2, column + k, top, bottom)


# ---- ramps

# Steps from dark to light, each a (glyph, foreground, background); neighbouring steps differ by one
# shade glyph or one colour.
NIGHT_TO_DAY = [(' ', GREY, BLACK), ('░', BLUE, BLACK), ('▒', BLUE, BLACK), ('▓', BLUE, BLACK),
                (' ', GREY, BLUE), ('░', CYAN, BLUE), ('▒', CYAN, BLUE), ('▓', CYAN, BLUE),
                (' ', GREY, CYAN), ('░', LCYAN, CYAN), ('▒', LCYAN, CYAN)]
GRASS = [('▒', LGREEN, GREEN), ('░', LGREEN, GREEN), (' ', GREY, GREEN), ('▓', GREEN, BLACK),
         ('▒', GREEN, BLACK), ('░', GREEN, BLACK)]
EARTH = [('▓', BROWN, BLACK), ('▒', BROWN, BLACK), ('░', BROWN, BLACK), (' ', GREY, BLACK)]
WOOD = [('▒', YELLOW, BROWN), ('░', YELLOW, BROWN), (' ', GREY, BROWN), ('▓', BROWN, BLACK),
        ('▒', BROWN, BLACK), ('░', BROWN, BLACK)]

# A 4 x 4 ordered dither: a cell's threshold for stepping up within a ramp.
_BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def ramp(c, top, left, bottom, right, steps, start=0.0, end=None, vertical=True):
    """Fills a rectangle with `steps` from `start` to `end` (fractions of the ramp) down the rows (or
    across the columns), dithered so that no band is a flat slab."""
    end = len(steps) - 1 if end is None else end
    span = (bottom - top) if vertical else (right - left)
    for row in range(top, bottom + 1):
        for column in range(left, right + 1):
            t = ((row - top) if vertical else (column - left)) / span if span else 0
            level = start + (end - start) * t
            base = int(level)
            if (level - base) * 16 > _BAYER[row % 4][column % 4] + 0.5:
                base += 1
            glyph, fg, bg = steps[max(0, min(len(steps) - 1, base))]
            c.put(row, column, glyph, attr(fg, bg))


# ---- the block font: letters five pixel rows high, written three cells high with a shadow row

FONT = {
    'A': [' ## ', '#  #', '####', '#  #', '#  #'],
    'B': ['### ', '#  #', '### ', '#  #', '### '],
    'C': [' ###', '#   ', '#   ', '#   ', ' ###'],
    'D': ['### ', '#  #', '#  #', '#  #', '### '],
    'E': ['####', '#   ', '### ', '#   ', '####'],
    'H': ['#  #', '#  #', '####', '#  #', '#  #'],
    'I': ['#', '#', '#', '#', '#'],
    'J': ['  #', '  #', '  #', '# #', ' # '],
    'K': ['#  #', '# # ', '##  ', '# # ', '#  #'],
    'L': ['#   ', '#   ', '#   ', '#   ', '####'],
    'M': ['#   #', '## ##', '# # #', '#   #', '#   #'],
    'N': ['#   #', '##  #', '# # #', '#  ##', '#   #'],
    'O': [' ## ', '#  #', '#  #', '#  #', ' ## '],
    'R': ['### ', '#  #', '### ', '# # ', '#  #'],
    'S': [' ###', '#   ', ' ## ', '   #', '### '],
    'T': ['###', ' # ', ' # ', ' # ', ' # '],
    'U': ['#  #', '#  #', '#  #', '#  #', ' ## '],
    'W': ['#   #', '#   #', '# # #', '## ##', '#   #'],
    ' ': ['  ', '  ', '  ', '  ', '  '],
}
# The logo's colours by pixel row, light from above: gold to fire.
GOLD = [YELLOW, YELLOW, YELLOW, BROWN, BROWN, RED]


def block_width(text, gap=1):
    return sum(len(FONT[ch][0]) + gap for ch in text) - gap


def block_text(c, row, column, text, colours=GOLD, shadow=BLACK, gap=1):
    """`text` in the block font from cell (row, column), starting in the cell's lower half (so the
    letters' five rows and a shadow row below and right of them fill three cells)."""
    pixels = [''] * 7
    for ch in text:
        glyph = FONT[ch]
        for i in range(5):
            pixels[i + 1] += glyph[i] + ' ' * gap
    width = max(len(p) for p in pixels)
    pixels = [p.ljust(width + 1) for p in pixels]
    grid = [[None] * (width + 1) for _ in range(7)]
    for y in range(1, 6):
        for x in range(width):
            if pixels[y][x] == '#':
                grid[y][x] = colours[y]
    if shadow is not None:
        for y in range(1, 6):
            for x in range(width):
                if pixels[y][x] == '#' and grid[y + 1][x + 1] is None:
                    grid[y + 1][x + 1] = 's'
    for cell_row in range(3):
        for x in range(width + 1):
            top, bottom = grid[2 * cell_row][x], grid[2 * cell_row + 1][x]
            top = shadow if top == 's' else top
            bottom = shadow if bottom == 's' else bottom
            pixel_cell(c, row + cell_row, column + x, top, bottom)


# ---- pictures made of pixels

def pavilion(width, roof, wall, light, dark, trim=YELLOW, flag=LRED, door=True):
    """A round pavilion lit from the left, as pixel rows and their key: a pole and pennant, a cone roof
    in four panels of `light` and `dark` (each a (bright, shadow) pair) that meet at the apex, a
    scalloped valance in `trim`, walls striped two columns at a time and an open door. `width` is odd."""
    mid = width // 2
    key = {'p': GREY, 'f': flag, 't': trim, 'd': BLACK, 'D': DGREY,
           '1': light[0], '2': dark[0], '3': light[1], '4': dark[1]}
    rows = [' ' * mid + 'pff', ' ' * mid + 'pfff', ' ' * mid + 'p']

    def shade(band, lit):
        return ('1' if band == 0 else '2') if lit else ('3' if band == 0 else '4')

    for y in range(roof):
        half = (y + 1) * mid / roof
        row = ''
        for x in range(width):
            u = (x - mid) / (half + 0.5)
            row += shade(int((u + 1) * 2) % 2, u < 0.35) if abs(x - mid) <= half + 0.01 else ' '
        rows.append(row)
    rows.append(''.join('t' if x % 2 == 0 else shade(0, x < mid + mid // 2) for x in range(width)))
    for y in range(wall):
        row = ''
        for x in range(width):
            if door and abs(x - mid) <= 1 and y >= wall // 3:
                row += 'D' if x == mid - 1 else 'd'
            else:
                row += shade((x // 2) % 2, x < mid + mid // 2)
        rows.append(row)
    return rows, key
