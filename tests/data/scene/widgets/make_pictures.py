#!/usr/bin/env python3
# Writes the pictures of the widgets scene: widgets.png (the atlas page of
# the edit field, the caret, a list row, the slider's track and knob, a
# framed panel with a 4-pixel border and a progress bar's fill) and
# font.png (the page of a 5 x 7 pixel font: every glyph an outlined box).
# Run it in this folder; the files are committed, the script says how they
# were made.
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


FIELD, ROW, TRACK, KNOB, CARET = 0xFF303030, 0xFF3060B0, 0xFF808080, 0xFFE0C040, 0xFFFFFFFF
BORDER, INSIDE, FILL = 0xFFE04040, 0xFF40E040, 0xFF4040E0


def atlas(x, y):
    if x < 240 and y < 20:
        return FIELD
    if x < 120 and 20 <= y < 40:
        return ROW
    if x < 200 and 40 <= y < 48:
        return TRACK
    if 200 <= x < 220 and 40 <= y < 60:
        return KNOB
    if 224 <= x < 226 and 40 <= y < 48:
        return CARET
    if x < 32 and 64 <= y < 96:
        return BORDER if x < 4 or x >= 28 or y < 68 or y >= 92 else INSIDE
    if 32 <= x < 48 and 64 <= y < 72:
        return FILL
    return 0x00000000


def font(x, y):
    column = x % 8
    if column < 5 and y < 7 and (column in (0, 4) or y in (0, 6)):
        return 0xFFFFFFFF
    return 0x00FFFFFF


png('widgets.png', 256, 128, atlas)
png('font.png', 512, 8, font)
