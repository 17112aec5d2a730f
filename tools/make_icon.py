#!/usr/bin/env python3
"""Writes the game's icon: a framed question mark, grey on black as on the
board. OUTPUT.png is the web page's, at one SIZE; OUTPUT.ico is the Windows
program's, holding each SIZE in 32-bit colour with alpha, those of 256 pixels
as PNG (as Windows keeps large icons; a bitmap of that size is 256 KiB).

Usage: make_icon.py OUTPUT.png SIZE | make_icon.py OUTPUT.ico SIZE...
"""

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
# The grey of the board's text.
GREY = (0xAA, 0xAA, 0xAA)
BLACK = (0, 0, 0)


def mask_safe(size):
    """The frame's inset, its stroke and the glyph's square for a page's icon,
    which the system may cut to any shape: the frame stays inside the middle
    80%, where any mask leaves it whole."""
    return size * 3 // 20, max(1, size // 40), size // 12


def edge_to_edge(size):
    """The same for a program's icon of a few pixels, which is shown whole:
    the frame stands one stroke from the edge."""
    border = max(1, size // 16)
    return border, border, max(1, (size - 8 * border) // 7)


def pixels(size, layout):
    """The icon's rows of RGB pixels, from the top."""
    inset, stroke, square = layout(size)
    rows = [[BLACK] * size for _ in range(size)]
    for y in range(inset, size - inset):
        for x in range(inset, size - inset):
            edge = min(x - inset, y - inset, size - inset - 1 - x, size - inset - 1 - y)
            if edge < stroke:
                rows[y][x] = GREY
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


def png_file(rows, alpha):
    """A PNG of the rows: RGB, or RGBA with every pixel opaque."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    opaque = (0xFF,) if alpha else ()
    raw = b"".join(b"\0" + bytes(value for pixel in row for value in pixel + opaque)
                   for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png(size):
    return png_file(pixels(size, mask_safe), alpha=False)


def bitmap(size):
    """A BITMAPINFOHEADER, the colours bottom-up in BGRA, then an AND mask of
    zeros."""
    rows = reversed(pixels(size, edge_to_edge))
    colours = b"".join(bytes((blue, green, red, 0xFF))
                       for row in rows for red, green, blue in row)
    mask = bytes(((size + 31) // 32) * 4 * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(colours) + len(mask), 0, 0, 0, 0)
    return header + colours + mask


# From this size on, an icon's image is a PNG rather than a bitmap.
PNG_FROM = 256


def ico_image(size):
    if size >= PNG_FROM:
        return png_file(pixels(size, edge_to_edge), alpha=True)
    return bitmap(size)


def ico(sizes):
    images = [ico_image(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, data in zip(sizes, images):
        # A width and height of 256 are written as 0.
        side = size % 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


def main():
    output, sizes = sys.argv[1] if len(sys.argv) > 1 else "", sys.argv[2:]
    if output.endswith(".png") and len(sizes) == 1:
        data = png(int(sizes[0]))
    elif output.endswith(".ico") and sizes:
        data = ico([int(size) for size in sizes])
    else:
        sys.exit(__doc__)
    with open(output, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
