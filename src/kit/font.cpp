// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmap fonts: GFT members of a library, the ROM character sets, and turned copies.
//
// Every font is held the same way: one one-bit strip image with each glyph starting on a
// byte boundary, a table of glyph columns and a table of widths, both indexed by character
// code. Turned fonts keep the upright strip; the text routines turn the pixels as they draw.
#include <cstring>
#include <new>

#include "kit/kit.h"

namespace {

constexpr int kGftHeaderSize = 84;
constexpr int kMaxImageSide = 32767;  // image sides are 16-bit

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t padded(int32_t width) { return (width + 7) / 8 * 8; }

void clearFont(Font* font) {
  std::memset(font, 0, sizeof(*font));
  font->glyphs.magic = 0;
}

void setDefaults(Font* font) {
  font->alignH = 1;
  font->alignV = 8;
  font->foreground = 1;
  font->background = 0;
  font->rotation = 0;
  font->face = 0;
  font->writeMode = kitReplace;
  font->underlineOffset = 0;
  font->fixedAdvance = font->nominalWidth;
  font->spacing = 0;
}

void releaseParts(Font* font) {
  if (font->glyphs.magic == kitImageMagic) destroyImage(&font->glyphs);
  delete[] font->positions;
  delete[] font->widths;
  font->positions = nullptr;
  font->widths = nullptr;
}

// Makes the strip image and both tables for the given widths (256 entries, 0 for a character
// without a glyph) and fills the tables.
int16_t allocateFont(int16_t memKind, Font* font, const int16_t* widths, int16_t height) {
  int32_t strip = 0;
  for (int c = 0; c < 256; ++c) strip += padded(widths[c]);
  if (strip > kMaxImageSide) return kitErrBadFont;
  font->stripWidth = strip;
  font->positions = new (std::nothrow) int32_t[257];
  font->widths = new (std::nothrow) int16_t[256];
  if (font->positions == nullptr || font->widths == nullptr) {
    releaseParts(font);
    return kitErrNoMemory;
  }
  int32_t column = 0;
  for (int c = 0; c < 256; ++c) {
    font->positions[c] = column;
    font->widths[c] = widths[c];
    column += padded(widths[c]);
  }
  font->positions[256] = column;
  // A font whose glyphs are all empty still gets a (blank) image, so it draws like any other.
  int16_t rc = createImage(memKind, &font->glyphs, kitImageOneBit,
                           static_cast<int16_t>(strip > 0 ? strip : 8), height);
  if (rc < 0) {
    releaseParts(font);
    return rc;
  }
  std::memset(font->glyphs.pixels, 0,
              static_cast<size_t>(font->glyphs.stride) * static_cast<size_t>(height));
  return 0;
}

// Bounded reads inside one member, through the library file positioned by the member opening.
struct MemberReader {
  LibraryHandle* library;
  LibraryEntry entry;

