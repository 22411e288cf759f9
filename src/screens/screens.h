// SPDX-License-Identifier: GPL-3.0-or-later
// The introduction and the main screen.
#pragma once

#include <cstdint>

#include "app/context.h"

// 0, or -1 after a failure.
int16_t showIntroduction(AppContext& ctx);
int16_t showMainScreen(AppContext& ctx);
