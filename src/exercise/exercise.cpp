// SPDX-License-Identifier: GPL-3.0-or-later
// One exercise: the notice, the text and its fonts and pictures, the exercise screen, the
// text typed page by page, and the end with the results, the aim and the retry question.
#include "exercise/exercise.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/display.h"
#include "app/error_report.h"
#include "app/libraries.h"
#include "app/pointer.h"
#include "app/texts.h"
#include "data/courses.h"
#include "data/figures.h"
#include "data/journal.h"
#include "data/learner.h"
#include "data/user_record.h"
#include "exercise/exercise_internal.h"
#include "keyboard/keyboard.h"
#include "screens/picture.h"
#include "data/title_index.h"
#include "stats/performance.h"
#include "stats/progress.h"
#include "ui/hint_line.h"
#include "ui/menu.h"
#include "ui/input.h"

namespace {

// Refusals are reported with this code but end the exercise without counting as a failure.
constexpr int16_t refusedText = kitErrBadArg;  // the code shown for a text we cannot type

int16_t setWindowArea(const int16_t w[4]) { return setTextArea(w[0], w[1], w[2], w[3]); }

// What the exercise changes and puts back at its end.
struct Saved {
  int16_t window[4];
  int16_t fillPattern, fillColour, fillTransparent;
  int16_t colour;
  int16_t justifyH, justifyV;
};

struct Exercise {
  const char* fileName;
  const char* givenText;  // a text the program made, in place of a library member
  int16_t givenSize;
  int16_t kind;
  AppContext* ctx;
  Saved saved;
  UserRecord tallies;
  char text[exerciseBufferSize];
  int16_t textSize;
  char title[26], description[81], picture[13];
  char passage[26];  // the member's own title (a Test shows "Test")
  Font titleFont, descriptionFont, typingFont;
  KitImage hands, photo;
  int16_t handsW, handsH, photoW, photoH;
  bool hasHands, hasPhoto;
  int64_t startedMs;  // the calendar as the exercise screen came up
};

// Clearing the flags makes a second call do nothing, so error paths may call this whatever has
// been loaded or released.
void freePictures(Exercise& e) {
  if (e.hasHands) freePicture(&e.hands);
  if (e.hasPhoto) freePicture(&e.photo);
  e.hasHands = e.hasPhoto = false;
}

// Puts back the text window, the pen, the fill and the pointer's bounds; 0 or -1.
int16_t restoreScreenState(Exercise& e) {
  AppContext& ctx = *e.ctx;
  if (setWindowArea(e.saved.window) < 0) return -1;
  // ctx.window follows only once the text area has been accepted, so the two stay in step.
  std::memcpy(ctx.window, e.saved.window, sizeof ctx.window);
  setFillStyle(e.saved.fillPattern, e.saved.fillColour, e.saved.fillTransparent);
  setColour(e.saved.colour);
  setTextJustify(e.saved.justifyH, e.saved.justifyV);
  // drawExerciseScreen confines the pointer to a strip near the top; this gives it the whole world
  // area again.
  if (ctx.mousePresent) {
    setMouseCursor(0, 15);
    setMouseBounds(worldToDisplayX(ctx.world[0]), worldToDisplayY(ctx.world[1]),
                   worldToDisplayX(ctx.world[2]), worldToDisplayY(ctx.world[3]));
  }
  return 0;
}

void drawBox(const AppContext& ctx) {
  const int16_t L = ctx.world[0], R = ctx.world[2];
  const int16_t M = static_cast<int16_t>((ctx.world[3] - ctx.world[1]) / 2);
  setFillStyle(0, kitBlue, 0);
  drawBevelBox(static_cast<int16_t>(L + 150), static_cast<int16_t>(M - 45),
               static_cast<int16_t>(R - 150), static_cast<int16_t>(M + 45), kitLightBlue, kitBlack,
               3, 0);
  setColour(kitWhite);
  setTextJustify(2, 2);
}

// Reads the exercise's member into e.text. 1 when it was read, 0 when it is refused (the
// exercise ends at once), -1 after a failure.
int16_t readMember(Exercise& e) {
  AppContext& ctx = *e.ctx;
  ResourceLibrary& lib = kindRow(e.kind).fromLessons ? ctx.libLesson : ctx.libPractice;
  if (useLibrary(lib, 1) < 0) return -1;
  LibraryEntry entry{};
  int16_t rc = findLibraryMember(&lib.handle, e.fileName, &entry, 0);
  if (rc != 0) {
    reportError(moduleExercise, __LINE__, rc);
    useLibrary(lib, 0);
    return -1;
  }
  // The member and the NUL after it must fit the buffer.
  if (entry.size >= static_cast<uint32_t>(exerciseBufferSize)) {
    reportError(moduleExercise, __LINE__, refusedText);
    return useLibrary(lib, 0) < 0 ? -1 : 0;
  }
  const int32_t got = readLibraryMember(&lib.handle, e.fileName, 0,
                                        static_cast<uint16_t>(entry.size), e.text);
  if (got < 0) {
    reportError(moduleExercise, __LINE__, static_cast<int16_t>(got));
    useLibrary(lib, 0);
    return -1;
  }
  e.text[got] = '\0';
  e.textSize = static_cast<int16_t>(got);
  return useLibrary(lib, 0) < 0 ? -1 : 1;
}

// Reads the exercise text. 1 when it can be typed, 0 when it is refused or has no body (the
// exercise ends at once), -1 after a failure.
int16_t readText(Exercise& e) {
  if (e.givenText != nullptr) {
    if (e.givenSize < 0 || e.givenSize >= exerciseBufferSize) return 0;
    std::memcpy(e.text, e.givenText, static_cast<size_t>(e.givenSize));
    e.text[e.givenSize] = '\0';
    e.textSize = e.givenSize;
  } else {
    const int16_t read = readMember(e);
    if (read <= 0) return read;
  }
  if (e.textSize <= exerciseHeaderSize) return 0;  // no body: nothing to type
  for (int16_t i = exerciseHeaderSize; i < e.textSize; ++i) {
    const uint8_t b = static_cast<uint8_t>(e.text[i]);
    if (b < 32 || b == 127) {  // code page 437 beyond ASCII is typed on other keyboards
      reportError(moduleExercise, __LINE__, refusedText);
      return 0;
    }
  }
  std::snprintf(e.title, sizeof e.title, "%.25s", e.text);
  std::snprintf(e.description, sizeof e.description, "%.80s", e.text + 25);
  std::snprintf(e.picture, sizeof e.picture, "%.12s", e.text + 105);
  std::snprintf(e.passage, sizeof e.passage, "%s", e.title);
  const ExerciseRow& row = kindRow(e.kind);
  if (row.nameAsTitle) std::snprintf(e.title, sizeof e.title, "%s", textOf(row.name));
  return 1;
}

// Drill mode types in the font the learner chose, when one is chosen; else the system font.
bool typesInChosenFont() {
  return preferences().typeMode == typeDrill && typingFontName(preferences())[0] != '\0';
}

int16_t loadFonts(Exercise& e) {
  AppContext& ctx = *e.ctx;
  if (useLibrary(ctx.libFont, 1) < 0) return -1;
  int16_t rc = loadLibraryFont(0, &ctx.libFont.handle, "font002.gft", &e.titleFont);
  if (rc >= 0) rc = loadLibraryFont(0, &ctx.libFont.handle, "font003.gft", &e.descriptionFont);
  if (rc >= 0) {
    rc = typesInChosenFont()
             ? loadLibraryFont(0, &ctx.libFont.handle, typingFontName(preferences()),
                               &e.typingFont)
             : makeRomFont(0, ctx.romFontSize, &e.typingFont);
  }
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    useLibrary(ctx.libFont, 0);
    return -1;
  }
  return useLibrary(ctx.libFont, 0) < 0 ? -1 : 0;
}

