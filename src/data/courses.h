// SPDX-License-Identifier: GPL-3.0-or-later
// Which course the Lesson list shows: the hand-written course on the US and UK keyboards, the
// course made for the keyboard in its language on every other, or, when the learner asks for
// it, the English course made for the keyboard.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "kit/layout.h"

// The language of a keyboard's own course ("en", "de", "fr", "es", "it"); "en" for a keyboard
// the table does not know.
const char* layoutLanguage(const char* layoutId);

// The lesson library of a keyboard by its layout id ("us", "gb", "de" ...): "LESSON.GXL",
// "LESSONGB.GXL", or the generated "C" + the id's first five letters + the language
// ("CDEDE.GXL", "CDVORAEN.GXL"). `exists` says whether a library is there; where the chosen one
// is not, the hand-written course stands in. `out` holds at least 13 characters.
const char* courseLibrary(const char* layoutId, bool englishCourse, bool (*exists)(const char*),
                          char* out);

// The journal's number of a course, kept in the volume field of its lessons' rows so that the
// ticks, the best figures and the Weak keys lesson follow the course in use: 0 for the
// hand-written course (LESSON.GXL and its UK form, as every journal before the courses
// holds), 100 + 2 n for the n-th keyboard's own course and 101 + 2 n for its English one, 99
// for a course of a keyboard the table does not know.
int16_t courseNumber(const char* library);

// Names the lesson library of the keyboard in use in ctx.libLesson (the library found beside
// the program, else the hand-written one); true when that changed it. Where the program's
// folder holds the word tables in place of the generated courses (the browser's page), the
// course asked for is made there first.
bool useKeyboardCourse(AppContext& ctx, const KeyLayout& layout, bool englishCourse);
