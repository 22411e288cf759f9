// SPDX-License-Identifier: GPL-3.0-or-later
// The table of exercises.
#include "app/exercise_kinds.h"

// Members are "%-3.3d" patterns of their number, as the lists and the offer name them: the
// practice list's "PRAC...TXT" and the Test's "PRAC...txt" are two names in the journal.
const ExerciseRow exerciseRows[exerciseRowCount] = {
    {.kind = kindLesson, .name = TextId::kindLesson, .member = "les%-3.3d.txt",
     .resultsPage = pageExercise, .keyboard = true, .hands = true, .fromLessons = true},
    {.kind = kindPractice, .name = TextId::kindPractice, .member = "PRAC%-3.3d.TXT",
     .resultsPage = pagePractice, .journalVolume = true, .hands = true, .photo = true},
    {.kind = kindTest, .name = TextId::kindTest, .member = "PRAC%-3.3d.txt",
     .resultsPage = pageExercise, .journalVolume = true, .journalNamesPassage = true,
     .photo = true, .nameAsTitle = true, .timed = true, .randomPassage = true},
    {.kind = kindLesson, .name = TextId::kindLesson, .member = "CLES%-3.3d.TXT",
     .resultsPage = pageExercise, .keyboard = true, .hands = true, .fromLessons = true},
    {.kind = kindLesson, .name = TextId::kindLesson, .member = "WEAKKEYS.TXT",
     .resultsPage = pageExercise, .keyboard = true, .hands = true, .fromLessons = true},
    {.kind = kindPractice, .name = TextId::kindPractice, .member = "PRAC%-3.3d.TXT",
     .resultsPage = pagePractice, .journalVolume = true, .hands = true, .photo = true},
};

const ExerciseRow& kindRow(int16_t kind) {
  if (kind == kindLesson) return exerciseRows[exerciseLesson];
  if (kind == kindPractice) return exerciseRows[exercisePractice];
  return exerciseRows[exerciseTest];
}