int16_t loadPictures(Exercise& e) {
  AppContext& ctx = *e.ctx;
  const ExerciseRow& row = kindRow(e.kind);
  if (row.hands) {
    if (loadPicture(ctx.libDisplay, ctx.maxY >= 599 ? "gx_05.gif" : "gx_04.gif", &e.handsW,
                    &e.handsH, ctx.palette, &e.hands) < 0)
      return -1;
    e.hasHands = true;
  }
  if (row.photo && e.picture[0] != '\0' && e.picture[0] != ' ') {
    if (loadPicture(ctx.libPhoto, e.picture, &e.photoW, &e.photoH, ctx.palette, &e.photo) < 0) {
      freePictures(e);
      return -1;
    }
    e.hasPhoto = true;
  }
  return 0;
}

int16_t drawHeading(Exercise& e) {
  AppContext& ctx = *e.ctx;
  const int16_t x = worldToDisplayX(static_cast<int16_t>(ctx.world[0] + 20));
  const int16_t y = worldToDisplayY(static_cast<int16_t>(ctx.world[1] + 30));
  selectFont(&e.titleFont);
  setTextFace(kitFaceTransparent);
  setTextColour(kitLightCyan, kitBlue);
  setTextAlign(1, 8);
  drawText(e.title, x, y);
  // The description stands under the title, whatever the two fonts' sizes.
  const int16_t titleHeight = fontHeight();
  int16_t rc = freeFont(&e.titleFont);
  if (rc >= 0) {
    selectFont(&e.descriptionFont);
    setTextFace(kitFaceTransparent);
    setTextColour(kitWhite, kitBlue);
    setTextAlign(1, 8);
    drawText(e.description, x, static_cast<int16_t>(y + titleHeight + 5));
    rc = freeFont(&e.descriptionFont);
  }
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  return 0;
}

