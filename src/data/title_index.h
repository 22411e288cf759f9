// SPDX-License-Identifier: GPL-3.0-or-later
// The lesson and practice titles, read from the "info.ini" member of their libraries.
#pragma once

#include <cstdint>

#include "app/context.h"

constexpr int titleListSize = 53;
struct TitleList {
  char titles[titleListSize][81];  // empty strings after the last title
};

extern TitleList lessonTitles;
extern TitleList practiceTitles;

// 0 when both lists are filled, -1 on failure. Reads the "[lesson]" section of the "info.ini"
// of ctx.libLesson and the "[practice]" section of that of ctx.libPractice, opening and
// closing both slots with useLibrary. An index without its header gives an empty list (0); a
// failing read is reported (module tp20) and gives -1.
int16_t readTitleIndex(AppContext& ctx, TitleList& lessons, TitleList& practices);

// Reads `count` bytes of an index at `offset` into `buffer`: the bytes read (fewer at the end,
// 0 at the end), or a negative code (-35: the offset is beyond the end, taken as 0 bytes).
using IndexReader = int32_t (*)(void* source, uint32_t offset, uint16_t count, void* buffer);
// One section into `list` (cleared first): the titles after the line `header`, up to an empty
// line, a line starting with a blank or '[', the end of the index or 53 titles. 0, or the
// reader's negative code.
int32_t readTitleSection(IndexReader read, void* source, const char* header, TitleList& list);
// Titles before the first empty entry.
int16_t countTitles(const TitleList& list);
// Turns the trailing blanks of a zero-terminated string into zero bytes.
void trimTrailingBlanks(char* text);