  bool read(uint32_t offset, void* buffer, size_t count) {
    if (uint64_t{offset} + count > entry.size) return false;
    if (count == 0) return true;
    if (fseeko(library->file, static_cast<off_t>(uint64_t{entry.offset} + offset), SEEK_SET) != 0) {
      return false;
    }
    return std::fread(buffer, 1, count, library->file) == count;
  }
};

// Copies `width` bits starting at bit `from` of src into dst starting at its first bit.
void copyBits(const uint8_t* src, int32_t from, int32_t width, uint8_t* dst) {
  for (int32_t i = 0; i < width; ++i) {
    int32_t s = from + i;
    if ((src[s >> 3] >> (7 - (s & 7))) & 1) dst[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
  }
}

}  // namespace

int16_t loadLibraryFont(int16_t memKind, LibraryHandle* library, const char* member, Font* font) {
  if (library == nullptr || member == nullptr || font == nullptr) return kitErrBadArg;
  clearFont(font);
  uint8_t h[kGftHeaderSize];
  int32_t got = readLibraryMember(library, member, 0, kGftHeaderSize, h);
  if (got < 0) return static_cast<int16_t>(got);
  if (got < kGftHeaderSize) return kitErrBadFont;

  uint16_t first = le16(h + 36), last = le16(h + 38);
  uint16_t ascent = le16(h + 42), descent = le16(h + 46);
  uint16_t nominal = le16(h + 52);
  uint16_t posOffset = le16(h + 72), bitmapOffset = le16(h + 76);
  uint16_t rowBytes = le16(h + 80), height = le16(h + 82);
  if (height == 0 || height > kMaxImageSide || ascent > height || descent > height ||
      ascent + descent > height || nominal == 0 || nominal > kMaxImageSide || first > last ||
      last > 255) {
    return kitErrBadFont;
  }

  MemberReader reader {library, {}};
  if (openLibraryMember(library, member, &reader.entry) < 0) return kitErrBadFont;
  int count = last - first + 2;
  uint8_t raw[257 * 2];
  if (!reader.read(posOffset, raw, static_cast<size_t>(count) * 2)) return kitErrBadFont;
  int32_t columns[257];
  for (int i = 0; i < count; ++i) columns[i] = le16(raw + 2 * i);
  int16_t widths[256] = {};
  for (int i = 0; i + 1 < count; ++i) {
    int32_t w = columns[i + 1] - columns[i];
    // Columns run backwards or past the bitmap row: not a font we can trust.
    if (w < 0 || w > kMaxImageSide || columns[i + 1] > int32_t{rowBytes} * 8) return kitErrBadFont;
    widths[first + i] = static_cast<int16_t>(w);
  }
  if (uint64_t{bitmapOffset} + uint64_t{rowBytes} * height > reader.entry.size) {
    return kitErrBadFont;
  }

  int16_t rc = allocateFont(memKind, font, widths, static_cast<int16_t>(height));
  if (rc < 0) return rc;
  uint8_t* row = new (std::nothrow) uint8_t[rowBytes > 0 ? rowBytes : 1];
  if (row == nullptr) {
    releaseParts(font);
    return kitErrNoMemory;
  }
  for (int r = 0; r < height; ++r) {
    if (!reader.read(bitmapOffset + static_cast<uint32_t>(r) * rowBytes, row, rowBytes)) {
      delete[] row;
      releaseParts(font);
      return kitErrBadFont;
    }
    uint8_t* dst = font->glyphs.pixels + static_cast<size_t>(r) * font->glyphs.stride;
    for (int i = 0; i + 1 < count; ++i) {
      int c = first + i;
      if (widths[c] > 0) copyBits(row, columns[i], widths[c], dst + font->positions[c] / 8);
    }
  }
  delete[] row;

  font->kind = 0;
  font->first = static_cast<int16_t>(first);
  font->last = static_cast<int16_t>(last);
  font->height = static_cast<int16_t>(height);
  font->ascent = static_cast<int16_t>(ascent);
  font->descent = static_cast<int16_t>(descent);
  font->nominalWidth = static_cast<int16_t>(nominal);
  setDefaults(font);
  font->magic = kitFontMagic;
  return 0;
}

int16_t makeRomFont(int16_t memKind, int16_t size, Font* font) {
  if (font == nullptr) return kitErrBadArg;
  clearFont(font);
  int16_t height = 8, ascent = 6, descent = 2;
  if (size == kitRom8x16) {
    height = 16, ascent = 12, descent = 4;
  } else if (size == kitRom8x14) {
    height = 14, ascent = 10, descent = 4;
  }
  int16_t widths[256];
  for (int16_t& w : widths) w = 8;
  int16_t rc = allocateFont(memKind, font, widths, height);
  if (rc < 0) return rc;
  for (int c = 0; c < 256; ++c) {
    const uint8_t* rows = romGlyph(height, static_cast<uint8_t>(c));
    if (rows == nullptr) continue;
    for (int r = 0; r < height; ++r) {
      font->glyphs.pixels[static_cast<size_t>(r) * font->glyphs.stride + c] = rows[r];
    }
  }
  font->kind = 1;
  font->first = 0;
  font->last = 255;
  font->height = height;
  font->ascent = ascent;
  font->descent = descent;
  font->nominalWidth = 8;
  setDefaults(font);
  font->magic = kitFontMagic;
  return 0;
}

int16_t makeRotatedFont(const Font* source, int16_t rotation, int16_t memKind, Font* out) {
  if (source == nullptr || out == nullptr) return kitErrBadArg;
  if (source->magic != kitFontMagic) return kitErrNoFont;
  if (rotation < 1 || rotation > 3 || source->rotation != 0) return kitErrRotation;
  // Built aside first, so that turning a font into itself works.
  Font made;
  clearFont(&made);
  int16_t rc = allocateFont(memKind, &made, source->widths, source->height);
  if (rc < 0) return rc;
  size_t bytes = static_cast<size_t>(made.glyphs.stride) * static_cast<size_t>(source->height);
  if (made.glyphs.stride == source->glyphs.stride) {
    std::memcpy(made.glyphs.pixels, source->glyphs.pixels, bytes);
  } else {
    int32_t n = made.glyphs.stride < source->glyphs.stride ? made.glyphs.stride
                                                           : source->glyphs.stride;
    for (int r = 0; r < source->height; ++r) {
      std::memcpy(made.glyphs.pixels + static_cast<size_t>(r) * made.glyphs.stride,
                  source->glyphs.pixels + static_cast<size_t>(r) * source->glyphs.stride,
                  static_cast<size_t>(n));
    }
  }
  KitImage glyphs = made.glyphs;
  int32_t* positions = made.positions;
  int16_t* widths = made.widths;
  made = *source;
  made.glyphs = glyphs;
  made.positions = positions;
  made.widths = widths;
  made.rotation = rotation;
  // Turned into itself: the upright parts are no longer anyone's.
  if (out == source) releaseParts(out);
  *out = made;
  return 0;
}
