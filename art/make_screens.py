#!/usr/bin/python3
"""Draws the tournament's screens: for every screen name an ANSI form (NAME.ANS, CP437) and a plain-text
form (NAME.ASC, ASCII), and the RIP key pad ZEP_KEYS.RIP.

    /usr/bin/python3 art/make_screens.py           writes the files into art/
    /usr/bin/python3 art/make_screens.py --check   fails when a file in art/ differs from what it draws

The code writes over many of these screens: menus print their text from row 1, column 1, and the games
draw on their backgrounds. Each screen lists the rectangles it keeps free for that text and the cells
the games rely on; the checks below stop the script when a picture strays into them.
"""

import pathlib
import re
import sys

sys.dont_write_bytecode = True  # the checks run from the source tree; leave no caches in it

from canvas import (BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY, DGREY, LBLUE, LGREEN,
                    LCYAN, LRED, LMAGENTA, YELLOW, WHITE, LAST_COLUMN, Canvas, attr, plain, plain_box)
from blocks import (block_banner, over, GRASS, NIGHT_TO_DAY, WOOD, EARTH, block_text, block_width, pavilion, picture, pixel_cell,
                    ramp)
from pieces import (TITLE, wrap, banner, grass, ground_signs, ground_tufts, knight_facing_left,
                    knight_facing_right, pennants, plain_page, race_horse, range_target)

HERE = pathlib.Path(__file__).resolve().parent
SCREENS = {}


def screen(name, rows=25, free=(), checks=(), clears=False, full=False):
    """Registers a drawing: `free` rectangles (top, left, bottom, right) stay blank for the code's text;
    `checks` are (description, test(canvas)) pairs the picture must pass. A screen the code shows
    without clearing first (the details and instruction pages) `clears` the screen itself; one the code
    sends again over what it drew (the long range, once a shot) paints every cell, `full`."""
    def register(draw):
        SCREENS[name] = (draw, rows, free, checks, clears, full)
        return draw
    return register


def cells_are(top, left, bottom, right, colour=None, byte=None):
    """A check that every cell of a rectangle has the attribute and/or the byte given."""
    def test(c):
        return all((colour is None or c.at(r, k)[1] == colour) and (byte is None or c.at(r, k)[0] == byte)
                   for r in range(top, bottom + 1) for k in range(left, right + 1))
    return test


# ---------------------------------------------------------------- menus

MENU_PLAIN = plain_box(TITLE, ['Squires, heralds and marshalls are at your service.'])


@screen('QARNMAIN', free=[(1, 1, 4, LAST_COLUMN), (5, 1, 20, 40)])
def qarnmain(c):
    # The squire's greeting and the menu are printed over the left half from row 1. On the right the
    # fair at dusk under its name; along the bottom the field and the tournament's plate.
    ramp(c, 5, 41, 14, 79, NIGHT_TO_DAY, 0, 8.6)
    block_text(c, 5, 41, 'BRENWICK')
    for row, column in ((8, 43), (8, 77), (9, 44), (10, 71), (9, 76), (10, 49)):
        c.put(row, column, '∙', attr(WHITE, c.at(row, column)[1] >> 4))
    c.centre(9, ' the Tournament of Kelmora ', attr(LCYAN), 41, 79)
    far_hills(c, 13, 41, 79)
    # The keep of Brenwick on the far hill, lit from the left.
    keep = ['m m     m m',
            'mmm     mmm',
            'lmg m m lmg',
            'lmgmmmmmlmg',
            'lmgmmwmmlmg',
            'lmgmmmmmlmg']
    picture(c, 11, 55, keep, {'m': DGREY, 'l': GREY, 'g': BLACK, 'w': YELLOW})
    ramp(c, 15, 41, 24, 79, GRASS, 3.4, 0.2)
    # The pavilions, the nearest largest and in front.
    for column, width, roof, wall, light, dark, flag, bottom in (
            (42, 11, 5, 4, (WHITE, GREY), (LBLUE, BLUE), YELLOW, 20),
            (67, 11, 5, 4, (YELLOW, BROWN), (LGREEN, GREEN), LRED, 20),
            (52, 15, 8, 7, (LRED, RED), (WHITE, GREY), LCYAN, 23)):
        rows, key = pavilion(width, roof, wall, light, dark, flag=flag)
        top = bottom - (len(rows) + 1) // 2 + 1
        picture(c, top, column, rows if len(rows) % 2 == 0 else [''] + rows, key)
    # The field under the menu, the rope of pennants round it and the plate.
    ramp(c, 21, 1, 24, 40, GRASS, 1.2, 0.2)
    pennants(c, 21, 1, 40, GREEN)
    c.box(22, 2, 24, 39, attr(BROWN), fill=attr(WHITE, BLACK))
    c.centre(23, TITLE, attr(YELLOW), 2, 39)
    return MENU_PLAIN


def far_hills(c, row, left, right, colours=(GREEN, CYAN)):
    """A line of far hills, two cells high, as pixels against what is drawn behind them."""
    heights = []
    for column in range(left, right + 1):
        heights.append(2 + int(1.5 + 1.5 * __import__('math').sin(column / 5.0) + (column % 7 == 0)))
    for i, column in enumerate(range(left, right + 1)):
        h = heights[i]  # pixels of hill from the bottom of the 4 pixel rows
        pixels = [colours[0] if 4 - p <= h else None for p in range(4)]
        if h >= 3:
            pixels[4 - h] = colours[1] if i % 3 else colours[0]
        for cell_row, (top, bottom) in ((row, pixels[:2]), (row + 1, pixels[2:])):
            if top == bottom == colours[0]:
                c.put(cell_row, column, '▓', attr(colours[0], colours[1]))  # far off: in the haze
            else:
                pixel_cell(c, cell_row, column, top, bottom)


WATER = [(' ', GREY, BLUE), ('░', CYAN, BLUE), ('▒', CYAN, BLUE), ('░', LCYAN, BLUE)]


@screen('QARNGAME', free=[(1, 1, 4, 72), (5, 1, 16, 40)])
def qarngame(c):
    # The courtyard's menu is printed on the left. On the right the grounds by day: the tower of the
    # wall scaling, the archers' butts, the pavilion by the lists; the river along the bottom.
    ramp(c, 5, 41, 15, 79, NIGHT_TO_DAY, 3, 9.5)
    far_hills(c, 13, 41, 79)
    ramp(c, 15, 1, 24, 79, GRASS, 2.6, 0.2)
    for row in range(15, 17):
        for column in range(1, 41):
            c.cell(row, column, 0x20, attr(GREY))  # the menu's rows stay free
    tower = ['w w w w ', 'wgwgwgwD', 'wwgggggD', 'wgggggDD', 'wggkkgDD', 'wggkkgDD', 'wgggggDD',
             'wgggggDD', 'wgggggDD', 'wggkkgDD', 'wggkkgDD', 'wgggggDD', 'wgggggDD', 'wgggggDD',
             'wgggggDD', 'wggkkgDD', 'wggkkgDD', 'wgggggDD', 'wgggggDD', 'wgggggDD', 'wgggkkDD',
             'wgggkkDD', 'wgggkkDD', 'DDDDDDDD']
    picture(c, 6, 43, tower, {'w': WHITE, 'g': GREY, 'D': DGREY, 'k': BLACK})
    c.put(5, 46, '►', attr(LRED, c.at(5, 46)[1] >> 4))
    rows, key = ICONS['target']
    for column in (54, 63):
        picture(c, 13, column, rows, key)
        c.put(17, column + 3, '▐▌', attr(BROWN))
    rows, key = pavilion(9, 4, 3, (YELLOW, BROWN), (LRED, RED), flag=LCYAN)
    picture(c, 12, 71, [''] + rows, key)
    c.put(19, 42, '▄▀' * 18 + '▄', attr(LRED, RED))  # the tilt barrier of the lists
    ramp(c, 21, 1, 22, LAST_COLUMN, WATER, 0, 3)
    c.box(17, 2, 19, 39, attr(BROWN), fill=attr(WHITE, BLACK))
    c.centre(18, 'The Courtyard', attr(YELLOW), 2, 39)
    c.box(23, 20, 25, 60, attr(BROWN), fill=attr(WHITE, BLACK))
    c.centre(24, 'where all the events take place', attr(LCYAN), 20, 60)
    return plain_box('The Courtyard of the Brenwick Tournament')


