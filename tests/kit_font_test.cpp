// SPDX-License-Identifier: GPL-3.0-or-later
// GFT fonts and text drawing: header checks, glyph strips, measuring, alignment, faces,
// ROM-built and turned fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "support/fixtures.h"

using fixtures::GftSpec;

// Array allocations still live, counted by the whole test program: the font tables are arrays.
namespace {
long liveArrays = 0;
}
void* operator new[](std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (p == nullptr) throw std::bad_alloc();
  ++liveArrays;
  return p;
}
// The kit allocates with nothrow: replaced as well, or a sanitizer's own nothrow form would
// hand out blocks that the replaced delete[] then frees with the wrong call.
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  void* p = std::malloc(n ? n : 1);
  if (p != nullptr) ++liveArrays;
  return p;
}
void operator delete[](void* p) noexcept {
  if (p != nullptr) --liveArrays;
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }

namespace {

// Ink in the even columns of every glyph: strokes with gaps between them.
bool evenColumns(int, int x, int) { return x % 2 == 0; }
// Ink only in the glyph's first column, top row: one dot that shows where the cell starts.
bool topLeftDot(int, int x, int y) { return x == 0 && y == 0; }

struct FontTest : ::testing::Test {
  fixtures::TempDir dir;
  LibraryHandle lib {};
  Font font {};
  bool loaded = false;

  void SetUp() override {
    ASSERT_EQ(setDisplayType(37), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    clearDisplay(5, 0);
    setTextWindow(0, 0, 1023, 1023);
  }
  void TearDown() override {
    if (loaded) freeFont(&font);
    if (lib.kind == 1) closeLibrary(&lib);
    setGraphicsMode(0);
  }
  int16_t load(const GftSpec& spec, Font* into = nullptr) {
    return loadBytes(fixtures::makeGft(spec), into);
  }
  int16_t loadBytes(const fixtures::Bytes& gft, Font* into = nullptr) {
    if (lib.kind == 1) closeLibrary(&lib);
    std::string path = dir.file("FONT.VGA");
    fixtures::writeFile(path, fixtures::makeLibrary({{"font001.gft", gft}}));
    if (openLibrary(1, path.c_str(), &lib, nullptr, 0) != 0) return -9999;
    Font* target = into != nullptr ? into : &font;
    int16_t rc = loadLibraryFont(0, &lib, "FONT001.GFT", target);
    if (rc == 0 && into == nullptr) loaded = true;
    return rc;
  }
  // Number of pixels of `colour` in the rectangle.
  static int count(int x0, int y0, int x1, int y1, uint8_t colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) n += rasterGet(x, y) == colour;
    }
    return n;
  }
  // Bounding box of the pixels that are not the background 5.
  static KitRect inked() {
    KitRect r {10000, 10000, -1, -1};
    for (int y = 0; y < kitScreen.height; ++y) {
      for (int x = 0; x < kitScreen.width; ++x) {
        if (rasterGet(x, y) != 5) {
          r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y);
          r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
        }
      }
    }
    return r;
  }
};

}  // namespace

TEST_F(FontTest, HeaderChecks) {
  struct Case {
    const char* what;
    void (*change)(GftSpec&);
    int16_t result;
  };
  const Case cases[] = {
      {"valid", [](GftSpec&) {}, 0},
      {"first 0, last 255", [](GftSpec& s) { s.first = 0, s.last = 255, s.widths.assign(256, 2); },
       0},
      {"last 256", [](GftSpec& s) { s.first = 250, s.last = 256, s.widths.assign(7, 2); },
       kitErrBadFont},
      {"first above last", [](GftSpec& s) { s.first = 'c', s.last = 'b'; }, kitErrBadFont},
      {"height 0", [](GftSpec& s) { s.height = 0, s.ascent = 0, s.descent = 0; }, kitErrBadFont},
      {"ascent above height", [](GftSpec& s) { s.ascent = 5, s.descent = 0; }, kitErrBadFont},
      {"descent above height", [](GftSpec& s) { s.ascent = 0, s.descent = 5; }, kitErrBadFont},
      {"ascent + descent above height", [](GftSpec& s) { s.ascent = 3, s.descent = 2; },
       kitErrBadFont},
      {"ascent + descent = height", [](GftSpec& s) { s.ascent = 4, s.descent = 0; }, 0},
      {"nominal width 0", [](GftSpec& s) { s.nominalWidth = 0; }, kitErrBadFont},
  };
  for (const Case& c : cases) {
    GftSpec s;
    c.change(s);
    Font f {};
    int16_t rc = load(s, &f);
    EXPECT_EQ(rc, c.result) << c.what;
    if (rc == 0) {
      EXPECT_EQ(f.magic, kitFontMagic);
      freeFont(&f);
    } else {
      EXPECT_NE(f.magic, kitFontMagic) << c.what;
    }
  }
}

