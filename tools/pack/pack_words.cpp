// SPDX-License-Identifier: GPL-3.0-or-later
// The word list of the generated "Weak keys" lesson, made from a ranked word table and the
// course: each word, most used first, with the number of the first lesson by which all its
// letters are taught.
#include "pack_words.h"

#include <algorithm>

#include "pack.h"

namespace {

constexpr int lessonHeaderLines = 3;  // title, description, picture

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

}  // namespace

bool readRankedWords(const std::string& path, std::vector<std::string>& words,
                     std::string& error) {
  Bytes text;
  if (!readWholeFile(path, text, error)) return false;
  words = parseRankedWords(std::string(text.begin(), text.end()));
  return true;
}

bool readLeftOut(const std::string& path, LeftOut& out, std::string& error) {
  Bytes text;
  return readWholeFile(path, text, error) &&
         parseLeftOut(path, std::string(text.begin(), text.end()), out, error);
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
