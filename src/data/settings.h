// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: the learner's preferences from one run to the next, one 55-byte record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/context.h"

// In memory as in the file: no padding, name fields zero-terminated (at most 12 characters).
// The reserved name field keeps its first 12 bytes; its 13th is the field's terminator, which
// one earlier version set to 1 for Guided (data/learner.cpp moves that to QUILLKEY.INI). The
// preferences themselves are read out of the record through the table of data/preferences.h.
struct Settings {
  uint8_t videoMode;         // kit display type of the preferred mode
  uint8_t showIntro;         // 1 shows the introduction at start-up
  uint8_t typeMode;          // 0 Normal, 1 Drill
  char typingFont[13];       // "FONT010.GFT".."FONT019.GFT", or empty for the system font
  char reserved[12];         // carried through unchanged: up to 12 characters
  uint8_t reservedEnd;       // byte 28, the reserved field's terminator: 0 (1: Guided, once)
  char practiceLibrary[13];  // "PRAC%-3.3d.GXL"
  char photoLibrary[13];     // "PHOTO%-3.3d", no extension
};
static_assert(sizeof(Settings) == 55, "the settings record is 55 bytes in the file");

// The byte added to every name character in the file; no printable character becomes 0.
extern const uint8_t nameShift;

// 0 when the record is filled (from the file, or the defaults when there is none), -1 after a
// reported failure (-6001, module tp20: shorter than a record, or there but not readable: no
// permission, a directory, not a regular file). A name
// without a folder is looked up in dataDirectory(), whatever its case on disk; the file is
// only read.
int16_t readSettings(const char* fileName, Settings& record);
// 0, or -1 after a failure (reported as -6002, module tp20, unless `report` is false). Writes an encoded copy: the record
// itself is left as it was, so a second save writes the same bytes. The file is replaced
// atomically (a failure leaves the old one whole) under the name given, in dataDirectory()
// when the name has no folder.
int16_t writeSettings(const char* fileName, const Settings& record, bool report = true);
// Add / subtract nameShift to / from the first `count` bytes of `field`, in place.
void encodeName(char* field, int16_t count);
void decodeName(char* field, int16_t count);

// The record of a first start: mode 37, introduction on, Drill, "FONT011.GFT", twelve blanks
// and a 0 terminator, "PRAC000.GXL", "PHOTO000".
void setDefaultSettings(Settings& record);
// The 55 file bytes of a record (names encoded, terminators and the three flags plain) and
// back. The decoder takes a record whole (anything shorter gives -1 and leaves `record` with
// the defaults) and repairs what would break every later start: flags other than 0 and 1 read
// as 1 (byte 28 as 0), a name with no terminator is cut at byte 12, an unknown typing font gives
// "FONT011.GFT", and a library or photo name that is not a plain file name fitting its slot
// gives the default volume's two names.
void encodeSettings(const Settings& record, uint8_t out[sizeof(Settings)]);
int16_t decodeSettings(const uint8_t* bytes, size_t count, Settings& record);

// The volume number in a practice library name "PRAC%-3.3d.GXL", -1 when it is not one. The
// shell uses it at start-up to send a volume beyond the catalogue back to volume 0.
int16_t volumeOfPracticeLibrary(const char* name);

// False after readSettings found a settings file that it could not open or read (a missing
// file is not that). Such a file must not be replaced at exit: the learner's preferences are
// still in it.
extern bool settingsReadable;

// The volume's two library names of the settings record into the context's library slots
// (before nameLibraries adds the display extension), and back into the record on the way out
// (without that extension).
void copyVolumeToContext(const Settings& record, AppContext& ctx);
void copyVolumeToSettings(const AppContext& ctx, Settings& record);

// After the volume catalogue is read: a practice library "PRACnnn.GXL" whose volume number is
// not in the catalogue is replaced, with its photo library, by volume 0's.
void checkVolumeNumber(AppContext& ctx, int16_t volumeCount);