// Guided's timed Test, and whether its minutes have passed on the exercise clock.
bool timedTest(const Exercise& e) {
  return kindRow(e.kind).timed && isGuided() && preferences().testMinutes > 0;
}

void drawLabel(const char* text, int16_t x, int16_t y) {
  moveTo(x, y);
  drawRomText(text);
}

// The screen of the exercise; 0 or -1. Leaves the text window set to ctx.window.
int16_t drawExerciseScreen(Exercise& e) {
  AppContext& ctx = *e.ctx;
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2];
  const int16_t C = static_cast<int16_t>((R - L) / 2);
  hidePointer(ctx.mousePresent);
  if (drawScreenBackdrop(ctx) < 0 || drawHeading(e) < 0) {
    freePictures(e);
    return -1;
  }
  const ExerciseRow& row = kindRow(e.kind);
  if (row.keyboard && showKeyboard(ctx, 0, 0) < 0) {
    freePictures(e);
    return -1;
  }
  if (!row.keyboard) {
    setColour(kitWhite);
    setTextJustify(1, 1);
    // Guided's timed Test counts its time down.
    drawLabel(textOf(timedTest(e) ? TextId::panelTimeLeft : TextId::panelElapsed),
              static_cast<int16_t>(L + 40), static_cast<int16_t>(T + 150));
    drawLabel(textOf(TextId::panelKeys), static_cast<int16_t>(L + 40),
              static_cast<int16_t>(T + 185));
    setTextJustify(4, 1);
    drawLabel(textOf(TextId::panelSpeed), static_cast<int16_t>(R - 40),
              static_cast<int16_t>(T + 150));
    drawLabel(textOf(TextId::panelErrors), static_cast<int16_t>(R - 40),
              static_cast<int16_t>(T + 185));
  }
  if (e.hasPhoto && !photoShown(e.photoW, ctx)) {
    freePicture(&e.photo);
    e.hasPhoto = false;
  }
  int16_t window[4];
  exerciseTextWindow(e.kind, e.handsH, e.hasPhoto ? e.photoW : 0, ctx, window);
  std::memcpy(ctx.window, window, sizeof window);

  if (e.hasHands) {
    const int16_t w = e.handsW, h = e.handsH;
    int16_t rc;
    if (row.keyboard) {
      const int16_t x0 = worldToDisplayX(static_cast<int16_t>(L + 20));
      const int16_t y0 = worldToDisplayY(static_cast<int16_t>(T + 150));
      rc = copyImageToScreen(&e.hands, 0, 0, x0, y0, static_cast<int16_t>(x0 + w),
                             static_cast<int16_t>(y0 + h), 0);
    } else {
      rc = copyImageToScreen(&e.hands, 0, 0, worldToDisplayX(static_cast<int16_t>(C - w / 2)),
                             worldToDisplayY(static_cast<int16_t>(T + 150)),
                             worldToDisplayX(static_cast<int16_t>(C + w / 2)),
                             worldToDisplayY(static_cast<int16_t>(T + h + 150)), 0);
    }
    if (rc < 0) {
      reportError(moduleExercise, __LINE__, rc);
      freePictures(e);
      return -1;
    }
    e.hasHands = false;
    rc = freePicture(&e.hands);
    if (rc < 0) {
      reportError(moduleExercise, __LINE__, rc);
      freePictures(e);
      return -1;
    }
  }
  if (e.hasPhoto) {
    int16_t rc = 0;
    if (ctx.displayClass > 3) rc = setDisplayPalette(ctx.palette);
    if (rc >= 0)
      rc = copyImageToScreen(&e.photo, 0, 0,
                             worldToDisplayX(static_cast<int16_t>(R - 20 - e.photoW)),
                             worldToDisplayY(window[1]),
                             worldToDisplayX(static_cast<int16_t>(R - 20)),
                             worldToDisplayY(static_cast<int16_t>(window[1] + e.photoH)), 0);
    e.hasPhoto = false;
    const int16_t freed = freePicture(&e.photo);
    if (rc >= 0) rc = freed;
    if (rc < 0) {
      reportError(moduleExercise, __LINE__, rc);
      return -1;
    }
  }
  if (ctx.mousePresent) {
    setMouseCursor(0, 15);
    setMousePosition(worldToDisplayX(static_cast<int16_t>(R - 20)),
                     worldToDisplayY(static_cast<int16_t>(T + 40)));
    setMouseBounds(worldToDisplayX(L), worldToDisplayY(static_cast<int16_t>(T + 20)),
                   worldToDisplayX(R), worldToDisplayY(static_cast<int16_t>(T + 130)));
  }
  showPointer(ctx.mousePresent);
  return setWindowArea(ctx.window);
}

