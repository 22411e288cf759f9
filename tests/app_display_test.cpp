// SPDX-License-Identifier: GPL-3.0-or-later
// Display set-up: text metrics, the mode used for a stored preference, the library names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/context.h"
#include "app/display.h"
#include "app/libraries.h"
#include "data/settings.h"
#include "support/started_display.h"

namespace {

using support::StartedDisplay;

TEST(ShellDisplay, TextMetricsByDisplayType) {
  struct Case {
    int16_t type, aspect, romFontSize, charHeight;
  };
  // The types fall into two groups: 7, 37 and 40 expect ROM font 6 with 16-pixel characters, the
  // others font 2 with 14. The aspect varies separately from the font.
  const Case cases[] = {{0, 120, 2, 14},  {8, 120, 2, 14}, {3, 240, 2, 14}, {4, 126, 2, 14},
                        {5, 137, 2, 14},  {11, 137, 2, 14}, {9, 143, 2, 14}, {19, 83, 2, 14},
                        {7, 100, 6, 16},  {37, 100, 6, 16}, {40, 100, 6, 16}};
  for (const Case& c : cases) {
    const TextMetrics m = textMetricsFor(c.type);
    EXPECT_EQ(m.aspect, c.aspect) << c.type;
    EXPECT_EQ(m.romFontSize, c.romFontSize) << c.type;
    EXPECT_EQ(m.charHeight, c.charHeight) << c.type;
  }
}

TEST(ShellDisplay, SetUpByModeNamesTheLibrariesOfItsClass) {
  struct Case {
    uint8_t stored;
    int16_t used, maxX, maxY, displayClass, charWidth, charHeight;
    const char* display;
    const char* font;
    const char* photo;
  };
  // In the last row the stored 99 is not the mode that gets used: the display starts in 40, which
  // is also entry 0 of the mode list.
  const Case cases[] = {
      {5, 5, 639, 349, 3, 12, 30, "EGAVGA.GXL", "FONT.EGA", "PHOTO000.EGA"},
      {7, 7, 639, 479, 4, 12, 25, "EGAVGA.GXL", "FONT.VGA", "PHOTO000.VGA"},
      {37, 37, 639, 479, 5, 12, 25, "XGA.GXL", "FONT.VGA", "PHOTO000.XGA"},
      {39, 39, 799, 599, 5, 10, 20, "XGA.GXL", "FONT.XGA", "PHOTO000.XGA"},
      {99, 40, 1023, 767, 5, 8, 16, "XGA.GXL", "FONT.XGA", "PHOTO000.XGA"},
  };
  for (const Case& c : cases) {
    // The cast makes a failure print the mode as a number; a uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(static_cast<int>(c.stored));
    // Each case starts its own display, and ctx refers into s, so neither outlives the iteration.
    StartedDisplay s(c.stored);
    const AppContext& ctx = s.ctx;
    EXPECT_EQ(ctx.videoMode, c.used);
    EXPECT_EQ(ctx.videoMode, c.used);
    EXPECT_EQ(ctx.maxX, c.maxX);
    EXPECT_EQ(ctx.maxY, c.maxY);
    EXPECT_EQ(ctx.displayClass, c.displayClass);
    EXPECT_EQ(ctx.viewport[2], c.maxX);
    EXPECT_EQ(ctx.viewport[3], c.maxY);
    // World and window keep the same 1024 x 768 size in each case, while the viewport follows the
    // mode's pixels.
    EXPECT_EQ(ctx.world[2], 1024);
    EXPECT_EQ(ctx.window[3], 768);
    // ROM character cells in world units: 8 pixels wide, 14 or 16 high.
    EXPECT_NEAR(ctx.charWidth, c.charWidth, 1);
    // The tolerance of 1 absorbs the dropped fraction: mode 5 gives 14 * 768 / 350 = 30.72 against
    // 30, and its width 8 * 1024 / 640 = 12.8 against 12.
    EXPECT_NEAR(ctx.charHeight, c.charHeight, 1);
    EXPECT_STREQ(ctx.libDisplay.fileName, c.display);
    EXPECT_STREQ(ctx.libFont.fileName, c.font);
    // The extension matters later: choosing a volume rebuilds this name and keeps what follows the
    // dot.
    EXPECT_STREQ(ctx.libPhoto.fileName, c.photo);
    EXPECT_STREQ(ctx.libLesson.fileName, "LESSON.GXL");
    EXPECT_STREQ(ctx.libPractice.fileName, "PRAC000.GXL");
    // Every mode of the list is offered here, in the list's order, with its name.
    EXPECT_EQ(ctx.videoModes[0].displayType, 40);
    EXPECT_STREQ(ctx.videoModes[0].name, " VESA     105H (1024x768x256) ");
    EXPECT_EQ(ctx.videoModes[25].displayType, 5);
    EXPECT_STREQ(ctx.videoModes[25].name, " EGA Mode  10H ( 640x350x16 ) ");
    // The empty name ends the list; the preference lists count modes up to it.
    EXPECT_EQ(ctx.videoModes[26].displayType, 0);
    EXPECT_STREQ(ctx.videoModes[26].name, "");
  }
}

TEST(ShellDisplay, UseLibraryIgnoresOtherFlags) {
  ResourceLibrary slot {};
  std::strcpy(slot.fileName, "NOWHERE.GXL");
  // The slot has only a name set, and 0 is expected for a flag on either side of the valid ones.
  EXPECT_EQ(useLibrary(slot, 2), 0);
  EXPECT_EQ(useLibrary(slot, -1), 0);
}

}  // namespace
