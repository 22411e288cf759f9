// SPDX-License-Identifier: GPL-3.0-or-later
// The learner: one folder and the files in it, opened once at the start and saved through one
// call. Every file of the learner is reached from here: the settings (KEYRIX.DAT and
// QUILLKEY.INI), the statistics (USER.DAT), the journal and the TEXTS folder all live in
// `learner.folder`, which dataDirectory() gives to every reader and writer.
#pragma once

#include <cstdint>
#include <string>

#include "app/context.h"
#include "data/preferences.h"
#include "data/settings.h"
#include "data/user_record.h"

// The learner's files, found in any case of their names (the journal's is journalFileName,
// the texts folder's ownTextsFolder).
constexpr const char* learnerSettingsFile = "KEYRIX.DAT";
constexpr const char* learnerPreferencesFile = "QUILLKEY.INI";
constexpr const char* learnerUserFile = "USER.DAT";

struct Learner {
  std::string folder;      // "" is the working directory
  Settings settings;       // KEYRIX.DAT as read: what no preference row owns is kept as it was
  IniFile preferenceLines;  // QUILLKEY.INI as read: unknown lines and comments are kept
  Preferences preferences;  // what the program reads at run time
  // False after a settings file was there but could not be read: it is then never replaced.
  bool settingsReadable = true;
  int badPreferenceLine = 0;  // QUILLKEY.INI's first line whose value was not understood
};

// The learner in use.
extern Learner learner;

// The preferences of the learner in use, and their one question that many screens ask.
inline Preferences& preferences() { return learner.preferences; }
inline bool isGuided() { return learner.preferences.guidance == guidanceGuided; }

// Opens the learner of `folder`: it becomes dataDirectory(), and its KEYRIX.DAT, QUILLKEY.INI
// and USER.DAT are read. 0, or -1 after a reported failure (-6001 for a settings file that is
// there but cannot be read, -6003 for such a USER.DAT): nothing may then be written. A
// KEYRIX.DAT that still holds Guided in byte 28 (and no `guidance` line in QUILLKEY.INI) is
// Guided; the next save moves that into QUILLKEY.INI and writes 0 in byte 28.
int16_t openLearner(const std::string& folder);
// The volume of the settings into the context's library slots (before nameLibraries).
void placeLearnerVolume(AppContext& ctx);
// A value of QUILLKEY.INI that was not understood: said once, as -6008 (module tp20) with the
// file's line number in place of the source line. The default was used; the line is kept.
void reportLearnerProblems();
// Saves the learner's files: both settings files (with `withPreferences`: the volume of the
// context's slots and the preferences), then USER.DAT. KEYRIX.DAT is always written;
// QUILLKEY.INI only when one of its values changed (so a Classic learner never gets one).
// Nothing in a read-only folder, and no file that could not be read. False after a reported
// failure (-6002 for either settings file, -6003 for USER.DAT).
bool saveLearner(const AppContext& ctx, bool withPreferences);
// After an exercise that counts, before the journal records it: "USER.DAT" with `counted`
// (the record as it is once the exercise is added) and both settings files as they stand,
// each replaced atomically, so that a crash, a power cut or a closed browser tab later in the
// run loses nothing that was finished. Nothing is written in a read-only folder, or over a
// file the start could not read; a failure says nothing (the save at exit tries again and
// says it).
void saveAfterExercise(const UserRecord& counted);
// QUILLKEY.INI of `folder` replaced atomically by these lines: 0, or -1 after a failure
// (reported as -6002 unless `report` is false), the old file then whole.
int16_t writePreferenceLines(const std::string& folder, const IniFile& lines, bool report = true);
