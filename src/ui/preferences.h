// SPDX-License-Identifier: GPL-3.0-or-later
// The volume dialog and the five preference lists of the Option submenu. They are built from
// the context at every main menu call with the current values ticked, and written back into
// the context (values and file names) when the call ends.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "ui/lists.h"

extern SelectionList volumeList;
extern SelectionList introList;
extern SelectionList videoModeList;
extern SelectionList typeModeList;
extern SelectionList fontList;
extern SelectionList guidanceList;
// Guided: the length of the next Test (1, 3, 5 minutes, the whole passage).
extern SelectionList testLengthList;

// 0, or uiErrNoMemory at the first list that cannot be created (those built so far stay).
int16_t buildPreferenceLists(AppContext& ctx);
// The "Select Volume" dialog in the middle of the screen: 1 when a volume was confirmed (the
// practice and photo library names are rebuilt at once), 2 or 3 when it was cancelled.
int16_t selectVolume(AppContext& ctx);
// Writes the ticks back into the context and frees all nine lists.
void storePreferences(AppContext& ctx);
// The three digits after the first four characters of a name ("PRAC007.GXL" -> 7); 0 when
// there are none.
int16_t numberInName(const char* name);
