#!/usr/bin/env python3
"""Draws the archive demo's picture as raw GBA data: palette.bin (16 colours,
BGR555), tiles.bin (4 bits per pixel, 8x8 tiles) and map.bin (32x32 screen
entries). Run it in this folder to remake the three files."""
import struct

def bgr555(r, g, b):
    return r | g << 5 | b << 10

palette = [
    bgr555(0, 0, 0),     # 0 unused: backdrop
    bgr555(4, 8, 20),    # 1 night sky
    bgr555(31, 31, 31),  # 2 star white
    bgr555(31, 0, 0),    # 3 red
    bgr555(0, 31, 0),    # 4 green
    bgr555(0, 0, 31),    # 5 blue
    bgr555(31, 31, 0),   # 6 yellow
    bgr555(10, 20, 6),   # 7 grass
    bgr555(16, 10, 4),   # 8 earth
]
palette += [bgr555(i * 2, i * 2, i * 2) for i in range(len(palette), 16)]

def tile(pixel):
    rows = []
    for y in range(8):
        row = 0
        for x in range(8):
            row |= pixel(x, y) << (4 * x)  # low nibble is the left pixel
        rows.append(struct.pack("<I", row))
    return b"".join(rows)

tiles = [
    tile(lambda x, y: 1),                                 # 0 sky
    tile(lambda x, y: 2 if (x, y) == (3, 4) else 1),      # 1 sky with a star
    tile(lambda x, y: 7 if y < 3 else 8),                 # 2 grass over earth
    tile(lambda x, y: 8),                                 # 3 earth
    tile(lambda x, y: 3 + (x // 4 + y // 4) % 2 * 3),     # 4 red/yellow check
    tile(lambda x, y: 4 if x == y or x == 7 - y else 5),  # 5 green cross on blue
    tile(lambda x, y: 6),                                 # 6 yellow
    tile(lambda x, y: 2 if x in (0, 7) or y in (0, 7) else 3),  # 7 framed red
]

def cell(x, y):
    if y >= 16:
        return 2 if y == 16 else 3
    if 9 <= x <= 20 and 5 <= y <= 12:  # a banner in the middle of the screen
        if x in (9, 20) or y in (5, 12):
            return 7
        return 5 if (x + y) % 3 == 0 else 4 if x < 15 else 6
    return 1 if (x * 7 + y * 13) % 11 == 0 else 0

screen = b"".join(struct.pack("<H", cell(x, y)) for y in range(32) for x in range(32))

with open("palette.bin", "wb") as out:
    out.write(b"".join(struct.pack("<H", c) for c in palette))
with open("tiles.bin", "wb") as out:
    out.write(b"".join(tiles))
with open("map.bin", "wb") as out:
    out.write(screen)
