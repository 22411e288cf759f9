// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of both programs: quillkey (SDL window) and quillkey-replay (scripted,
// headless). Start-up in a fixed order, the main loop over the menu's choice and the
// exercises' outcomes, and the way out.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/context.h"
#include "app/display.h"
#include "app/error_report.h"
#include "app/files.h"
#include "app/instance_lock.h"
#include "app/learners.h"
#include "app/texts.h"
#include "data/courses.h"
#include "data/journal.h"
#include "data/learner.h"
#include "data/learner_summary.h"
#include "data/user_record.h"
#include "data/own_texts.h"
#include "data/title_index.h"
#include "data/volumes.h"
#include "keyboard/keyboard.h"
#include "exercise/exercise.h"
#include "kit/device/device.h"
#include "screens/screens.h"
#include "stats/performance.h"
#include "stats/progress.h"
#include "ui/learner_dialogs.h"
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

// Leave and LeaveFailed save both files; LeaveFailed then ends with status 1. Switch saves
// them too, then another learner is asked for.
enum class Ending { Leave, LeaveFailed, Failure, Switch };

// The learner named on the command line (code page 437), "" when none was.
std::string learnerOption;

// Opens the learner of `entry` (the one learner of a folder when its name is ""), whose name
// the main menu then shows. 0, or -1 after a reported failure.
int16_t openLearnerOf(const LearnerEntry& entry) {
  menuLearnerName = entry.name;
  return openLearner(entry.folder);
}

// Before anything is read: a move of a single learner's files cut short is finished, and the
// learner is found: the one named on the command line (made when new), the only one, or, with
// several, the last one for now (`ask`: the question follows once the screen is up).
// false after a failure said.
bool findLearnerToOpen(LearnerEntry& entry, bool& ask) {
  ask = false;
  const std::string& base = defaultDataDirectory();
  entry = LearnerEntry{"", base};
  // Held by a running program of a folder of one learner: nothing was cut short then.
  if (const int fd = lockFolder(base); fd >= 0) {
    finishLearnerMove(base);
    unlockFolder(fd);
  }
  if (!learnerOption.empty()) {
    const int fd = lockFolder(base);
    if (fd < 0) {
      reportError(moduleProgram, __LINE__, fd == folderLockTaken ? -6004 : -6005);
      return false;
    }
    const std::vector<LearnerEntry> all = listLearners(base);
    int rc = 0;
    if (const LearnerEntry* found = findLearner(all, learnerOption)) entry = *found;
    else rc = addLearner(base, learnerOption, firstLearnerDefaultName, entry);
    unlockFolder(fd);
    if (rc != 0) reportError(moduleProgram, __LINE__, -6009);
    return rc == 0;
  }
  if (!hasLearners(base)) return true;
  const std::vector<LearnerEntry> all = listLearners(base);
  // Every learner removed: the question has only "New learner" to offer.
  ask = all.size() != 1;
  if (all.empty()) return true;
  const std::string last = lastLearnerFolder(base);
  entry = all[0];
  for (const LearnerEntry& l : all)
    if (l.folder == last) entry = l;
  return true;
}

// "Who is typing?" over the main screen, the learner `current` highlighted: whoChosen (with
// `chosen`), whoCancelled or whoClosed.
int16_t askLearner(AppContext& ctx, const std::string& current, LearnerEntry& chosen) {
  if (showMainScreen(ctx) != 0) return whoCancelled;
  beginUi(ctx);
  const int16_t r = askWhoIsTyping(defaultDataDirectory(), current, chosen);
  endUi();
  return r;
}