// The rows of the page drawn in light cyan.
void drawPage(const Exercise& e, const PageLayout& page, int16_t rowSpacing) {
  for (int16_t r = 0; r < page.rowCount; ++r) {
    char chunk[maxTypedLine + 1];
    // Rows are slices of one long text without terminators, so each is copied out first. Positions
    // count from the top of the text window: row 2 starts at 2 * rowSpacing.
    textPrefix(e.text + page.rows[r].start, page.rows[r].length, chunk);
    int16_t x = 0, y = static_cast<int16_t>(r * rowSpacing), first = 0, placed = 0;
    drawWrappedText(chunk, &x, &y, &first, &placed, rowSpacing);
  }
}

bool timedTestOver(const Exercise& e) {
  return timedTest(e) && readTimer() >= preferences().testMinutes * 60000u;
}

// The text typed line by line. 0 when it was typed to the end, kitKeyEscape when the learner left,
// -1 after a failure.
int16_t typeText(Exercise& e) {
  AppContext& ctx = *e.ctx;
  const bool drill = preferences().typeMode == typeDrill;
  selectFont(&e.typingFont);
  setTextFace(0);
  setTextColour(kitLightCyan, kitBlue);
  setTextAlign(1, 8);
  const PageArea area = pageArea(ctx);
  const int16_t lineHeight = area.lineHeight, rowSpacing = area.rowSpacing;
  const int16_t textWidthPx = area.textWidthPx, layoutW = area.layoutW, windowH = area.windowH;
  if (findTooWideWord(e.text, exerciseHeaderSize, e.textSize, layoutW) >= 0) {
    reportError(moduleExercise, __LINE__, refusedText);
    return kitKeyEscape;
  }
  dropWaitingKeys();
  exerciseCounters.speedWpm = 0;
  exerciseKeys.deadlineMs = timedTest(e) ? preferences().testMinutes * 60000u : 0;
  static PageLayout page;
  int16_t pos = exerciseHeaderSize, lineOnPage = 0, pageChars = 0, totalChars = 0;
  bool firstLine = true;
  const int16_t bodySize = static_cast<int16_t>(e.textSize - exerciseHeaderSize);
  while (pos < e.textSize) {
    if (lineOnPage == 0) {
      layoutPage(e.text, pos, e.textSize, layoutW, windowH, rowSpacing, page);
      if (page.rowCount == 0) {  // the window holds no row at all
        reportError(moduleExercise, __LINE__, refusedText);
        return kitKeyEscape;
      }
      drawPage(e, page, rowSpacing);
    }
    const TextRow row = page.rows[lineOnPage];
    char line[maxTypedLine + 1];
    textPrefix(e.text + row.start, row.length, line);
    pos = static_cast<int16_t>(pos + row.length + 1);
    pageChars = static_cast<int16_t>(pageChars + row.length + 1);
    totalChars = static_cast<int16_t>(totalChars + row.length + 1);
    int16_t typingY;
    const int16_t textY = static_cast<int16_t>(lineOnPage * rowSpacing);
    if (drill) {
      setTextColour(kitWhite, kitBlue);
      typingY = textY;
    } else {
      setTextColour(kitYellow, kitBlue);
      drawText(line, 0, textY);
      setTextColour(kitWhite, kitBlue);
      typingY = static_cast<int16_t>(textY + lineHeight);
    }
    const int16_t linePosition = firstLine ? 1 : (totalChars >= bodySize ? 2 : 0);
    firstLine = false;
    exerciseKeys.lineStart = static_cast<int16_t>(row.start - exerciseHeaderSize);
    const int16_t result = typeLine(0, typingY, row.length, e.kind, linePosition, textWidthPx,
                                    line, ctx, e.tallies);
    setTextColour(kitLightCyan, kitBlue);
    ++lineOnPage;
    const bool pageDone = pageChars >= page.capacity;
    if (pageDone) {
      lineOnPage = pageChars = 0;
      setFillStyle(0, kitBlue, 0);
      drawRect(ctx.window[0], ctx.window[1], ctx.window[2], ctx.window[3], 2);
    }
    if (result == -1) return -1;
    if (result == kitKeyEscape) return kitKeyEscape;
    // A timed Test ends the moment its time runs out, as if the text ended there.
    if (result == lineTimeUp || timedTestOver(e)) return 0;
    if (!drill && !pageDone) drawText(line, 0, textY);
  }
  return 0;
}