TEST_F(FontTest, DamagedMembersAreRefused) {
  fixtures::Bytes good = fixtures::makeGft(GftSpec {});
  fixtures::Bytes shortHeader(good.begin(), good.begin() + 83);
  EXPECT_EQ(loadBytes(shortHeader), kitErrBadFont);
  fixtures::Bytes noBitmap(good.begin(), good.end() - 1);  // last bitmap row cut short
  EXPECT_EQ(loadBytes(noBitmap), kitErrBadFont);
  fixtures::Bytes backwards = good;  // second column before the first
  backwards[84 + 2] = 0, backwards[84] = 5;
  EXPECT_EQ(loadBytes(backwards), kitErrBadFont);
  fixtures::Bytes pastRow = good;  // a column beyond the bitmap row
  pastRow[84 + 4] = 200;
  EXPECT_EQ(loadBytes(pastRow), kitErrBadFont);
  fixtures::Bytes tablePastEnd = good;
  tablePastEnd[72] = 0xF0, tablePastEnd[73] = 0xFF;
  EXPECT_EQ(loadBytes(tablePastEnd), kitErrBadFont);

  // A member that is not there is the library's "cannot open".
  ASSERT_EQ(load(GftSpec {}), 0);
  Font other {};
  EXPECT_EQ(loadLibraryFont(0, &lib, "font009.gft", &other), kitErrOpen);
}

TEST_F(FontTest, LoadedRecordAndTables) {
  GftSpec s;
  s.first = 'a', s.last = 'd', s.height = 10, s.ascent = 7, s.descent = 3, s.nominalWidth = 6;
  s.widths = {7, 0, 9, 16};
  ASSERT_EQ(load(s), 0);
  EXPECT_EQ(font.kind, 0);
  EXPECT_EQ(font.first, 'a');
  EXPECT_EQ(font.last, 'd');
  EXPECT_EQ(font.height, 10);
  EXPECT_EQ(font.ascent, 7);
  EXPECT_EQ(font.descent, 3);
  EXPECT_EQ(font.stripWidth, 8 + 0 + 16 + 16);
  EXPECT_EQ(font.glyphs.type, kitImageOneBit);
  EXPECT_EQ(font.glyphs.height, 10);
  EXPECT_EQ(font.positions[uint8_t{'a'}], 0);
  EXPECT_EQ(font.positions[uint8_t{'c'}], 8);
  EXPECT_EQ(font.positions[uint8_t{'d'}], 24);
  EXPECT_EQ(font.positions[uint8_t{'e'}], 40);
  EXPECT_EQ(font.widths[uint8_t{'b'}], 0);
  EXPECT_EQ(font.widths[uint8_t{'c'}], 9);
  EXPECT_EQ(font.widths[uint8_t{'z'}], 0);
  // Defaults: left and top, colours 1 on 0, replace, fixed advance = nominal width.
  EXPECT_EQ(font.alignH, 1);
  EXPECT_EQ(font.alignV, 8);
  EXPECT_EQ(font.foreground, 1);
  EXPECT_EQ(font.background, 0);
  EXPECT_EQ(font.face, 0);
  EXPECT_EQ(font.rotation, 0);
  EXPECT_EQ(font.writeMode, kitReplace);
  EXPECT_EQ(font.fixedAdvance, 6);
  EXPECT_EQ(font.spacing, 0);
}

