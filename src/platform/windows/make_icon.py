#!/usr/bin/env python3
"""Writes the icon of tavrin.exe: a framed box, light grey on black as the
game's screen is, holding a question mark; in 16 x 16 and 32 x 32, 32-bit
colour with alpha.

Usage: make_icon.py OUTPUT.ico
"""

import struct
import sys

GREY = (0xC0, 0xC0, 0xC0, 0xFF)   # blue, green, red, alpha
BLACK = (0x00, 0x00, 0x00, 0xFF)

# A question mark on a grid of 5 x 7, scaled to each size.
MARK = ("01110",
        "10001",
        "00001",
        "00110",
        "00100",
        "00000",
        "00100")


def pixels(size):
    """Rows from the top, each a list of BGRA tuples."""
    border = max(1, size // 16)
    scale = max(1, (size - 8 * border) // 7)
    left = (size - 5 * scale) // 2
    top = (size - 7 * scale) // 2
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            on_frame = (border <= min(x, y, size - 1 - x, size - 1 - y) < 2 * border)
            mx, my = (x - left) // scale, (y - top) // scale
            on_mark = 0 <= mx < 5 and 0 <= my < 7 and x >= left and y >= top \
                and MARK[my][mx] == "1"
            row.append(GREY if on_frame or on_mark else BLACK)
        rows.append(row)
    return rows


def image(size):
    """A BITMAPINFOHEADER, the colours bottom-up, then an AND mask of zeros."""
    colours = b"".join(bytes(pixel) for row in reversed(pixels(size)) for pixel in row)
    mask = bytes(((size + 31) // 32) * 4 * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(colours) + len(mask), 0, 0, 0, 0)
    return header + colours + mask


def icon(sizes):
    images = [image(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, data in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(icon((16, 32)))