// The practice volume of the library in use: the number in "PRACnnn.GXL".
int volumeNumber(const AppContext& ctx) {
  int n = 0;
  for (const char* p = ctx.libPractice.fileName; *p != '\0'; ++p)
    if (*p >= '0' && *p <= '9') n = n * 10 + (*p - '0');
  return n;
}

// Into the journal the moment the typing ends, before the results page waits for the learner:
// a crash or a power cut later in the run keeps it. An exercise left before its first key
// leaves nothing to record. `counted` is the record once this exercise is added.
void recordInJournal(const Exercise& e, bool finished, const UserRecord& counted) {
  const ExerciseCounters& k = exerciseCounters;
  if (k.keyCount == 0) return;
  AppContext& ctx = *e.ctx;
  JournalExercise j;
  j.started = isoUtc(e.startedMs);
  j.ended = isoUtc(readCalendarMs());
  j.kind = e.kind;
  j.member = e.fileName;
  // A Test names its passage.
  const ExerciseRow& row = kindRow(e.kind);
  j.title = row.journalNamesPassage
                ? formatText(textOf(TextId::journalPassageTitle), textOf(row.name), e.passage)
                : std::string(e.title);
  // A lesson's row names its course there: the ticks and best figures are the course's.
  j.volume = row.fromLessons ? courseNumber(ctx.libLesson.fileName)
                             : row.journalVolume ? volumeNumber(ctx) : 0;
  j.typeMode = preferences().typeMode;
  j.typingFont = typesInChosenFont() ? typingFontName(preferences()) : "";
  j.seconds = k.elapsed;
  j.keys = k.keyCount;
  j.errors = k.errorCount;
  j.speedWpm = k.speedWpm;
  j.accuracy = accuracyPercent(k.keyCount, k.errorCount);
  j.aimBefore = userRecord.aimWpm;
  j.aimAfter = counted.aimWpm;
  j.finished = finished;
  recordInProgramJournal(j, &exerciseKeys.tally);
}