TEST_F(FontTest, GlyphBitsSurviveTheStripRepacking) {
  // Odd widths put the glyphs at unaligned columns in the file's strip.
  GftSpec s;
  s.first = 'a', s.last = 'c', s.height = 5, s.ascent = 4, s.descent = 1;
  s.widths = {3, 5, 11};
  s.ink = [](int c, int x, int y) { return (c * 3 + x * 5 + y * 7) % 3 == 0; };
  ASSERT_EQ(load(s), 0);
  selectFont(&font);
  setTextColour(14, 1);
  ASSERT_EQ(drawText("abc", 20, 30), 0);
  int x = 20;
  for (int i = 0; i < 3; ++i) {
    int c = 'a' + i;
    for (int y = 0; y < 5; ++y) {
      for (int gx = 0; gx < s.widths[i]; ++gx) {
        EXPECT_EQ(rasterGet(x + gx, 30 + y), s.ink(c, gx, y) ? 14 : 1) << char(c) << gx << y;
      }
    }
    x += s.widths[i];
  }
  EXPECT_EQ(rasterGet(x, 30), 5);  // nothing beyond the last cell
}

TEST_F(FontTest, MeasuringRules) {
  GftSpec s;
  s.first = 'a', s.last = 'c', s.widths = {7, 8, 0};
  ASSERT_EQ(load(s), 0);
  ASSERT_EQ(selectFont(&font), 0);
  font.spacing = 1;
  struct Case {
    const char* text;
    int16_t width;
  };
  const Case cases[] = {
      {"ab", 16}, {"a", 7}, {"", 0}, {"c", 0}, {"z", 0}, {"azb", 16}, {"aaa", 23},
  };
  for (const Case& c : cases) EXPECT_EQ(measureText(c.text), c.width) << c.text;
  EXPECT_EQ(measureChar('b'), 8);
  EXPECT_EQ(measureChar('c'), 0);
  EXPECT_EQ(measureChar('z'), kitErrCharRange);
  EXPECT_EQ(fontHeight(), 4);
  // Only the first 127 characters of a string count.
  std::string longText(200, 'a');
  font.spacing = 0;
  EXPECT_EQ(measureText(longText.c_str()), 127 * 7);
  // Fixed pitch: every character of the font advances by the fixed advance.
  setTextFace(kitFaceFixed);
  font.fixedAdvance = 10;
  EXPECT_EQ(measureText("abcz"), 30);
}

TEST_F(FontTest, NoFontIsRefusedAndDrawsNothing) {
  Font bogus {};
  EXPECT_EQ(selectFont(&bogus), kitErrNoFont);
  EXPECT_EQ(freeFont(&bogus), kitErrNoFont);
  ASSERT_EQ(load(GftSpec {}), 0);
  selectFont(&font);
  ASSERT_EQ(freeFont(&font), 0);  // freeing the current font leaves no current font
  loaded = false;
  EXPECT_EQ(drawText("ab", 10, 10), kitErrNoFont);
  EXPECT_EQ(drawChar('a', 10, 10), kitErrNoFont);
  EXPECT_EQ(measureText("ab"), kitErrNoFont);
  EXPECT_EQ(fontHeight(), kitErrNoFont);
  EXPECT_EQ(setTextColour(1, 2), kitErrNoFont);
  EXPECT_EQ(freeFont(&font), kitErrNoFont);  // and a second free is refused
  EXPECT_EQ(inked().x1, -1);
}

TEST_F(FontTest, TransparentFaceKeepsWhatIsBehind) {
  GftSpec s;
  s.widths = {7, 7};
  s.ink = evenColumns;
  ASSERT_EQ(load(s), 0);
  selectFont(&font);
  setTextColour(14, 1);
  setTextFace(kitFaceTransparent);
  drawText("a", 0, 0);
  EXPECT_EQ(count(0, 0, 6, 3, 14), 16);  // columns 0, 2, 4, 6
  EXPECT_EQ(count(0, 0, 6, 3, 5), 12);   // the picture shows between the strokes
  setTextFace(0);
  drawText("a", 0, 10);
  EXPECT_EQ(count(0, 10, 6, 13, 14), 16);
  EXPECT_EQ(count(0, 10, 6, 13, 1), 12);  // the whole cell is painted
  EXPECT_EQ(count(7, 10, 7, 13, 5), 4);
}

