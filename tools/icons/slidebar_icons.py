#!/usr/bin/env python3
"""Draws the slide bar's back and next arrows (24 x 24 RGBA PNG, stdlib only).

Run once from the source root; the PNGs are kept in views/images/ and compiled in.
A rounded, softly shaded disc with a white chevron; next points left (the
reading direction of the interface), back points right.
"""
import math
import sys

import rgbapng

SIZE = 24
SAMPLES = 4  # per axis, for antialiasing


def chevron_distance(x, y, direction):
    # Two strokes meeting at the tip; distance from (x, y) to the nearer stroke.
    cx, cy = SIZE / 2, SIZE / 2
    tip = (cx - 3.5 * direction, cy)
    ends = [(cx + 2.5 * direction, cy - 6), (cx + 2.5 * direction, cy + 6)]
    best = 1e9
    for ex, ey in ends:
        vx, vy = ex - tip[0], ey - tip[1]
        wx, wy = x - tip[0], y - tip[1]
        t = max(0.0, min(1.0, (wx * vx + wy * vy) / (vx * vx + vy * vy)))
        dx, dy = wx - t * vx, wy - t * vy
        best = min(best, math.hypot(dx, dy))
    return best


def pixel(px, py, direction):
    r = g = b = a = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            d = math.hypot(x - SIZE / 2, y - SIZE / 2)
            if d > SIZE / 2 - 1:
                continue
            # Disc: a blue-grey shaded from top-left, a darker rim.
            shade = 0.5 + 0.5 * (1 - (x + y) / (2 * SIZE))
            cr, cg, cb = 40 + 70 * shade, 80 + 70 * shade, 120 + 80 * shade
            if d > SIZE / 2 - 2:
                cr, cg, cb = 30, 55, 90
            if chevron_distance(x, y, direction) <= 1.4:
                cr, cg, cb = 255, 255, 255
            r += cr
            g += cg
            b += cb
            a += 255
    n = SAMPLES * SAMPLES
    if a == 0:
        return (0, 0, 0, 0)
    cover = a / 255
    return (round(r / cover), round(g / cover), round(b / cover), round(a / n))


def png(direction):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            row.extend(pixel(x, y, direction))
        rows.append(bytes(row))
    return rgbapng.encode(SIZE, SIZE, b"".join(rows))

if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "views/images"
    with open(out + "/next.png", "wb") as f:
        f.write(png(+1))
    with open(out + "/back.png", "wb") as f:
        f.write(png(-1))
