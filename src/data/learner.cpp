// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's folder and files: opened once, saved through one call.
#include "data/learner.h"

#include <cerrno>
#include <cstdio>

#include "app/error_report.h"
#include "app/files.h"
#include "app/instance_lock.h"
#include "data/user_record.h"
#include "kit/input_file.h"

Learner learner;

namespace {

// Far more than any settings file holds; past it the file is no settings file of ours.
constexpr size_t learnerPreferencesMaxBytes = 1 << 20;

// QUILLKEY.INI of the learner's folder (no lines when there is none): 0, or -1 after a
// reported failure (-6001: there but not readable), when the file must never be replaced.
int16_t readPreferenceLines(IniFile& file) {
  file = IniFile{};
  const std::string path = findFileAnyCase(dataDirectory(), learnerPreferencesFile);
  if (path.empty()) return 0;
  std::string text;
  if (!readInputText(path.c_str(), learnerPreferencesMaxBytes, text)) {
    if (errno == ENOENT) return 0;
    reportError(moduleData, __LINE__, -6001);
    return -1;
  }
  file = parseIniText(text);
  return 0;
}

}  // namespace

int16_t openLearner(const std::string& folder) {
  Learner& l = learner;
  l = Learner{};
  l.folder = folder;
  setDataDirectory(folder);
  l.preferences = defaultPreferences();
  const int16_t settingsRead = readSettings(learnerSettingsFile, l.settings);
  l.settingsReadable = settingsReadable;
  if (settingsRead != 0) return -1;
  if (readPreferenceLines(l.preferenceLines) != 0) {
    l.settingsReadable = false;
    return -1;
  }
  preferencesFromSettings(l.settings, l.preferences);
  l.badPreferenceLine = preferencesFromIni(l.preferenceLines, l.preferences);
  // An earlier version kept Guided in byte 28; QUILLKEY.INI has the say once it names it.
  if (l.settings.reservedEnd == 1 && findIniLine(l.preferenceLines, "guidance") < 0)
    l.preferences.guidance = guidanceGuided;
  l.settings.reservedEnd = 0;
  return readUserRecord(learnerUserFile);
}

void placeLearnerVolume(AppContext& ctx) { copyVolumeToContext(learner.settings, ctx); }

void reportLearnerProblems() {
  if (learner.badPreferenceLine == 0) return;
  reportError(moduleData, learner.badPreferenceLine, -6008);
  learner.badPreferenceLine = 0;
}

int16_t writePreferenceLines(const std::string& folder, const IniFile& lines, bool report) {
  const std::string text = iniText(lines);
  if (writeFileAtomic(folder, learnerPreferencesFile, text.data(), text.size()) != 0) {
    if (report) reportError(moduleData, __LINE__, -6002);
    return -1;
  }
  return 0;
}

namespace {

// Both settings files from the context's volume and the preferences: KEYRIX.DAT always,
// QUILLKEY.INI when a value of it changed. False after a failure (reported when `report`).
bool saveSettingsFiles(const AppContext& ctx, bool report) {
  Learner& l = learner;
  if (!l.settingsReadable) return true;
  copyVolumeToSettings(ctx, l.settings);
  preferencesToSettings(l.preferences, l.settings);
  bool ok = writeSettings(learnerSettingsFile, l.settings, report) == 0;
  IniFile lines = l.preferenceLines;
  if (preferencesToIni(l.preferences, lines)) {
    if (writePreferenceLines(dataDirectory(), lines, report) == 0) {
      l.preferenceLines = lines;
    } else {
      ok = false;
    }
  }
  return ok;
}

}  // namespace

bool saveLearner(const AppContext& ctx, bool withPreferences) {
  // In a read-only folder the start has said once that nothing is saved.
  if (learnerFolderReadOnly) return true;
  bool ok = true;
  if (withPreferences) ok &= saveSettingsFiles(ctx, true);
  if (userRecordReadable) ok &= writeUserRecord(learnerUserFile) == 0;
  return ok;
}

void saveAfterExercise(const UserRecord& counted) {
  if (learnerFolderReadOnly) return;
  // The learner's figures first: on a nearly full disk they are what must fit.
  if (userRecordReadable) writeUserRecordQuietly(learnerUserFile, counted);
  saveSettingsFiles(appContext, false);
}