TEST_F(FontTest, BoldAndUnderline) {
  GftSpec s;
  s.height = 6, s.ascent = 4, s.descent = 2, s.widths = {3, 3};
  s.ink = topLeftDot;
  ASSERT_EQ(load(s), 0);
  selectFont(&font);
  setTextColour(14, 1);
  setTextFace(kitFaceTransparent | kitFaceBold);
  drawText("a", 10, 10);
  EXPECT_EQ(rasterGet(10, 10), 14);
  EXPECT_EQ(rasterGet(11, 10), 14);  // the second stroke, one pixel further along
  EXPECT_EQ(count(10, 10, 13, 15, 14), 2);
  setTextFace(kitFaceTransparent | kitFaceUnderline);
  drawText("a", 30, 10);
  EXPECT_EQ(count(30, 14, 32, 14, 14), 3);  // row height - descent, the cell's width
  EXPECT_EQ(count(30, 11, 32, 13, 14), 0);
  font.underlineOffset = 1;
  drawText("a", 50, 10);
  EXPECT_EQ(count(50, 15, 52, 15, 14), 3);
}

TEST_F(FontTest, AlignmentShiftsThePoint) {
  GftSpec s;
  s.height = 10, s.ascent = 7, s.descent = 3, s.widths = {6, 6};
  ASSERT_EQ(load(s), 0);
  selectFont(&font);
  setTextColour(14, 1);
  struct Case {
    int16_t h, v;
    KitRect box;  // where "ab" (12 x 10) lands when drawn at (100, 100)
  };
  const Case cases[] = {
      {1, 8, {100, 100, 111, 109}}, {4, 8, {88, 100, 99, 109}}, {2, 8, {94, 100, 105, 109}},
      {1, 1, {100, 90, 111, 99}},   {1, 2, {100, 93, 111, 102}}, {1, 4, {100, 95, 111, 104}},
      {4, 1, {88, 90, 99, 99}},
  };
  for (const Case& c : cases) {
    clearDisplay(5, 0);
    ASSERT_EQ(setTextAlign(c.h, c.v), 0);
    drawText("ab", 100, 100);
    KitRect r = inked();
    EXPECT_EQ(r.x0, c.box.x0) << c.h << "," << c.v;
    EXPECT_EQ(r.y0, c.box.y0) << c.h << "," << c.v;
    EXPECT_EQ(r.x1, c.box.x1) << c.h << "," << c.v;
    EXPECT_EQ(r.y1, c.box.y1) << c.h << "," << c.v;
  }
  EXPECT_EQ(setTextAlign(3, 8), kitErrBadArg);
  EXPECT_EQ(setTextAlign(1, 3), kitErrBadArg);
}

TEST_F(FontTest, TextWindowIsTheOrigin) {
  int16_t x1, y1, x2, y2;
  getTextWindow(&x1, &y1, &x2, &y2);
  EXPECT_EQ(x2, 1023);
  EXPECT_EQ(y2, 1023);
  EXPECT_EQ(setTextWindow(-1, 0, 10, 10), kitErrTextWindow);
  EXPECT_EQ(setTextWindow(0, -1, 10, 10), kitErrTextWindow);
  EXPECT_EQ(setTextWindow(20, 0, 10, 10), kitErrTextWindow);
  EXPECT_EQ(setTextWindow(0, 20, 10, 10), kitErrTextWindow);
  EXPECT_EQ(setTextWindow(5, 5, 5, 5), 0);
  ASSERT_EQ(setTextWindow(40, 50, 300, 200), 0);
  ASSERT_EQ(load(GftSpec {}), 0);
  selectFont(&font);
  setTextColour(14, 1);
  drawText("a", 3, 4);
  KitRect r = inked();
  EXPECT_EQ(r.x0, 43);
  EXPECT_EQ(r.y0, 54);
}

TEST_F(FontTest, ZeroWidthAndOutsideCharactersAreSkipped) {
  GftSpec s;
  s.first = 'a', s.last = 'c', s.widths = {4, 0, 4};
  ASSERT_EQ(load(s), 0);
  selectFont(&font);
  setTextColour(14, 1);
  drawText("abzc", 0, 0);
  EXPECT_EQ(inked().x1, 7);  // "a" then "c" straight after it
  EXPECT_EQ(drawChar('b', 20, 0), 0);
  EXPECT_EQ(inked().x1, 7);
}

