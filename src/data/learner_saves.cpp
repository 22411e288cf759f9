// Saving the learner's files at the end of each counted exercise.
#include "data/learner_saves.h"

#include "app/instance_lock.h"
#include "data/learner.h"
#include "data/settings.h"

void saveAfterExercise(const AppContext& ctx, const UserRecord& counted) {
  if (learnerFolderReadOnly) return;
  // The learner's figures first: on a nearly full disk they are what must fit.
  if (userRecordReadable) writeUserRecordQuietly(learnerUserFile, counted);
  Learner& l = learner;
  if (!l.settingsReadable) return;
  copyVolumeToSettings(ctx, l.settings);
  preferencesToSettings(l.preferences, l.settings);
  writeSettings(learnerSettingsFile, l.settings, false);
}
