#!/usr/bin/env python3
"""Draws the updater's logo and busy indicator (stdlib only).

Run once from the source root; the files are kept in resources/images/zvnu/
and compiled in:
  logo2.png      48 x 48 RGBA: an eight-pointed star in the updater's green
                 with a pale gold inset line and an open book at its heart.
  indicator.gif  16 x 16, 12 frames, looping: a ring of grey spokes in which
                 the dark spoke steps round clockwise by 30 degrees a frame
                 and the spokes behind it fade.

GIF has one-bit transparency, so the spokes' soft edges are blended against
the grey of the window's group box, and the pixels that the ring hardly
touches are left clear.
"""
import math
import struct
import sys

import rgbapng

GREEN = (30, 90, 60)          # the updater's green
GREEN_LIGHT = (52, 130, 88)
GREEN_RIM = (18, 58, 38)
GOLD = (222, 196, 120)
PAGE = (250, 246, 232)
PAGE_SHADE = (222, 214, 190)

LOGO = 48
LOGO_SAMPLES = 6  # per axis, for antialiasing

SPIN = 16
SPIN_FRAMES = 12
SPIN_DELAY_CS = 9            # 90 ms a frame
SPIN_SAMPLES = 8
SPIN_HEAD = (64, 64, 64)     # the leading spoke
WINDOW = (236, 236, 236)     # the group box fill the soft edges blend into


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# --- logo -------------------------------------------------------------------

def square_depth(x, y, half, angle):
    # Chebyshev distance inside (negative) or outside a centred, turned square.
    c, s = math.cos(angle), math.sin(angle)
    u, v = x * c + y * s, -x * s + y * c
    return max(abs(u), abs(v)) - half


def star_depth(x, y, half):
    return min(square_depth(x, y, half, 0.0), square_depth(x, y, half, math.pi / 4))


def segment_distance(x, y, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - ax - t * vx, y - ay - t * vy)


def book(x, y):
    """Colour of the open book at (x, y) from the star's centre, or None."""
    # Two pages rising from the spine towards their outer edges, as an open
    # book lies.
    ax = abs(x)
    if ax > 10.5:
        return None
    top = -4.0 - 0.3 * ax
    bottom = 6.0 - 0.3 * ax
    if y < top - 1.1 or y > bottom + 1.1:
        return None
    if ax > 9.4 or y < top or y > bottom:
        return GREEN_RIM  # the cover's edge
    if ax < 0.6:
        return GREEN_RIM  # the spine
    # Text lines on each page.
    for k in range(3):
        ly = top + 2.6 + 2.7 * k
        if abs(y - ly) < 0.5 and 2.2 < ax < 7.6 - (2.0 if k == 2 else 0):
            return mix(PAGE_SHADE, GREEN, 0.55)
    return mix(PAGE, PAGE_SHADE, max(0.0, 1.0 - ax / 3.0) * 0.8)


def logo_sample(x, y):
    """RGBA (alpha 0..1) at a point, centre (0, 0)."""
    d = star_depth(x, y, 16.6)
    if d > 0:
        return None
    b = book(x, y + 0.4)
    if b is not None:
        return b
    if d > -1.1:
        return GREEN_RIM
    if -3.6 < d < -2.6:
        return GOLD
    # Lit from the top: lighter above, the plain green below.
    t = max(0.0, min(1.0, (y + 20.0) / 40.0))
    return mix(GREEN_LIGHT, GREEN, t)


def logo_rgba():
    out = []
    n = LOGO_SAMPLES * LOGO_SAMPLES
    for py in range(LOGO):
        row = []
        for px in range(LOGO):
            r = g = b = 0.0
            cover = 0
            for sy in range(LOGO_SAMPLES):
                for sx in range(LOGO_SAMPLES):
                    x = px + (sx + 0.5) / LOGO_SAMPLES - LOGO / 2
                    y = py + (sy + 0.5) / LOGO_SAMPLES - LOGO / 2
                    c = logo_sample(x, y)
                    if c is None:
                        continue
                    r += c[0]
                    g += c[1]
                    b += c[2]
                    cover += 1
            if cover == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / cover), round(g / cover), round(b / cover), round(255 * cover / n)))
        out.append(row)
    return out


