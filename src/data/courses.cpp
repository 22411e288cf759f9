// SPDX-License-Identifier: GPL-3.0-or-later
// The course of each keyboard. The table follows content/words/courses.tsv, from which the
// build makes the generated courses (ContentCourses checks that the two agree).
#include "data/courses.h"

#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/files.h"
#include "data/course/course_maker.h"
#include "kit/input_file.h"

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

// The word tables are read by the input-file rule: a FIFO or a device at their names (in a
// folder the lookup reaches) would hold the start for ever; the largest table is 170 KB.
constexpr size_t wordTableLimit = 4u << 20;
bool readText(const std::string& path, std::string& text) {
  return readInputText(path.c_str(), wordTableLimit, text);
}

// The browser's page carries the word tables (words/ beside the libraries) in place of the
// generated courses, which would make its download twice as large: the course asked for is
// made from them, as the build makes it, into the folder of the libraries, where it is found
// like the others. It lives in the page's memory only, so each load makes it once again.
// True when the course was made.
bool makeMissingCourse(const char* name, const KeyLayout& layout, const char* language) {
  const std::string wording = findResourceFile("words/wording.tsv");
  if (wording.empty()) return false;
  const std::string folder = wording.substr(0, wording.size() - std::strlen("words/wording.tsv"));
  const auto started = std::chrono::steady_clock::now();
  CourseInputs in;
  in.language = language;
  in.layoutName = layout.id;
  in.wordingName = wording;
  in.leaveOutName = folder + "words/" + language + "-left-out.lst";
  MadeCourse made;
  std::string error;
  if (!readText(wording, in.wording) ||
      !readText(folder + "words/" + language + ".txt", in.words) ||
      !readText(in.leaveOutName, in.leaveOut)) {
    error = "the word tables of " + std::string(language) + " cannot be read";
  } else if (makeCourse(layout, in, made, error) &&
             writeFileAtomic(folder, name, made.library.data(), made.library.size()) == 0) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("%s made in %lld ms\n", name, static_cast<long long>(ms.count()));
    std::fflush(stdout);
    return true;
  }
  // The hand-written course stands in, as for any course not there.
  std::fprintf(stderr, "%s: %s\n", name, error.empty() ? "not written" : error.c_str());
  return false;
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

bool useKeyboardCourse(AppContext& ctx, const KeyLayout& layout, bool englishCourse) {
  const char* layoutId = layout.id;
  char name[16], wanted[16];
  courseLibrary(
      layoutId, englishCourse,
      [](const char* library) { return !findResourceFile(library).empty(); }, name);
  // A generated course that is not there is made where its word tables are (the page's).
  courseLibrary(
      layoutId, englishCourse, [](const char*) { return true; }, wanted);
  if (std::strcmp(name, wanted) != 0 && wanted[0] == 'C' &&
      makeMissingCourse(wanted, layout, englishCourse ? "en" : layoutLanguage(layoutId)))
    std::memcpy(name, wanted, sizeof name);
  if (std::strcmp(name, ctx.libLesson.fileName) == 0) return false;
  std::snprintf(ctx.libLesson.fileName, sizeof ctx.libLesson.fileName, "%.12s", name);
  return true;
}
