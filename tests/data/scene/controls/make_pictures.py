#!/usr/bin/env python3
# Writes the pictures of the controls scene: controls.png (the atlas page of
# the logo, the button face, the check box and its mark) and pixel.png (the
# page of a 5 x 7 pixel font with the letters the scene shows). Run it in
# this folder; the files are committed, the script says how they were made.
import struct
import zlib


def png(path, width, height, pixel):
    rows = b''
    for y in range(height):
        rows += b'\0' + b''.join(struct.pack('>I', pixel(x, y))[1:] + struct.pack('>I', pixel(x, y))[:1]
                                 for x in range(width))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(rows, 9)))
        out.write(chunk(b'IEND', b''))


RED, GREEN, BLUE, YELLOW = 0xFFE02020, 0xFF20C040, 0xFF2040E0, 0xFFF0E020
FACE, EDGE, BOX, MARK = 0xFF3060B0, 0xFF90B0E0, 0xFF202020, 0xFF40E060
CLEAR = 0x00000000


def atlas(x, y):
    if x < 32 and y < 32:  # Logo: four quadrants
        return [[RED, GREEN], [BLUE, YELLOW]][y // 16][x // 16]
    if 32 <= x < 96 and y < 24:  # Button: a face with an edge
        return EDGE if x in (32, 95) or y in (0, 23) else FACE
    if 96 <= x < 112 and y < 16:  # Box: a dark square with a light edge
        return 0xFFFFFFFF if x in (96, 111) or y in (0, 15) else BOX
    if 112 <= x < 122 and y < 10:  # Mark
        return MARK
    return CLEAR


GLYPHS = {
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'K': ['#...#', '#..#.', '#.#..', '##...', '#.#..', '#..#.', '#...#'],
    'S': ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
    'U': ['#...#', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'N': ['#...#', '##..#', '#.#.#', '#..##', '#...#', '#...#', '#...#'],
    'D': ['####.', '#...#', '#...#', '#...#', '#...#', '#...#', '####.'],
}
LETTERS = 'OKSUND'


def font(x, y):
    glyph, column = x // 8, x % 8
    if glyph < len(LETTERS) and column < 5 and y < 7 and GLYPHS[LETTERS[glyph]][y][column] == '#':
        return 0xFFFFFFFF
    return 0x00FFFFFF


png('controls.png', 128, 32, atlas)
png('pixel.png', 64, 8, font)
