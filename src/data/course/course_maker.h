// SPDX-License-Identifier: GPL-3.0-or-later
// A course made from a keyboard layout and a ranked word table, with the shape of the
// hand-written course (its lessons, the 26 reinforcement lessons, the Weak keys word list), all
// in memory: quillkey-pack makes the build's course files with it, and the program the course
// a folder lacks. The same inputs give the same library, byte for byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/layout.h"

struct CourseInputs {
  std::string language;  // the column of the wording table, "en", "de" ...
  // The texts of content/words: the ranked words (LANG.txt), the wording table (wording.tsv)
  // and the leave-out list (LANG-left-out.lst; may be empty).
  std::string words, wording, leaveOut;
  // What an error calls the layout and the texts (their file names).
  std::string layoutName = "layout", wordingName = "wording.tsv",
              leaveOutName = "left-out list";
};

struct MadeCourse {
  std::vector<uint8_t> library;                // the .GXL file
  std::string keys;                            // a line a lesson: member, kind, its new keys
  std::map<std::string, std::string> sources;  // each lesson's text in UTF-8, to look at
};

// False with a one-line reason (naming the input at fault) when a text cannot be read or the
// course cannot be made of them.
bool makeCourse(const KeyLayout& layout, const CourseInputs& in, MadeCourse& out,
                std::string& error);