// The learner opened takes their folder: the lock (a second window of the same learner ends
// here), the catalogue, their own texts, their journal. false after a failure said.
bool claimLearner(AppContext& ctx, bool introduction) {
  learnerFolderReadOnly = false;
  // Before anything is written (the catalogue may be made below): a second instance ends here.
  if (claimLearnerFiles() != 0) return false;
  if (!menuLearnerName.empty()) rememberLastLearner(defaultDataDirectory(), dataDirectory());
  reportLearnerProblems();
  // The course of the learner's keyboard (a learner switched to brings their own).
  applyKeyboardChoice(preferences().keyboard);
  useKeyboardCourse(ctx, keyboardKeyLayout(), preferences().course == 1);
  if (introduction && showIntroduction(ctx) != 0) return false;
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

enum class Start { ready, failed, left };

// Start-up; failed after the first failure (already reported), when nothing may be written;
// left when the learner closed or cancelled the question of who is typing.
Start startUp(AppContext& ctx) {
  LearnerEntry entry;
  bool ask = false;
  if (!findLearnerToOpen(entry, ask)) return Start::failed;
  // A settings file or "USER.DAT" that cannot be read is said before the screen changes, and
  // the run ends before it could lose anything; "USER.DAT" is read again under the lock below.
  // With several learners the display is set up as the last one left it. The keyboards come
  // first: QUILLKEY.INI names one by its file.
  loadKeyboardLayouts();
  if (openLearnerOf(entry) != 0) return Start::failed;
  videoModeCandidates[0] = static_cast<int8_t>(preferences().videoMode);
  if (setUpDisplay(ctx, videoModeCandidates) != 0) return Start::failed;
  placeLearnerVolume(ctx);
  if (setUpViewport(ctx) != 0) return Start::failed;
  // The window system's keymap is known once the window is there.
  findSystemKeyboard();
  applyKeyboardChoice(preferences().keyboard);
  nameLibraries(ctx);
  if (ask) {
    LearnerEntry chosen;
    if (askLearner(ctx, entry.folder, chosen) != whoChosen) return Start::left;
    if (openLearnerOf(chosen) != 0) return Start::failed;
    placeLearnerVolume(ctx);
    nameLibraries(ctx);
    applyKeyboardChoice(preferences().keyboard);  // the keyboard of the learner chosen
  }
  return claimLearner(ctx, true) ? Start::ready : Start::failed;
}

// Option's Learner: this learner's files are saved and given up, then who types next is
// asked (Cancel keeps this learner). false when the program ends at the question (a close);
// `failed` when the files could not be saved.
bool switchLearner(AppContext& ctx, bool& failed) {
  failed = !saveLearner(ctx, true);
  closeJournal(journal);
  journal = Journal {};
  unlockInstance();
  const std::string& base = defaultDataDirectory();
  const LearnerEntry before{menuLearnerName, dataDirectory()};
  for (;;) {
    LearnerEntry next;
    const int16_t r = askLearner(ctx, before.folder, next);
    if (r == whoClosed) return false;
    if (r == whoCancelled) {
      // The same learner again, unless they were removed meanwhile, or their files became the
      // first of the learners.
      struct stat st {};
      const bool moved = before.folder == base && hasLearners(base);
      if (moved || ::stat(before.folder.empty() ? "." : before.folder.c_str(), &st) != 0) continue;
      next = before;
      if (!next.name.empty()) next.name = readLearnerName(next.folder);
    }
    // One that cannot be opened (typing in another window, a file that cannot be read) has
    // been said: the question comes back.
    if (openLearnerOf(next) == 0) {
      placeLearnerVolume(ctx);
      nameLibraries(ctx);
      if (claimLearner(ctx, false)) return true;
    }
    unlockInstance();
  }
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
    // Option may have chosen another keyboard; in a browser the keys typed so far may have
    // shown the computer's to be another than the one first found.
    findSystemKeyboard();
    applyKeyboardChoice(preferences().keyboard);
    // ... and with it another course, whose titles the Lesson list shows from now on.
    if (useKeyboardCourse(ctx, keyboardKeyLayout(), preferences().course == 1) && pass > 0 &&
        readTitleIndex(ctx, lessonTitles, practiceTitles) != 0)
      return Ending::LeaveFailed;
    if (choice == menuFailed) return Ending::Failure;
    if (choice == menuLeaveAfterFailure) return Ending::LeaveFailed;
    if (choice == menuSwitchLearner) return Ending::Switch;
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
  const Start start = startUp(ctx);
  Ending ending = Ending::Switch;  // nothing left to save
  if (start == Start::failed) failed = true;
  if (start == Start::ready) ending = mainLoop(ctx);
  while (ending == Ending::Switch && start == Start::ready) {
    bool switchFailed = false;
    const bool on = switchLearner(ctx, switchFailed);
    failed |= switchFailed;
    // Closed at the question: everything was saved before it.
    if (!on) break;
    ending = mainLoop(ctx);
  }
  if (ending == Ending::Leave || ending == Ending::LeaveFailed) {
    failed |= ending == Ending::LeaveFailed;
    failed |= !saveLearner(ctx, true);
  } else if (ending == Ending::Failure) {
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

// "--learners": every learner of the folder with their last day and speed, one a line (UTF-8).
int listLearnersOnTerminal() {
  const std::string& base = defaultDataDirectory();
  if (!hasLearners(base)) {
    std::printf("%s\n", textOf(TextId::learnersOnlyOneTerminal));
    return 0;
  }
  for (const LearnerEntry& l : listLearners(base)) {
    const std::string line = learnerListLine(l.name, summariseLearner(l.folder));
    std::printf("%s\n", learnerNameToUtf8(line).c_str());
  }
  return 0;
}

// Takes "--learner NAME" and "--learners" out of the command line, which the device reads
// after. 0 to go on, or 2 after a usage error (said).
int takeLearnerOptions(int& argc, char** argv, bool& listOnly) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--learners") == 0) {
      listOnly = true;
    } else if (std::strcmp(argv[i], "--learner") == 0) {
      std::string name;
      if (i + 1 >= argc || !learnerNameFromUtf8(argv[i + 1], name) ||
          !tidyLearnerName(name, learnerOption)) {
        std::fprintf(stderr, textOf(TextId::learnerOptionUsage), argv[0], learnerNameMaxChars);
        return 2;
      }
      ++i;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit must fail the write (EFBIG, reported) rather than kill the program with a
  // half-written temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
  bool listOnly = false;
  if (const int rc = takeLearnerOptions(argc, argv, listOnly); rc != 0) return rc;
  if (listOnly) return listLearnersOnTerminal();
  if (deviceInit(argc, argv) != 0) return 1;
  const int status = runProgram();
  deviceShutdown();
  return status;
}
