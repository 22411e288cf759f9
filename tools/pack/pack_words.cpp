// SPDX-License-Identifier: GPL-3.0-or-later
// The word list of the generated "Weak keys" lesson, made from a ranked word table and the
// course: each word, most used first, with the number of the first lesson by which all its
// letters are taught.
#include "pack_words.h"

#include <algorithm>
#include <set>

#include "kit/layout.h"
#include "pack.h"

namespace {

constexpr size_t shortestWord = 2;
constexpr size_t longestWord = 9;
constexpr int lessonHeaderLines = 3;  // title, description, picture
constexpr size_t everydayWords = 10000;  // the table's first words, which drills draw from first

// The lesson that brings each byte: the first whose body holds it (0: none).
bool byteLessons(int count, char** lessons, int out[256], std::string& error) {
  std::fill(out, out + 256, 0);
  for (int n = 0; n < count; ++n) {
    Bytes text;
    if (!readWholeFile(lessons[n], text, error)) return false;
    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = lessonHeaderLines; i < lines.size(); ++i) {
      for (char ch : lines[i]) {
        const auto b = static_cast<uint8_t>(ch);
        if (out[b] == 0) out[b] = n + 1;
      }
    }
  }
  return true;
}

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

bool readRankedWords(const std::string& path, std::vector<std::string>& words,
                     std::string& error) {
  Bytes text;
  if (!readWholeFile(path, text, error)) return false;
  std::set<std::string> seen;
  for (const std::string& line : splitLines(text)) {
    std::string word;
    if (line.empty() || line[0] == '#' || !utf8ToCp437(line, word)) continue;
    while (!word.empty() && (word.back() == ' ' || word.back() == '\r')) word.pop_back();
    if (!word.empty() && seen.insert(word).second) words.push_back(word);
  }
  return true;
}

bool LeftOut::has(const std::string& word) const {
  const std::string w = lowerCp437(word);
  if (std::binary_search(words.begin(), words.end(), w)) return true;
  for (const std::string& s : stems)
    if (w.compare(0, s.size(), s) == 0) return true;
  return false;
}

bool readLeftOut(const std::string& path, LeftOut& out, std::string& error) {
  Bytes text;
  if (!readWholeFile(path, text, error)) return false;
  for (const std::string& raw : splitLines(text)) {
    std::string line;
    if (raw.empty() || raw[0] == '#') continue;
    if (!utf8ToCp437(raw, line)) {
      error = path + ": \"" + raw + "\" is not a word code page 437 can hold";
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

// words TABLE OUT [--leave-out FILE] LESSON...: the lessons in course order. Each line of OUT is
// the lesson number in two digits, a blank and the word, in the table's order; a line "--"
// follows the words of the table's first 10,000.
int packWords(int argc, char** argv) {
  const char* usage = "usage: words TABLE OUT [--leave-out FILE] LESSON.txt...";
  if (argc < 3) return packFail(usage);
  std::string error;
  LeftOut leftOut;
  int first = 2;
  if (std::string(argv[2]) == "--leave-out") {
    if (argc < 5) return packFail(usage);
    if (!readLeftOut(argv[3], leftOut, error)) return packFail(error);
    first = 4;
  }
  int lessonOf[256];
  if (!byteLessons(argc - first, argv + first, lessonOf, error)) return packFail(error);
  std::vector<std::string> words;
  if (!readRankedWords(argv[0], words, error)) return packFail(error);
  const Bytes out = wordListOf(words, lessonOf, leftOut);
  if (out.empty()) return packFail(std::string(argv[0]) + ": no word can be typed with the course");
  return writeFileAtomic(argv[1], out, error) ? 0 : packFail(error);
}

Bytes wordListOf(const std::vector<std::string>& words, const int lessonOf[256],
                 const LeftOut& leftOut) {
  Bytes out;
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

void appendWordLine(Bytes& out, int lesson, const std::string& word) {
  const char number[3] = {static_cast<char>('0' + lesson / 10),
                          static_cast<char>('0' + lesson % 10), ' '};
  out.insert(out.end(), number, number + 3);
  out.insert(out.end(), word.begin(), word.end());
  out.push_back('\n');
}

void appendEverydayEnd(Bytes& out) {
  out.push_back('-');
  out.push_back('-');
  out.push_back('\n');
}
