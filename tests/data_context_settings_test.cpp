// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences between the settings record and the context: back into the record on the
// way out, and a volume beyond the catalogue sent back to volume 0.
#include <gtest/gtest.h>

#include <cstring>

#include "app/context.h"
#include "data/settings.h"
#include "support/started_display.h"

namespace {

using support::StartedDisplay;

TEST(ContextSettings, BackIntoTheSettingsOnTheWayOut) {
  StartedDisplay s(37);
  AppContext& ctx = s.ctx;
  std::strcpy(settings.reserved, "carried");
  // A mode chosen for the next start is stored; the photo name loses its display extension.
  ctx.nextVideoMode = 7;
  ctx.showIntro = 0;
  ctx.typeMode = 0;
  ctx.typingFont[0] = '\0';
  std::strcpy(ctx.libPractice.fileName, "PRAC001.GXL");
  std::strcpy(ctx.libPhoto.fileName, "PHOTO001.XGA");
  copyContextToSettings();
  EXPECT_EQ(settings.videoMode, 7);
  EXPECT_EQ(settings.showIntro, 0);
  EXPECT_EQ(settings.typeMode, 0);
  EXPECT_STREQ(settings.typingFont, "");
  EXPECT_STREQ(settings.practiceLibrary, "PRAC001.GXL");
  EXPECT_STREQ(settings.photoLibrary, "PHOTO001");
  EXPECT_STREQ(settings.reserved, "carried");
  // The mode in use, unchanged, leaves the stored preference as it was.
  settings.videoMode = 99;
  ctx.nextVideoMode = ctx.videoMode;
  copyContextToSettings();
  EXPECT_EQ(settings.videoMode, 99);
}

TEST(ContextSettings, AVolumeBeyondTheCatalogueIsVolumeZero) {
  struct Case {
    const char* practice;
    int16_t volumes;
    const char* practiceAfter;
    const char* photoAfter;
  };
  const Case cases[] = {
      {"PRAC001.GXL", 2, "PRAC001.GXL", "PHOTO001.XGA"},
      {"PRAC002.GXL", 2, "PRAC000.GXL", "PHOTO000.XGA"},
      {"PRAC000.GXL", 1, "PRAC000.GXL", "PHOTO001.XGA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.practice);
    AppContext ctx {};
    std::strcpy(ctx.libPractice.fileName, c.practice);
    std::strcpy(ctx.libPhoto.fileName, "PHOTO001.XGA");
    checkVolumeNumber(ctx, c.volumes);
    EXPECT_STREQ(ctx.libPractice.fileName, c.practiceAfter);
    EXPECT_STREQ(ctx.libPhoto.fileName, c.photoAfter);
  }
}

}  // namespace
