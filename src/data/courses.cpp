// SPDX-License-Identifier: GPL-3.0-or-later
// The course of each keyboard. The table follows content/words/courses.tsv, from which the
// build makes the generated courses (ContentCourses checks that the two agree).
#include "data/courses.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/files.h"

namespace {

struct LayoutCourse {
  const char* layout;
  const char* language;
};

const LayoutCourse layoutCourses[] = {
    {"us", "en"}, {"gb", "en"}, {"usintl", "en"}, {"dvorak", "en"}, {"colemak", "en"},
    {"de", "de"}, {"ch", "de"}, {"fr", "fr"},     {"es", "es"},     {"it", "it"},
};

const char* copied(const char* name, char* out) {
  std::snprintf(out, 13, "%.12s", name);
  return out;
}

}  // namespace

const char* layoutLanguage(const char* layoutId) {
  for (const LayoutCourse& c : layoutCourses)
    if (std::strcmp(c.layout, layoutId) == 0) return c.language;
  return "en";
}

const char* courseLibrary(const char* layoutId, bool englishCourse, bool (*exists)(const char*),
                          char* out) {
  const bool handWritten = std::strcmp(layoutId, "us") == 0 || std::strcmp(layoutId, "gb") == 0;
  if (handWritten && !englishCourse)
    return copied(
        std::strcmp(layoutId, "gb") == 0 && exists("LESSONGB.GXL") ? "LESSONGB.GXL" : "LESSON.GXL",
        out);
  const char* language = englishCourse ? "en" : layoutLanguage(layoutId);
  char name[16];
  int n = std::snprintf(name, sizeof name, "C%.5s%s.GXL", layoutId, language);
  for (int i = 0; i < n && i < 16; ++i)
    name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  // An id the program cannot name as a library, or a course not built: the hand-written one.
  bool plain = layoutId[0] != '\0';
  for (const char* c = layoutId; *c != '\0'; ++c)
    plain = plain && std::isalnum(static_cast<unsigned char>(*c));
  return copied(plain && exists(name) ? name : "LESSON.GXL", out);
}

int16_t courseNumber(const char* library) {
  if (library[0] == '\0' || std::strncmp(library, "LESSON", 6) == 0) return 0;
  char name[16];
  for (size_t i = 0; i < sizeof layoutCourses / sizeof layoutCourses[0]; ++i) {
    for (int english = 0; english < 2; ++english) {
      courseLibrary(
          layoutCourses[i].layout, english == 1, [](const char*) { return true; }, name);
      if (strcasecmp(name, library) == 0) return static_cast<int16_t>(100 + 2 * i + english);
    }
  }
  return 99;
}

bool useKeyboardCourse(AppContext& ctx, const char* layoutId, bool englishCourse) {
  char name[16];
  courseLibrary(
      layoutId, englishCourse,
      [](const char* library) { return !findResourceFile(library).empty(); }, name);
  if (std::strcmp(name, ctx.libLesson.fileName) == 0) return false;
  std::snprintf(ctx.libLesson.fileName, sizeof ctx.libLesson.fileName, "%.12s", name);
  return true;
}
