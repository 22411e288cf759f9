// SPDX-License-Identifier: GPL-3.0-or-later
// GIF pictures from a library member: size, palette per display class, pixels, refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/kit.h"
#include "support/fixtures.h"

using fixtures::Bytes;
using fixtures::GifSpec;

namespace {

constexpr int16_t kType256 = 37;   // 640x480x256
constexpr int16_t kTypeVga16 = 7;  // 640x480x16
constexpr int16_t kTypeEga = 5;    // 640x350x16

Bytes palette(int n) {
  Bytes p;
  for (int i = 0; i < n; ++i) {
    p.insert(p.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                       static_cast<uint8_t>(i * 3)});
  }
  return p;
}

Bytes pattern(int w, int h, int colours) {
  Bytes b(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((i * 5 + i / 3) % colours);
  return b;
}

// A GIF written by hand: a w x 1 image with only a local map of two colours, whose LZW data
// (code size 2) holds `first` and 0. Index 3 lies beyond the two colours.
Bytes handMadeGif(bool withMap, uint8_t first) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x00, 0, 0};
  b.insert(b.end(), {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, static_cast<uint8_t>(withMap ? 0x80 : 0)});
  if (withMap) b.insert(b.end(), {0, 0, 0, 255, 255, 255});
  // clear (4), first, 0, end (5): four 3-bit codes, least significant bit first
  uint32_t bits = 4u | (uint32_t{first} << 3) | (0u << 6) | (5u << 9);
  b.insert(b.end(), {2, 2, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0, 0x3B});
  return b;
}

struct GifTest : ::testing::Test {
  fixtures::TempDir dir;
  LibraryHandle lib {};

  void open(const std::vector<fixtures::Member>& members) {
    if (lib.kind == 1) closeLibrary(&lib);
    std::string path = dir.file("XGA.GXL");
    fixtures::writeFile(path, fixtures::makeLibrary(members));
    ASSERT_EQ(openLibrary(1, path.c_str(), &lib, nullptr, 0), 0);
  }
  void TearDown() override {
    if (lib.kind == 1) closeLibrary(&lib);
  }
  // Loads `name` for the display type; the pixels row by row (no padding).
  int16_t pixels(const char* name, int16_t type, Bytes* out, int* w = nullptr, int* h = nullptr) {
    KitImage image {};
    int16_t rc = loadGif(0, &lib, name, &image, type);
    if (rc < 0) return rc;
    out->clear();
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* row = image.pixels + static_cast<size_t>(y) * image.stride;
      out->insert(out->end(), row, row + image.width);
    }
    if (w != nullptr) *w = image.width;
    if (h != nullptr) *h = image.height;
    return freePicture(&image);
  }
};

}  // namespace

TEST_F(GifTest, OddWidthAndInterlacedGiveTheSamePixelsAsThePlainTwin) {
  GifSpec plain;
  plain.screenW = plain.imageW = 7;
  plain.screenH = plain.imageH = 13;  // enough rows for all four interlace passes
  plain.palette = palette(16);
  plain.indexes = pattern(7, 13, 16);
  GifSpec interlaced = plain;
  interlaced.interlaced = true;
  open({{"gx_01.gif", fixtures::makeGif(plain)}, {"gx_02.gif", fixtures::makeGif(interlaced)}});

  int16_t w = 0, h = 0;
  ASSERT_EQ(readGifInfo(&lib, "gx_02.gif", &w, &h), 0);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 13);
  Bytes a, b;
  int iw = 0, ih = 0;
  ASSERT_EQ(pixels("gx_01.gif", kType256, &a, &iw, &ih), 0);
  EXPECT_EQ(iw, 7);
  EXPECT_EQ(ih, 13);
  ASSERT_EQ(pixels("GX_02.GIF", kType256, &b), 0);
  EXPECT_EQ(a, plain.indexes);
  EXPECT_EQ(b, plain.indexes);
}

TEST_F(GifTest, PaletteIsPreparedForTheDisplayClass) {
  GifSpec g;
  g.palette = palette(32);
  g.indexes = pattern(4, 4, 32);
  GifSpec small = g;
  small.palette = palette(4);
  small.indexes = pattern(4, 4, 4);
  GifSpec local = g;
  local.localMap = true;
  open({{"big.gif", fixtures::makeGif(g)}, {"small.gif", fixtures::makeGif(small)},
        {"local.gif", fixtures::makeGif(local)}});
  struct Case {
    const char* name;
    int16_t type;
    int entries;  // copied from the picture; the rest is zero
  };
  const Case cases[] = {{"big.gif", kType256, 32}, {"big.gif", kTypeVga16, 16},
                        {"big.gif", kTypeEga, 16}, {"small.gif", kType256, 4},
                        {"small.gif", kTypeVga16, 4}, {"local.gif", kType256, 32}};
  for (const Case& c : cases) {
    uint8_t rgb[768];
    std::memset(rgb, 0xAA, sizeof(rgb));
    ASSERT_EQ(readGifPalette(&lib, c.name, rgb, c.type), 0) << c.name;
    Bytes want(768, 0);
    const Bytes& source = std::string(c.name) == "small.gif" ? small.palette : g.palette;
    std::copy(source.begin(), source.begin() + 3 * c.entries, want.begin());
    EXPECT_EQ(Bytes(rgb, rgb + 768), want) << c.name << " " << c.type;
  }
  uint8_t rgb[768];
  EXPECT_EQ(readGifPalette(&lib, "big.gif", rgb, 99), kitErrDisplayType);
}

