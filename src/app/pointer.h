// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse pointer around drawing: every screen hides it before drawing where it may be and
// shows it again after, so that nothing is drawn over or under it.
#pragma once

#include <cstdint>

// present: 1 when the kit found a mouse (then the pointer is made visible); spare is cleared.
void initPointer(int16_t& present, int16_t& spare);
// Nested as the kit's cursor calls are; nothing without a mouse.
void showPointer(int16_t present);
void hidePointer(int16_t present);
