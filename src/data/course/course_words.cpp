// SPDX-License-Identifier: GPL-3.0-or-later
// The word list of the generated "Weak keys" lesson: each word, most used first, with the
// number of the first lesson by which all its letters are taught.
#include "data/course/course_words.h"

#include <algorithm>
#include <set>

#include "data/course/course_text.h"
#include "kit/layout.h"

namespace {

constexpr size_t shortestWord = 2;
constexpr size_t longestWord = 9;
constexpr size_t everydayWords = 10000;  // the table's first words, which drills draw from first

// The lesson by which the whole word can be typed, or 0 when it cannot (an apostrophe, a
// letter the course never brings, a capital before the Shift lesson).
int wordLesson(const std::string& word, const int lessonOf[256]) {
  if (word.size() < shortestWord || word.size() > longestWord) return 0;
  int lesson = 0;
  for (char ch : word) {
    const auto b = static_cast<uint8_t>(ch);
    if (!cp437IsLetter(b) || lessonOf[b] == 0) return 0;
    lesson = std::max(lesson, lessonOf[b]);
  }
  return lesson;
}

}  // namespace

std::string lowerCp437(const std::string& word) {
  std::string low = word;
  for (char& ch : low) ch = static_cast<char>(cp437Lower(static_cast<uint8_t>(ch)));
  return low;
}

std::vector<std::string> parseRankedWords(const std::string& text) {
  std::vector<std::string> words;
  std::set<std::string> seen;
  for (const std::string& line : splitLines(text)) {
    std::string word;
    if (line.empty() || line[0] == '#' || !utf8ToCp437(line, word)) continue;
    while (!word.empty() && (word.back() == ' ' || word.back() == '\r')) word.pop_back();
    if (!word.empty() && seen.insert(word).second) words.push_back(word);
  }
  return words;
}

bool LeftOut::has(const std::string& word) const {
  const std::string w = lowerCp437(word);
  if (std::binary_search(words.begin(), words.end(), w)) return true;
  for (const std::string& s : stems)
    if (w.compare(0, s.size(), s) == 0) return true;
  return false;
}

bool parseLeftOut(const std::string& source, const std::string& text, LeftOut& out,
                  std::string& error) {
  for (const std::string& raw : splitLines(text)) {
    std::string line;
    if (raw.empty() || raw[0] == '#') continue;
    if (!utf8ToCp437(raw, line)) {
      error = source + ": \"" + raw + "\" is not a word code page 437 can hold";
      return false;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    if (line.back() == '*') {
      line.pop_back();
      if (!line.empty()) out.stems.push_back(lowerCp437(line));
    } else {
      out.words.push_back(lowerCp437(line));
    }
  }
  std::sort(out.words.begin(), out.words.end());
  return true;
}

std::vector<uint8_t> wordListOf(const std::vector<std::string>& words, const int lessonOf[256],
                                const LeftOut& leftOut) {
  std::vector<uint8_t> out;
  size_t kept = 0;
  for (size_t rank = 0; rank < words.size(); ++rank) {
    const std::string& word = words[rank];
    if (rank == everydayWords) appendEverydayEnd(out);
    const int lesson = wordLesson(word, lessonOf);
    if (lesson == 0 || lesson > 99 || leftOut.has(word)) continue;
    appendWordLine(out, lesson, word);
    ++kept;
  }
  if (kept == 0) out.clear();
  return out;
}

void appendWordLine(std::vector<uint8_t>& out, int lesson, const std::string& word) {
  const char number[3] = {static_cast<char>('0' + lesson / 10),
                          static_cast<char>('0' + lesson % 10), ' '};
  out.insert(out.end(), number, number + 3);
  out.insert(out.end(), word.begin(), word.end());
  out.push_back('\n');
}

void appendEverydayEnd(std::vector<uint8_t>& out) {
  out.push_back('-');
  out.push_back('-');
  out.push_back('\n');
}