TEST_F(GifTest, HighIndexesOnSixteenColoursTakeTheNearestShownColour) {
  GifSpec g;
  g.screenW = g.imageW = 3;
  g.screenH = g.imageH = 1;
  g.palette = palette(32);
  // Entry 20 repeats entry 3's colour; entry 21 is the standard light red (12).
  std::copy(g.palette.begin() + 9, g.palette.begin() + 12, g.palette.begin() + 60);
  std::copy(kitStandardPalette + 36, kitStandardPalette + 39, g.palette.begin() + 63);
  g.indexes = {20, 21, 9};
  open({{"p.gif", fixtures::makeGif(g)}});
  Bytes px;
  ASSERT_EQ(pixels("p.gif", kType256, &px), 0);
  EXPECT_EQ(px, (Bytes {20, 21, 9}));
  ASSERT_EQ(pixels("p.gif", kTypeVga16, &px), 0);
  EXPECT_EQ(px[0], 3);  // the picture's own first 16 colours are the ones shown
  EXPECT_EQ(px[2], 9);
  EXPECT_LT(px[1], 16);
  ASSERT_EQ(pixels("p.gif", kTypeEga, &px), 0);
  EXPECT_EQ(px[1], 12);  // EGA keeps the standard colours
  EXPECT_EQ(px[2], 9);
}

TEST_F(GifTest, ImageRectangleOnTheLogicalScreen) {
  GifSpec g;
  g.screenW = 6, g.screenH = 5;
  g.left = 2, g.top = 1, g.imageW = 3, g.imageH = 2;
  g.background = 7;
  g.palette = palette(8);
  g.indexes = {1, 2, 3, 4, 5, 6};
  GifSpec over = g;  // runs past the right and bottom edges of the screen
  over.left = 4, over.top = 4;
  open({{"in.gif", fixtures::makeGif(g)}, {"over.gif", fixtures::makeGif(over)}});
  Bytes px;
  ASSERT_EQ(pixels("in.gif", kType256, &px), 0);
  const Bytes want = {7, 7, 7, 7, 7, 7,  //
                      7, 7, 1, 2, 3, 7,  //
                      7, 7, 4, 5, 6, 7,  //
                      7, 7, 7, 7, 7, 7,  //
                      7, 7, 7, 7, 7, 7};
  EXPECT_EQ(px, want);
  ASSERT_EQ(pixels("over.gif", kType256, &px), 0);
  EXPECT_EQ(px[4 * 6 + 4], 1);
  EXPECT_EQ(px[4 * 6 + 5], 2);
  EXPECT_EQ(px[4 * 6 + 3], 7);
}

TEST_F(GifTest, OversizeAndBrokenPicturesAreRefused) {
  GifSpec wide;
  wide.screenW = wide.imageW = 2049, wide.screenH = wide.imageH = 1;
  wide.palette = palette(2);
  wide.indexes = Bytes(2049, 1);
  GifSpec edge = wide;
  edge.screenW = edge.imageW = 2048;
  edge.indexes.resize(2048);
  GifSpec tall;
  tall.screenW = tall.imageW = 1, tall.screenH = tall.imageH = 2049;
  tall.palette = palette(2);
  tall.indexes = Bytes(2049, 0);
  GifSpec bigImage;  // a small screen whose image is over the limit
  bigImage.screenW = 4, bigImage.screenH = 4, bigImage.imageW = 2049, bigImage.imageH = 1;
  bigImage.palette = palette(2);
  bigImage.indexes = Bytes(2049, 0);
  GifSpec fine;
  fine.screenW = fine.imageW = 16, fine.screenH = fine.imageH = 16;
  fine.palette = palette(4);
  fine.indexes = pattern(16, 16, 4);
  Bytes good = fixtures::makeGif(fine);
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size()) - 12);
  Bytes notGif = fixtures::bytesOf("PNG? not a picture at all");
  open({{"wide.gif", fixtures::makeGif(wide)},   {"edge.gif", fixtures::makeGif(edge)},
        {"tall.gif", fixtures::makeGif(tall)},   {"bigimg.gif", fixtures::makeGif(bigImage)},
        {"trunc.gif", truncated},                {"notgif.gif", notGif},
        {"nomap.gif", handMadeGif(false, 1)},    {"badindex.gif", handMadeGif(true, 3)},
        {"handok.gif", handMadeGif(true, 1)},    {"empty.gif", {}}});
  struct Case {
    const char* name;
    int16_t info, load;
  };
  const Case cases[] = {
      {"wide.gif", kitErrGif, kitErrGif},   {"tall.gif", kitErrGif, kitErrGif},
      {"edge.gif", 0, 0},                   {"bigimg.gif", 0, kitErrGif},
      {"trunc.gif", 0, kitErrGif},          {"notgif.gif", kitErrGif, kitErrGif},
      {"nomap.gif", 0, kitErrGif},          {"badindex.gif", 0, kitErrGif},
      {"handok.gif", 0, 0},                 {"empty.gif", kitErrGif, kitErrGif},
      {"missing.gif", kitErrNotFound, kitErrNotFound},
  };
  for (const Case& c : cases) {
    int16_t w = 0, h = 0;
    EXPECT_EQ(readGifInfo(&lib, c.name, &w, &h), c.info) << c.name;
    Bytes px;
    EXPECT_EQ(pixels(c.name, kType256, &px), c.load) << c.name;
  }
  Bytes px;
  ASSERT_EQ(pixels("handok.gif", kType256, &px), 0);
  EXPECT_EQ(px, (Bytes {1, 0}));
  uint8_t rgb[768];
  EXPECT_EQ(readGifPalette(&lib, "nomap.gif", rgb, kType256), kitErrGif);
}
