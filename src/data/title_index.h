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

// 0 when both lists are filled, -1 on failure.
int16_t readTitleIndex(AppContext& ctx, TitleList& lessons, TitleList& practices);
// Titles before the first empty entry.
int16_t countTitles(const TitleList& list);
// Turns the trailing blanks of a zero-terminated string into zero bytes.
void trimTrailingBlanks(char* text);
