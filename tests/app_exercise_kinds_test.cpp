// SPDX-License-Identifier: GPL-3.0-or-later
// The table of exercises: every exercise is typed as one of the three kinds, so its row must
// say what that kind's screen, results page and journal record do; and the member it names
// fits the exercise's name slot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "app/context.h"
#include "app/exercise_kinds.h"

namespace {

TEST(AppExerciseKinds, EveryExerciseIsShownAndRecordedAsItsKind) {
  for (int i = 0; i < exerciseRowCount; ++i) {
    const ExerciseRow& row = exerciseRows[i];
    const ExerciseRow& kind = kindRow(row.kind);
    SCOPED_TRACE(row.member);
    EXPECT_EQ(row.name, kind.name);
    EXPECT_EQ(row.resultsPage, kind.resultsPage);
    EXPECT_EQ(row.journalVolume, kind.journalVolume);
    EXPECT_EQ(row.journalNamesPassage, kind.journalNamesPassage);
    EXPECT_EQ(row.keyboard, kind.keyboard);
    EXPECT_EQ(row.hands, kind.hands);
    EXPECT_EQ(row.photo, kind.photo);
    EXPECT_EQ(row.nameAsTitle, kind.nameAsTitle);
    EXPECT_EQ(row.timed, kind.timed);
    EXPECT_EQ(row.fromLessons, kind.fromLessons);
    EXPECT_EQ(row.randomPassage, kind.randomPassage);
  }
  // The Progress pages read any other number in the journal's kind column as a Test.
  EXPECT_EQ(&kindRow(0), &exerciseRows[exerciseTest]);
  EXPECT_EQ(&kindRow(kindPractice), &exerciseRows[exercisePractice]);
}

TEST(AppExerciseKinds, EveryMemberFitsTheNameSlot) {
  for (const ExerciseRow& row : exerciseRows) {
    char name[64];
    std::snprintf(name, sizeof name, row.member, 999);
    EXPECT_LT(std::strlen(name), sizeof exerciseFile) << row.member;
  }
}

}  // namespace
