// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and closing a resource library slot around one use.
#pragma once

#include <cstdint>

#include "app/context.h"

// flag 1 opens the slot's library through its 64-byte cache, 0 closes it; a failure is
// reported and gives -1. Any other flag does nothing and gives 0.
int16_t useLibrary(ResourceLibrary& slot, int16_t flag);
