// `font`: rasterises an outline font (TrueType or OpenType) into a GFT bitmap font.
//
// PIXELS is the em size in pixels (FreeType's pixel size); the cell height that results is
// ascent + descent, taken from the face and widened so that every glyph of the range fits.
// Glyphs are rendered hinted and anti-aliased, and a coverage of at least half makes ink.
// Each character's cell is its advance wide, the ink slid inside it where it overhangs (a
// glyph whose ink is wider than its advance gets a cell as wide as the ink), so no ink is cut
// off and the spacing stays the face's. Codes 32..126 are ASCII; codes 128..255 take
// the glyphs of code page 437, the ROM font's character set; 0..31, 127 and characters the
// face lacks get width 0.
//
// GFT layout written (16-bit little-endian fields; every other header byte zero): first at 36,
// last at 38, ascent at 42, descent at 46, nominal width at 52, position table offset at 72,
// bitmap offset at 76, bytes per row at 80, height at 82; the position table (last - first + 2
// columns) at 84, then the strip bitmap, most significant bit leftmost.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "pack.h"
#include "pack_util.h"

namespace {

constexpr int inkThreshold = 128;

// Code page 437, 128..255, as Unicode.
const uint16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

uint32_t codePoint(int code) {
  if (code >= 32 && code <= 126) return static_cast<uint32_t>(code);
  if (code >= 128) return cp437High[code - 128];
  return 0;
}

struct Glyph {
  int width = 0;  // cell width; 0 = no glyph
  int originX = 0;  // where the pen origin lies in the cell
  int left = 0, top = 0, rows = 0, columns = 0;  // ink box relative to origin/baseline
  std::vector<uint8_t> ink;  // rows x columns, 1 = ink
};

}  // namespace