// Guided: the typing has ended. "Time is up" when a timed Test's clock stopped it; keys typed
// on in the next 800 ms are dropped, so that they cannot leave or answer what comes next.
void settleAfterTyping(const Exercise& e, bool timeUp) {
  const AppContext& ctx = *e.ctx;
  if (timeUp) {
    drawBox(ctx);
    moveTo(static_cast<int16_t>((ctx.world[2] - ctx.world[0]) / 2),
           static_cast<int16_t>((ctx.world[3] - ctx.world[1]) / 2));
    drawRomText(textOf(TextId::timeIsUp));
  }
  // Keys are read and dropped as they come, so the wait is one for input, ended by a close.
  const uint32_t until = readTimer() + 800;
  while (readTimer() < until && !isCloseRequested()) {
    setWakeTime(until);
    if (isKeyWaiting() == 1) readKey();
  }
  setWakeTime(0);
  dropQueuedKeys();
}

// The congratulation's two lines: the specified ones, or Guided's with the new aim.
void congratulationLines(const Exercise& e, char first[96], char second[96]) {
  if (!isGuided()) {
    std::snprintf(first, 96, textOf(TextId::aimReached), userRecord.aimWpm);
    std::snprintf(second, 96, "%s", textOf(TextId::aimAdjusted));
    return;
  }
  UserRecord after = userRecord;
  accumulateExercise(after, e.tallies, exerciseCounters);
  std::snprintf(first, 96, textOf(TextId::aimReachedGuided), userRecord.aimWpm);
  std::snprintf(second, 96, textOf(TextId::aimNow), after.aimWpm);
}

// Guided's retry question: the next step named, and Enter takes it.
void drawNextStep(const Exercise& e, const NextStep& step, int16_t C, int16_t M) {
  const AppContext& ctx = *e.ctx;
  char first[96], second[96];
  const char* kind = textOf(kindRow(e.kind).name);
  const char* again = textOf(TextId::nextAgainKeys);
  const char* goOn = textOf(TextId::nextGoOnKeys);
  std::snprintf(second, sizeof second, "%s", goOn);
  switch (step.kind) {
    case nextMember: {
      const TitleList& titles = kindRow(e.kind).fromLessons ? lessonTitles : practiceTitles;
      const char* title = step.number >= 1 && step.number <= titleListSize
                              ? titles.titles[step.number - 1] : "";
      if (kindRow(e.kind).randomPassage)
        std::snprintf(first, sizeof first, "%s", textOf(TextId::nextAnotherPassage));
      else
        std::snprintf(first, sizeof first, textOf(TextId::nextMember), kind, step.number,
                      title[0] != '\0' ? ", " : "", title);
      break;
    }
    case nextWeakKeys:
      std::snprintf(first, sizeof first, "%s", textOf(TextId::nextWeakKeys));
      break;
    case nextMenu:
      std::snprintf(first, sizeof first, "%s", textOf(TextId::nextMenu));
      std::snprintf(second, sizeof second, "%s", textOf(TextId::nextMenuKeys));
      break;
    default:
      std::snprintf(first, sizeof first, textOf(TextId::nextAgain),
                    kind);
      std::snprintf(second, sizeof second, "%s", again);
      break;
  }
  moveTo(C, static_cast<int16_t>(M - ctx.charHeight / 2));
  drawRomText(first);
  moveTo(C, static_cast<int16_t>(M + ctx.charHeight / 2));
  drawRomText(second);
  showHintLine(ctx, textOf(TextId::nextHint));
}

