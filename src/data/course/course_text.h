// SPDX-License-Identifier: GPL-3.0-or-later
// The text rules a course is made by, shared by quillkey-pack and the program (which makes a
// course the page lacks): the sizes of a lesson's members, lines, code page 437 from UTF-8
// and 8.3 member names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t exerciseTitleWidth = 25;
constexpr size_t exerciseDescriptionWidth = 80;
constexpr size_t exercisePictureWidth = 12;
constexpr size_t exerciseHeaderSize = 117;
constexpr size_t exerciseBufferSize = 3096;  // the program's text buffer, NUL included
constexpr size_t exerciseMaxBody = exerciseBufferSize - 1 - exerciseHeaderSize;  // 2,978
constexpr size_t iniLineWidth = 79;
constexpr size_t iniLineSize = 81;

// Splits a text file into lines at LF, dropping a CR before it; a final LF ends the last line
// rather than starting an empty one.
std::vector<std::string> splitLines(const std::vector<uint8_t>& text);
std::vector<std::string> splitLines(const std::string& text);

// A text of UTF-8 in code page 437 bytes; false when a character has no place there (a
// control character, a curly quote, the euro sign).
bool utf8ToCp437(const std::string& text, std::string& out);

// The 12-character directory form of a DOS name ("INFO    .INI"), upper case; false (with a
// reason) when the name does not fit 8.3 or holds a character DOS does not allow.
bool dosStoredName(const std::string& name, std::string& stored, std::string& error);
