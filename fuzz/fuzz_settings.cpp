// SPDX-License-Identifier: GPL-3.0-or-later
// The settings reader on arbitrary bytes: what it repairs must come out as a record that every
// later start can use, and saving that record must read back the same.
#include <cstdlib>
#include <cstring>

#include "data/settings.h"

namespace {

bool terminated(const char (&field)[13]) { return std::memchr(field, 0, 13) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Settings record;
  if (decodeSettings(data, size, record) != 0) return 0;
  if (record.showIntro > 1 || record.typeMode > 1) std::abort();
  // The reserved field may fill its 12 bytes: byte 28 after it is 0, or 1 (Guided, once).
  if (!terminated(record.typingFont) || record.reservedEnd > 1 ||
      !terminated(record.practiceLibrary) || !terminated(record.photoLibrary)) {
    std::abort();
  }
  if (std::strchr(record.practiceLibrary, '/') != nullptr ||
      std::strchr(record.photoLibrary, '/') != nullptr ||
      std::strchr(record.photoLibrary, '.') != nullptr) {
    std::abort();
  }
  if (record.practiceLibrary[0] == '\0' || record.photoLibrary[0] == '\0') std::abort();
  // Nothing can wear through a save: the saved record reads back as it is.
  uint8_t bytes[sizeof(Settings)];
  encodeSettings(record, bytes);
  Settings back;
  if (decodeSettings(bytes, sizeof(bytes), back) != 0) std::abort();
  if (back.videoMode != record.videoMode || back.showIntro != record.showIntro ||
      back.typeMode != record.typeMode || std::strcmp(back.typingFont, record.typingFont) != 0 ||
      std::memcmp(back.reserved, record.reserved, sizeof record.reserved) != 0 ||
      back.reservedEnd != record.reservedEnd ||
      std::strcmp(back.practiceLibrary, record.practiceLibrary) != 0 ||
      std::strcmp(back.photoLibrary, record.photoLibrary) != 0) {
    std::abort();
  }
  volumeOfPracticeLibrary(record.practiceLibrary);
  return 0;
}
