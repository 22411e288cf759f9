// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record on the way out (the volume from the context's slots, the preferences
// from the table), and a volume beyond the catalogue sent back to volume 0.
#include <gtest/gtest.h>

#include <cstring>

#include "app/context.h"
#include "data/learner.h"
#include "support/started_display.h"

namespace {

using support::StartedDisplay;

TEST(ContextSettings, BackIntoTheSettingsOnTheWayOut) {
  StartedDisplay s(37);
  AppContext& ctx = s.ctx;
  Settings& record = learner.settings;
  std::strcpy(record.reserved, "carried");
  Preferences& p = learner.preferences;
  p.videoMode = 7;
  p.showIntro = 0;
  p.typeMode = typeNormal;
  p.typingFont = typingFontCode("");  // the system font
  // The photo name loses its display extension.
  std::strcpy(ctx.libPractice.fileName, "PRAC001.GXL");
  std::strcpy(ctx.libPhoto.fileName, "PHOTO001.XGA");
  copyVolumeToSettings(ctx, record);
  preferencesToSettings(p, record);
  EXPECT_EQ(record.videoMode, 7);
  EXPECT_EQ(record.showIntro, 0);
  EXPECT_EQ(record.typeMode, 0);
  EXPECT_STREQ(record.typingFont, "");
  EXPECT_STREQ(record.practiceLibrary, "PRAC001.GXL");
  EXPECT_STREQ(record.photoLibrary, "PHOTO001");
  EXPECT_STREQ(record.reserved, "carried");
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