def png(rows):
    height, width = len(rows), len(rows[0])
    return rgbapng.encode(width, height,
                          b"".join(bytes([0]) + bytes(v for px in row for v in px) for row in rows))


# --- busy indicator ---------------------------------------------------------

def spoke_strength(frame, k):
    # The head is spoke `frame`; the one just ahead of it is the faintest.
    behind = (frame - k) % SPIN_FRAMES
    return 0.14 + 0.86 * (1.0 - behind / (SPIN_FRAMES - 1)) ** 1.6


def spin_frame(frame):
    """Rows of (r, g, b) or None for a clear pixel."""
    c = SPIN / 2
    inner, outer, pen = 3.6, 7.0, 1.9
    spokes = []
    for k in range(SPIN_FRAMES):
        a = math.radians(30 * k - 90)  # spoke 0 points up
        spokes.append((c + inner * math.cos(a), c + inner * math.sin(a),
                       c + outer * math.cos(a), c + outer * math.sin(a), spoke_strength(frame, k)))
    rows = []
    n = SPIN_SAMPLES * SPIN_SAMPLES
    for py in range(SPIN):
        row = []
        for px in range(SPIN):
            paint = 0.0  # how much of the head colour, over the window colour
            cover = 0
            for sy in range(SPIN_SAMPLES):
                for sx in range(SPIN_SAMPLES):
                    x = px + (sx + 0.5) / SPIN_SAMPLES
                    y = py + (sy + 0.5) / SPIN_SAMPLES
                    for ax, ay, bx, by, strength in spokes:
                        if segment_distance(x, y, ax, ay, bx, by) <= pen / 2:
                            paint += strength
                            cover += 1
                            break
            if cover / n < 0.2:
                row.append(None)
            else:
                row.append(tuple(round(v) for v in mix(WINDOW, SPIN_HEAD, paint / n)))
        rows.append(row)
    return rows


def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    acc = bits = 0

    def put(code, size):
        nonlocal acc, bits
        acc |= code << bits
        bits += size
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_size + 1

    table, next_code, size = reset()
    put(clear, size)
    word = b""
    for i in indices:
        w = word + bytes([i])
        if w in table:
            word = w
            continue
        put(table[word], size)
        if next_code < 4096:
            table[w] = next_code
            next_code += 1
            # The reader widens one code later than it adds the entry.
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            put(clear, size)
            table, next_code, size = reset()
        word = bytes([i])
    if word:
        put(table[word], size)
    put(end, size)
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        part = data[i:i + 255]
        out.append(len(part))
        out.extend(part)
    out.append(0)
    return bytes(out)


def gif(frames, delay_cs):
    # One global table for all frames; entry 0 is the clear colour.
    colours = sorted({px for f in frames for row in f for px in row if px is not None})
    if len(colours) > 255:
        raise ValueError("too many colours for one table")
    index = {c: i + 1 for i, c in enumerate(colours)}
    table = [(0, 0, 0)] + colours
    table += [(0, 0, 0)] * (256 - len(table))
    height, width = len(frames[0]), len(frames[0][0])

    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    out += bytes(v for c in table for v in c)
    # Loop for ever.
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    for f in frames:
        # Restore to the background after each frame, index 0 clear.
        out += b"\x21\xF9\x04" + bytes([(2 << 2) | 1]) + struct.pack("<H", delay_cs) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out.append(8)
        out += sub_blocks(lzw([0 if px is None else index[px] for row in f for px in row], 8))
    out += b"\x3B"
    return bytes(out)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images/zvnu"
    with open(out + "/logo2.png", "wb") as f:
        f.write(png(logo_rgba()))
    with open(out + "/indicator.gif", "wb") as f:
        f.write(gif([spin_frame(i) for i in range(SPIN_FRAMES)], SPIN_DELAY_CS))
