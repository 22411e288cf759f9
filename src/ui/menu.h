// The main menu and its submenus and dialogs.
#pragma once

#include <cstdint>

#include "app/context.h"

// Menu result codes: 3 leave, 4 Lesson, 5 Practice, 6 Test, 7 Statistic (exerciseFile set for
// 4 to 6), -1 failure; any other value: nothing to start.
int16_t chooseActivity(AppContext& ctx, int16_t pass);
