// The texts the learner reads: every message, title, label and help line of the screens,
// looked up by name. The entries are in app/texts.def, one line each, as the program shows
// them; a translation replaces that file's texts and nothing else, so a screen places a text
// by its measured width, never by the length of the English words.
#pragma once

#include <cstdint>

enum class Text : uint16_t {
#define QUILLKEY_TEXT(name, text) name,
#include "app/texts.def"
#undef QUILLKEY_TEXT
};

// The text named `name`.
const char* textOf(Text name);

// The character cells a text takes in a fixed-width font: one per byte (code page 437).
int16_t textColumns(const char* text);
