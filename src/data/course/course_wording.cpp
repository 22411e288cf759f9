// SPDX-License-Identifier: GPL-3.0-or-later
// The wording table of the generated courses: tab-separated, "#" lines are comments, the
// first other line names the languages of the columns after the key.
#include "data/course/course_wording.h"

#include <vector>

#include "data/course/course_text.h"

namespace {

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t')
      out.emplace_back();
    else if (c != '\r')
      out.back() += c;
  }
  return out;
}

}  // namespace

bool parseCourseWording(const std::string& path, const std::string& text,
                        const std::string& language, CourseWording& out, std::string& error) {
  size_t column = 0;
  out.language = language;
  int number = 0;
  for (const std::string& line : splitLines(text)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = fields(line);
    if (column == 0) {
      for (size_t i = 1; i < f.size(); ++i)
        if (f[i] == language) column = i;
      if (column == 0) {
        error = path + ": no column for the language " + language;
        return false;
      }
      continue;
    }
    if (column >= f.size() || f[column].empty()) {
      error = path + ":" + std::to_string(number) + ": " + f[0] + " has no " + language + " text";
      return false;
    }
    out.texts[f[0]] = f[column];
  }
  if (column == 0) {
    error = path + ": no header line";
    return false;
  }
  return true;
}
