// SPDX-License-Identifier: GPL-3.0-or-later
// The volume dialog and the preference lists: one tick list per row of the preference table
// (data/preferences.h), built at every main menu call with the current values ticked, and
// written back into the learner's preferences (and the volume into the context's library
// slots) when the call ends.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "data/preferences.h"
#include "ui/lists.h"

extern SelectionList volumeList;

// The list of the preference row of this name (for the Test length, shown at a Guided Test).
SelectionList& preferenceList(const char* name);
// The list of a row of the table.
SelectionList& preferenceList(const PreferenceRow& row);

// 0, or uiErrNoMemory at the first list that cannot be created (those built so far stay).
int16_t buildPreferenceLists(AppContext& ctx);
// The "Select Volume" dialog in the middle of the screen: 1 when a volume was confirmed (the
// practice and photo library names are rebuilt at once), 2 or 3 when it was cancelled.
int16_t selectVolume(AppContext& ctx);
// One row's tick written back into the preferences now (a Guidance chosen holds at once).
void storePreference(const AppContext& ctx, const PreferenceRow& row);
// Writes the ticks back into the preferences and the context, and frees every list.
void storePreferences(AppContext& ctx);
// The three digits after the first four characters of a name ("PRAC007.GXL" -> 7); 0 when
// there are none.
int16_t numberInName(const char* name);
