"""Small pictures the screens are put together from: banners, riders, ground, targets."""

import textwrap

from canvas import (BLACK, BLUE, GREEN, RED, BROWN, GREY, DGREY, LBLUE, LGREEN,
                    LCYAN, LRED, YELLOW, WHITE, LAST_COLUMN, attr, plain_box)

TITLE = 'The Brenwick Tournament of Kelmora'
FLAG_COLOURS = [LRED, YELLOW, LBLUE, LGREEN, LCYAN]


def pennants(c, row, left, right, bg=BLACK):
    """A rope of little flags."""
    for i, column in enumerate(range(left, right + 1)):
        if i % 3 == 1:
            c.put(row, column, '▼', attr(FLAG_COLOURS[(i // 3) % len(FLAG_COLOURS)], bg))
        else:
            c.put(row, column, '─', attr(BROWN, bg))


def banner(c, top, left, right, title, subtitle=None, border=attr(LBLUE), inside=BLUE):
    """A framed title: three rows, or four with a subtitle."""
    bottom = top + (3 if subtitle else 2)
    c.box(top, left, bottom, right, border, fill=attr(WHITE, inside))
    c.centre(top + 1, title, attr(YELLOW, inside), left, right)
    if subtitle:
        c.centre(top + 2, subtitle, attr(WHITE, inside), left, right)
    return bottom


def grass(c, row, left, right, density=0.5):
    c.scatter(row, left, row, right, [('"', attr(GREEN)), (',', attr(LGREEN)), ('.', attr(GREEN)),
                                      ("'", attr(BROWN))], density)


def ground_signs(c, row, left, right):
    """The ground strip the riding games scroll: green, bright green and brown carets, some blanks."""
    for column in range(left, right + 1):
        pick = c.random.randrange(4)
        if pick < 3:
            c.put(row, column, '^', [attr(GREEN), attr(LGREEN), attr(BROWN)][pick])


def ground_tufts(c, row, left, right):
    """The same ground drawn in tufts: runs of one colour between bare patches, so a strip scrolled
    sideways changes few cells until the game's own signs come in."""
    column = left
    while column <= right:
        run = c.random.randint(3, 7)
        colour = c.random.choice([attr(GREEN), attr(LGREEN), attr(BROWN)])
        c.put(row, column, '^' * min(run, right - column + 1), colour)
        column += run + c.random.randint(1, 3)


def knight_facing_right(c, row, column, shield=attr(LBLUE, BROWN)):
    """The caller's rider: 14 columns by 3 rows, legs at block columns 1-2 and 7-8 of the last row. The
    horse wears a blue cloth, lit from the left."""
    c.put(row, column + 1, '▐', attr(GREY))
    c.put(row, column + 2, '☺', attr(WHITE, GREY))
    c.put(row, column + 3, '═' * 10, attr(YELLOW))
    c.put(row, column + 6, '════', attr(BROWN))
    c.put(row, column + 13, '>', attr(WHITE))
    c.put(row + 1, column + 1, '▐', attr(BROWN))
    c.put(row + 1, column + 2, '◄', shield)
    c.put(row + 1, column + 3, '▓▓▓▒▒░', attr(LBLUE, BLUE))
    c.put(row + 1, column + 9, '▄', attr(BROWN))
    c.put(row + 1, column + 10, '▀', attr(BROWN))
    c.put(row + 2, column + 1, '//', attr(BROWN))
    c.put(row + 2, column + 7, '\\\\', attr(BROWN))


def knight_facing_left(c, row, column, shield=attr(WHITE, BROWN)):
    """The opponent: 14 columns by 3 rows, shield at block column 9 of the middle row, legs at 5-6
    and 11-12 of the last row. His horse wears red."""
    c.put(row, column, '<', attr(WHITE))
    c.put(row, column + 1, '═' * 10, attr(GREY))
    c.put(row, column + 11, '☻', attr(WHITE, GREY))
    c.put(row, column + 12, '▌', attr(GREY))
    c.put(row + 1, column + 3, '▀▄', attr(DGREY))
    c.put(row + 1, column + 5, '░▒▒▓', attr(LRED, RED))
    c.put(row + 1, column + 9, '╢', shield)
    c.put(row + 1, column + 10, '▓▓', attr(LRED, RED))
    c.put(row + 1, column + 12, '▌', attr(DGREY))
    c.put(row + 2, column + 5, '//', attr(DGREY))
    c.put(row + 2, column + 11, '\\\\', attr(DGREY))


def race_horse(c, row, column):
    """The horse of the horse race as the game draws it (row 8 and 9 from column 30)."""
    c.put(row, column, '  ___', attr(BROWN))
    c.put(row, column + 5, '"', attr(WHITE))
    c.put(row + 1, column, "'", attr(WHITE))
    c.put(row + 1, column + 1, '//  \\\\', attr(BROWN))


def wrap(paragraphs, width):
    """Paragraphs as lines of at most `width` characters, an empty line between paragraphs. A paragraph
    that starts with blanks is a table row: kept as it stands, with no empty line before the next row."""
    lines = []
    for i, paragraph in enumerate(paragraphs):
        if lines and not (paragraph.startswith(' ') and paragraphs[i - 1].startswith(' ')):
            lines.append('')
        if paragraph.startswith(' '):
            lines.append(paragraph)
        else:
            lines += textwrap.wrap(paragraph, width)
    return lines


def plain_page(title, paragraphs, footer):
    return plain_box(title, wrap(paragraphs, LAST_COLUMN - 4) + ['', footer.center(LAST_COLUMN - 4)])


def range_target(c, rings, left, top_row, bottom_row):
    """The axe target seen edge on: a board whose rows carry the ring colours of `rings` {row: points}
    (plain wood elsewhere), its rim in shadow on the right, and the wooden backstop behind it."""
    colours = {5: WHITE, 10: LBLUE, 25: LRED, 50: YELLOW}
    shadow = {WHITE: GREY, LBLUE: BLUE, LRED: RED, YELLOW: BROWN}
    for row in range(top_row, bottom_row + 1):
        points = rings.get(row)
        if points is None:
            c.put(row, left, '▓▒▒▒░', attr(BROWN))
            c.put(row, left + 5, '▌', attr(BROWN))
        else:
            colour = colours[points]
            c.put(row, left, '█████', attr(colour))
            c.put(row, left + 5, '▌', attr(shadow[colour]))
        c.put(row, left + 6, '░', attr(DGREY))
        # The backstop: upright planks, lit from the left, a seam between them.
        for i, column in enumerate(range(left + 7, LAST_COLUMN + 1)):
            glyph = '▒▓▒░▐'[i % 5] if row % 7 else '▄'
            c.put(row, column, glyph, attr(YELLOW if i % 5 == 0 else BROWN, BLACK if glyph != '▄' else BROWN))
