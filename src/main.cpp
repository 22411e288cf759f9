// Entry point of both programs: quillkey (SDL window) and quillkey-replay (scripted,
// headless). Start-up in a fixed order, the main loop over the menu's choice and the
// exercises' outcomes, and the way out.
#include <csignal>

#include "app/context.h"
#include "app/display.h"
#include "app/error_report.h"
#include "app/instance_lock.h"
#include "data/journal.h"
#include "data/settings.h"
#include "data/user_record.h"
#include "data/volumes.h"
#include "exercise/exercise.h"
#include "kit/device/device.h"
#include "screens/screens.h"
#include "stats/performance.h"
#include "stats/progress.h"
#include "ui/menu.h"

namespace {

enum class Ending { Leave, Failure };

// The Weak keys lesson the Progress pages made, run like a Lesson (and again on a retry).
constexpr int16_t choiceWeakKeys = 9;

// Start-up; false after the first failure (already reported), when nothing may be written.
bool startUp(AppContext& ctx) {
  if (readSettings("keyrix.dat", settings) != 0) return false;
  videoModeCandidates[0] = static_cast<int8_t>(settings.videoMode);
  if (setUpDisplay(ctx, videoModeCandidates) != 0) return false;
  copySettingsToContext();
  if (setUpViewport(ctx) != 0) return false;
  // Before anything is written (the catalogue may be made below): a second instance ends here.
  if (claimLearnerFiles() != 0) return false;
  nameLibraries(ctx);
  if (showIntroduction(ctx) != 0) return false;
  if (readVolumeCatalogue("VOLUME.DAT", volumes) != 0) return false;
  checkVolumeNumber(ctx, countVolumes(volumes));
  if (readUserRecord("USER.DAT") != 0) return false;
  // Only opened (and brought to this program's schema): nothing of it is read at start-up.
  // One that cannot be used is said once, and the program goes on without it.
  openProgramJournal();
  return true;
}

// Runs the chosen activity and the repeats its outcome asks for. Leave when the learner
// closed the program during it, Failure on an outcome main does not know.
bool runActivity(AppContext& ctx, int16_t& choice, Ending& ending) {
  for (;;) {
    int16_t outcome = 0;
    const bool started = (choice >= 4 && choice <= menuProgress) || choice == choiceWeakKeys;
    if (choice >= 4 && choice <= 6) {
      outcome = runExercise(exerciseFile, static_cast<int16_t>(choice - 3), ctx);
    } else if (choice == menuStatistic) {
      outcome = showOverallPerformance(ctx);
    } else if (choice == menuProgress) {
      outcome = showProgress(ctx);
    } else if (choice == choiceWeakKeys) {
      outcome = runGeneratedExercise(weakKeysMember, weakKeysLesson.text, weakKeysLesson.size,
                                     kindLesson, ctx);
    }
    switch (outcome) {
      case 0: break;
      case 1: if (choice != choiceWeakKeys) choice = 4; break;
      case outcomeWeakKeys:
        if (choice != menuProgress) {
          ending = Ending::Failure;
          return false;
        }
        choice = choiceWeakKeys;
        break;
      case 6: choice = 4; break;
      case 2: choice = 5; break;
      case 3: choice = 6; break;
      default:
        ending = Ending::Failure;
        return false;
    }
    // The exercise has counted what it keeps; a close now is the same as choosing Exit.
    if (started && isCloseRequested() == 1) {
      ending = Ending::Leave;
      return false;
    }
    if (outcome == 0) return true;
  }
}

Ending mainLoop(AppContext& ctx) {
  int16_t pass = 0;
  for (;;) {
    if (isCloseRequested() == 1) return Ending::Leave;
    if (showMainScreen(ctx) != 0) return Ending::Failure;
    reportJournalProblem();  // a journal that could not be opened, said over the main screen
    int16_t choice = chooseActivity(ctx, pass);
    if (choice == -1) return Ending::Failure;
    if (choice >= 0) {
      Ending ending = Ending::Leave;
      if (!runActivity(ctx, choice, ending)) return ending;
    }
    ++pass;
    if (choice == 2 || choice == 3) return Ending::Leave;
  }
}

int runProgram() {
  AppContext& ctx = appContext;
  bool failed = false;
  if (!startUp(ctx)) {
    failed = true;
  } else if (mainLoop(ctx) == Ending::Leave) {
    copyContextToSettings();
    failed |= settingsReadable && writeSettings("KEYRIX.DAT", settings) != 0;
    failed |= userRecordReadable && writeUserRecord("USER.DAT") != 0;
  } else {
    // The exercises finished in this run are kept; the preferences are not, since the
    // failure may have left them half changed.
    failed = true;
    if (userRecordReadable) writeUserRecord("USER.DAT");
  }
  closeJournal(journal);
  unlockInstance();
  const int16_t shutdown = shutDownDisplay(ctx);
  return failed || shutdown != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit must fail the write (EFBIG, reported) rather than kill the program with a
  // half-written temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
  if (deviceInit(argc, argv) != 0) return 1;
  const int status = runProgram();
  deviceShutdown();
  return status;
}
