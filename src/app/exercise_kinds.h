// SPDX-License-Identifier: GPL-3.0-or-later
// The exercises the learner types, in one table: what each is called on the screen, the
// member it types, its results page, what the journal records of it, and how its screen
// looks. Every screen asks the table; none compares kinds of its own.
#pragma once

#include <cstdint>

#include "app/texts.h"

// The three kinds the screens, the figures and the journal's kind column know. The
// reinforcement and Weak keys lessons are typed as Lessons, own texts as Practices.
enum ExerciseKind : int16_t { kindLesson = 1, kindPractice = 2, kindTest = 3 };

// The results pages: after a Lesson or a Test, after a Practice (with the reinforcement
// offer), and the overall page.
enum PageKind : int16_t { pageExercise = 5, pagePractice = 6, pageOverall = 7 };

// How an exercise (or the Progress pages) ended: back to the menu, the same kind again (the
// kind's own number), the reinforcement lesson in exerciseFile, the Weak keys lesson the
// Progress pages made, or a failure.
enum ExerciseOutcome : int16_t {
  outcomeFailed = -1,
  outcomeMenu = 0,
  outcomeLessonAgain = kindLesson,
  outcomePracticeAgain = kindPractice,
  outcomeTestAgain = kindTest,
  outcomeReinforcement = 6,
  outcomeWeakKeys = 7,
};

// The rows of the table.
enum ExerciseId : int16_t {
  exerciseLesson,
  exercisePractice,
  exerciseTest,
  exerciseReinforcement,  // the lesson for the weakest letter, offered after a Practice
  exerciseWeakKeys,       // the lesson the Progress pages make for the weakest keys
  exerciseOwnText,        // a text of the learner's TEXTS folder, in the volume "My Texts"
  exerciseRowCount,
};

struct ExerciseRow {
  ExerciseKind kind;   // as the screen, the figures and the journal's kind column take it
  TextId name;         // shown in its questions and notices and on the Progress pages
  const char* member;  // the member typed (its journal name), by its number where it has one
  PageKind resultsPage;
  bool journalVolume;  // the journal records the practice volume in use (else 0; a lesson's
                       // row takes its course's number)
  bool journalNamesPassage;  // the journal's title: the name and the passage ("Test: ...")
  // The screen: the keyboard lit at the next key (no figures panel, no clock), the hands
  // with their finger dots, the passage's photo, the kind's name as the title, and the
  // Test length of Guided.
  bool keyboard, hands, photo, nameAsTitle, timed;
  bool fromLessons;  // read from the lesson library (else the practice library)
  bool randomPassage;  // its passage drawn at random, by the menu and by Guided's next step
};
extern const ExerciseRow exerciseRows[exerciseRowCount];

// The row of one of the three kinds; a number that is none of them reads as a Test.
const ExerciseRow& kindRow(int16_t kind);
