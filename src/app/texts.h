// SPDX-License-Identifier: GPL-3.0-or-later
// The texts the learner reads: every message, title, label and help line of the screens,
// looked up by name. The entries are in app/texts.def, one line each, as the program shows
// them; a translation replaces that file's texts and nothing else, so a screen places a text
// by its measured width, never by the length of the English words.
#pragma once

#include <cstdint>
#include <string>

enum class TextId : uint16_t {
#define QUILLKEY_TEXT(name, text) name,
#include "app/texts.def"
#undef QUILLKEY_TEXT
};

// The text named `name`.
const char* textOf(TextId name);

// The character cells a text takes in a fixed-width font: one per byte (code page 437).
int16_t textColumns(const char* text);

// A text with its figures and names put in, as snprintf puts them (a format from textOf).
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
