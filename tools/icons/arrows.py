#!/usr/bin/env python3
"""Draws the move-up and move-down arrows of the chains panel's list buttons.

Usage: arrows.py OUTPUT_DIR
Writes up_arrow.png and down_arrow.png (16x16 RGBA), anti-aliased by 4x4
supersampling; only the standard library is used.
"""
import sys

import rgbapng

SIZE = 16
SUB = 4
FILL = (38, 84, 150)      # dark blue body
EDGE = (20, 48, 96)       # darker outline


def inside_up(x, y):
    """The up arrow in a 16x16 box: a triangular head over a shaft."""
    # head: apex (8, 2), base from (2, 9) to (14, 9)
    if 2.0 <= y <= 9.0:
        half = (y - 2.0) * 6.0 / 7.0
        if abs(x - 8.0) <= half:
            return True
    # shaft
    return 9.0 <= y <= 14.0 and 5.5 <= x <= 10.5


def coverage(inside, px, py):
    hits = 0
    for sy in range(SUB):
        for sx in range(SUB):
            if inside(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB):
                hits += 1
    return hits / (SUB * SUB)


def render(inside):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type none
        for px in range(SIZE):
            a = coverage(inside, px, py)
            # a thin darker rim where the shape is partly covered
            colour = EDGE if 0.0 < a < 1.0 else FILL
            row += bytes(colour) + bytes([int(round(a * 255))])
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    return rgbapng.encode(SIZE, SIZE, raw)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(out + "/up_arrow.png", "wb") as f:
        f.write(png(render(inside_up)))
    with open(out + "/down_arrow.png", "wb") as f:
        f.write(png(render(lambda x, y: inside_up(x, SIZE - y))))


if __name__ == "__main__":
    main()
