// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences pass between the settings record and the application context at the
// start and at the end of a run.
#include "data/settings.h"

#include <cstdio>
#include <cstring>

namespace {

// A 13-byte name field into another: at most 12 characters, always terminated.
void copyName(char* to, const char* from) {
  std::snprintf(to, 13, "%.12s", from);
}

}  // namespace

void copySettingsToContext() {
  AppContext& ctx = appContext;
  const int16_t world[4] = {0, 0, 1024, 768};
  std::memcpy(ctx.world, world, sizeof world);
  ctx.viewport[0] = 0;
  ctx.viewport[1] = 0;
  ctx.viewport[2] = ctx.maxX;
  ctx.viewport[3] = ctx.maxY;
  ctx.showIntro = settings.showIntro == 1 ? 1 : 0;
  ctx.typeMode = settings.typeMode == typeDrill ? typeDrill : typeNormal;
  ctx.guidance = settings.guidance == 1 ? 1 : 0;
  copyName(ctx.typingFont, settings.typingFont);
  copyName(ctx.libPractice.fileName, settings.practiceLibrary);
  copyName(ctx.libPhoto.fileName, settings.photoLibrary);
}

void copyContextToSettings() {
  const AppContext& ctx = appContext;
  if (ctx.nextVideoMode != ctx.videoMode)
    settings.videoMode = static_cast<uint8_t>(ctx.nextVideoMode & 0xFF);
  settings.showIntro = ctx.showIntro;
  settings.typeMode = ctx.typeMode;
  settings.guidance = ctx.guidance;
  copyName(settings.typingFont, ctx.typingFont);
  copyName(settings.practiceLibrary, ctx.libPractice.fileName);
  // The display extension added at start-up is not part of the stored name.
  char stem[13];
  copyName(stem, ctx.libPhoto.fileName);
  if (char* dot = std::strchr(stem, '.')) *dot = '\0';
  copyName(settings.photoLibrary, stem);
}

void checkVolumeNumber(AppContext& ctx, int16_t volumeCount) {
  const int16_t number = volumeOfPracticeLibrary(ctx.libPractice.fileName);
  if (number < 0 || number < volumeCount) return;
  const char* dot = std::strchr(ctx.libPhoto.fileName, '.');
  char extension[13] = "";
  if (dot != nullptr) copyName(extension, dot);
  std::snprintf(ctx.libPractice.fileName, sizeof ctx.libPractice.fileName, "PRAC000.GXL");
  std::snprintf(ctx.libPhoto.fileName, sizeof ctx.libPhoto.fileName, "PHOTO000%.4s", extension);
}
