// The catalogue's table, in the order of app/texts.def.
#include "app/texts.h"

#include <cstring>

namespace {

const char* const entries[] = {
#define QUILLKEY_TEXT(name, text) text,
#include "app/texts.def"
#undef QUILLKEY_TEXT
};

}  // namespace

const char* textOf(Text name) { return entries[static_cast<uint16_t>(name)]; }

int16_t textColumns(const char* text) { return static_cast<int16_t>(std::strlen(text)); }
