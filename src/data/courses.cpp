// The course of each keyboard. The table follows content/words/courses.tsv, from which the
// build makes the generated courses (ContentCourses checks that the two agree).
#include "data/courses.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

struct LayoutCourse {
  const char* layout;
  const char* language;
};

const LayoutCourse layoutCourses[] = {
    {"us", "en"},      {"gb", "en"}, {"usintl", "en"}, {"dvorak", "en"}, {"colemak", "en"},
    {"de", "de"},      {"ch", "de"}, {"fr", "fr"},     {"es", "es"},     {"it", "it"},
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
    return copied(std::strcmp(layoutId, "gb") == 0 && exists("LESSONGB.GXL") ? "LESSONGB.GXL"
                                                                             : "LESSON.GXL",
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
