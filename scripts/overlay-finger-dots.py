#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draw the ten finger dots on a rendered hands picture, to check that each
dot sits on its fingertip.

    overlay-finger-dots.py HANDS.png OUT.png --table small|large
                           [--column lesson|practice|both] [--radius 4]
                           [--scale 4] [--background 0000AA]

The large picture has two offset columns (Lesson and Practice) that differ by
a pixel here and there; with --column both (the default for --table large)
the output holds the picture twice, Lesson dots on the left copy and Practice
dots on the right.

Besides the picture, the script prints for every finger how many pixels under
its dot are background: a dot that hangs over the edge of its finger shows up
as a count above zero, and the exit status is 1 when any dot does.

Standard library only (zlib), so it runs wherever Python 3 does. Reads
8-bit PNGs of colour type 0, 2, 3, 4 or 6 without interlacing, which covers
what rsvg-convert and the usual converters write.
"""

import argparse
import struct
import sys
import zlib

# (dx, dy) in picture pixels, finger 0 = left little ... 9 = right little.
LARGE_LESSON = [(23, 22), (38, 11), (58, 9), (75, 15), (87, 62),
                (109, 62), (121, 16), (140, 9), (159, 11), (175, 22)]
LARGE_PRACTICE = [(23, 23), (39, 11), (57, 9), (75, 15), (87, 62),
                  (109, 62), (121, 15), (139, 9), (159, 11), (175, 23)]
SMALL = [(14, 14), (24, 8), (37, 6), (49, 9), (57, 39),
         (71, 39), (79, 9), (90, 6), (103, 9), (113, 14)]

FINGER_NAMES = ["L little", "L ring", "L middle", "L index", "L thumb",
                "R thumb", "R index", "R middle", "R ring", "R little"]


def read_png(path):
    """Return (width, height, rows) with rows a list of lists of RGB tuples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos = 8
    idat = b""
    palette = []
    width = height = depth = ctype = interlace = None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if width is None:
        sys.exit(f"{path}: no IHDR chunk")
    if depth != 8 or interlace != 0 or ctype not in (0, 2, 3, 4, 6):
        sys.exit(f"{path}: only 8-bit non-interlaced PNGs are read "
                 f"(depth {depth}, colour type {ctype}, interlace {interlace})")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    stride = width * channels
    raw = zlib.decompress(idat)
    if len(raw) < height * (stride + 1):
        sys.exit(f"{path}: image data is short")
    prev = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        filt = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
            elif filt != 0:
                sys.exit(f"{path}: bad filter type {filt}")
        prev = line
        row = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if ctype == 3:
                rgb = palette[px[0]] if px[0] < len(palette) else (0, 0, 0)
            elif ctype in (0, 4):
                rgb = (px[0], px[0], px[0])
            else:
                rgb = tuple(px[0:3])
            if ctype in (4, 6) and px[-1] < 128:
                rgb = None  # transparent: counts as background
            row.append(rgb)
        rows.append(row)
    return width, height, rows


def write_png(path, width, height, rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, body):
        out = struct.pack(">I", len(body)) + kind + body
        return out + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def dot_pixels(cx, cy, radius):
    r2 = radius * radius + radius  # the usual midpoint-circle fill
    for y in range(cy - radius, cy + radius + 1):
        for x in range(cx - radius, cx + radius + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r2:
                yield x, y


def overlay(rows, width, height, offsets, radius, background, label):
    """Draw the dots into a copy of rows; return (copy, number of bad dots)."""
    out = [[(px if px is not None else background) for px in row] for row in rows]
    bad = 0
    print(label)
    for finger, (dx, dy) in enumerate(offsets):
        outside = 0
        total = 0
        for x, y in dot_pixels(dx, dy, radius):
            total += 1
            if not (0 <= x < width and 0 <= y < height) or rows[y][x] in (None, background):
                outside += 1
            if 0 <= x < width and 0 <= y < height:
                out[y][x] = (255, 0, 0)
        status = "ok" if outside == 0 else "OFF THE FINGER"
        if outside:
            bad += 1
        print(f"  {finger} {FINGER_NAMES[finger]:9} ({dx:3},{dy:3}): "
              f"{outside:2}/{total} dot pixels on background  {status}")
    return out, bad


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("picture", help="rendered hands picture (PNG)")
    ap.add_argument("output", help="PNG to write")
    ap.add_argument("--table", choices=["small", "large"], required=True)
    ap.add_argument("--column", choices=["lesson", "practice", "both"], default="both")
    ap.add_argument("--radius", type=int, default=4)
    ap.add_argument("--scale", type=int, default=1, help="enlarge the output by this factor")
    ap.add_argument("--background", default="0000AA",
                    help="background colour as RRGGBB (transparent pixels count too)")
    args = ap.parse_args()

    bg = args.background.lstrip("#")
    if len(bg) != 6:
        sys.exit("--background wants RRGGBB")
    background = tuple(int(bg[i:i + 2], 16) for i in (0, 2, 4))

    width, height, rows = read_png(args.picture)
    print(f"{args.picture}: {width} x {height}")

    if args.table == "small":
        sets = [("small table", SMALL)]
    elif args.column == "lesson":
        sets = [("large table, Lesson", LARGE_LESSON)]
    elif args.column == "practice":
        sets = [("large table, Practice", LARGE_PRACTICE)]
    else:
        sets = [("large table, Lesson", LARGE_LESSON), ("large table, Practice", LARGE_PRACTICE)]

    gap = 8
    canvas_w = width * len(sets) + gap * (len(sets) - 1)
    canvas = [[(40, 40, 40)] * canvas_w for _ in range(height)]
    bad = 0
    for n, (label, offsets) in enumerate(sets):
        drawn, b = overlay(rows, width, height, offsets, args.radius, background, label)
        bad += b
        for y in range(height):
            canvas[y][n * (width + gap):n * (width + gap) + width] = drawn[y]

    s = max(1, args.scale)
    if s > 1:
        canvas = [[px for px in row for _ in range(s)] for row in canvas for _ in range(s)]
    write_png(args.output, canvas_w * s, height * s, canvas)
    print(f"wrote {args.output}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
