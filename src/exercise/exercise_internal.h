// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of one exercise: the text layout, the typing loop, the status panel, the finger
// dots and the cursor. Shared by the exercise's own files and its tests.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "data/journal.h"
#include "data/learner.h"
#include "data/user_record.h"
#include "stats/performance.h"

// Keystroke codes (scan code x 256 + character).

// The header of an exercise text member and the buffer the whole member is read into.
constexpr int exerciseHeaderSize = 117;
constexpr int exerciseBufferSize = 3096;
constexpr int maxTypedLine = 127;

// 1 for the space and "!".."~", else 0 (codes from 127 up are refused).
int16_t isAcceptedChar(uint8_t ch);

// linePosition: 1 first line of the exercise, 2 the last, 0 any other. 0 when the line is
// finished, lineTimeUp when exerciseKeys.deadlineMs came first, kitKeyEscape when the learner left (Escape, the "Exit" button, or a close request),
// -1 when lineLength is 0 or the key highlight failed.
int16_t typeLine(int16_t x, int16_t y, int16_t lineLength, int16_t kind, int16_t linePosition,
                 int16_t maxWidth, const char* expected, AppContext& ctx, UserRecord& tallies);

// What the typing loop collects for the journal: per character expected, its counts, the
// pairs typed instead and the time from the previous counted key. Cleared when an exercise's
// first line starts.
struct KeyCollection {
  KeyTally tally;
  bool timed;            // a counted key has come in this exercise
  uint32_t lastKeyAt;    // readTimer() at it
  // Guided's timed Test: readTimer() at which the typing stops, mid-line; 0 for none.
  uint32_t deadlineMs;
  // For the results page's second page: the line's offset in the text, and per offset the
  // first character typed wrongly there (typedMissing: none typed), 0 where it was right.
  int16_t lineStart;
  int16_t typedUpTo;  // the offset after the last character reached
  uint8_t typedInstead[exerciseBufferSize];
};
// typeLine's result when the deadline came mid-line: what was typed of the line is counted.
constexpr int16_t lineTimeUp = 1;
extern KeyCollection exerciseKeys;

// Throws away every keystroke typed ahead.
void dropWaitingKeys();
// Throws away the keystrokes already queued, without waiting for any.
void dropQueuedKeys();

// Computes the speed into exerciseCounters.speedWpm; computeOnly 0 also shows the four values
// of the status panel, drawing only those whose text changed since they were last drawn.
void updateStatusPanel(int16_t computeOnly, AppContext& ctx);

// Lights the dot of finger digit '0'..'9' on the hands picture (others white). Only dots whose
// colour changes are drawn.
void showFingerDots(char digit, int16_t kind, AppContext& ctx);

// Guided: the finger of the key lit, and beside it the other hand's little finger when Shift is
// needed (shiftDigit, 0 for none), in a colour that stands out in every mode.
constexpr uint8_t guidedDotColour = kitYellow;
void showGuidedFingerDots(char digit, char shiftDigit, int16_t kind, AppContext& ctx);

// ---- Guided ----------------------------------------------------------------------------------
// F2: the text covered by "Paused - press any key" until a key, the clock held meanwhile.
// false when a close request ended the pause.
bool pauseExercise(AppContext& ctx);
// "Leave this exercise? (Y/N)", the clock held: true for Y or a close request, false for N or
// Escape.
bool confirmLeave(AppContext& ctx);

// Draws (on 1) or erases (on 0) the underline under the cell at `cursor` of a typed line.
void drawLineCursor(int16_t x, int16_t y, int16_t cursor, int16_t length, int16_t on,
                    const char* typed, int16_t kind, AppContext& ctx);

// The first n characters of text (n at most 127), NUL-terminated in out.
void textPrefix(const char* text, int16_t n, char out[maxTypedLine + 1]);

// What the screen shows now, so that values and dots are drawn only when they change. The
// exercise set-up forgets it whenever it draws a fresh screen.
void forgetShownState();
void forgetPanelValues();  // the status panel's part of it

// What to do next (Guided), named on the retry question and taken by Enter: this exercise
// again, the next member (`file`, lesson or passage `number`; for a Test another passage), the
// Weak keys lesson, or the menu. The next member when the accuracy is at least 95 % and the
// speed at least the aim (the menu when there is none); otherwise the Weak keys lesson when a
// key's error rate stands out in the tally, else this exercise again.
enum NextKind : int16_t { nextAgain, nextMember, nextWeakKeys, nextMenu };
struct NextStep {
  int16_t kind;
  int16_t current;  // this exercise's lesson or passage number, 0 for a text of another name
  int16_t number;
  char file[13];
};
NextStep chooseNextStep(const char* fileName, int16_t kind, int16_t accuracy, uint16_t speed,
                        uint16_t aim, const KeyTally& tally, AppContext& ctx);

// ---- page layout ---------------------------------------------------------------------------
// One row of a page: the characters text[start .. start + length - 1], typed as one line.
struct TextRow {
  int16_t start;
  int16_t length;
};
constexpr int maxPageRows = 128;
struct PageLayout {
  int16_t rowCount;
  int16_t capacity;  // characters the page covers, each row counted with one separator
  TextRow rows[maxPageRows];
};
// Lays out a page of text[start .. size - 1] in the current font: rows of whole words
// (broken at blanks, at most 127 characters and widthPx pixels each), as many as fit
// heightPx at rowSpacing. A word that fits no row stops the page.
void layoutPage(const char* text, int16_t start, int16_t size, int16_t widthPx,
                int16_t heightPx, int16_t rowSpacing, PageLayout& page);
// The offset of the first word of text[start .. size - 1] wider than widthPx in the current
// font or longer than 127 characters, or -1 when every word fits.
int16_t findTooWideWord(const char* text, int16_t start, int16_t size, int16_t widthPx);
// The text window of an exercise screen in world units: handsH is the height of the hands
// picture (Practice), photoW the width of the photo shown, 0 for none. A photo that would
// leave the text no room is not shown: photoShown says whether it is.
bool photoShown(int16_t photoW, const AppContext& ctx);
void exerciseTextWindow(int16_t kind, int16_t handsH, int16_t photoW, const AppContext& ctx,
                        int16_t out[4]);
// The measures of the page in the current font and the kit's text window (set to
// ctx.window): rows at most layoutW pixels wide, windowH high, rowSpacing apart.
struct PageArea {
  int16_t lineHeight, rowSpacing, layoutW, windowH, textWidthPx;
};
PageArea pageArea(const AppContext& ctx);

// Width in pixels of text[0 .. n - 1] in the current font.
int16_t measureRun(const char* text, int16_t n);
