// Saving the learner's files at the end of each counted exercise.
#include "data/learner_saves.h"

#include "app/instance_lock.h"
#include "data/settings.h"

void saveAfterExercise(const UserRecord& counted) {
  if (learnerFolderReadOnly) return;
  // The learner's figures first: on a nearly full disk they are what must fit.
  if (userRecordReadable) writeUserRecordQuietly("USER.DAT", counted);
  copyContextToSettings();
  if (settingsReadable) writeSettings("KEYRIX.DAT", settings, false);
}
