// SPDX-License-Identifier: GPL-3.0-or-later
// The word list of the generated "Weak keys" lesson, made from a dictionary and the course:
// each word with the number of the first lesson by which all its letters are taught.
#include <algorithm>
#include <string>
#include <vector>

#include "pack.h"
#include "pack_util.h"

namespace {

constexpr size_t shortestWord = 2;
constexpr size_t longestWord = 9;
constexpr int lessonHeaderLines = 3;  // title, description, picture

// The lesson that brings each lowercase letter: the first whose body holds it (0: none).
bool letterLessons(int count, char** lessons, int out[26], std::string& error) {
  std::fill(out, out + 26, 0);
  for (int n = 0; n < count; ++n) {
    Bytes text;
    if (!readWholeFile(lessons[n], text, error)) return false;
    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = lessonHeaderLines; i < lines.size(); ++i) {
      for (char ch : lines[i]) {
        if (ch >= 'a' && ch <= 'z' && out[ch - 'a'] == 0) out[ch - 'a'] = n + 1;
      }
    }
  }
  return true;
}

// The lesson by which the whole word can be typed, or 0 when it cannot (a capital, an
// apostrophe, a letter outside a-z or one the course never brings).
int wordLesson(const std::string& word, const int lessonOf[26]) {
  if (word.size() < shortestWord || word.size() > longestWord) return 0;
  int lesson = 0;
  for (char ch : word) {
    if (ch < 'a' || ch > 'z' || lessonOf[ch - 'a'] == 0) return 0;
    lesson = std::max(lesson, lessonOf[ch - 'a']);
  }
  return lesson;
}

// The words a lesson for every age leaves out: one a line, "stem*" for every word starting
// with it, "#" a comment.
struct LeftOut {
  std::vector<std::string> words, stems;
  bool has(const std::string& w) const {
    if (std::binary_search(words.begin(), words.end(), w)) return true;
    for (const std::string& s : stems)
      if (w.compare(0, s.size(), s) == 0) return true;
    return false;
  }
};

bool readLeftOut(const char* path, LeftOut& out, std::string& error) {
  Bytes text;
  if (!readWholeFile(path, text, error)) return false;
  for (std::string line : splitLines(text)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.back() == '*') {
      line.pop_back();
      if (!line.empty()) out.stems.push_back(line);
    } else {
      out.words.push_back(line);
    }
  }
  std::sort(out.words.begin(), out.words.end());
  return true;
}

}  // namespace

// words DICT OUT [--leave-out FILE] LESSON...: the lessons in course order. Each line of OUT is the lesson
// number in two digits, a blank and the word.
int packWords(int argc, char** argv) {
  const char* usage = "usage: words DICTIONARY OUT [--leave-out FILE] LESSON.txt...";
  if (argc < 3) return packFail(usage);
  std::string error;
  LeftOut leftOut;
  int first = 2;
  if (std::string(argv[2]) == "--leave-out") {
    if (argc < 5) return packFail(usage);
    if (!readLeftOut(argv[3], leftOut, error)) return packFail(error);
    first = 4;
  }
  int lessonOf[26];
  if (!letterLessons(argc - first, argv + first, lessonOf, error)) return packFail(error);
  Bytes dictionary;
  if (!readWholeFile(argv[0], dictionary, error)) return packFail(error);
  std::vector<std::string> words = splitLines(dictionary);
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  Bytes out;
  size_t kept = 0;
  for (const std::string& word : words) {
    const int lesson = wordLesson(word, lessonOf);
    if (lesson == 0 || lesson > 99 || leftOut.has(word)) continue;
    const char number[3] = {static_cast<char>('0' + lesson / 10),
                            static_cast<char>('0' + lesson % 10), ' '};
    out.insert(out.end(), number, number + 3);
    out.insert(out.end(), word.begin(), word.end());
    out.push_back('\n');
    ++kept;
  }
  if (kept == 0) return packFail(std::string(argv[0]) + ": no word can be typed with the course");
  return writeFileAtomic(argv[1], out, error) ? 0 : packFail(error);
}
