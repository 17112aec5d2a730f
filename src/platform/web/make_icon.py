#!/usr/bin/env python3
"""Writes the site's icon as a PNG of SIZE x SIZE pixels: a framed question
mark, grey on black as on the board. Usage: make_icon.py SIZE OUTPUT"""

import struct
import sys
import zlib

# The question mark on a grid of 5 x 7 squares.
GLYPH = [
    ".###.",
    "#...#",
    "....#",
    "...#.",
    "..#..",
    ".....",
    "..#..",
]
GREY = (0xAA, 0xAA, 0xAA)
BLACK = (0, 0, 0)


def pixels(size):
    """The icon's rows of RGB pixels. The frame stays inside the middle 80%,
    where a mask of any shape leaves it whole."""
    rows = [[BLACK] * size for _ in range(size)]
    inset = size * 3 // 20
    stroke = max(1, size // 40)
    for y in range(inset, size - inset):
        for x in range(inset, size - inset):
            edge = min(x - inset, y - inset, size - inset - 1 - x, size - inset - 1 - y)
            if edge < stroke:
                rows[y][x] = GREY
    square = size // 12
    left = (size - 5 * square) // 2
    top = (size - 7 * square) // 2
    for gy, line in enumerate(GLYPH):
        for gx, mark in enumerate(line):
            if mark != "#":
                continue
            for y in range(top + gy * square, top + (gy + 1) * square):
                for x in range(left + gx * square, left + (gx + 1) * square):
                    rows[y][x] = GREY
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    height = len(rows)
    width = len(rows[0])
    raw = b"".join(b"\0" + bytes(value for pixel in row for value in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icon.py SIZE OUTPUT")
    size = int(sys.argv[1])
    with open(sys.argv[2], "wb") as output:
        output.write(png(pixels(size)))


if __name__ == "__main__":
    main()
