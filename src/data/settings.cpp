// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: one 55-byte record, names shifted so that the file is not plain text.
#include "data/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/error_report.h"
#include "app/files.h"
#include "kit/input_file.h"

bool settingsReadable = true;

// The top bit: every printable character (32..126) becomes 160..254, so none wraps to the
// terminator, and no name reads as plain text in the file.
const uint8_t nameShift = 0x80;

namespace {

constexpr size_t nameField = 13;

template <size_t N>
void putName(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, nameField - 1));
}

// Length of a name field as stored, cutting a name that fills all 13 bytes at byte 12. The
// reserved field is 12 bytes in memory (its 13th is byte 28): at most 12.
int16_t terminatedLength(char (&field)[nameField]) {
  size_t n = strnlen(field, nameField);
  if (n == nameField) {
    field[nameField - 1] = '\0';
    n = nameField - 1;
  }
  return static_cast<int16_t>(n);
}
int16_t terminatedLength(char (&field)[nameField - 1]) {
  return static_cast<int16_t>(strnlen(field, nameField - 1));
}

bool isTypingFont(const char* name) {
  if (name[0] == '\0') return true;  // the system font
  return std::strlen(name) == 11 && std::strncmp(name, "FONT01", 6) == 0 && name[6] >= '0' &&
         name[6] <= '9' && std::strcmp(name + 7, ".GFT") == 0;
}

// A plain file name that fits a library slot: no folder, no "..", a stem of 1 to 8 and an
// extension of up to 3 printable characters (none when the slot adds its own).
bool isPlainName(const char* name, bool extensionAllowed) {
  const char* dot = std::strchr(name, '.');
  size_t stem = dot == nullptr ? std::strlen(name) : static_cast<size_t>(dot - name);
  if (stem < 1 || stem > 8) return false;
  if (dot != nullptr) {
    size_t ext = std::strlen(dot + 1);
    if (!extensionAllowed || ext < 1 || ext > 3 || std::strchr(dot + 1, '.') != nullptr) {
      return false;
    }
  }
  for (const char* p = name; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= ' ' || c > '~' || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

// The four name fields in the order of their offsets.
template <typename Record, typename Fn>
void forEachName(Record& r, Fn fn) {
  fn(r.typingFont);
  fn(r.reserved);
  fn(r.practiceLibrary);
  fn(r.photoLibrary);
}

}  // namespace

void encodeName(char* field, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    field[i] = static_cast<char>(static_cast<uint8_t>(field[i]) + nameShift);
  }
}

void decodeName(char* field, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    field[i] = static_cast<char>(static_cast<uint8_t>(field[i]) - nameShift);
  }
}

void setDefaultSettings(Settings& record) {
  record.videoMode = 37;
  record.showIntro = 1;
  record.typeMode = 1;
  putName(record.typingFont, "FONT011.GFT");
  putName(record.reserved, "            ");
  record.reservedEnd = 0;
  putName(record.practiceLibrary, "PRAC000.GXL");
  putName(record.photoLibrary, "PHOTO000");
}

void encodeSettings(const Settings& record, uint8_t out[sizeof(Settings)]) {
  Settings copy = record;
  forEachName(copy, [](auto& field) { encodeName(field, terminatedLength(field)); });
  std::memcpy(out, &copy, sizeof(copy));
}

int16_t decodeSettings(const uint8_t* bytes, size_t count, Settings& record) {
  setDefaultSettings(record);
  if (count < sizeof(Settings)) return -1;
  std::memcpy(&record, bytes, sizeof(Settings));
  if (record.showIntro > 1) record.showIntro = 1;
  if (record.typeMode > 1) record.typeMode = 1;  // Drill
  forEachName(record, [](auto& field) { decodeName(field, terminatedLength(field)); });
  if (record.reservedEnd > 1) record.reservedEnd = 0;
  // A value that every later start would stumble on is taken as absent.
  if (!isTypingFont(record.typingFont)) putName(record.typingFont, "FONT011.GFT");
  if (!isPlainName(record.practiceLibrary, true) || !isPlainName(record.photoLibrary, false)) {
    putName(record.practiceLibrary, "PRAC000.GXL");
    putName(record.photoLibrary, "PHOTO000");
  }
  return 0;
}

int16_t volumeOfPracticeLibrary(const char* name) {
  if (std::strlen(name) != 11 || std::strncmp(name, "PRAC", 4) != 0 ||
      std::strcmp(name + 7, ".GXL") != 0) {
    return -1;
  }
  int16_t n = 0;
  for (int i = 4; i < 7; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = static_cast<int16_t>(n * 10 + (name[i] - '0'));
  }
  return n;
}

int16_t readSettings(const char* fileName, Settings& record) {
  settingsReadable = true;
  setDefaultSettings(record);
  const std::string dir = dataFolderOf(fileName);
  const std::string path = findFileAnyCase(dir, baseNameOf(fileName));
  if (path.empty()) return 0;  // first start: the file is made at the normal exit

  // Read-only access: a file the learner made read-only still gives its preferences.
  std::FILE* f = openInputStream(path.c_str());
  if (f == nullptr) {
    if (errno == ENOENT) return 0;  // it vanished meanwhile: a first start
    // There but not readable (no permission, a directory, a FIFO): said at once, and the
    // start ends before anything is written, so the file keeps what it holds.
    settingsReadable = false;
    reportError(moduleData, __LINE__, -6001);
    return -1;
  }
  uint8_t bytes[sizeof(Settings)];
  size_t n = std::fread(bytes, 1, sizeof(bytes), f);
  if (n < sizeof(bytes)) {
    std::fclose(f);
    settingsReadable = false;
    decodeSettings(bytes, n, record);
    reportError(moduleData, __LINE__, -6001);
    return -1;
  }
  decodeSettings(bytes, n, record);
  if (std::fclose(f) != 0) {
    settingsReadable = false;
    reportError(moduleData, __LINE__, -6001);
    return -1;
  }
  return 0;
}

int16_t writeSettings(const char* fileName, const Settings& record, bool report) {
  uint8_t bytes[sizeof(Settings)];
  encodeSettings(record, bytes);
  const std::string dir = dataFolderOf(fileName);
  if (writeFileAtomic(dir, baseNameOf(fileName), bytes, sizeof(bytes)) != 0) {
    if (report) reportError(moduleData, __LINE__, -6002);
    return -1;
  }
  return 0;
}
