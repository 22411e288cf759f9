// The settings file: the learner's preferences from one run to the next, one 55-byte record.
#pragma once

#include <cstdint>

// In memory as in the file: no padding, name fields zero-terminated (at most 12 characters).
struct Settings {
  uint8_t videoMode;         // kit display type of the preferred mode
  uint8_t showIntro;         // 1 shows the introduction at start-up
  uint8_t typeMode;          // 0 Normal, 1 Drill
  char typingFont[13];       // "FONT010.GFT".."FONT019.GFT", or empty for the system font
  char reserved[13];         // carried through unchanged
  char practiceLibrary[13];  // "PRAC%-3.3d.GXL"
  char photoLibrary[13];     // "PHOTO%-3.3d", no extension
};
static_assert(sizeof(Settings) == 55, "the settings record is 55 bytes in the file");

// The one settings record of the run.
extern Settings settings;

// The byte added to every name character in the file; no printable character becomes 0.
extern const uint8_t nameShift;

// 0 when the record is filled (from the file, or the defaults when there is none), -1 after a
// reported failure (-6001, module tp20).
int16_t readSettings(const char* fileName, Settings& record);
// 0, or -1 after a reported failure (-6002, module tp20). Writes an encoded copy: the record
// itself is left as it was, so a second save writes the same bytes.
int16_t writeSettings(const char* fileName, const Settings& record);
// Add / subtract nameShift to / from the first `count` bytes of `field`, in place.
void encodeName(char* field, int16_t count);
void decodeName(char* field, int16_t count);