// Enter on Guided's question: the outcome of taking the step.
int16_t takeNextStep(const Exercise& e, const NextStep& step) {
  switch (step.kind) {
    case nextMember:
      if (kindRow(e.kind).randomPassage) {
        const int16_t passage = pickTestPractice(countTitles(practiceTitles));
        if (passage > 0 && passage < 1000)
          std::snprintf(exerciseFile, sizeof exerciseFile, exerciseRows[exerciseTest].member,
                        passage % 1000);
      } else {
        std::snprintf(exerciseFile, sizeof exerciseFile, "%s", step.file);
      }
      return e.kind;
    case nextWeakKeys: return prepareWeakKeysLesson(*e.ctx) ? int16_t{outcomeWeakKeys} : e.kind;
    case nextMenu: return 0;
    default: return e.kind;
  }
}

// The moment the typing ends. A finished exercise counts: the learner's files are saved with
// it at once, then the journal records it (left or finished). userRecord itself gains it after
// the results page, which shows the aim it had.
void countExercise(const Exercise& e, bool finished) {
  UserRecord counted = userRecord;
  if (finished) {
    accumulateExercise(counted, e.tallies, exerciseCounters);
    saveAfterExercise(counted);
  }
  recordInJournal(e, finished, counted);
}

// The end of a typed exercise: congratulation, results page, the learner's totals and the
// retry question. The outcome.
int16_t endExercise(Exercise& e) {
  AppContext& ctx = *e.ctx;
  const bool guided = isGuided();
  const int16_t C = static_cast<int16_t>((ctx.world[2] - ctx.world[0]) / 2);
  const int16_t M = static_cast<int16_t>((ctx.world[3] - ctx.world[1]) / 2);
  const int16_t accuracy = accuracyPercent(exerciseCounters.keyCount, exerciseCounters.errorCount);
  const uint16_t aim = userRecord.aimWpm;
  if (exerciseCounters.speedWpm > userRecord.aimWpm && !isCloseRequested()) {
    drawBox(ctx);
    const int16_t h = ctx.charHeight;
    char first[96], second[96];
    congratulationLines(e, first, second);
    moveTo(C, static_cast<int16_t>(M - h / 2));
    drawRomText(first);
    moveTo(C, static_cast<int16_t>(M + h / 2));
    drawRomText(second);
    // Guided has held the screen for 800 ms already: the box still ends 2.5 s after the typing.
    waitForKey(guided ? 1700 : 2500);
    drawRect(static_cast<int16_t>(ctx.world[0] + 150), static_cast<int16_t>(M - 45),
             static_cast<int16_t>(ctx.world[2] - 150), static_cast<int16_t>(M + 45), 2);
  }
  const KeyCollection& keys = exerciseKeys;
  const TypedText typed{e.text + exerciseHeaderSize,
                        static_cast<int16_t>(e.textSize - exerciseHeaderSize), keys.typedUpTo,
                        keys.typedInstead};
  int16_t page = 0;
  if (!isCloseRequested())
    page = showPerformance(accuracy, kindRow(e.kind).resultsPage, ctx, e.tallies, &typed);
  // A results page that failed has said why; the exercise was typed and still counts.
  accumulateExercise(userRecord, e.tallies, exerciseCounters);
  if (isCloseRequested()) return 0;
  if (page == pageReinforcement) return outcomeReinforcement;
  const NextStep step = guided ? chooseNextStep(e.fileName, e.kind, accuracy,
                                                exerciseCounters.speedWpm, aim, keys.tally, ctx)
                               : NextStep{};
  if (guided && kindRow(e.kind).fromLessons && step.current > 0)
    guidedNextLesson = step.kind == nextMember ? step.number : step.current;
  drawBox(ctx);
  char text[96];
  if (guided) {
    drawNextStep(e, step, C, M);
    dropQueuedKeys();  // only keys typed once the question is up answer it
  } else {
    std::snprintf(text, sizeof text, textOf(TextId::tryAgainQuestion),
                  textOf(kindRow(e.kind).name));
    moveTo(C, M);
    drawRomText(text);
  }
  for (;;) {
    // Keys typed before a close still answer.
    if (isKeyWaiting() != 1) {
      if (isCloseRequested()) return 0;
      continue;
    }
    const uint16_t key = readKeyEcho();
    clearEvents();  // the question reads no clicks: none made meanwhile acts after it
    const int ch = key & 0xFF;
    if (ch == 'y' || ch == 'Y') return e.kind;
    if (ch == 'n' || ch == 'N') return 0;
    if (guided && key == kitKeyEnter) return takeNextStep(e, step);
  }
}

}  // namespace

