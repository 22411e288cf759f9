// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's table, in the order of app/texts.def.
#include "app/texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// TextId expands the same list, so each text's position here equals its enumerator's value and
// textOf can index directly.
const char* const entries[] = {
#define QUILLKEY_TEXT(name, text) text,
#include "app/texts.def"
#undef QUILLKEY_TEXT
};

}  // namespace

const char* textOf(TextId name) { return entries[static_cast<uint16_t>(name)]; }

int16_t textColumns(const char* text) { return static_cast<int16_t>(std::strlen(text)); }

std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy, taken before it.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A failed format (negative n) gives an empty string.
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The size includes the terminator: "%d" with 42 gives n = 2 and a limit of 3.
  if (n > 0) std::vsnprintf(&out[0], out.size() + 1, format, again);
  va_end(again);
  return out;
}
