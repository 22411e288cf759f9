// SPDX-License-Identifier: GPL-3.0-or-later
// The ranked word tables of content/words and the leave-out lists beside them, read from their
// text, and the Weak keys word list (WORDS.LST) made from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The words of a table in its order (most used first), each in code page 437, once; a word
// code page 437 cannot hold is skipped.
std::vector<std::string> parseRankedWords(const std::string& text);

// The words no lesson for learners of every age shows: one a line, "stem*" for every word
// starting with it, "#" a comment; matched without regard to case.
struct LeftOut {
  std::vector<std::string> words, stems;
  bool has(const std::string& word) const;
};
// Adds the list's words to `out`; false with a reason naming `source` on a word code page 437
// cannot hold.
bool parseLeftOut(const std::string& source, const std::string& text, LeftOut& out,
                  std::string& error);

std::string lowerCp437(const std::string& word);

// One line of WORDS.LST: "NN word\n", NN the first lesson by which the word can be typed.
void appendWordLine(std::vector<uint8_t>& out, int lesson, const std::string& word);
// The line "--" that ends the everyday words (the table's first 10,000).
void appendEverydayEnd(std::vector<uint8_t>& out);

// WORDS.LST from ranked words and the lesson by which each byte can be typed (0: never): the
// words of 2 to 9 letters the course can type, less the left-out ones; empty when none is.
std::vector<uint8_t> wordListOf(const std::vector<std::string>& words, const int lessonOf[256],
                                const LeftOut& leftOut);