int packFont(int argc, char** argv) {
  const char* usage = "usage: font SOURCE PIXELS OUT.gft [--first N] [--last N]";
  if (argc < 3) return packFail(usage);
  const std::string source = argv[0], out = argv[2];
  long pixels = 0, first = 32, last = 126;
  if (!parseInt(argv[1], 4, 255, pixels))
    return packFail(std::string("font: PIXELS must be 4..255, not \"") + argv[1] + "\"");
  for (int i = 3; i < argc; i += 2) {
    std::string option = argv[i];
    if (i + 1 >= argc) return packFail(usage);
    long* target = option == "--first" ? &first : option == "--last" ? &last : nullptr;
    if (!target) return packFail(usage);
    if (!parseInt(argv[i + 1], 0, 255, *target))
      return packFail("font: " + option + " takes 0..255, not \"" + argv[i + 1] + "\"");
  }
  if (first > last) return packFail("font: --first is above --last");

  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) != 0) return packFail("font: FreeType did not start");
  FT_Face face = nullptr;
  if (FT_New_Face(ft, source.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(ft);
    return packFail(source + ": not a font FreeType can read");
  }
  auto done = [&](int code) {
    FT_Done_Face(face);
    FT_Done_FreeType(ft);
    return code;
  };
  if (!FT_IS_SCALABLE(face)) return done(packFail(source + ": not an outline font"));
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0)
    return done(packFail(source + ": cannot set the size " + std::to_string(pixels)));
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  // The face's rounded ascender and descender, widened by any glyph that reaches further.
  int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  std::vector<Glyph> glyphs(static_cast<size_t>(last - first + 1));
  for (long code = first; code <= last; ++code) {
    Glyph& g = glyphs[static_cast<size_t>(code - first)];
    uint32_t cp = codePoint(static_cast<int>(code));
    if (cp == 0) continue;
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) continue;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
      continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.rows = static_cast<int>(bm.rows);
    g.columns = static_cast<int>(bm.width);
    g.ink.assign(static_cast<size_t>(g.rows) * g.columns, 0);
    bool anyInk = false;
    int inkFirst = g.columns, inkEnd = 0;  // the thresholded ink's columns, tighter than the bitmap
    for (int r = 0; r < g.rows; ++r) {
      const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      for (int c = 0; c < g.columns; ++c) {
        uint8_t coverage = bm.pixel_mode == FT_PIXEL_MODE_MONO
                               ? ((src[c >> 3] >> (7 - (c & 7))) & 1) * 255
                               : src[c];
        if (coverage >= inkThreshold) {
          g.ink[static_cast<size_t>(r) * g.columns + c] = 1;
          anyInk = true;
          inkFirst = std::min(inkFirst, c);
          inkEnd = std::max(inkEnd, c + 1);
        }
      }
    }
    // The format has no separate advance: a cell's width is also its step. Keep the face's
    // advance as the step and slide an overhanging glyph (italics, scripts) into its cell; only
    // ink wider than the advance widens the cell.
    const int inkLeft = anyInk ? g.left + inkFirst : 0;
    const int inkRight = anyInk ? g.left + inkEnd : 0;
    if (!anyInk) {
      g.width = advance;
      g.originX = 0;
    } else if (inkRight - inkLeft <= advance) {
      g.width = advance;
      g.originX = inkLeft < 0 ? -inkLeft : (inkRight > advance ? advance - inkRight : 0);
    } else {
      g.width = inkRight - inkLeft;
      g.originX = -inkLeft;
    }
    if (anyInk) {
      ascent = std::max(ascent, g.top);
      descent = std::max(descent, g.rows - g.top);
    } else {
      g.rows = g.columns = 0;
      g.ink.clear();
    }
  }
  const int height = ascent + descent;

  int nominal = 0;
  if ('0' >= first && '0' <= last) nominal = glyphs[static_cast<size_t>('0' - first)].width;
  if (nominal == 0) {
    long sum = 0, n = 0;
    for (const Glyph& g : glyphs) {
      if (g.width > 0) {
        sum += g.width;
        ++n;
      }
    }
    if (n == 0) return done(packFail(source + ": no glyph of the range " + std::to_string(first) +
                                     ".." + std::to_string(last) + " is in the face"));
    nominal = static_cast<int>((sum + n / 2) / n);
  }

  // The kit holds the glyphs in one 16-bit-wide image, each glyph padded to a byte.
  long stripWidth = 0, loadedStripWidth = 0;
  for (const Glyph& g : glyphs) {
    stripWidth += g.width;
    loadedStripWidth += (g.width + 7) / 8 * 8;
  }
  const long bytesPerRow = std::max(1L, (stripWidth + 7) / 8);
  const size_t tableOffset = 84;
  const size_t tableEntries = static_cast<size_t>(last - first + 2);
  const size_t bitmapOffset = tableOffset + 2 * tableEntries;
  if (loadedStripWidth > 0x7FFF || bytesPerRow > 0x7FFF || height > 0x7FFF)
    return done(packFail(source + ": the font is too large at " + std::to_string(pixels) +
                         " pixels"));

  Bytes gft(bitmapOffset + static_cast<size_t>(bytesPerRow) * height, 0);
  putU16(gft, 36, static_cast<uint16_t>(first));
  putU16(gft, 38, static_cast<uint16_t>(last));
  putU16(gft, 42, static_cast<uint16_t>(ascent));
  putU16(gft, 46, static_cast<uint16_t>(descent));
  putU16(gft, 52, static_cast<uint16_t>(nominal));
  putU16(gft, 72, static_cast<uint16_t>(tableOffset));
  putU16(gft, 76, static_cast<uint16_t>(bitmapOffset));
  putU16(gft, 80, static_cast<uint16_t>(bytesPerRow));
  putU16(gft, 82, static_cast<uint16_t>(height));
  long column = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    putU16(gft, tableOffset + 2 * i, static_cast<uint16_t>(column));
    const Glyph& g = glyphs[i];
    for (int r = 0; r < g.rows; ++r) {
      int y = ascent - g.top + r;
      for (int c = 0; c < g.columns; ++c) {
        if (!g.ink[static_cast<size_t>(r) * g.columns + c]) continue;
        long x = column + g.originX + g.left + c;
        gft[bitmapOffset + static_cast<size_t>(y) * bytesPerRow + (x >> 3)] |=
            static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
    column += g.width;
  }
  putU16(gft, tableOffset + 2 * glyphs.size(), static_cast<uint16_t>(column));

  std::string error;
  if (!writeFileAtomic(out, gft, error)) return done(packFail(error));
  return done(0);
}
