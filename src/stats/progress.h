// SPDX-License-Identifier: GPL-3.0-or-later
// The Progress pages: the learner's journal by day, the recent exercises, the keys and the
// course, shown from the main menu; and the "Weak keys" lesson made from the weakest keys.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "ui/buttons.h"

// The pages until the learner leaves them (Escape, the "Exit" button, a close: outcomeMenu)
// or asks for the Weak keys lesson (Enter on the Keys page: outcomeWeakKeys, its text in
// weakKeysLesson); outcomeFailed after a failure.
int16_t showProgress(AppContext& ctx);

// ---- what the pages show, read from the journal when the pages open ----------------------
constexpr int progressDays = 30;
constexpr int progressRecentMax = 200;
constexpr int progressCourseMax = 120;
constexpr int progressCharCount = 224;  // characters 32..255 of code page 437

struct ProgressDay {
  int32_t day;       // days since 1970-01-01 (UTC)
  uint16_t wpm;      // the day's words over its minutes, as the status panel reckons speed
  int16_t accuracy;  // of the day's keys and errors, as the results page reckons it
  uint32_t seconds;  // time practised
};

struct ProgressExercise {
  char start[17];  // "YYYY-MM-DD HH:MM"
  int16_t kind;    // kindLesson, kindPractice, kindTest
  char title[48];  // a Test's names its passage: "Test: Kampong Glam"
  uint32_t seconds;
  uint16_t wpm;
  int16_t accuracy;
  uint8_t finished;  // 0: left with Escape before the end
};

// One character's figures over its last 1,000 keystrokes.
struct ProgressChar {
  uint32_t expected;
  uint32_t errors;
  uint32_t averageMs;    // from the previous key, typed right; 0 when never timed
  uint8_t typedInstead;  // the character most often typed in its place, 0 for none
};

// Best figures of one course member (a lesson "les001.txt", a passage "PRAC001.TXT").
struct ProgressMember {
  char member[13];
  int16_t kind;
  uint8_t finished;
  uint16_t bestWpm;
  int16_t bestAccuracy;
};

struct ProgressData {
  int16_t dayCount;  // oldest first
  ProgressDay days[progressDays];
  int16_t recentCount;  // newest first
  ProgressExercise recent[progressRecentMax];
  ProgressChar chars[progressCharCount];
  int16_t memberCount;
  ProgressMember members[progressCourseMax];
  int16_t lastLesson;  // the highest lesson number finished, 0 for none
};

// Fills data from the journal (zeroed first); the passages are those of the volume in use.
// 0 always: a journal that cannot be read leaves the pages empty (the journal reports its
// own failures).
int16_t loadProgressData(const AppContext& ctx, ProgressData& data);

// ---- the keys ----------------------------------------------------------------------------
// A key of the on-screen keyboard with its two characters' figures together.
struct KeyFigures {
  int16_t key;  // index into keyboardLayout
  uint32_t expected, errors;
  uint32_t averageMs;  // 0 when no keystroke was timed
  uint8_t typedInstead;
  uint8_t drilled;  // the character to drill: the one of the two with more errors
};
// The error-rate band of a key: 0 no keystrokes, 1 under 2 %, 2 under 5 %, 3 under 10 %,
// 4 under 20 %, 5 from 20 % up.
int16_t errorBand(uint32_t expected, uint32_t errors);
// The figures of keyboard key `key`.
KeyFigures keyFigures(const ProgressData& data, int16_t key);
// Up to `max` keys with errors, weakest first: keys of at least weakKeyMinimumKeystrokes
// keystrokes before the others (three typed, one wrong, tells little), then the highest
// error rate, then more errors, then the keyboard's order. The count.
constexpr uint32_t weakKeyMinimumKeystrokes = 20;
int16_t weakestKeys(const ProgressData& data, KeyFigures* out, int16_t max);
// Up to `max` keys that were timed, slowest first (a tie keeps the keyboard's order). The count.
int16_t slowestKeys(const ProgressData& data, KeyFigures* out, int16_t max);

// ---- the Weak keys lesson ---------------------------------------------------------------
// An exercise text (117-byte header and body) as a library member holds it.
struct GeneratedText {
  char text[3096];
  int16_t size;
};
extern GeneratedText weakKeysLesson;
// Makes weakKeysLesson from the journal's three weakest keys (as Enter on the Keys page does);
// false when no key has an error or there is no journal.
bool prepareWeakKeysLesson(AppContext& ctx);

// The words of the list ("NN word" lines, NN the lesson by which all its letters are
// taught) that can be typed by lesson `lastLesson`, for the lesson generator.
struct WordSource {
  const char* list;
  int32_t size;
  int16_t lastLesson;
};
// Makes the lesson drilling `chars` (1 to 3 printable characters, weakest first) into out,
// with words of `words` (none: groups of the keys alone). Deterministic for a given seed.
void makeWeakKeysLesson(const uint8_t* chars, int16_t count, const WordSource& words, uint16_t seed,
                        GeneratedText& out);
// Reads "WORDS.LST" from the lesson library into a buffer the caller frees with
// std::free; nullptr (size 0) when the member is missing or cannot be read.
char* readWordList(AppContext& ctx, int32_t* size);

// ---- drawing, for the pages and their benchmark ------------------------------------------
enum ProgressPage : int16_t { pageByDay, pageRecent, pageKeys, pageCourse, progressPageCount };
// Draws page `page` whole (backdrop, title, tabs, content, help band), the lists scrolled
// to `top`. 0, or -1 after a reported failure.
// speedView: the Keys page shaded by each key's speed in place of its error rate.
int16_t drawProgressPage(AppContext& ctx, const ProgressData& data, int16_t page, int16_t top,
                         bool speedView = false);
// Rows of the scrolling list of the page (Recent exercises, Course), and how many fit.
int16_t progressRowCount(const ProgressData& data, int16_t page);
int16_t progressRowsShown(const AppContext& ctx);
// The tab of page `page` in the title band (a click on it shows that page).
Rect progressTabRect(const AppContext& ctx, int16_t page);
