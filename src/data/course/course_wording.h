// SPDX-License-Identifier: GPL-3.0-or-later
// The wording of a generated course in its language, from content/words/wording.tsv: a row
// per text (titles, descriptions, the names of the fingers), a column per language.
#pragma once

#include <map>
#include <string>

struct CourseWording {
  std::string language;
  std::map<std::string, std::string> texts;  // UTF-8, as the table has them
  // The text of a key; a missing one reads as its key, so that a gap shows in the lesson.
  const std::string& operator()(const std::string& key) const {
    const auto found = texts.find(key);
    return found != texts.end() ? found->second : key;
  }
};

// Reads the column of `language` from the table's text; false with a reason naming `source`
// when the column is missing or a row lacks the text.
bool parseCourseWording(const std::string& source, const std::string& text,
                        const std::string& language, CourseWording& out, std::string& error);