int16_t runExercise(const char* fileName, int16_t kind, AppContext& ctx) {
  return runGeneratedExercise(fileName, nullptr, 0, kind, ctx);
}

int16_t runGeneratedExercise(const char* name, const char* text, int16_t size, int16_t kind,
                             AppContext& ctx) {
  static Exercise e;
  e = Exercise{};
  e.fileName = name;
  e.givenText = text;
  e.givenSize = size;
  e.kind = kind;
  e.ctx = &ctx;
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  const int16_t C = static_cast<int16_t>((R - L) / 2);
  const int16_t M = static_cast<int16_t>((B - T) / 2);

  std::memcpy(e.saved.window, ctx.window, sizeof e.saved.window);
  getFillStyle(&e.saved.fillPattern, &e.saved.fillColour, &e.saved.fillTransparent);
  e.saved.colour = getColour();
  getTextJustify(&e.saved.justifyH, &e.saved.justifyV);

  hidePointer(ctx.mousePresent);
  drawBox(ctx);
  char notice[64];
  std::snprintf(notice, sizeof notice, textOf(TextId::customizingNotice),
                textOf(kindRow(kind).name));
  moveTo(C, M);
  drawRomText(notice);
  if (ctx.mousePresent) {
    setMousePosition(worldToDisplayX(static_cast<int16_t>(R - 200)), worldToDisplayY(M));
    setMouseCursor(8, 15);
  }
  showPointer(ctx.mousePresent);

  const int16_t readable = readText(e);
  if (readable < 0) return -1;
  if (readable == 0) return restoreScreenState(e) < 0 ? -1 : 0;
  if (loadFonts(e) < 0 || loadPictures(e) < 0) return -1;
  if (drawExerciseScreen(e) < 0) return -1;
  forgetShownState();

  e.startedMs = readCalendarMs();
  exerciseCounters = ExerciseCounters{};  // a text refused before its first line counts nothing
  clearKeyTally(exerciseKeys.tally);
  std::memset(exerciseKeys.typedInstead, 0, sizeof exerciseKeys.typedInstead);
  exerciseKeys.typedUpTo = 0;
  const int16_t typed = typeText(e);
  if (typed == -1) return -1;
  const bool timeUp = typed == 0 && timedTestOver(e);
  if (typed == 0) {
    // The speed of the last line: its key, and in Normal mode its errors, count too. A timed
    // Test lasts its minutes.
    ExerciseCounters& k = exerciseCounters;
    const uint32_t now = readTimer();
    k.elapsed = (timeUp && now > exerciseKeys.deadlineMs ? exerciseKeys.deadlineMs : now) / 1000;
    updateStatusPanel(1, ctx);
  }
  countExercise(e, typed == 0);
  if (typed == 0 && isGuided()) settleAfterTyping(e, timeUp);
  const int16_t rc = freeFont(&e.typingFont);
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  setFillStyle(0, kitBlue, 0);
  drawRect(L, static_cast<int16_t>(T + 133), R, B, 2);
  // Left with Escape, the "Exit" button or a close: nothing of it counts.
  const int16_t outcome = typed == 0 ? endExercise(e) : 0;
  if (restoreScreenState(e) < 0) return -1;
  return outcome;
}
