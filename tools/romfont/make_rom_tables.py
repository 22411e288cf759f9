#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the kit's ROM character sets (code page 437, 8 pixels wide, 8, 14 and 16 rows) from
the Terminus console fonts of the Debian package console-setup-linux (SIL Open Font License
1.1, see src/kit/ROM_FONT_LICENSE.txt) and writes src/kit/rom_font_tables.cpp.

    python3 tools/romfont/make_rom_tables.py [--fonts /usr/share/consolefonts] [--out FILE]

The 14- and 16-row sets take each code's Unicode character from the first font that has it.
There is no 8-row Terminus, so the 8-row set is derived from the 14-row glyphs: each glyph's
vertical zones (ascender, x-height, descender) are shortened separately by dropping repeated
rows first and merging the most alike neighbours only when needed; line-drawing characters
keep their lines on fixed rows so that they join across cells, and shades and blocks are
drawn here outright.
"""
import argparse
import gzip
import os
import struct
import sys

# Fonts in order of preference: the full sets have distinct double-line and symbol glyphs,
# the others fill in a few Latin letters.
FONT_NAMES = ["FullGreek-Terminus{h}", "Uni2-Terminus{h}", "Uni3-Terminus{h}",
              "FullCyrSlav-Terminus{h}", "Lat15-Terminus{h}"]

# Characters no preferred font has, and the glyph drawn for them instead.
SUBSTITUTES = {0x25BA: 0x25B6, 0x25C4: 0x25C0}

LOW = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_unicode():
    table = []
    for code in range(256):
        if code < 32:
            table.append(ord(LOW[code]))
        elif code < 127:
            table.append(code)
        elif code == 127:
            table.append(0x2302)
        else:
            table.append(ord(bytes([code]).decode("cp437")))
    return table


def load_psf(path):
    """Returns (width, height, glyphs, {codepoint: glyph index}) of a PSF1 or PSF2 font."""
    data = gzip.open(path).read()
    mapping = {}
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, size, offset = 8, height, 4
        glyphs = [data[offset + i * size:offset + (i + 1) * size] for i in range(count)]
        pos = offset + count * size
        if mode & 2:
            for index in range(count):
                while True:
                    (u,) = struct.unpack_from("<H", data, pos)
                    pos += 2
                    if u == 0xFFFF:
                        break
                    if u != 0xFFFE:
                        mapping.setdefault(u, index)
        return width, height, glyphs, mapping
    magic, _, header, flags, count, size, height, width = struct.unpack_from("<8I", data, 0)
    if magic != 0x864AB572:
        raise ValueError(path + ": not a PSF font")
    glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
    pos = header + count * size
    if flags & 1:
        for index in range(count):
            end = data.index(b"\xff", pos)
            entry = data[pos:end].split(b"\xfe")[0]
            pos = end + 1
            for ch in entry.decode("utf-8"):
                mapping.setdefault(ord(ch), index)
    return width, height, glyphs, mapping


def load_set(folder, height):
    fonts = []
    for name in FONT_NAMES:
        path = os.path.join(folder, name.format(h=height) + ".psf.gz")
        if os.path.exists(path):
            width, h, glyphs, mapping = load_psf(path)
            if width != 8 or h != height:
                raise ValueError(path + ": not an 8x%d font" % height)
            fonts.append((name.format(h=height), glyphs, mapping))
    if not fonts:
        sys.exit("no %d-row Terminus font in %s" % (height, folder))
    rows = []
    for code, u in enumerate(cp437_unicode()):
        if u == 0:
            rows.append([0] * height)
            continue
        glyph = None
        for want in (u, SUBSTITUTES.get(u)):
            for _, glyphs, mapping in fonts:
                if want is not None and want in mapping:
                    glyph = list(glyphs[mapping[want]])
                    break
            if glyph:
                break
        if glyph is None:
            sys.exit("code %d (U+%04X) is in none of the fonts" % (code, u))
        rows.append(glyph)
    return rows


def shorten(rows, n):
    """Shortens a run of glyph rows to n rows, keeping strokes: repeated rows go first (from the
    longest run), then the two most alike neighbours are merged."""
    rows = list(rows)
    while len(rows) > n:
        best, best_run = None, 0
        i = 0
        while i < len(rows):
            j = i
            while j + 1 < len(rows) and rows[j + 1] == rows[i]:
                j += 1
            if j > i and j - i + 1 > best_run:
                best, best_run = (i + j) // 2, j - i + 1
            i = j + 1
        if best is not None:
            del rows[best]
            continue
        pair = min(range(len(rows) - 1), key=lambda k: bin(rows[k] ^ rows[k + 1]).count("1"))
        rows[pair:pair + 2] = [rows[pair] | rows[pair + 1]]
    return rows + [0] * (n - len(rows))


BOX_ROWS = [0, 4, 5, 6, 7, 8, 12, 13]  # 14-row line glyphs: lines on rows 5-7 -> rows 2-4


def derive_8(rows14):
    out = []
    for code, g in enumerate(rows14):
        if code in (0xB0, 0xB1, 0xB2):  # light, medium and dark shade
            pattern = {0xB0: [0x88, 0x22], 0xB1: [0xAA, 0x55], 0xB2: [0x77, 0xDD]}[code]
            out.append([pattern[r % 2] for r in range(8)])
        elif code == 0xDB:
            out.append([0xFF] * 8)
        elif code == 0xDC:
            out.append([0] * 4 + [0xFF] * 4)
        elif code == 0xDD:
            out.append([0xF0] * 8)
        elif code == 0xDE:
            out.append([0x0F] * 8)
        elif code == 0xDF:
            out.append([0xFF] * 4 + [0] * 4)
        elif 0xB3 <= code <= 0xDA or code in (0x10, 0x11, 0x16, 0x1E, 0x1F):
            out.append([g[r] for r in BOX_ROWS] if 0xB3 <= code <= 0xDA else
                       shorten(g[1:13], 8))
        else:
            top = g[0:5] if (g[0] or g[1]) else g[2:5]
            # A letter with a descender keeps its hook: body and descender shrink together.
            lower = shorten(g[5:14], 6) if (g[12] or g[13]) else shorten(g[5:12], 5) + [0]
            out.append(shorten(top, 2) + lower)
    return out


def blocks_14_16(rows, height):
    """Shades and half blocks fill their cells exactly, whatever the font drew."""
    half = height // 2
    rows[0xDB] = [0xFF] * height
    rows[0xDC] = [0] * half + [0xFF] * (height - half)
    rows[0xDD] = [0xF0] * height
    rows[0xDE] = [0x0F] * height
    rows[0xDF] = [0xFF] * half + [0] * (height - half)
    return rows


def emit(name, rows, height):
    lines = ["extern const uint8_t %s[256 * %d];" % (name, height),
             "const uint8_t %s[256 * %d] = {" % (name, height)]
    for code, g in enumerate(rows):
        assert len(g) == height
        lines.append("    " + ", ".join("0x%02X" % b for b in g) + ",  // %d" % code)
    lines.append("};")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fonts", default="/usr/share/consolefonts")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "src", "kit",
                                                      "rom_font_tables.cpp"))
    args = parser.parse_args()
    rows14 = blocks_14_16(load_set(args.fonts, 14), 14)
    rows16 = blocks_14_16(load_set(args.fonts, 16), 16)
    rows8 = derive_8(rows14)
    text = "\n".join([
        "// SPDX-License-Identifier: OFL-1.1",
        "// Generated by tools/romfont/make_rom_tables.py from the Terminus console fonts",
        "// (SIL Open Font License 1.1, see ROM_FONT_LICENSE.txt). Do not edit; run the tool again.",
        "// Code page 437, one byte per row, most significant bit leftmost.",
        "#include <cstdint>",
        "",
        emit("kitRomFont8", rows8, 8), "",
        emit("kitRomFont14", rows14, 14), "",
        emit("kitRomFont16", rows16, 16), ""])
    with open(args.out, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
