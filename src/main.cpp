// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of both programs: quillkey (SDL window) and quillkey-replay (scripted,
// headless). Start-up in a fixed order, the main loop over the menu's choice and the
// exercises' outcomes, and the way out.
#include <csignal>

#include "app/context.h"
#include "app/display.h"
#include "app/error_report.h"
#include "app/files.h"
#include "app/instance_lock.h"
#include "app/texts.h"
#include "data/journal.h"
#include "data/learner.h"
#include "data/user_record.h"
#include "data/own_texts.h"
#include "data/volumes.h"
#include "exercise/exercise.h"
#include "kit/device/device.h"
#include "screens/screens.h"
#include "stats/performance.h"
#include "stats/progress.h"
#include "ui/menu.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's "Export my journal" and "Import" (web/quillkey-web.js), called between the
// program's waits: the journal's two CSV files in the folder `dir`. "" when done, else why not.
namespace {
std::string webJournalMessage;
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* qk_web_export_journal(const char* dir) {
  webJournalMessage.clear();
  if (exportProgramJournal(dir, webJournalMessage) != 0 && webJournalMessage.empty())
    webJournalMessage = textOf(TextId::webJournalNotExported);
  return webJournalMessage.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* qk_web_import_journal(const char* dir, int* added) {
  webJournalMessage.clear();
  if (importIntoProgramJournal(dir, *added, webJournalMessage) != 0 && webJournalMessage.empty())
    webJournalMessage = textOf(TextId::webJournalNotImported);
  return webJournalMessage.c_str();
}
#endif

namespace {

// Leave and LeaveFailed save both files; LeaveFailed then ends with status 1.
enum class Ending { Leave, LeaveFailed, Failure };

// Start-up; false after the first failure (already reported), when nothing may be written.
bool startUp(AppContext& ctx) {
  // A settings file or "USER.DAT" that cannot be read is said before the screen changes, and
  // the run ends before it could lose anything; "USER.DAT" is read again under the lock below.
  if (openLearner(defaultDataDirectory()) != 0) return false;
  videoModeCandidates[0] = static_cast<int8_t>(preferences().videoMode);
  if (setUpDisplay(ctx, videoModeCandidates) != 0) return false;
  placeLearnerVolume(ctx);
  if (setUpViewport(ctx) != 0) return false;
  // Before anything is written (the catalogue may be made below): a second instance ends here.
  if (claimLearnerFiles() != 0) return false;
  reportLearnerProblems();
  nameLibraries(ctx);
  if (showIntroduction(ctx) != 0) return false;
  if (readVolumeCatalogue("VOLUME.DAT", volumes) != 0) return false;
  addOwnTexts(volumes);  // the learner's TEXTS folder, when there is one: "My Texts"
  checkVolumeNumber(ctx, countVolumes(volumes));
  // Another instance may have saved since the first read and before it gave up the lock.
  if (readUserRecord(learnerUserFile) != 0) return false;
  // Only opened (and brought to this program's schema): nothing of it is read at start-up.
  // One that cannot be used is said once, and the program goes on without it.
  openProgramJournal();
  return true;
}

// Runs the chosen activity and the repeats its outcome asks for. Leave when the learner
// closed the program during it, Failure on an outcome main does not know.
bool runActivity(AppContext& ctx, int16_t& choice, Ending& ending) {
  for (;;) {
    int16_t outcome = outcomeMenu;
    const bool started =
        (choice >= menuLesson && choice <= menuProgress) || choice == menuWeakKeys;
    if (choice >= menuLesson && choice <= menuTest) {
      const int16_t kind = static_cast<int16_t>(choice - menuLesson + kindLesson);
      outcome = runExercise(exerciseFile, kind, ctx);
    } else if (choice == menuStatistic) {
      outcome = showOverallPerformance(ctx) == pageLeft ? outcomeMenu : outcomeFailed;
    } else if (choice == menuProgress) {
      outcome = showProgress(ctx);  // outcomeMenu, outcomeWeakKeys or outcomeFailed
    } else if (choice == menuWeakKeys) {
      const ExerciseRow& weakKeys = exerciseRows[exerciseWeakKeys];
      outcome = runGeneratedExercise(weakKeys.member, weakKeysLesson.text, weakKeysLesson.size,
                                     weakKeys.kind, ctx);
    }
    switch (outcome) {
      case outcomeMenu: break;
      // A retry of the Weak keys lesson types the same text again.
      case outcomeLessonAgain: if (choice != menuWeakKeys) choice = menuLesson; break;
      case outcomeReinforcement: choice = menuLesson; break;
      case outcomePracticeAgain: choice = menuPractice; break;
      case outcomeTestAgain: choice = menuTest; break;
      case outcomeWeakKeys: choice = menuWeakKeys; break;
      default:
        ending = Ending::Failure;
        return false;
    }
    // The exercise has counted what it keeps; a close now is the same as choosing Exit.
    if (started && isCloseRequested() == 1) {
      ending = Ending::Leave;
      return false;
    }
    if (outcome == outcomeMenu) return true;
  }
}

Ending mainLoop(AppContext& ctx) {
  int16_t pass = 0;
  for (;;) {
    if (isCloseRequested() == 1) return Ending::Leave;
    if (showMainScreen(ctx) != 0) return Ending::Failure;
    reportJournalProblem();  // a journal that could not be opened, said over the main screen
    int16_t choice = chooseActivity(ctx, pass);
    if (choice == menuFailed) return Ending::Failure;
    if (choice == menuLeaveAfterFailure) return Ending::LeaveFailed;
    if (choice >= 0) {
      Ending ending = Ending::Leave;
      if (!runActivity(ctx, choice, ending)) return ending;
    }
    ++pass;
    if (choice == menuLeave) return Ending::Leave;
  }
}

int runProgram() {
  AppContext& ctx = appContext;
  bool failed = false;
  if (!startUp(ctx)) {
    failed = true;
  } else if (const Ending ending = mainLoop(ctx); ending != Ending::Failure) {
    failed = ending == Ending::LeaveFailed;
    failed |= !saveLearner(ctx, true);
  } else {
    // The exercises finished in this run are kept; the preferences are not, since the
    // failure may have left them half changed.
    failed = true;
    saveLearner(ctx, false);
  }
  closeProgramJournal();
  unlockInstance();
  const int16_t shutdown = shutDownDisplay(ctx);
  // The window or its display went away (closed as for a close, and saved): said once, in
  // text mode, so on standard output.
  if (isDisplayLost() == 1) {
    reportError(moduleGraphics, __LINE__, errDisplayLost);
    failed = true;
  }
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
