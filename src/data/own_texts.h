// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's own texts: plain text files (.txt, UTF-8 or ASCII) in the TEXTS folder of the
// learner's folder become one more volume, "My Texts", whose practice library the program
// writes beside the learner's files (and writes again only when what it would hold changed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/texts.h"
#include "data/volumes.h"

constexpr const char* ownTextsFolder = "TEXTS";
extern const char* const ownTextsTitle;     // the volume's title, from the catalogue
constexpr size_t ownTextsMaxBody = 2978;    // the longest body a practice member holds
constexpr size_t ownTextsMaxWord = 30;      // longer runs are cut, so every word fits a row
constexpr size_t ownTextsMaxPractices = 50; // the lists show 53 rows
constexpr size_t ownTextsMaxRead = 256 * 1024;  // bytes read of one file

// The typeable ASCII of a file's bytes (UTF-8, or UTF-16 after its byte order mark): curly
// quotes, dashes, ellipses, other spaces and accented Latin letters become their ASCII forms
// (a capital spelt with two letters is "Oe", "Th" before a small letter), every other
// character is dropped (with the blank before it when a stop follows), line breaks and runs
// of blanks become single blanks, none at either end, and a word longer than ownTextsMaxWord
// is cut into pieces. binary is set (and "" returned) for characters no text file holds: NUL
// and the other control characters but tab, line feed, form feed and carriage return.
std::string typeableText(const uint8_t* bytes, size_t size, bool* binary);
// The text cut into practices of at most maxBody characters: after the last sentence end
// (". ", "! ", "? ", a closing quote or bracket allowed after the mark) that fits, else at
// the last blank, else at maxBody.
std::vector<std::string> cutPractices(const std::string& text, size_t maxBody = ownTextsMaxBody);

struct OwnTextFile {
  std::string name;  // as in the folder ("notes.txt")
  std::vector<uint8_t> bytes;
  int64_t mtime;     // seconds since 1970
  bool unreadable = false;  // it could not be opened or read
};
// The practice library of the files, in their order: "INFO.INI" (the titles) and one member
// "PRACnnn.TXT" per practice, titled after the file (with "(2)", "(3)" for its later parts),
// with no picture. Files that give no typeable text go to skipped, those that could not be
// read to unreadable (when given; else to skipped). false when no practice is left.
bool buildOwnTextsLibrary(const std::vector<OwnTextFile>& files, std::vector<uint8_t>& library,
                          std::vector<std::string>& skipped,
                          std::vector<std::string>* unreadable = nullptr);

// At start-up, after the catalogue is read: when TEXTS holds text files, their library
// "PRACnnn.GXL" (nnn the next volume number) is written in the learner's folder unless the one
// there already holds the same bytes, and the volume is added to table. The texts are read in
// order until the volume is full, each only as far as it is used, and only when one changed:
// "MYTEXTS.LST" beside the library keeps each text's size and time and the library's, and
// while they stand the library is taken as it is without reading a text. The names of files
// with no text go to ownTextsSkipped, of those that cannot be read to ownTextsUnreadable. A
// library that cannot be put in place leaves the volume out; that, or a TEXTS folder that
// cannot be read, is ownTextsProblem (said once with the names).
void addOwnTexts(VolumeEntry* table);
extern std::vector<std::string> ownTextsSkipped;
extern std::vector<std::string> ownTextsUnreadable;
extern std::string ownTextsProblem;
