// SPDX-License-Identifier: GPL-3.0-or-later
// The application context lives in static storage for the whole run.
#include "app/context.h"

AppContext appContext;
char exerciseFile[13];
int16_t guidedNextLesson = 0;