@screen('QARNSCOR', free=[(1, 1, 3, 70), (4, 1, 19, 38)])
def qarnscor(c):
    # The squire's list of events is printed on the left. On the right the herald's board: planks
    # hung from a beam on two posts, each event's board a painted name, the herald with his horn below.
    c.put(4, 40, '▄' * 40, attr(BROWN))
    c.put(5, 40, '▀' * 40, attr(YELLOW, BROWN))
    for column in (41, 78):
        c.put(5, column, '█', attr(BROWN))
        for row in range(6, 25):
            c.put(row, column, '▌' if column == 41 else '▐', attr(BROWN))
    for column in (45, 74):
        c.put(6, column, '│', attr(GREY))
    planks(c, 7, 43, 20, 76)
    # The painted names, each on a plain band of its own.
    c.put(8, 47, ' THE HERALD\'S BOARDS ', attr(YELLOW, RED))
    events = ['Horse Race', 'Axe Throwing', 'Crossbow', 'Long Bow', 'Short Bow', 'Wall Scaling',
              'River Rapids', 'Joust']
    for i, event in enumerate(events):
        row, column = 10 + (i // 2) * 2, 44 + (i % 2) * 16
        c.put(row, column, '♦', attr(YELLOW, BROWN))
        c.put(row, column + 1, f' {event:<13}', attr(WHITE, BLACK))
    c.put(18, 46, ' ten best of every event ', attr(LCYAN, BLACK))
    c.put(21, 42, '▀' * 36, attr(BROWN))
    # The herald below the board, sounding his horn, and the ground.
    ramp(c, 22, 1, 24, 79, GRASS, 1.5, 4.5)
    herald = ['    HH       ',
              '   HHHH      ',
              '    ss  yYYYY',
              '   RyRYYY  YY',
              '   yRyR   RYR',
              '   RyRy   RYR',
              '   yRyR    R ',
              '    bb       ',
              '    bB       ',
              '   bb bB     ']
    picture(c, 20, 27, herald, {'H': MAGENTA, 's': YELLOW, 'y': YELLOW, 'Y': YELLOW, 'R': LRED,
                                'b': BLUE, 'B': BLUE})
    c.box(20, 1, 23, 27, attr(BROWN), fill=attr(WHITE, BLACK))
    c.centre(21, 'A place earns points:', attr(CYAN), 1, 27)
    c.centre(22, '11 for first, 2 for tenth', attr(YELLOW), 1, 27)
    return plain_box('The Score Boards of the Brenwick Tournament')


def planks(c, top, left, bottom, right):
    """Boards of wood lit from the left: a ramp of brown across them, streaks of grain along each board
    and a dark seam under it."""
    for row in range(top, bottom + 1):
        ramp(c, row, left, row, right, WOOD, 0.6, 4.6, vertical=False)
        column = left + c.random.randrange(4)
        while column < right - 3:
            run = 2 + c.random.randrange(5)
            for k in range(column, min(right, column + run)):
                glyph, colour = c.at(row, k)
                c.cell(row, k, 0xB2 if glyph == 0xB1 else 0xB1 if glyph == 0xB0 else glyph, colour)
            column += run + 3 + c.random.randrange(6)


@screen('SCORLIST', rows=5)
def scorlist(c):
    # Only a header: the table follows it from row 7. The herald's board, its plate hung on it.
    planks(c, 1, 1, 5, LAST_COLUMN)
    c.box(1, 18, 5, 62, attr(BROWN), fill=attr(WHITE, BLACK))
    c.centre(2, TITLE, attr(YELLOW), 18, 62)
    c.centre(3, '~ as the herald has written it ~', attr(WHITE), 18, 62)
    pennants(c, 4, 20, 60)
    return plain_box(TITLE)


@screen('QARNINST', rows=23, clears=True)
def qarninst(c):
    # The pause prompt follows on row 24.
    paragraphs = [
        'Every year the knights and adventurers of the realm meet on the fields of Brenwick to try '
        'their skill in eight events:',
        '   Joust            Horse Race       River Rapids     Wall Scaling',
        '   Short Bow        Long Bow         Crossbow         Axe Throwing',
        'Every game costs an entry fee: 10 gold at level 1, twice as much at each level after that. '
        'Riders without a horse rent one for the joust and the horse race.',
        'Each event keeps a board of its ten best scores. A place on a board earns points for the '
        'tournament ranking: 11 for first, down to 2 for tenth.',
        'Each day the three leaders of the ranking receive a bonus that grows with their level, the '
        'gold paid into their bank: first 100 gold times 2 to the power of the level and 3 charm, '
        'second 50 times and 2 charm, third 10 times and 1 charm. Their names are posted in the '
        'daily news.',
    ]
    footer = 'A bullseye at the long bow or the axes pays gold at once!'
    heading_page(c, TITLE, paragraphs, 'shield', footer, bottom=23, lit=False)
    return plain_page(TITLE, paragraphs, footer)


# ---------------------------------------------------------------- introductions and instructions

def title_plate(c, top, left, right, title, subtitle):
    """An event's title in the block font where it fits (without its "The" if need be), else in a framed
    banner."""
    short = title[4:] if title.startswith('The ') else title
    return (block_banner(c, top, left, right, title.upper(), subtitle)
            or block_banner(c, top, left, right, short.upper(), subtitle)
            or banner(c, top, left, right, title, subtitle))


def intro_plain(title, where):
    return plain_box(f'{title} - {where}')


# Small pictures for the instruction pages' headings, eight columns by four rows of pixels pairs.
ICONS = {
    'target': (['  wwww  ', ' wbbbbw ', 'wbrrrrbw', 'wbryyrbw', 'wbryyrbw', 'wbrrrrbw', ' wbbbbw ',
                '  wwww  '], {'w': WHITE, 'b': LBLUE, 'r': LRED, 'y': YELLOW}),
    'shield': (['ssssssss', 'sYYyyYYs', 'sYYyyYYs', 'syyyyyys', 'sYYyyYYs', ' sYyyYs ', '  syys  ',
                '   ss   '], {'s': GREY, 'Y': LRED, 'y': YELLOW}),
    'horse': (['    bb b', '   bbbbb', '  bbbbwb', ' bbbbbbb', 'bbbb  bb', 'bbb     ', 'bbb     ',
               'bbb     '], {'b': BROWN, 'w': WHITE}),
    'waves': (['        ', ' cc   cc', 'c  c c  ', '     c  ', ' cc   cc', 'bccbbbcc', 'bbbbbbbb',
               'bbbbbbbb'], {'c': LCYAN, 'b': BLUE}),
    'tower': (['g g g g ', 'gggggggg', 'lggggggd', 'lggkkggd', 'lggkkggd', 'lggggggd', 'lggggggd',
               'lggggggd'], {'g': GREY, 'l': WHITE, 'd': DGREY, 'k': BLACK}),
    'axe': (['        ', ' wwg    ', 'wwwgbb  ', 'wwwg bb ', ' wwg  bb', '       b', '        ',
             '        '], {'w': WHITE, 'g': GREY, 'b': BROWN}),
    'bow': (['        ', '  b     ', ' b  w   ', 'b  wwwwy', 'b  wwwwy', ' b  w   ', '  b     ',
             '        '], {'b': BROWN, 'w': GREY, 'y': YELLOW}),
    'crossbow': (['        ', ' b      ', ' bgggggw', 'bbbbbbb ', ' bgggggw', ' b      ', '        ',
                  '        '], {'b': BROWN, 'g': GREY, 'w': WHITE}),
}
# The key names an instruction page shows bright.
KEY_WORD = re.compile(r'\bSPACEBAR\b|(?<![\w,])[0-9](?!\w)|\bA(?= and L)|(?<=A and )L\b|\bQ\b')


def lit_line(c, row, column, line, colour, bright=attr(YELLOW)):
    """A line of text with the names of keys in it bright."""
    c.put(row, column, line, colour)
    for m in KEY_WORD.finditer(line):
        c.put(row, column + m.start(), m.group(0), bright)


def instruction_lines(paragraphs, width, slots):
    """The paragraphs' lines on `slots` (runs of rows): each paragraph whole on one run where it can be,
    an empty row between paragraphs where there is room; else line after line over every row."""
    blocks = [wrap([p], width) for p in paragraphs]
    for spaced in (True, False):
        placed, run, row = [], 0, slots[0][0]
        for block in blocks:
            while run < len(slots) and row + len(block) - 1 > slots[run][1]:
                run += 1
                row = slots[run][0] if run < len(slots) else 0
            if run >= len(slots):
                break
            placed += [(row + i, line) for i, line in enumerate(block)]
            row += len(block) + (1 if spaced else 0)
        else:
            return placed
    rows = [r for first, last in slots for r in range(first, last + 1)]
    lines = [line for line in wrap(paragraphs, width) if line]
    if len(lines) > len(rows):
        raise ValueError('the instructions do not fit the page')
    return list(zip(rows, lines))


def heading_page(c, title, paragraphs, icon, footer, keys=None, bottom=24, lit=True):
    """A page of text under a heading with a small picture of its subject on each side; rows 10 to 13
    carry no words (a box opens there), only a rope of pennants."""
    ramp(c, 1, 1, 3, LAST_COLUMN, NIGHT_TO_DAY, 0.5, 6.5)
    rows, key = ICONS[icon]
    picture(c, 1, 3, rows[1:7], key)
    picture(c, 1, 70, [row.ljust(8)[::-1] for row in rows[1:7]], key)  # the right one faces left
    c.box(1, 14, 3, 66, attr(BROWN), fill=attr(WHITE, BLACK))
    c.centre(2, title, attr(YELLOW), 14, 66)
    c.box(4, 1, bottom, LAST_COLUMN, attr(BLUE))
    for row in range(10, 14):  # beside a box: the frame's sides and a border of shade
        c.put(row, 2, '░▒', attr(BLUE))
        c.put(row, 77, '▒░', attr(BLUE))
    pennants(c, 12, 8, 72)
    last = bottom - (2 if keys else 1)
    for row, line in instruction_lines(paragraphs, 74, [(5, 9), (14, last)]):
        colour = attr(LGREEN) if line.startswith(' ') else attr(CYAN)
        lit_line(c, row, 4, line, colour, attr(YELLOW) if lit else colour)
    if keys:
        lit_line(c, bottom - 1, 4, keys, attr(LGREEN))
    c.centre(bottom, f' {footer} ', attr(GREEN))


def instructions(name, title, paragraphs, keys, icon):
    """An instruction page: shown over the introduction until the caller presses a key."""
    @screen(name, clears=True)
    def draw(c):
        heading_page(c, title, paragraphs, icon, 'Press any key to return to the marshall', keys)
        return plain_page(title, paragraphs + [keys], 'Press any key to return to the marshall')
    return draw


instructions('JOUSINST', 'How to Joust', [
    'Ten knights wait at the far end of the lists, each one faster than the last. Spur your horse '
    'by pressing A and L in turn: every stride in step can make him faster, a key out of turn '
    'makes him stumble, and when you stop spurring he slows down.',
    'The gauges show your speed, the distance to your opponent and his speed. The distance turns '
    'yellow as he draws near and green when he is within reach of your lance.',
    'Press the SPACEBAR to lower your lance while the distance is green. Strike too early and you '
    'drop your lance; wait too long and he knocks you out of the saddle.',
    'A clean hit scores by how close you let him come and by how much faster than him you rode. '
    'With every match the moment to strike comes later.'],
    'Keys:  A and L spur,  SPACEBAR strikes,  Q quits', 'shield')

instructions('HORSINST', 'How to Race', [
    'The race runs over 500 strides of track, against the clock.',
    'Press A and L in turn to drive your horse on: every stride in step can raise his speed. A '
    'wrong key brings him back to a trot, and when you stop driving him he slows down.',
    'Your score is 1000 less 3 points for every second you take to reach the finish post.'],
    'Keys:  A and L gallop,  Q ends the race', 'horse')

instructions('RIVRINST', 'How to Ride the Rapids', [
    'Steer your raft down the river as far as you can.',
    'Press 4 to move the raft to the left and 6 to move it to the right. The river winds from '
    'side to side and grows narrower the farther you go.',
    'The ride ends when your raft touches a bank. Every line of river you come through is a '
    'foot, and every foot is worth 5 points.'],
    'Keys:  4 left,  6 right', 'waves')

instructions('WALLINST', 'How to Scale the Wall', [
    'You have 60 seconds to climb as high as you can up the face of the tower.',
    'Press 8 to climb, 4 to move left and 6 to move right.',
    'Rocks fall down the face of the tower, and the higher you climb the faster they come. A '
    'rock on your head or a window in your way ends the climb.',
    'Every climb is worth 5 points.'],
    'Keys:  8 climbs,  4 left,  6 right,  Q ends the climb', 'tower')

instructions('SBOWINST', 'How to Shoot the Short Bow', [
    'Pigeons fly to and fro above the range. You have 60 seconds and 75 arrows.',
    'Press 4, 5 or 6 to shoot from the left, the middle or the right. The middle archer stands '
    'two rows nearer. No more than five arrows can be in the air at once.',
    'A white pigeon (^) is worth 50 points, a brown one (#) 25 and a black one (*) 10. Every hit '
    'makes the birds fly faster.'],
    'Keys:  4, 5 and 6 shoot,  Q ends the round', 'target')

instructions('BOWINST', 'How to Shoot the Long Bow', [
    'One practice shot and three shots that count, at a target far down the range, in the same wind.',
    'First set the elevation of your bow: 8 raises it, 2 lowers it and the SPACEBAR holds it. The '
    'wind and the elevation together decide where on the meter the best stop lies.',
    'Then a marker runs along the meter at the bottom of the screen; stop it with the SPACEBAR. Red '
    'scores little, yellow more and green the most, and a stop at the very heart of the green is a '
    'bullseye: 250 points and a bonus of 500 gold. The marker runs on for a moment after your key: '
    'it stops two places past the last mark you saw.',
    'The practice shot does not count, though its bullseye still pays. A screen reader hears the '
    'meter as R, Y and G.'],
    'Keys:  8 and 2 aim,  SPACEBAR shoots,  Q at a prompt ends the round', 'bow')

instructions('CROSINST', 'How to Shoot the Crossbow', [
    'Novice or expert: shoot as many targets as you can in 60 seconds.',
    'Move your crossbow up with 8 and down with 2 and fire with the SPACEBAR. A bolt hits the '
    'first target standing on your row, however far away it is.',
    'A white target (^) is worth 100 points, a brown one (#) 50 and a black one (*) 10. Novice '
    'targets stand still and jump to new places from time to time; expert targets wander about. '
    'After every hit they all move.'],
    'Keys:  8 up,  2 down,  SPACEBAR fires,  Q ends the round', 'crossbow')

instructions('AXEINST', 'How to Throw the Axe', [
    'Five throws at 25, 50 or 75 feet.',
    'The axe slides down the left edge of the screen. Press any key to throw it: it spins across '
    'to the target and drops a little as it flies. Let it slide to the ground and you throw again.',
    'The rings of the target are centred on its middle row, and the farther away you stand the '
    'narrower they are. The wind changes how fast the axe drops. A bullseye is worth 50 points '
    'and a bonus of 50 gold at 25 feet, 250 at 50 feet and 500 at 75 feet.'],
    'Keys:  any key throws,  Q at a prompt ends the round', 'axe')


@screen('QARNJOUS', free=[(8, 1, 9, 40), (18, 1, 18, 70)],
        checks=[('the introduction panel is black on cyan', cells_are(10, 1, 17, 33, attr(BLACK, CYAN)))])
def qarnjous(c):
    # Rows 10 to 17: the text is printed black on cyan onto this panel; row 18: the question.
    ramp(c, 1, 1, 3, LAST_COLUMN, NIGHT_TO_DAY, 0, 1.5)
    ramp(c, 4, 1, 5, LAST_COLUMN, NIGHT_TO_DAY, 2.5, 7)
    width = block_width('THE JOUST')
    block_text(c, 1, (LAST_COLUMN - width) // 2 + 1, 'THE JOUST')
    c.centre(4, ' at the lists of Brenwick ', attr(WHITE))
    pennants(c, 6, 1, 78)
    c.fill(10, 1, 17, 33, ' ', attr(BLACK, CYAN))
    knight_facing_right(c, 11, 40)
    knight_facing_left(c, 11, 62)
    c.put(14, 38, '▀' * 41, attr(BROWN))
    ramp(c, 15, 34, 17, LAST_COLUMN, GRASS, 3, 0.5)
    stands(c, 19, 1, 20, 78, dim=True, rail=False)
    stands(c, 21, 1, 23, 78)
    c.centre(24, 'The crowd roars as the knights take their places', attr(YELLOW))
    return intro_plain('The Joust', 'the lists of Brenwick')


@screen('QARNHORS', free=[(1, 1, 7, LAST_COLUMN)])
def qarnhors(c):
    # The text takes rows 1 to 7. Below: two riders at the gallop past the woods toward the finish post.
    ramp(c, 8, 1, 11, LAST_COLUMN, NIGHT_TO_DAY, 4, 8.5)
    far_hills(c, 10, 1, LAST_COLUMN)
    ramp(c, 12, 1, 16, LAST_COLUMN, GRASS, 2.6, 0.4)
    horse = ['          ww    ',
             '         wrrw   ',
             '          rr hh ',
             '   HHHHHHHHHHhhH',
             ' t HHHHHHHHHHH h',
             't  HHHHHHHHHH   ',
             '   HH  HH HH    ',
             '  H   H    H    ',
             ' H     H    H   ']
    for column, (coat, cloth) in ((12, (BROWN, LBLUE)), (40, (DGREY, LRED))):
        key = {'w': WHITE, 'r': cloth, 'H': coat, 'h': coat, 't': coat}
        picture(c, 11, column, horse, key)
    post = ['rw', 'wr', 'rw', 'wr', 'rw', 'wr', 'rw', 'wr', 'yy']
    picture(c, 12, 66, post, {'r': LRED, 'w': WHITE, 'y': YELLOW})
    ground_signs(c, 17, 1, 79)
    people(c, 18, 1, 19, 78)
    title_plate(c, 21, 10, 70, 'The Horse Race', '500 strides against the clock')
    return intro_plain('The Horse Race', 'the track of Brenwick')


@screen('QARNRIVR', free=[(1, 1, 5, LAST_COLUMN)])
def qarnrivr(c):
    # The text takes rows 1 to 5; below, the river as the rapids draw it, a raft waiting on it.
    ramp(c, 6, 1, 7, LAST_COLUMN, NIGHT_TO_DAY, 5, 8)
    c.put(8, 1, '▲▄' * 39 + '▲', attr(GREEN))
    river(c, 9, 20, 30, 54)
    c.put(18, 40, '▄█▄', attr(BROWN))
    c.put(19, 41, 'V', attr(BROWN))
    title_plate(c, 21, 10, 70, 'River Rapids', 'the river below Brenwick')
    return intro_plain('River Rapids', 'the river below Brenwick')


def river(c, top, bottom, left, right):
    """Woods on both banks of a river between columns `left` and `right`."""
    woods = [('♠', attr(GREEN)), ('♣', attr(LGREEN)), ('♠', attr(LGREEN)), ('♣', attr(BROWN))]
    for row in range(top, bottom + 1):
        bend = (row - top) % 8
        shift = bend if bend < 4 else 8 - bend
        c.scatter(row, 1, row, left + shift - 2, woods, 0.35)
        c.scatter(row, right + shift + 2, row, 78, woods, 0.35)
        c.put(row, left + shift, '\\', attr(BROWN, BLUE))
        c.put(row, right + shift, '\\', attr(BROWN, BLUE))
        for column in range(left + shift + 1, right + shift):
            if c.random.random() < 0.08:
                c.put(row, column, '~', attr(BLUE))


@screen('QARNWALL', free=[(1, 1, 5, 62)])
def qarnwall(c):
    # The text and the question take rows 1 to 5 on the left; the tower stands on the right from the top
    # of the screen, a climber halfway up its face, rocks coming down.
    c.put(1, 69, '►', attr(LRED))
    c.put(2, 69, '│', attr(GREY))
    c.put(3, 63, '▄ ▄ ▄ ▄ ▄ ▄ ▄', attr(GREY))
    c.put(4, 63, '█████████████', attr(GREY))
    for row in range(5, 23):
        c.put(row, 63, '▐', attr(GREY))
        c.put(row, 64, '▓░', attr(WHITE, GREY))
        c.fill(row, 66, row, 73, ' ', attr(GREY, GREY))
        c.put(row, 74, '░▒', attr(DGREY, GREY))
        c.put(row, 76, '▌', attr(DGREY))
    for row, column in ((7, 67), (7, 72), (12, 67), (17, 72), (20, 67)):
        c.put(row, column, '╫', attr(GREY))
    c.put(13, 69, '\\☺/', attr(WHITE, GREY))
    c.put(14, 70, '█', attr(LBLUE, GREY))
    c.put(15, 69, '/ \\', attr(BROWN, GREY))
    for row in range(8, 13):
        c.put(row, 71, '│', attr(BROWN, GREY))  # the rope from the window above
    for row, column in ((6, 70), (9, 68), (10, 73)):
        c.put(row, column, '∞', attr(BROWN, GREY))
    c.put(5, 70, '.', attr(DGREY, GREY))
    c.put(4, 70, '∞', attr(BROWN, GREY))
    c.put(22, 66, '▐▀▀▀▀▌', attr(BROWN, GREY))  # the door
    # The sky and the town on the left, the crowd at the tower's foot.
    for row, column, width in ((7, 4, 9), (9, 22, 7), (8, 45, 11)):
        cloud(c, row, column, width)
    title_plate(c, 12, 2, 61, 'Wall Scaling', 'the tower of Brenwick')
    for column, height, colour in ((48, 3, RED), (54, 2, BROWN)):
        top = 19 - height
        c.put(top, column, '▄██▄', attr(colour))
        for row in range(top + 1, 20):
            c.put(row, column, '████', attr(colour))
        c.put(top + 1, column + 1, '■■', attr(YELLOW, colour))
    people(c, 20, 1, 22, 62)
    c.put(19, 30, '\\☻/  \\☺/  ☺', attr(YELLOW))  # the crowd points up at the climber
    c.fill(23, 1, 24, LAST_COLUMN, '▓', attr(GREEN))
    c.scatter(23, 1, 24, LAST_COLUMN, [('"', attr(LGREEN, GREEN)), (',', attr(YELLOW, GREEN))], 0.2)
    c.centre(25, 'Sixty seconds to climb as high as you dare', attr(YELLOW))
    return intro_plain('Wall Scaling', 'the tower of Brenwick')


@screen('QARNSBOW', free=[(1, 1, 8, 56)])
def qarnsbow(c):
    # The pigeon tower on the right: cages of the three kinds of bird on its gallery, the marshall's
    # flag on top; the caller's text stays above row 9 on the left.
    c.put(1, 66, '►', attr(LRED))
    c.put(2, 66, '│', attr(GREY))
    c.put(3, 62, '▄▄▄▄▄▄▄▄▄', attr(BROWN))
    for row in range(4, 21):
        c.put(row, 62, '▓', attr(DGREY, GREY))
        c.fill(row, 63, row, 69, '▒', attr(DGREY, GREY))
        c.put(row, 70, '▓', attr(DGREY, GREY))
    for i, column in enumerate((58, 64, 72)):
        bird, colour = '^#*'[i], [attr(WHITE), attr(BROWN), attr(DGREY) | 0x08][i]
        c.put(5, column, '┌──┐', attr(BROWN))
        c.put(6, column, '│' + bird + bird + '│', attr(BROWN))
        c.put(6, column + 1, bird * 2, colour)
        c.put(7, column, '└──┘', attr(BROWN))
    c.put(8, 58, 'the pigeon cages', attr(YELLOW))
    for row in (11, 15, 18):
        c.put(row, 65, '▐▌', attr(BLACK, GREY))
    # The sky the birds fly through, birds already loose in it, and the archers' line below.
    c.fill(9, 1, 19, 61, ' ', attr(GREY, BLUE))
    c.scatter(9, 2, 12, 60, [('·', attr(WHITE, BLUE))], 0.03)
    for row, column, bird, colour in ((10, 12, '^', WHITE), (11, 30, '#', BROWN), (12, 46, '*', BLACK),
                                      (13, 20, '^', WHITE), (10, 52, '#', BROWN), (14, 38, '^', WHITE)):
        c.put(row, column, '\\' + bird + '/', attr(colour, BLUE))
    c.put(15, 3, '~^~', attr(LCYAN, BLUE))
    c.put(15, 20, '~~^~', attr(LCYAN, BLUE))
    for column in (12, 28, 44):
        c.put(16, column + 2, '│', attr(WHITE, BLUE))
        c.put(17, column + 1, '\\O/', attr(YELLOW, BLUE))
        c.put(18, column + 2, '█', attr(LBLUE, BLUE))
        c.put(19, column + 1, '/ \\', attr(YELLOW, BLUE))
    c.fill(20, 1, 20, 61, '▀', attr(GREEN, BLUE))
    c.fill(20, 71, 20, 79, '▄', attr(GREEN))
    title_plate(c, 21, 8, 54, 'The Short Bow', 'at the pigeon tower')
    grass(c, 22, 57, 79, 0.6)
    return intro_plain('The Short Bow', 'the pigeon tower')


@screen('QARNBOW', free=[(1, 1, 6, 76)])
def qarnbow(c):
    # The text and the question take rows 1 to 6. Below: the long range at dusk, an archer drawing the
    # long bow on the left, the arrow's arc over the field to the target far off, the wind sock between.
    ramp(c, 7, 1, 8, LAST_COLUMN, NIGHT_TO_DAY, 5, 8)
    ramp(c, 10, 1, 16, LAST_COLUMN, GRASS, 2.4, 1.2)
    for column in range(1, 80):
        d = min(abs(column - top) for top in (12, 33, 58))
        if d <= 2:
            over(c, 7, column, '▄' if d == 2 else '█', CYAN if d == 2 else GREEN)
        over(c, 8, column, '█' if d <= 4 else '▓' if d <= 6 else '▄', GREEN)
    c.scatter(9, 1, 9, 79, [('♣', attr(LGREEN, GREEN)), ('♠', attr(GREEN, GREEN) | 0x08)], 0.4)
    for column in range(1, 80):
        if c.at(9, column)[0] != 0x05 and c.at(9, column)[0] != 0x06:
            c.put(9, column, '░', attr(LGREEN, GREEN))
    # The archer, the long bow drawn: the bow's limbs above and below the hand, the string to the chin.
    over(c, 12, 7, '┐', BROWN)
    over(c, 13, 4, '☺', YELLOW)
    over(c, 13, 7, '│', BROWN)
    over(c, 14, 3, '▐█', LBLUE)
    over(c, 14, 5, '══', YELLOW)
    over(c, 14, 7, '┤', BROWN)
    over(c, 15, 7, '│', BROWN)
    over(c, 15, 3, '▐█', LBLUE)
    over(c, 16, 7, '┘', BROWN)
    over(c, 16, 3, '/ \\', BROWN)
    # The arrow's arc: up from the bow and down onto the target.
    arc = [(14, 8), (13, 11), (12, 15), (11, 20), (11, 26), (10, 32), (10, 38), (10, 44), (11, 50), (11, 56),
           (12, 61), (13, 65)]
    for row, column in arc:
        over(c, row, column, '∙', YELLOW)
    over(c, 13, 66, '►', WHITE)
    # The target on its stand, far down the range.
    rows, key = ICONS['target']
    picture(c, 11, 69, rows[1:7], key)
    over(c, 14, 72, '║', BROWN)
    over(c, 15, 72, '║', BROWN)
    over(c, 16, 71, '/ \\', BROWN)
    # The wind sock on its pole, blowing toward the target.
    for row in range(11, 17):
        over(c, row, 40, '╞' if row == 11 else '│', GREY)
    for i, colour in enumerate((WHITE, LRED, WHITE, LRED)):
        over(c, 11, 41 + i, '▀▄'[i % 2], colour)
    ramp(c, 17, 1, 17, LAST_COLUMN, GRASS, 0.5, 0.5)
    people(c, 18, 1, 19, 79)
    title_plate(c, 20, 15, 65, 'The Long Bow', 'mind the wind')
    c.centre(25, 'One shot for practice, three that count - a bullseye pays 500 gold', attr(YELLOW))
    return intro_plain('The Long Bow', 'the long range')


@screen('CROSSBOW', free=[(1, 1, 8, 64)])
def crossbow(c):
    # The marshall's board at the top right: the three targets and what a hit on each is worth.
    c.box(1, 65, 8, LAST_COLUMN, attr(BROWN), fill=attr(GREY, BLUE), title='The Butts', title_colour=attr(YELLOW))
    for row, (mark, colour, points) in enumerate(TARGET_KINDS, 3):
        c.put(row, 67, mark, attr(colour, BLUE))
        c.put(row, 69, f'{points:>3} points', attr(WHITE, BLUE))
    c.put(7, 66, 'novice/expert', attr(LCYAN, BLUE))
    # The range: its fence, the blue field, three straw butts on their stands and the backstop.
    c.put(9, 1, '┬──' * 26 + '┬', attr(BROWN))
    c.fill(10, 1, 19, LAST_COLUMN, ' ', attr(GREY, BLUE))
    straw_bales(c, 10, 19, 76, LAST_COLUMN)
    for (top, column), (mark, colour, _) in zip(((10, 60), (12, 48), (14, 66)), TARGET_KINDS):
        straw_butt(c, top, column, mark, colour)
    # The caller, kneeling with the crossbow levelled, and a bolt on its way.
    c.put(12, 4, '▄▄▄', attr(BROWN, BLUE))
    c.put(13, 5, '☻', attr(YELLOW, BLUE))
    c.put(14, 3, '▐', attr(LRED, BLUE))
    c.put(14, 4, '█▀', attr(LRED, BLUE))
    c.put(13, 9, '\\', attr(BROWN, BLUE))
    c.put(14, 6, '≡≡╬══►', attr(GREY, BLUE))
    c.put(14, 11, '►', attr(WHITE, BLUE))
    c.put(15, 9, '/', attr(BROWN, BLUE))
    c.put(15, 3, '▐█▄▄', attr(LRED, BLUE))
    c.put(16, 3, '▀▀ ▀▀', attr(BROWN, BLUE))
    c.put(14, 16, '-  -  -  -  -  -  - ─►', attr(LCYAN, BLUE))
    c.scatter(17, 14, 19, 74, [('"', attr(GREEN, BLUE)), (',', attr(LGREEN, BLUE))], 0.12)
    c.fill(20, 1, 20, LAST_COLUMN, '▀', attr(BLUE, GREEN))
    people(c, 21, 1, 24, 13)
    people(c, 21, 67, 24, LAST_COLUMN)
    title_plate(c, 21, 15, 65, 'The Crossbow', 'sixty seconds at the butts')
    return intro_plain('The Crossbow', 'the butts')


# The crossbow's targets by slot: the glyph, its colour on the blue field, the points of a hit.
TARGET_KINDS = (('^', WHITE, 100), ('#', BROWN, 50), ('*', BLACK, 10))


def straw_bales(c, top, bottom, left, right):
    """A backstop of straw bales, lit from the left, bound every third row."""
    light = '▓▓▒▒░░'
    for row in range(top, bottom + 1):
        if row % 3 == 1:
            c.put(row, left, '─' * (right - left + 1), attr(RED, BROWN))
        else:
            c.put(row, left, light[:right - left + 1] if row % 3 else light[1:right - left + 2],
                  attr(YELLOW, BROWN))


def straw_butt(c, top, column, mark, colour):
    """A straw butt on its stand, five columns by four rows, its target's glyph in the middle."""
    c.put(top, column, '▄▄▄▄▄', attr(YELLOW, BLUE))
    c.put(top + 1, column, '▓▒ ▒▓', attr(YELLOW, BLUE))
    c.put(top + 1, column + 2, mark, attr(colour, BLUE))
    c.put(top + 2, column, '▀▀▀▀▀', attr(YELLOW, BLUE))
    c.put(top + 3, column + 1, '/ \\', attr(BROWN, BLUE))


@screen('QARNAXE', free=[(1, 1, 6, LAST_COLUMN)])
def qarnaxe(c):
    # The thrower, the axe raised behind the head; the axe turning end over end on its way, as the
    # game draws it; the target on its stand.
    c.put(8, 8, '▄█▄', attr(WHITE))
    c.put(9, 9, '│', attr(BROWN))
    c.put(10, 7, '☻', attr(YELLOW))
    c.put(10, 8, '/', attr(YELLOW))
    c.put(10, 9, '│', attr(BROWN))
    for row in (11, 12):
        c.put(row, 6, '▐██▌', attr(LRED))
    c.put(13, 6, '▐▌▐▌', attr(BLUE))
    c.put(14, 5, '▀▀  ▀▀', attr(BROWN))
    for turn, column in zip((2, 3, 4, 1), (22, 32, 42, 52)):
        spinning_axe(c, 9 + (column - 22) // 15, column, turn)
    c.put(8, 18, '.  .  .  .  .  .  .  .  .  .  .  .  .', attr(DGREY))
    round_target(c, 8, 64)
    c.put(15, 67, '/     \\', attr(BROWN))
    c.put(16, 1, '▀' * 79, attr(GREEN))
    grass(c, 17, 1, 79, 0.4)
    people(c, 18, 1, 19, 79)
    title_plate(c, 21, 10, 70, 'Axe Throwing', '25, 50 and 75 feet')
    return intro_plain('Axe Throwing', 'the throwing range')


def spinning_axe(c, row, column, turn):
    """One of the four pictures of the turning axe as the game draws it, its upper half at (row, column):
    1 head left, handle flat; 2 upright, head up; 3 flat, head right; 4 upright, head down."""
    pictures = {
        1: [((0, 0), '▄', attr(WHITE)), ((1, 0), '▀', attr(GREY)), ((1, 1), '▀▀▀▀', attr(BROWN))],
        2: [((0, 2), '▄', attr(BROWN, GREY)), ((0, 3), '▀', attr(WHITE)), ((1, 2), '█', attr(BROWN))],
        3: [((0, 0), '▄▄▄▄', attr(BROWN)), ((0, 4), '▄', attr(GREY)), ((1, 4), '▀', attr(WHITE))],
        4: [((0, 3), '█', attr(BROWN)), ((1, 2), '▄', attr(WHITE)), ((1, 3), '▀', attr(BROWN, GREY))],
    }
    for (down, right), text, colour in pictures[turn]:
        c.put(row + down, column + right, text, colour)


def round_target(c, top, left):
    """A target seen face on, 13 columns by 7 rows: white, blue and red rings about a yellow bullseye."""
    rings = [(WHITE, 0, 0, 6, 12), (LBLUE, 1, 2, 5, 10), (LRED, 2, 4, 4, 8), (YELLOW, 3, 5, 3, 7)]
    for colour, top_off, left_off, bottom_off, right_off in rings:
        c.fill(top + top_off, left + left_off, top + bottom_off, left + right_off, '█', attr(colour))
    c.put(top, left, ' ▄', attr(WHITE))
    c.put(top, left + 11, '▄ ', attr(WHITE))
    c.put(top + 6, left, ' ▀', attr(WHITE))
    c.put(top + 6, left + 11, '▀ ', attr(WHITE))


# ---------------------------------------------------------------- event backgrounds

def the_lists(c):
    """The joust's field: both riders where the game moves them, the tilt barrier between them, the
    ground strip, the palisade and the stands full of people."""
    ramp(c, 2, 1, 4, LAST_COLUMN, NIGHT_TO_DAY, 4, 0.3)
    c.centre(1, '═══  The Lists of Brenwick  ═══', attr(YELLOW))
    pennants(c, 2, 1, 78)
    # The tilt barrier's end post, striped; the close view copies it a column left and two rows down,
    # and the barrier runs on toward the caller.
    c.put(3, 39, '▄', attr(LRED))
    for row in range(4, 9):
        c.put(row, 39, '█' if row % 2 else '▓', attr(WHITE if row % 2 else LRED, RED))
    knight_facing_right(c, 7, 3)
    knight_facing_left(c, 7, 60)
    c.put(5, 75, '►', attr(LRED))
    c.put(6, 75, '│', attr(GREY))
    ground_tufts(c, 10, 1, 79)
    # The block the far view copies to both ends of the horizon: a little tree.
    c.put(11, 1, '▄▄', attr(GREEN))
    c.put(12, 1, '██', attr(GREEN))
    c.put(13, 1, '██', attr(LGREEN))
    c.put(14, 1, '▐▌', attr(BROWN))
    c.put(15, 1, '▐▌', attr(BROWN))
    # The palisade round the lists.
    for column in range(4, 80):
        c.put(11, column, '▄', attr(BROWN))
        c.put(12, column, '▌' if column % 4 == 0 else '█', attr(YELLOW if column % 4 == 1 else BROWN, BLACK))
    stands(c, 13, 4, 15, 37, dim=True)
    stands(c, 13, 56, 15, 79, dim=True)
    stands(c, 16, 1, 18, 78)


def people(c, top, left, bottom, right):
    """A crowd over the rows given: tiers of heads over tunics, the back tiers dim, a rail under the
    last when a row is left for it."""
    for row in range(top, bottom, 2):
        front = row + 3 > bottom
        stands(c, row, left, row + 1, right, dim=not front, rail=False)
    if (bottom - top + 1) % 2:
        c.put(bottom, left, '▀' * (right - left + 1), attr(YELLOW, BROWN))


def stands(c, top, left, bottom, right, dim=False, rail=True):
    """People in the stands: a row of heads over a row of tunics, then the stand's rail; far stands
    `dim`, in the darker colours."""
    skins = [YELLOW, BROWN, LRED, YELLOW, WHITE] if not dim else [BROWN, GREY, RED]
    tunics = [LRED, LBLUE, LGREEN, LMAGENTA, LCYAN, YELLOW, RED, BLUE, GREEN, WHITE]
    for column in range(left, right + 1):
        if c.random.random() < 0.75:
            tunic = c.random.choice(tunics)
            c.put(top, column, '☻' if c.random.random() < 0.6 else '☺', attr(c.random.choice(skins)))
            c.put(top + 1, column, '▀' if c.random.random() < 0.5 else '█', attr(tunic & 7 if dim else tunic, BROWN))
        else:
            c.put(top + 1, column, '▒', attr(BROWN))
    if rail:
        c.put(bottom, left, '▀' * (right - left + 1), attr(YELLOW if not dim else BROWN, BROWN if not dim else BLACK))


RIDERS = [
    ('the caller rides at columns 3 to 16 of rows 7 to 9',
     lambda c: c.at(7, 5)[0] == 0x01 and c.at(9, 4)[0] == ord('/') and c.at(9, 10)[0] == ord('\\')),
    ('the opponent rides at columns 60 to 73, shield at row 8, column 69',
     lambda c: c.at(8, 69)[0] == 0xB6 and c.at(9, 65)[0] == ord('/') and c.at(9, 71)[0] == ord('\\')),
    ('the pennant at row 5, column 75', lambda c: c.at(5, 75)[0] == 0x10),
]


@screen('JOUSBACK', free=[(13, 40, 15, 53), (20, 18, 22, 21)],
        checks=RIDERS + [('the tilt barrier stands in column 39, rows 3 to 8',
                          lambda c: all(not c.blank(r, 39) for r in range(3, 9)))])
def jousback(c):
    the_lists(c)
    c.box(19, 1, 23, 24, attr(LBLUE), title='Gauges', title_colour=attr(YELLOW))
    for row, label in ((20, 'Your speed'), (21, 'Distance'), (22, 'His speed')):
        c.put(row, 3, f'{label:<12}:', attr(CYAN))
    c.box(19, 27, 23, LAST_COLUMN, attr(LBLUE))
    c.centre(20, 'A and L spur your horse, in turn', attr(WHITE), 27, LAST_COLUMN)
    c.centre(21, 'SPACEBAR strikes when the distance is green', attr(LGREEN), 27, LAST_COLUMN)
    c.centre(22, 'Q gives up the match', attr(WHITE), 27, LAST_COLUMN)
    return plain_box('The Joust', ['A and L spur your horse, SPACEBAR strikes, Q gives up.'])


@screen('JOUSSTRT', checks=RIDERS)
def jousstrt(c):
    the_lists(c)
    c.centre(19, 'The herald calls the next match.  Take your place at the end of the lists!',
             attr(LCYAN))
    return plain_box('The Joust', ['The herald calls the next match.'])


@screen('HORSBACK', free=[(8, 1, 9, 29), (8, 37, 9, 75)],
        checks=[('scenery fills rows 4 to 7', lambda c: all(
                    any(not c.blank(r, k) for k in range(1, 76)) for r in range(4, 8))),
                ('the ground strip is row 10',
                 lambda c: all(c.at(10, k)[0] in (0x20, ord('^')) for k in range(1, 76))),
                ('the scenery ends in the column its ten scrolls repeat',
                 lambda c: all(c.at(r, k) == c.at(r, 75) for r in range(4, 8) for k in range(65, 75)))])
def horsback(c):
    c.centre(1, 'The Horse Race', attr(YELLOW))
    c.centre(2, 'A and L to gallop  -  Q ends the race', attr(CYAN))
    rolling_land(c, 75, 64, (8, 26, 47))
    for column in range(1, 76):
        # The rail along the track, its posts every fourth column up to the meadow it runs into.
        c.put(7, column, '┬' if column % 4 == 0 and column < 64 else '─', attr(BROWN))
    race_horse(c, 8, 30)
    ground_signs(c, 10, 1, 75)
    c.put(11, 1, '═' * 75, attr(BROWN))
    people(c, 13, 1, 15, 78)
    c.box(18, 10, 22, 70, attr(LBLUE))
    c.centre(19, 'Press A and L in turn to drive your horse on.', attr(WHITE), 10, 70)
    c.centre(20, 'A wrong key brings him back to a trot.', attr(CYAN), 10, 70)
    c.centre(21, '1000 points, less 3 for every second', attr(LGREEN), 10, 70)
    return plain_box('The Horse Race', ['A and L to gallop, Q ends the race.'])


@screen('SIBL0001', rows=24,
        checks=[('the river starts between columns 30 and 54 with the raft at 42',
                 lambda c: c.at(24, 30)[0] == ord('\\') and c.at(24, 54)[0] == ord('\\')
                 and c.at(24, 42)[0] == ord('V'))])
def sibl0001(c):
    # The lines of the river follow this picture from the bottom row and scroll it away: the banks and
    # the raft stand where the first line puts them; the banks brown on blue as the game draws them, the
    # water between them black, as the lines leave it.
    ramp(c, 1, 1, 4, LAST_COLUMN, NIGHT_TO_DAY, 1, 7)
    c.put(5, 1, '▲▄' * 39 + '▲', attr(GREEN))  # the far edge of the woods
    peak = ['      w       ', '     wwW      ', '    wwgGD     ', '   wggggDD    ', '  lggggggDD   ',
            ' lgggggggDDD  ', 'lggggggggDDDD ', 'gggggggggDDDDD', 'gggggggggDDDDD', 'gggggggggDDDDD']
    key = {'w': WHITE, 'W': GREY, 'l': GREY, 'g': DGREY, 'G': DGREY, 'D': BLACK}
    for column in (1, 9, 57, 66):
        picture(c, 1, column, peak, key)
    c.box(1, 22, 4, 57, attr(LBLUE), fill=attr(WHITE, BLACK))
    c.centre(2, 'River Rapids', attr(YELLOW), 22, 57)
    c.centre(3, '4 steers left  -  6 steers right', attr(WHITE), 22, 57)
    woods = [('♠', attr(GREEN)), ('♣', attr(LGREEN)), ('♠', attr(LGREEN)), ('♣', attr(BROWN)),
             ('▲', attr(GREEN))]
    ripples = [('~', attr(BLUE)), ('≈', attr(LBLUE)), ('∙', attr(CYAN))]
    for row in range(6, 25):
        shift = (24 - row) // 3 % 3
        left, right = 30 - shift, 54 - shift
        c.scatter(row, 2, row, left - 2, woods, 0.5)
        c.scatter(row, right + 2, row, 77, woods, 0.5)
        c.scatter(row, left + 2, row, right - 2, ripples, 0.12)
        c.put(row, left, '\\', attr(BROWN, BLUE))
        c.put(row, right, '\\', attr(BROWN, BLUE))
    for row, column in ((9, 35), (14, 45), (18, 34), (11, 48)):
        c.put(row, column, '▄▀', attr(DGREY))
    c.put(23, 41, '▄▄▄', attr(BROWN))
    c.put(24, 42, 'V', attr(BROWN))
    return plain_box('River Rapids', ['4 steers left, 6 steers right.'])


@screen('SIBL0030', free=[(1, 1, 4, 50)])
def sibl0030(c):
    c.box(6, 1, 23, LAST_COLUMN, attr(LBLUE), fill=attr(LBLUE, BLUE))
    ramp(c, 7, 2, 22, 78, WATER, 0.3, 2.2)
    rock = ['  ggggl  ', ' ggggggll', 'DDggggggl', 'DDDgggggg', 'wwDDDDggw', ' w www w ']
    for column, top in ((8, 15), (23, 13), (48, 16), (60, 14)):
        picture(c, top, column, rock, {'g': GREY, 'l': WHITE, 'D': DGREY, 'w': WHITE})
    over(c, 12, 33, '\\ /  \\\\  / /', BROWN)
    over(c, 13, 34, '═╩══╦═', BROWN)
    c.put(10, 30, ' * SPLASH! * ', attr(WHITE, BLACK))
    c.centre(21, ' What is left of your raft drifts away downstream. ', attr(WHITE, BLACK))
    return plain_box('River Rapids - the bank')


def tower_face(c, top, bottom):
    """The wall scaling's tower, columns 31 to 47: a round tower lit from the left, its face (34 to 44)
    plain grey where the rocks, windows and the climber are drawn. Every row is alike, so the face slides
    down a row for a climb without a cell of its own changing."""
    for row in range(top, bottom + 1):
        c.put(row, 31, '▐', attr(GREY))
        c.put(row, 32, '▓', attr(WHITE, GREY))
        c.put(row, 33, '░', attr(WHITE, GREY))
        c.fill(row, 34, row, 44, ' ', attr(GREY, GREY))
        c.put(row, 45, '░', attr(DGREY, GREY))
        c.put(row, 46, '▒', attr(DGREY, GREY))
        c.put(row, 47, '▌', attr(DGREY))


def cloud(c, row, column, width, colour=WHITE, shade=GREY, bg=None):
    """A small cloud, two rows: a rounded bright top and a grey underside, over whatever sky is drawn
    (or on `bg`)."""
    if bg is not None:
        c.fill(row, column, row + 1, column + width - 1, ' ', attr(GREY, bg))
    top = ' ' * 2 + 'w' * (width - 4) + ' ' * 2
    rows = [' ' * 3 + 'w' * (width - 6), top, 'w' * width, 'g' + 'w' * (width - 3) + 'gg']
    picture(c, row, column, rows, {'w': colour, 'g': shade})


WALL_FACE = [
    ('the face of the tower is grey on grey in columns 34 to 44, rows 1 to 23',
     cells_are(1, 34, 23, 44, attr(GREY, GREY), 0x20)),
    ('the tower in columns 31 to 47 is alike on every row (a climb slides it)',
     lambda c: all(c.at(r, k) == c.at(1, k) for r in range(1, 24) for k in range(31, 48))),
]


@screen('WALLBACK', free=[(1, 1, 1, 30)], checks=WALL_FACE)
def wallback(c):
    # Row 1 left of the tower is the status line. The tower rises through the whole screen; around it
    # the sky over Brenwick, the town's roofs far below and the crowd at the tower's foot.
    tower_face(c, 1, 23)
    ramp(c, 2, 1, 20, 30, NIGHT_TO_DAY, 3, 10)
    ramp(c, 1, 48, 23, LAST_COLUMN, NIGHT_TO_DAY, 3, 10)
    for row, column, width in ((3, 4, 9), (7, 17, 7), (11, 3, 11), (8, 51, 7), (12, 66, 11)):
        cloud(c, row, column, width)
    for row, column in ((2, 22), (5, 14), (7, 71), (10, 57), (14, 24)):
        c.put(row, column, 'v', attr(DGREY, c.at(row, column)[1] >> 4))
    title_plate(c, 2, 52, 78, 'Wall Scaling', 'the tower of Brenwick')
    c.box(16, 50, 23, 78, attr(BROWN), fill=attr(WHITE, BLACK), title='The marshall says',
          title_colour=attr(YELLOW))
    for row, (key, text) in enumerate((('8', 'climbs the tower'), ('4 6', 'step left and right'),
                                       ('Q', 'ends the climb')), 17):
        c.put(row, 52, key, attr(YELLOW))
        c.put(row, 56, text, attr(WHITE))
    c.put(21, 52, '∞', attr(BROWN, GREY))
    c.put(21, 54, 'falling rocks,', attr(LCYAN))
    c.put(22, 52, '╫', attr(GREY))
    c.put(22, 54, 'windows: keep clear!', attr(LCYAN))
    # Roofs of the town to the left of the tower, lamps lit, and the crowd looking up.
    for column, height, colour in ((2, 3, RED), (8, 2, BROWN), (13, 4, RED), (20, 2, BROWN), (25, 3, RED)):
        top = 20 - height
        c.put(top, column, '▄██▄', attr(colour, c.at(top, column)[1] >> 4))
        for row in range(top + 1, 21):
            c.put(row, column, '████', attr(colour))
            if row == top + 1:
                c.put(row, column + 1, '■■', attr(YELLOW, colour))
        c.put(20, column + 1, '▐▌', attr(DGREY, colour))
    people(c, 21, 1, 23, 29)
    c.fill(24, 1, 25, LAST_COLUMN, '▓', attr(GREEN))
    c.scatter(24, 1, 25, LAST_COLUMN, [('"', attr(LGREEN, GREEN)), (',', attr(YELLOW, GREEN))], 0.15)
    c.fill(24, 31, 24, 47, '▀', attr(DGREY, GREEN))
    return plain_box('Wall Scaling', ['8 climbs, 4 and 6 move left and right, Q ends the climb.'])


def blue_field(c, top, bottom, right):
    c.fill(top, 1, bottom, right, ' ', attr(GREY, BLUE))


SBOW_LANES = ((20, 20), (40, 18), (60, 20))  # the firing points' columns and rows


def sbow_field_is_blue(c):
    """The targets' rows and their bursts (rows 2 to 6, columns 9 to 73) and every firing point with the
    column above it are blank blue: what the game erases it erases with a blue blank."""
    return cells_are(2, 9, 6, 73, attr(GREY, BLUE), 0x20)(c) and all(
        cells_are(2, column, row, column, attr(GREY, BLUE), 0x20)(c) for column, row in SBOW_LANES)


def archer_from_behind(c, row, column, bg):
    """An archer seen from behind, bow raised: head on `row`, 3 columns wide around `column`."""
    c.put(row, column - 1, '(', attr(BROWN, bg))
    c.put(row, column, '☻', attr(YELLOW, bg))
    c.put(row, column + 1, ')', attr(BROWN, bg))
    c.put(row + 1, column - 1, '▐█▌', attr(LBLUE, bg))
    c.put(row + 2, column - 1, '▐ ▌', attr(BROWN, bg))


@screen('SBOWBACK', free=[(1, 1, 1, 50)],
        checks=[('the pigeons fly over blue, and the arrows rise from blue cells at (20, 20), (18, 40) and '
                 '(20, 60) through a blue column', sbow_field_is_blue)])
def sbowback(c):
    c.put(1, 58, '─ The Short Bow ─', attr(YELLOW))
    blue_field(c, 2, 20, LAST_COLUMN)
    # The pigeons' cages on their posts at both ends of the range.
    for left in (1, 75):
        c.put(2, left, '╤═╤═╤', attr(BROWN, BLUE))
        for row in range(3, 6):
            c.put(row, left, '│ │ │', attr(BROWN, BLUE))
        c.put(6, left, '╧═╧═╧', attr(BROWN, BLUE))
        for row in range(7, 21):
            c.put(row, left + 2, '║', attr(BROWN, BLUE))
    c.put(4, 2, '^', attr(WHITE, BLUE))
    c.put(4, 76, '#', attr(BROWN, BLUE))
    c.put(3, 78, '*', attr(BLACK, BLUE))
    # Clouds and far hills between the archers' lanes; the hedge the archers shoot over, open at each lane.
    for row, column, width in ((8, 9, 8), (10, 27, 9), (8, 45, 10), (11, 63, 9)):
        cloud(c, row, column, width, WHITE, LCYAN, BLUE)
    for column in range(6, 75):
        if any(abs(column - lane) <= 1 for lane, _ in SBOW_LANES):
            continue
        height = 2 if (column // 7) % 2 else 1
        c.put(16 - height + 1, column, '▄', attr(GREEN, BLUE))
        if height == 2:
            c.put(16, column, '█', attr(GREEN, BLUE))
        c.put(17, column, '▓', attr(LGREEN, GREEN))
    # The archers' ground: the middle archer two rows nearer, on the stand.
    c.fill(21, 1, 23, LAST_COLUMN, '▓', attr(GREEN))
    c.scatter(21, 1, 23, LAST_COLUMN, [('"', attr(LGREEN, GREEN)), (',', attr(YELLOW, GREEN))], 0.2)
    c.put(22, 35, '▐████████▌', attr(BROWN))
    c.put(21, 35, '▄▄▄▄▄▄▄▄▄▄', attr(BROWN, GREEN))
    for row in range(19, 21):
        c.put(row, 36, '║      ║', attr(BROWN, BLUE))
    for (column, row), key in zip(SBOW_LANES, '456'):
        archer_from_behind(c, row + 1, column, BLUE if row + 1 < 21 else GREEN)
        c.put(row + 2, column + 3, key, attr(YELLOW, BLUE if row + 2 < 21 else GREEN))
    c.fill(24, 1, 25, LAST_COLUMN, '▓', attr(GREEN))
    c.put(24, 20, ' 4, 5 and 6 shoot  -  Q ends the round ', attr(WHITE, GREEN))
    return plain_box('The Short Bow', ['4, 5 and 6 shoot, Q ends the round.'])


def rolling_land(c, right, meadow_from, peaks):
    """Rows 4 to 6 of a scrolling band: far hills at `peaks` with woods at their feet, then from column
    `meadow_from` to `right` the meadow the band repeats as it scrolls (its last column comes in again
    and again), so the land that comes in joins the land that was there."""
    for column in range(1, right + 1):
        meadow = column >= meadow_from
        d = min(abs(column - top) for top in peaks)
        if meadow or d > 5:
            c.put(5, column, '▄', attr(GREEN))
        else:
            if d <= 2:
                c.put(4, column, '▄' if d == 2 else '█', attr(CYAN if d == 2 else GREEN))
            c.put(5, column, '█' if d <= 3 else '▓', attr(GREEN))
        tree = not meadow and column % 6 in (1, 2)
        c.put(6, column, '♣' if tree else '░',
              attr(LGREEN if column % 4 else BROWN, GREEN) if tree else attr(LGREEN, GREEN))


def bow_range_checks():
    def band_right_end_plain(c):
        # The band's copies bring column 75 of rows 4 to 7 in again and again: it must be plain land.
        return all(c.at(r, 75) == c.at(r, 74) == c.at(r, 73) for r in range(4, 8))

    return [
        ('the scenery band fills rows 4 to 8', lambda c: all(
            any(not c.blank(r, k) for k in range(1, 76)) for r in range(4, 9))),
        ('column 75 of the band is plain', band_right_end_plain),
        ('a black sky on rows 10 to 18, columns 2 to 71, where the arrow flies',
         cells_are(10, 2, 18, 71, attr(GREY), 0x20)),
        ('grass on row 19 and ground on row 20',
         lambda c: all((k == 70 or c.at(19, k)[0] in b' ,.') and c.at(20, k)[0] in b' ^' for k in range(1, 76))),
        ('the target on the grass where the arrow lands', lambda c: c.at(19, 70) == (0xE9, attr(LRED))),
        ('the meter and its letters on black, rows 22 and 23', cells_are(22, 1, 23, 75, attr(GREY), 0x20)),
        ('the last cell painted is no blank', lambda c: not c.blank(25, LAST_COLUMN)),
    ]


@screen('BOWBACK', free=[(1, 1, 1, 45)], checks=bow_range_checks(), full=True)
def bowback(c):
    # Sent for every shot over the last one: every cell is painted. The band of rows 4 to 8 and the
    # grass and ground of rows 19 and 20 scroll left while the arrow flies; the judges' pavilion at the
    # right end and the target stand stay.
    c.put(1, 58, '─ The Long Bow ─', attr(YELLOW))
    cloud(c, 2, 48, 8)
    cloud(c, 2, 20, 6)
    rolling_land(c, 75, 58, (7, 23, 40))
    for column in range(1, 76):
        c.put(7, column, '▓', attr(LGREEN, GREEN))
        # Posts on the even columns: the first the flight brings in at column 75 is a post.
        c.put(8, column, '┤' if column % 2 == 0 else '─', attr(BROWN if column % 3 else DGREY))
    # The judges' pavilion on the right, in front of the moving land.
    c.put(2, 77, '►', attr(LRED))
    c.put(3, 77, '│', attr(GREY))
    c.put(4, 76, '▄██▄', attr(YELLOW))
    c.put(5, 76, '████', attr(LRED))
    c.put(5, 77, '██', attr(YELLOW, LRED))
    for row in (6, 7):
        c.put(row, 76, '█  █', attr(LRED))
        c.put(row, 77, '▐▌', attr(DGREY))
    c.put(8, 76, '▀▀▀▀', attr(BROWN))
    # The marshall's flag at the range's end, beyond the sky the arrow flies through.
    c.put(12, 76, '▄▄', attr(LRED))
    c.put(13, 76, '▀▀', attr(WHITE))
    for row in range(12, 19):
        c.put(row, 78, '│', attr(GREY))
    for column in range(1, 80):
        pick = c.random.randrange(4)
        c.put(19, column, ',.,.'[pick], attr([GREEN, LGREEN, BROWN, LGREEN][pick]))
    # The target stands where every arrow lands, as the flight draws it there.
    c.put(19, 70, 'Θ', attr(LRED))
    ground_signs(c, 20, 1, 79)
    c.centre(21, 'red - yellow - green: stop the marker on green with the SPACEBAR', attr(CYAN))
    c.put(22, 77, '◄', attr(DGREY) | 0x08)
    c.centre(24, '8 raises the bow  -  2 lowers it  -  SPACEBAR holds it', attr(WHITE))
    c.fill(25, 1, 25, LAST_COLUMN, '▀', attr(GREEN))
    return plain_box('The Long Bow', ['8 and 2 aim, SPACEBAR shoots.'])


@screen('CROSBACK', free=[(1, 1, 1, 40)],
        checks=[('the crossbow, its bolts and the targets move over plain blue in rows 2 to 19, columns 1 to 73',
                 cells_are(2, 1, 19, 73, attr(GREY, BLUE), 0x20))])
def crosback(c):
    # Row 1 carries the status line from column 1; the field is the game's, the backstop and the
    # stands around it are ours.
    pennants(c, 1, 42, 54)
    c.put(1, 56, ' The Butts of Brenwick ', attr(YELLOW))
    blue_field(c, 2, 19, 73)
    for row in range(2, 20):
        c.put(row, 74, '▐', attr(BROWN, BLUE))
    straw_bales(c, 2, 19, 75, LAST_COLUMN)
    c.put(20, 1, '▀' * 79, attr(BLUE, GREEN))
    ramp(c, 21, 1, 24, LAST_COLUMN, GRASS, 0.2, 1.8)
    c.box(21, 2, 24, 44, attr(LBLUE), fill=attr(WHITE, BLUE))
    c.centre(22, '8 moves up    2 moves down', attr(WHITE, BLUE), 2, 44)
    c.centre(23, 'SPACEBAR fires    Q ends the round', attr(WHITE, BLUE), 2, 44)
    c.box(21, 46, 24, 64, attr(BROWN), fill=attr(WHITE, BLUE))
    for column, (mark, colour, points) in zip((47, 54, 60), TARGET_KINDS):
        c.put(22, column, mark, attr(colour, BLUE))
        c.put(22, column + 2, str(points), attr(WHITE, BLUE))
    c.centre(23, 'points a hit', attr(LCYAN, BLUE), 46, 64)
    stands(c, 21, 66, 23, LAST_COLUMN)
    stands(c, 23, 66, 25, LAST_COLUMN)
    return plain_box('The Crossbow', ['8 up, 2 down, SPACEBAR fires, Q ends the round.'])


AXE_RINGS = {
    'SIBL0002': ('25 feet', 50, {**{r: 5 for r in (3, 4, 5, 17, 18, 19)}, **{r: 10 for r in (6, 7, 8, 14, 15, 16)},
                                 **{r: 25 for r in (9, 10, 12, 13)}, 11: 50}),
    'SIBL0003': ('50 feet', 250, {**{r: 5 for r in (5, 6, 16, 17)}, **{r: 10 for r in (7, 8, 14, 15)},
                                  **{r: 25 for r in (9, 10, 12, 13)}, 11: 50}),
    'SIBL0004': ('75 feet', 500, {8: 5, 14: 5, 9: 10, 13: 10, 10: 25, 12: 25, 11: 50}),
}
RING_COLOURS = {5: attr(WHITE), 10: attr(LBLUE), 25: attr(LRED), 50: attr(YELLOW)}
TARGET_LEFT = 68  # the axe that reaches the end of its flight stands in column 67 and 68


def axe_range(name):
    distance, gold, rings = AXE_RINGS[name]

    def rings_agree(c):
        return all(c.at(row, k)[1] == RING_COLOURS[rings[row]] if row in rings else c.at(row, k)[1] not in RING_COLOURS.values()
                   for row in range(1, 22) for k in range(TARGET_LEFT, TARGET_LEFT + 5))

    @screen(name, free=[(1, 1, 21, TARGET_LEFT - 1)],
            checks=[('the target rings lie on the scoring rows from column 68', rings_agree)])
    def draw(c):
        # The axe slides down columns 1 to 5 and flies over rows 1 to 21 up to column 67.
        range_target(c, rings, TARGET_LEFT, 1, 21)
        ramp(c, 22, 1, 22, LAST_COLUMN, GRASS, 0.5, 0.5)
        # A rack of axes, the distance and the bullseye's purse.
        for column in (3, 7, 11):
            spinning_axe(c, 23, column, 2)
        c.put(25, 2, '▀' * 13, attr(BROWN))
        c.centre(23, f'Axe Throwing  -  {distance}', attr(YELLOW))
        c.centre(24, 'any key throws the axe', attr(CYAN))
        c.put(23, 62, f'bullseye: {gold:>3} gold', attr(YELLOW))
        c.put(24, 62, 'five throws count', attr(GREY))
        for column, (points, colour) in zip((58, 63, 69, 75), RING_COLOURS.items()):
            c.put(25, column, '█', colour)
            c.put(25, column + 1, f'{points}', attr(GREY))
        return plain_box(f'Axe Throwing - {distance}')
    return draw


for _name in AXE_RINGS:
    axe_range(_name)


# ---------------------------------------------------------------- the host game's services

@screen('ZEP_0005', free=[(1, 1, 2, LAST_COLUMN), (3, 1, 21, 44), (13, 1, 21, LAST_COLUMN)])
def zep0005(c):
    # The courier's words fill the left and the rows below; above on the right the Royal Bank, its
    # columns lit from the left, the crown's banner on its roof.
    ramp(c, 3, 45, 11, LAST_COLUMN, NIGHT_TO_DAY, 2, 8)
    c.put(12, 45, '▀' * 35, attr(DGREY))
    bank = ['                 p                 ',
            '                 pRR               ',
            '                 pRRR              ',
            '                 p                 ',
            '               WWWWW               ',
            '           WWWWWgggggWWWW          ',
            '       WWWWWggggggYgggggggWWWW     ',
            '   WWWWWgggggggggYYYgggggggggggDD  ',
            ' WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWD ',
            ' gggggggggggggggggggggggggggggggggD',
            '  WWg  WWg  WWg  kkkkk  WWg  WWg D ',
            '  WWg  WWg  WWg  kkkkk  WWg  WWg D ',
            '  WWg  WWg  WWg  kkYkk  WWg  WWg D ',
            '  WWg  WWg  WWg  kkkkk  WWg  WWg D ',
            '  WWg  WWg  WWg  kkkkk  WWg  WWg D ',
            ' WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWD ',
            'WgggggggggggggggggggggggggggggggggD',
            'WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWD']
    picture(c, 3, 45, bank, {'p': GREY, 'R': LRED, 'W': WHITE, 'g': GREY, 'Y': YELLOW, 'D': DGREY,
                             'k': BLACK})
    c.put(12, 57, ' ROYAL BANK ', attr(YELLOW, BLACK))
    ramp(c, 22, 1, 25, LAST_COLUMN, EARTH, 3, 0)
    c.box(22, 20, 24, 60, attr(BROWN), fill=attr(WHITE, BLACK))
    c.centre(23, 'The Royal Courier', attr(YELLOW), 20, 60)
    return plain_box('The Royal Courier')


@screen('ZEP_0006')
def zep0006(c):
    ramp(c, 1, 1, 18, LAST_COLUMN, NIGHT_TO_DAY, 0, 3.2)
    for row, column in ((2, 10), (4, 23), (3, 47), (6, 58), (2, 71), (5, 5), (7, 40)):
        over(c, row, column, '∙', WHITE)
    moon = ['  wwww  ', ' wwwwgw ', 'wwwwwwgg', 'wwgwwwgg', 'wwwwwwgg', ' wwwwgg ', '  gggg  ']
    picture(c, 2, 64, moon, {'w': WHITE, 'g': GREY})
    stone = ['    llggggggD    ', '  llgggggggggDD  ', ' llgggggggggggDD ', ' lgggggggggggggD ']
    picture(c, 6, 28, stone, {'l': WHITE, 'g': GREY, 'D': DGREY})
    for row in range(8, 19):
        c.put(row, 29, '▐', attr(WHITE, GREY))
        c.fill(row, 30, row, 42, ' ', attr(GREY, GREY))
        c.put(row, 43, '▒', attr(DGREY, GREY))
    for row, text in ((10, 'R.I.P.'), (12, 'Here lies a'), (13, 'brave warrior')):
        c.centre(row, text, attr(BLACK, GREY), 29, 43)
    c.centre(15, '─┼─', attr(DGREY, GREY), 29, 43)
    ramp(c, 19, 1, 21, LAST_COLUMN, GRASS, 2.5, 0.5)
    c.put(19, 29, '▀' * 15, attr(DGREY, GREEN))
    c.centre(23, 'Your strength leaves you, and the world grows dark...', attr(LRED))
    c.centre(24, 'Press any key', attr(DGREY) | 0x08)
    return plain_box('Your strength leaves you, and the world grows dark...', ['Press any key.'])


@screen('ZEP_0007', free=[(3, 4, 17, 26), (3, 53, 17, 76), (19, 1, 24, LAST_COLUMN)])
def zep0007(c):
    # The reagents are listed at columns 4 and 53 of rows 3 to 17; the formula is asked from row 20.
    c.box(1, 1, 18, LAST_COLUMN, attr(MAGENTA) | 0x08, title='The Enchantress\'s Table',
          title_colour=attr(YELLOW))
    cauldron = ['        m   M   c       ',
                '      M   c   m   M     ',
                '        M   m   c       ',
                '     m    M   c   m     ',
                '       c    m   M       ',
                '                        ',
                '  DDDDDDDDDDDDDDDDDDDD  ',
                ' DggGGGGGGGGGGGGGGGGggD ',
                ' DGGCCCCCCCCCCCCCCCCGGD ',
                '  lDDDDDDDDDDDDDDDDDDk  ',
                ' lddDDDDDDDDDDDDDDDDDkk ',
                ' lddDDDDDDDDDDDDDDDDkkk ',
                ' lddDDDDDDDDDDDDDDDDkkk ',
                ' lddDDDDDDDDDDDDDDDkkkk ',
                '  lddDDDDDDDDDDDDDkkkk  ',
                '   lddDDDDDDDDDDDkkkk   ',
                '    ddDDDDDDDDDDkkkk    ',
                '     dD        Dk       ',
                '    Y  R Y  R  Y  R     ',
                '   YRY RYR YRY RYRY     ',
                '  RYYRRYYRRYYRRYYRR     ',
                '  bbbbbbbbbbbbbbbbbbbb  ',
                '  BBBBBBBBBBBBBBBBBBBB  ']
    picture(c, 4, 28, cauldron, {'m': LMAGENTA, 'M': MAGENTA, 'c': LCYAN, 'D': DGREY, 'g': GREY,
                                 'G': DGREY, 'C': LGREEN, 'l': GREY, 'd': DGREY, 'k': BLACK,
                                 'Y': YELLOW, 'R': LRED, 'b': BROWN, 'B': RED})
    return plain_box('The Enchantress\'s Table')


# The pack's text: two lines of up to 74 columns, then the gold, the twenty slots in two columns of 35
# and the keys down to row 20; the cursor waits on row 22.
@screen('EMPTY', free=[(1, 1, 2, 75), (3, 1, 22, 71)])
def empty(c):
    # The pack itself hangs on the right by its straps, open, a flask and a scroll showing.
    for column in (76, 78):
        c.put(1, column, '│', attr(BROWN))
        c.put(2, column, '│', attr(BROWN))
    c.put(3, 73, '▄▄▄▄▄▄▄', attr(BROWN))
    c.put(4, 73, '█', attr(BROWN))
    c.put(4, 74, ' ¡ ≡ ', attr(LCYAN))
    c.put(4, 76, '≡', attr(WHITE))
    c.put(4, 79, '█', attr(BROWN))
    for row in range(5, 20):
        c.put(row, 73, '█', attr(BROWN))
        c.fill(row, 74, row, 78, '▓', attr(BROWN, RED))
        c.put(row, 79, '█', attr(BROWN))
    c.put(7, 74, '═════', attr(YELLOW, RED))
    c.put(7, 76, '╬', attr(YELLOW, RED))
    c.put(13, 75, '┌─┐', attr(BROWN, RED))
    c.put(14, 75, '└─┘', attr(BROWN, RED))
    c.put(20, 73, '▀▀▀▀▀▀▀', attr(BROWN))
    # The table the pack is emptied onto.
    c.put(23, 1, '═' * 79, attr(BROWN))
    c.centre(23, ' Your Pack ', attr(YELLOW))
    planks(c, 24, 1, 24, LAST_COLUMN)
    for column, thing, colour in ((4, '$$$', YELLOW), (10, '♦', LCYAN), (12, '♦', LRED), (66, '¡', LMAGENTA),
                                  (70, '$', YELLOW)):
        over(c, 24, column, thing, colour)
    c.centre(24, ' twenty places for all you carry ', attr(WHITE, BLACK))
    return ['-- Your Pack --']


OBJECTS = {
    'OBJS0000': 'A Leather Satchel',
    'OBJS0001': 'A Sword',
    'OBJS0002': 'A Potion',
    'OBJS0003': 'A Scroll',
    'OBJS0004': 'A Ring',
    'OBJS0005': 'A Gem',
    'OBJS0006': 'A Bundle of Herbs',
    'OBJS0007': 'An Amulet',
    'OBJS0008': 'An Iron Gauntlet',
    'OBJS0009': 'A Claw and Scales',
    'OBJS0010': 'A Shimmering Wing',
    'OBJS0011': 'Toad Stools',
    'OBJS0012': 'A Little Flask',
}


def item_picture(name):
    @screen(name, free=[(8, 25, 8, 53)])
    def draw(c):
        # Rows 1 to 8 are the description window and its key prompt; the picture lies below, on a
        # cloth lit from the left.
        ramp(c, 10, 21, 23, 59, [(' ', GREY, BLUE), ('░', BLACK, BLUE), ('▒', BLACK, BLUE)], 0, 2,
             vertical=False)
        c.box(9, 20, 24, 60, attr(BROWN), title=OBJECTS[name], title_colour=attr(YELLOW))
        rows, key = ITEM_ART[name]
        width = max(len(r) for r in rows)
        picture(c, 11 + (12 - (len(rows) + 1) // 2) // 2, 40 - width // 2, rows, key)
        return plain_box(OBJECTS[name])
    return draw


# The items as pixels (two to a cell, top and bottom), lit from the upper left.
ITEM_ART = {
    'OBJS0000': ([
        '      bbbbbbbb      ',
        '     b        b     ',
        '    b          b    ',
        '  YYYYYYYYYYYYYYYY  ',
        '  YyyyyyyyyyyyyyyB  ',
        '  YyyyyyyyyyyyyyyB  ',
        '  YyyyyyyyyyyyyyyB  ',
        '  bbbbbbbbbbbbbbbB  ',
        '  YyyyyyyggyyyyyyB  ',
        '  YyyyyyyggyyyyyyB  ',
        '  YyyyyyyyyyyyyyyB  ',
        '  YyyyyyyyyyyyyyyB  ',
        '  YyyyyyyyyyyyyyyB  ',
        '   BBBBBBBBBBBBBB   '], {'b': BROWN, 'Y': YELLOW, 'y': BROWN, 'B': RED, 'g': WHITE}),
    'OBJS0001': ([
        '         W  ',
        '        WWg ',
        '       WWg  ',
        '      WWg   ',
        '     WWg    ',
        '    WWg     ',
        '   WWg      ',
        ' Y WgY      ',
        '  YYY       ',
        '  bY Y      ',
        ' bb         ',
        'YY          '], {'W': WHITE, 'g': GREY, 'Y': YELLOW, 'b': BROWN}),
    'OBJS0002': ([
        '     bbb     ',
        '     WgW     ',
        '     WgW     ',
        '    WRRRW    ',
        '  WRRRRRRRW  ',
        ' WRrRRRRRRrW ',
        ' WRRRRRRRRrW ',
        ' WRRRRRRRRrW ',
        ' WrRRRRRRrrW ',
        '  WrrrrrrrW  ',
        '   WWWWWWW   '], {'b': BROWN, 'W': WHITE, 'g': GREY, 'R': LRED, 'r': RED}),
    'OBJS0003': ([
        ' YYYYYYYYYYYYYYYYY ',
        'YyYYYYYYYYYYYYYYyyY',
        ' YyyyyyyyyyyyyyyyB ',
        ' YykkykkkykkkykkyB ',
        ' YyyyyyyyyyyyyyyyB ',
        ' YykkkykkkkykkykyB ',
        ' YyyyyyyyyyyyyyyyB ',
        ' YykkykkkkkyyyyyyB ',
        ' YyyyyyyyyyyyyyRyB ',
        'YyYYYYYYYYYYYYYyyY ',
        ' BBBBBBBBBBBBBBBBB '], {'Y': YELLOW, 'y': BROWN, 'B': RED, 'k': BLACK, 'R': LRED}),
    'OBJS0004': ([
        '      CC      ',
        '     CwCc     ',
        '      cc      ',
        '   YYYYYYYY   ',
        '  YY      yy  ',
        ' YY        yy ',
        ' Y          y ',
        ' Y          y ',
        ' YY        yy ',
        '  yy      yy  ',
        '   yyyyyyyy   '], {'C': LCYAN, 'c': CYAN, 'w': WHITE, 'Y': YELLOW, 'y': BROWN}),
    'OBJS0005': ([
        '   WCCCCCCC   ',
        '  WCCWCCCCcc  ',
        ' CCCCCCCCCccc ',
        'WWCCCCCCCcccbb',
        ' CCCCCCCCccbb ',
        '  CCCCCCccbb  ',
        '   CCCCccbb   ',
        '    CCccbb    ',
        '     Ccbb     ',
        '      bb      '], {'W': WHITE, 'C': LCYAN, 'c': CYAN, 'b': BLUE}),
    'OBJS0006': ([
        ' G   g  G   g ',
        'GgG gGg GgG gG',
        ' Gg GgG gG gg ',
        '  gG gGg Gg   ',
        '   gG Gg gG   ',
        '    GgGgg     ',
        '    YYyyy     ',
        '    YyYyy     ',
        '     gGg      ',
        '     gGg      ',
        '     g g      '], {'G': LGREEN, 'g': GREEN, 'Y': YELLOW, 'y': BROWN}),
    'OBJS0007': ([
        'Y          y',
        ' Y        y ',
        '  Y      y  ',
        '   Y    y   ',
        '   YYYYyy   ',
        '  YyRRRRyy  ',
        ' YyRRWRRRyy ',
        ' YyRRRRRrry ',
        '  YyRRRrryy ',
        '   yyyyyyy  '], {'Y': YELLOW, 'y': BROWN, 'R': LRED, 'r': RED, 'W': WHITE}),
    'OBJS0008': ([
        '  W W W W   ',
        '  WgWgWgWg  ',
        '  WgWgWgWg  ',
        '  WgWgWgWg  ',
        ' WWWWWWWWg  ',
        ' WgggggggggW',
        ' WgggggggggW',
        ' WgggggggggD',
        '  WgggggggD ',
        '  RRRRRRRR  ',
        '  WgggggggD ',
        '  WgggggggD ',
        '   DDDDDDD  '], {'W': WHITE, 'g': GREY, 'D': DGREY, 'R': LRED}),
    'OBJS0009': ([
        '          W ',
        '         Wg ',
        '        Wg  ',
        '      WWg   ',
        '    WWgg    ',
        '  WWgg      ',
        ' Wgg        ',
        '            ',
        ' GgGgGgGgGg ',
        'gGgGgGgGgGgG',
        ' YyYyYyYyYy '], {'W': WHITE, 'g': GREY, 'G': LGREEN, 'Y': YELLOW, 'y': BROWN}),
    'OBJS0010': ([
        'CC              MM',
        'CCCc   bb     mMMM',
        ' CCCCc bb   mmMMM ',
        ' cCCCCcbb  mMMMMm ',
        '  ccCCCbbmMMMMmm  ',
        '   ccCCbbMMMmm    ',
        '     ccbbMmm      ',
        '       bb         '], {'C': LCYAN, 'c': CYAN, 'b': BROWN, 'M': LMAGENTA, 'm': MAGENTA}),
    'OBJS0011': ([
        '   RRRRRR        ',
        ' RRWRRRRWRR      ',
        'RRRRRRWRRRrr     ',
        'RRWRRRRRRrrr CCC ',
        ' rrrrrrrrrr CwCCc',
        '    WWg     ccccc',
        '    WWg       Wg ',
        '    WWg       Wg ',
        '  bbbbbbbbbbbbbbb'], {'R': LRED, 'r': RED, 'W': WHITE, 'g': GREY, 'C': LCYAN, 'c': CYAN,
                                'w': WHITE, 'b': BROWN}),
    'OBJS0012': ([
        '    g     ',
        '   bbb    ',
        '   WgW    ',
        '   WgW    ',
        '  YYYYY   ',
        ' YYyyyyy  ',
        'YYYYYyyyy ',
        'YbbbbbbbY ',
        'YYyyyyyyy ',
        ' YYyyyyy  ',
        '  yyyyy   '], {'g': GREY, 'b': BROWN, 'W': WHITE, 'Y': YELLOW, 'y': BROWN}),
}

for _name in OBJECTS:
    item_picture(_name)


# ---------------------------------------------------------------- RIP key pad

def meganum(value):
    digits = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
    return digits[value // 36] + digits[value % 36]


def rip_keys():
    """ZEP_KEYS.RIP: the key pad RIP callers see after every clear, a strip of labelled keys along
    the bottom of the graphics screen (640 x 350)."""
    def xy(*values):
        return ''.join(meganum(v) for v in values)
    lines = ['!|c01|S0101|B' + xy(0, 322, 639, 349), '!|c0E|Y00000100|@' + xy(8, 330) + 'Kelmora']
    for i, key in enumerate(['A', 'L', 'Q', '4', '6', '8', '2', 'Space', 'Enter']):
        left = 96 + i * 60
        lines.append('!|c0F|R' + xy(left, 326, left + 52, 345))
        lines.append('!|c0B|@' + xy(left + 6, 330) + key)
    return ('\r\n'.join(lines) + '\r\n').encode('ascii')


# ---------------------------------------------------------------- checks and output

def verify(c, name, rows, free, checks, plain_lines):
    problems = []
    for top, left, bottom, right in free:
        if not c.untouched(top, left, bottom, right):
            problems.append(f'rows {top}-{bottom}, columns {left}-{right} must stay free')
    if rows < 25 and not c.untouched(rows + 1, 1, 25, LAST_COLUMN):
        problems.append(f'drawn below row {rows}, the last row written')
    for description, test in checks:
        if not test(c):
            problems.append(description)
    if len(plain_lines) > min(rows, 24):
        problems.append(f'the plain form has {len(plain_lines)} lines')  # more would scroll
    if problems:
        raise SystemExit(f'{name}: ' + '; '.join(problems))


def draw_all():
    files = {}
    for name, (draw, rows, free, checks, clears, full) in SCREENS.items():
        c = Canvas(name)
        plain_lines = draw(c)
        verify(c, name, rows, free, checks, plain_lines)
        files[f'{name}.ANS'] = c.ansi(rows, clears, full)
        files[f'{name}.ASC'] = plain(plain_lines, clears)
    files['ZEP_KEYS.RIP'] = rip_keys()
    return files


def main():
    files = draw_all()
    if '--check' in sys.argv[1:]:
        stale = [name for name, data in files.items()
                 if not (HERE / name).exists() or (HERE / name).read_bytes() != data]
        if stale:
            raise SystemExit('screens out of date, run art/make_screens.py: ' + ', '.join(sorted(stale)))
        return
    for name, data in files.items():
        (HERE / name).write_bytes(data)
    print(f'{len(files)} files written to {HERE}')


if __name__ == '__main__':
    main()
