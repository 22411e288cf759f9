// Saving the learner's files at the end of each counted exercise.
#include "data/learner_saves.h"

#include "app/instance_lock.h"
#include "data/learner.h"
#include "data/settings.h"

void saveAfterExercise(const UserRecord& counted) {
  if (learnerFolderReadOnly) return;
  // The learner's figures first: on a nearly full disk they are what must fit.
  if (userRecordReadable) writeUserRecordQuietly(learnerUserFile, counted);
  if (!learner.settingsReadable) return;
  Settings standing = learner.settings;
  copyVolumeToSettings(appContext, standing);
  preferencesToSettings(learner.preferences, standing);
  writeSettings(learnerSettingsFile, standing, false);
}
