// SPDX-License-Identifier: GPL-3.0-or-later
// A journal row of a finished lesson, for the tests that fill a journal by hand.
#pragma once

#include <string>

#include "data/journal.h"

inline JournalExercise finishedLessonRow(const std::string& started, const std::string& member,
                                         int keys, int wpm, int course = 0) {
  JournalExercise e;
  e.started = e.ended = started;
  e.kind = 1;  // a Lesson
  e.member = e.title = member;
  e.volume = course;
  e.seconds = 60;
  e.keys = keys;
  e.speedWpm = wpm;
  e.accuracy = 100;
  e.finished = true;
  return e;
}
