// SPDX-License-Identifier: GPL-3.0-or-later
// Which course the Lesson list shows, by the keyboard in use and the learner's choice.
#include <gtest/gtest.h>

#include <string>

#include "data/courses.h"

namespace {

bool everyLibrary(const char*) { return true; }
bool noGenerated(const char* name) { return name[0] != 'C'; }
bool noLibrary(const char*) { return false; }

}  // namespace

TEST(DataCourses, EachKeyboardHasItsCourse) {
  struct Case {
    const char* layout;
    bool english;
    bool (*exists)(const char*);
    const char* library;
  };
  const Case cases[] = {
      {"us", false, everyLibrary, "LESSON.GXL"},    // the hand-written course
      {"gb", false, everyLibrary, "LESSONGB.GXL"},  // with its UK symbol lessons
      {"gb", false, noLibrary, "LESSON.GXL"},
      {"de", false, everyLibrary, "CDEDE.GXL"},  // the keyboard's own language
      {"ch", false, everyLibrary, "CCHDE.GXL"},
      {"fr", false, everyLibrary, "CFRFR.GXL"},
      {"dvorak", false, everyLibrary, "CDVORAEN.GXL"},  // English keyboards: English courses
      {"colemak", false, everyLibrary, "CCOLEMEN.GXL"},
      {"usintl", false, everyLibrary, "CUSINTEN.GXL"},
      {"de", true, everyLibrary, "CDEEN.GXL"},  // the English course asked for
      {"us", true, everyLibrary, "CUSEN.GXL"},
      {"gb", true, everyLibrary, "CGBEN.GXL"},
      {"de", false, noGenerated, "LESSON.GXL"},     // not built: the hand-written one
      {"xx", false, everyLibrary, "CXXEN.GXL"},     // a keyboard the table lacks: English
      {"../x", false, everyLibrary, "LESSON.GXL"},  // no name for a library
      {"", false, everyLibrary, "LESSON.GXL"},
  };
  for (const Case& c : cases) {
    char out[13];
    EXPECT_EQ(std::string(courseLibrary(c.layout, c.english, c.exists, out)), c.library)
        << c.layout << (c.english ? " (English)" : "");
  }
  EXPECT_STREQ(layoutLanguage("ch"), "de");
  EXPECT_STREQ(layoutLanguage("nowhere"), "en");
}
