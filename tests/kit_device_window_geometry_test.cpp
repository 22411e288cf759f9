// SPDX-License-Identifier: GPL-3.0-or-later
// The window device's geometry rules: the first window of a mode, and the resampling of the
// frame into a window smaller than it.
#include <gtest/gtest.h>

#include <vector>

#include "kit/device/window_geometry.h"

using namespace windowgeometry;

namespace {

// The window and its frame stay inside the usable area (panels left out) at the picture's
// shape, as large as a whole multiple allows, and below 1:1 when even that does not fit.
TEST(WindowPlacement, FirstWindowFitsTheUsableArea) {
  struct Case {
    const char* name;
    int pictureW, pictureH;
    Area usable;
    int w, h;
  };
  const Case cases[] = {
      {"1024x768 on a 1366x768 laptop", 1024, 768, {0, 0, 1366, 768}, 938, 704},
      {"the same with a 32-pixel panel", 1024, 768, {0, 32, 1366, 736}, 896, 672},
      {"EGA's 1280x960 on 1280x1024, no panel", 640, 480, {0, 0, 1280, 1024}, 1280, 960},
      {"EGA on 1280x1024 with a panel: 1:1", 640, 480, {0, 27, 1280, 997}, 640, 480},
      {"1024x768 on 1920x1080", 1024, 768, {0, 0, 1920, 1080}, 1024, 768},
      {"800x600 on a 4K screen: three times", 800, 600, {0, 0, 3840, 2160}, 2400, 1800},
      {"a second screen to the right", 1024, 768, {1920, 0, 1280, 1024}, 1024, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Area a = placeWindow(c.pictureW, c.pictureH, c.usable);
    EXPECT_EQ(a.w, c.w);
    EXPECT_EQ(a.h, c.h);
    EXPECT_GE(a.x, c.usable.x);
    EXPECT_GE(a.y - frameAbove, c.usable.y);
    EXPECT_LE(a.x + a.w, c.usable.x + c.usable.w);
    EXPECT_LE(a.y + a.h + frameBelow, c.usable.y + c.usable.h);
  }
}

// Shrinking, every frame column reaches some window column (nearest sampling at 95 % drops
// whole columns: "About" read "Atnut"), a thin stroke keeps at least a third of its ink,
// and each window pixel's weights add up to one. At 1:1 and above the window shows
// whole runs of the one frame pixel under each centre, as before.
TEST(WindowResampling, ShrinkingAveragesAndEnlargingStaysSharp) {
  struct Case {
    int src, dst;
  };
  const Case cases[] = {{1024, 973}, {1024, 700}, {640, 608}, {350, 333},
                        {1024, 160}, {768, 120},  {640, 640}, {350, 480},
                        {640, 1280}, {768, 1017}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.src << " -> " << c.dst);
    const Taps t = makeTaps(c.dst, c.src);
    EXPECT_EQ(t.filtered, c.dst < c.src);
    std::vector<int> reach(c.src, 0);
    for (int d = 0; d < c.dst; ++d) {
      int sum = 0;
      for (int k = 0; k < t.count[d]; ++k) {
        const int s = t.first[d] + k;
        ASSERT_GE(s, 0);
        ASSERT_LT(s, c.src);
        sum += t.weights[t.offset[d] + k];
        reach[s] = std::max<int>(reach[s], t.weights[t.offset[d] + k]);
        EXPECT_GE(d, t.lo[s]);
        EXPECT_LE(d, t.hi[s]);
      }
      ASSERT_EQ(sum, weightOne);
      if (!t.filtered) {
        ASSERT_EQ(t.count[d], 1);
        ASSERT_EQ(t.first[d], static_cast<int>((2 * static_cast<int64_t>(d) + 1) * c.src /
                                              (2 * static_cast<int64_t>(c.dst))));
      }
    }
    // A one-pixel stroke: at least a third of full ink where the shrink is mild (letters),
    // and something at any shrink.
    const int least = c.dst * 10 >= c.src * 9 ? weightOne / 3 : 1;
    for (int s = 0; s < c.src; ++s) ASSERT_GE(reach[s], least) << "frame pixel " << s;
  }
}

}  // namespace
