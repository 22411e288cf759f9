// SPDX-License-Identifier: GPL-3.0-or-later
// The volume between the settings record and the context's library slots, at the start and
// at the end of a run.
#include "data/settings.h"

#include <cstdio>
#include <cstring>

namespace {

// A 13-byte name field into another: at most 12 characters, always terminated.
void copyName(char* to, const char* from) {
  std::snprintf(to, 13, "%.12s", from);
}

}  // namespace

void copyVolumeToContext(const Settings& record, AppContext& ctx) {
  copyName(ctx.libPractice.fileName, record.practiceLibrary);
  copyName(ctx.libPhoto.fileName, record.photoLibrary);
}

void copyVolumeToSettings(const AppContext& ctx, Settings& record) {
  copyName(record.practiceLibrary, ctx.libPractice.fileName);
  // The display extension added at start-up is not part of the stored name.
  char stem[13];
  copyName(stem, ctx.libPhoto.fileName);
  if (char* dot = std::strchr(stem, '.')) *dot = '\0';
  copyName(record.photoLibrary, stem);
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