TEST_F(FontTest, RomFontsFollowTheRomCharacters) {
  struct Case {
    int16_t size, height, ascent, descent;
  };
  const Case cases[] = {{6, 16, 12, 4}, {2, 14, 10, 4}, {3, 8, 6, 2}, {9, 8, 6, 2}};
  for (const Case& c : cases) {
    Font rom {};
    ASSERT_EQ(makeRomFont(0, c.size, &rom), 0);
    EXPECT_EQ(rom.kind, 1);
    EXPECT_EQ(rom.first, 0);
    EXPECT_EQ(rom.last, 255);
    EXPECT_EQ(rom.height, c.height);
    EXPECT_EQ(rom.ascent, c.ascent);
    EXPECT_EQ(rom.descent, c.descent);
    EXPECT_EQ(rom.nominalWidth, 8);
    selectFont(&rom);
    EXPECT_EQ(measureText("Ab"), 16);
    setTextColour(15, 0);
    clearDisplay(5, 0);
    drawChar('A', 0, 0);
    const uint8_t* rows = romGlyph(c.height, 'A');
    ASSERT_NE(rows, nullptr);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(rasterGet(x, y), (rows[y] & (0x80 >> x)) ? 15 : 0) << c.size << " " << x << y;
      }
    }
    freeFont(&rom);
  }
}

TEST_F(FontTest, QuarterTurnRunsUpward) {
  GftSpec s;
  s.height = 5, s.ascent = 4, s.descent = 1, s.widths = {3, 3};
  s.ink = topLeftDot;
  ASSERT_EQ(load(s), 0);
  Font turned {};
  EXPECT_EQ(makeRotatedFont(&font, 0, 0, &turned), kitErrRotation);
  EXPECT_EQ(makeRotatedFont(&font, 4, 0, &turned), kitErrRotation);
  Font bogus {};
  EXPECT_EQ(makeRotatedFont(&bogus, 1, 0, &turned), kitErrNoFont);
  ASSERT_EQ(makeRotatedFont(&font, 1, 0, &turned), 0);
  Font twice {};
  EXPECT_EQ(makeRotatedFont(&turned, 1, 0, &twice), kitErrRotation);

  selectFont(&turned);
  setTextColour(14, 1);
  drawText("ab", 100, 100);
  // The cell of "a" covers x 100..104 (its rows) and y 100 up to 98 (its columns); "b" goes
  // on upward from y 97. The top-left dot of each glyph is at the cell's start.
  KitRect r = inked();
  EXPECT_EQ(r.x0, 100);
  EXPECT_EQ(r.x1, 104);
  EXPECT_EQ(r.y0, 95);
  EXPECT_EQ(r.y1, 100);
  EXPECT_EQ(rasterGet(100, 100), 14);
  EXPECT_EQ(rasterGet(100, 97), 14);
  EXPECT_EQ(rasterGet(101, 100), 1);

  // Right alignment adds the width to y; baseline and bottom subtract ascent and height - 1
  // from x.
  struct Case {
    int16_t h, v;
    int x0, y1;
  };
  const Case cases[] = {{4, 8, 100, 106}, {2, 8, 100, 103}, {1, 2, 96, 100}, {1, 1, 96, 100},
                        {1, 4, 98, 100}};
  for (const Case& c : cases) {
    clearDisplay(5, 0);
    setTextAlign(c.h, c.v);
    drawText("ab", 100, 100);
    r = inked();
    EXPECT_EQ(r.x0, c.x0) << c.h << "," << c.v;
    EXPECT_EQ(r.y1, c.y1) << c.h << "," << c.v;
  }
  freeFont(&turned);
}

// Turned into itself, a font keeps no trace of its upright parts: no table is left behind, and the font draws as a turned copy does.
TEST_F(FontTest, TurningAFontIntoItselfFreesItsOldParts) {
  GftSpec s;
  s.height = 5, s.ascent = 4, s.descent = 1, s.widths = {3, 3};
  s.ink = topLeftDot;
  ASSERT_EQ(load(s), 0);
  Font copy {};
  ASSERT_EQ(makeRotatedFont(&font, 1, 0, &copy), 0);
  const long before = liveArrays;
  ASSERT_EQ(makeRotatedFont(&font, 1, 0, &font), 0);
  EXPECT_EQ(liveArrays, before);
  EXPECT_EQ(font.rotation, 1);

  selectFont(&copy);
  setTextColour(14, 1);
  drawText("ab", 100, 100);
  std::vector<uint8_t> expected(kitScreen.pixels, kitScreen.pixels + kitScreen.width * kitScreen.height);
  clearDisplay(5, 0);
  selectFont(&font);
  setTextColour(14, 1);
  drawText("ab", 100, 100);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), kitScreen.pixels));
  freeFont(&copy);
}
