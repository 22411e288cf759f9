// SPDX-License-Identifier: GPL-3.0-or-later
// The ranked word tables of content/words and the leave-out lists beside them, shared by the
// Weak keys word list (`words`) and the course generator (`course`).
#pragma once

#include <string>
#include <vector>

#include "pack_util.h"

// The words of a table in its order (most used first), each in code page 437, once; a word
// code page 437 cannot hold is skipped.
bool readRankedWords(const std::string& path, std::vector<std::string>& words, std::string& error);

// The words no lesson for learners of every age shows: one a line, "stem*" for every word
// starting with it, "#" a comment; matched without regard to case.
struct LeftOut {
  std::vector<std::string> words, stems;
  bool has(const std::string& word) const;
};
bool readLeftOut(const std::string& path, LeftOut& out, std::string& error);

std::string lowerCp437(const std::string& word);

// One line of WORDS.LST: "NN word\n", NN the first lesson by which the word can be typed.
void appendWordLine(Bytes& out, int lesson, const std::string& word);
// The line "--" that ends the everyday words (the table's first 10,000).
void appendEverydayEnd(Bytes& out);

// WORDS.LST from ranked words and the lesson by which each byte can be typed (0: never): the
// words of 2 to 9 letters the course can type, less the left-out ones; empty when none is.
Bytes wordListOf(const std::vector<std::string>& words, const int lessonOf[256],
                 const LeftOut& leftOut);
