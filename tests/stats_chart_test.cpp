// SPDX-License-Identifier: GPL-3.0-or-later
// The error chart's rules: bar heights, the weakest-letter search, and bars whose top and
// side are filled in every display mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "stats/chart.h"

TEST(StatsChart, BarHeights) {
  struct Case {
    uint32_t count, errors;
    int16_t height;
  };
  const Case cases[] = {
      {5, 20, 75},           // 25 percent
      {1, 400, 0},           // below 1/300: no bar although the count is not 0
      {1, 300, 1},
      {20, 20, 300},         // all errors on one letter reach the 100 percent line
      {3, 0, 0},             // no errors at all
      {0, 7, 0},
      {2, 3, 200},
      {1, 3, 100},
      {21, 20, 300},         // a damaged record: more errors on a letter than in all
      {4000000000u, 1, 300}, // ... far more, where the raw share overflows 16 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(barHeight(c.count, c.errors), c.height) << c.count << " of " << c.errors;
  }
}

TEST(StatsChart, WeakestLetterSearch) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, int16_t>> heights;  // letter and bar height
    int16_t letter, percent;
  };
  const Case cases[] = {
      {"no errors", {}, 0, 0},
      {"exactly 10 percent", {{'Q', 30}}, 17, 10},
      {"just below 10 percent", {{'Q', 29}, {'B', 27}}, 0, 0},
      {"ties go to the earlier letter", {{'T', 75}, {'E', 75}}, 5, 25},
      {"26 percent beats 25", {{'E', 75}, {'T', 78}}, 20, 26},
      {"whole percents tie: 77 and 75 units are both 25", {{'E', 75}, {'T', 77}}, 5, 25},
      {"the largest share wins wherever it is", {{'A', 40}, {'M', 200}, {'Z', 100}}, 13, 66},
      {"Z", {{'Z', 300}}, 26, 100},
  };
  for (const Case& c : cases) {
    int16_t heights[26] = {};
    for (auto [ch, h] : c.heights) heights[ch - 'A'] = h;
    const WeakLetter weak = findWeakLetter(heights);
    EXPECT_EQ(weak.letter, c.letter) << c.name;
    EXPECT_EQ(weak.percent, c.percent) << c.name;
  }
}

namespace {

constexpr uint8_t paper = 1, outline = 0, magenta = 5;

// The bar's extent in display pixels, one pixel wider all round.
struct Box {
  int x0, y0, x1, y1;
};
Box barBox(int16_t index, int16_t h) {
  const int x = 33 * index;
  return {worldToDisplayX(static_cast<int16_t>(x + 120)) - 1,
          worldToDisplayY(static_cast<int16_t>(533 - 8 - h)) - 1,
          worldToDisplayX(static_cast<int16_t>(x + 148)) + 1,
          worldToDisplayY(533) + 1};
}

// Background pixels inside the box that cannot reach its edge through background pixels:
// parts of the bar left unfilled.
int enclosedPaper(const Box& b) {
  const int w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
  std::vector<uint8_t> reached(static_cast<size_t>(w) * h, 0);
  std::vector<std::pair<int, int>> stack;
  auto at = [&](int x, int y) { return rasterGet(b.x0 + x, b.y0 + y); };
  for (int x = 0; x < w; ++x) stack.push_back({x, 0}), stack.push_back({x, h - 1});
  for (int y = 0; y < h; ++y) stack.push_back({0, y}), stack.push_back({w - 1, y});
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    uint8_t& r = reached[static_cast<size_t>(y) * w + x];
    if (r || at(x, y) != paper) continue;
    r = 1;
    stack.push_back({x + 1, y}), stack.push_back({x - 1, y});
    stack.push_back({x, y + 1}), stack.push_back({x, y - 1});
  }
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += at(x, y) == paper && !reached[static_cast<size_t>(y) * w + x];
  return n;
}

struct ChartMode : ::testing::TestWithParam<int16_t> {
  void SetUp() override {
    ASSERT_EQ(setDisplayType(GetParam()), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    setViewport(0, 0, getMaxX(), getMaxY());
    setWorld(0, 0, 1024, 768);
    setWorldMode(1);
  }
  void TearDown() override {
    setWorldMode(0);
    setGraphicsMode(0);
  }
};

}  // namespace

// Every height of every letter: the top and the side are filled and the fill stays inside
// the bar, whatever the mode's rounding does to the seed.
TEST_P(ChartMode, BarsTopAndSideAreFilledAtEveryHeight) {
  const int16_t world[4] = {0, 0, 1024, 768};
  int failures = 0;
  for (int16_t h = 1; h <= 300 && failures < 10; ++h) {
    clearDisplay(paper, 0);
    setColour(outline);
    setFillStyle(0, magenta, 1);
    for (int16_t i = 0; i < 26; ++i) ASSERT_EQ(drawBar(world, i, h, outline), 0);
    std::vector<Box> boxes;
    for (int16_t i = 0; i < 26; ++i) {
      boxes.push_back(barBox(i, h));
      const int left = enclosedPaper(boxes.back());
      if (left != 0) {
        ADD_FAILURE() << "letter " << char('A' + i) << " at height " << h << ": " << left
                      << " pixels left unfilled";
        ++failures;
      }
    }
    // Magenta only inside the bars: no seed fell outside and flooded the page.
    int outside = 0;
    for (int y = 0; y < kitScreen.height; ++y) {
      for (int x = 0; x < kitScreen.width; ++x) {
        if (rasterGet(x, y) != magenta) continue;
        bool inside = false;
        for (const Box& b : boxes) inside |= x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
        outside += !inside;
      }
    }
    if (outside != 0) {
      ADD_FAILURE() << "height " << h << ": " << outside << " magenta pixels outside the bars";
      ++failures;
    }
  }
}

// The fill reaches the top band above the front face, not just the side.
TEST_P(ChartMode, TallBarShowsItsTopAndSideInMagenta) {
  const int16_t world[4] = {0, 0, 1024, 768};
  clearDisplay(paper, 0);
  setColour(outline);
  setFillStyle(0, magenta, 1);
  ASSERT_EQ(drawBar(world, 4, 150, outline), 0);
  const int topY = (worldToDisplayY(533 - 150) + worldToDisplayY(525 - 150)) / 2;
  const int sideX = (worldToDisplayX(33 * 4 + 140) + worldToDisplayX(33 * 4 + 148)) / 2;
  int topMagenta = 0;
  for (int x = worldToDisplayX(33 * 4 + 120); x <= worldToDisplayX(33 * 4 + 148); ++x)
    topMagenta += rasterGet(x, topY) == magenta;
  EXPECT_GT(topMagenta, 3);
  EXPECT_EQ(rasterGet(sideX, worldToDisplayY(533 - 75)), magenta);
  // The front face is filled as well, and the edge between top and side is drawn.
  EXPECT_EQ(rasterGet(worldToDisplayX(33 * 4 + 130), worldToDisplayY(533 - 75)), magenta);
}

// 640x350, 640x480 and 800x600 in 16 colours; 640x480, 800x600 and 1024x768 in 256.
INSTANTIATE_TEST_SUITE_P(Modes, ChartMode,
                         ::testing::Values(int16_t{5}, int16_t{7}, int16_t{38}, int16_t{37},
                                           int16_t{39}, int16_t{40}));
