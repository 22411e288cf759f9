// A small tour of the kit that both programs run until the application's own main loop is
// in place: a screen of bevel boxes, ROM text, circles, a polygon and the palette, a line that
// echoes typed keys, Tab to step through display types, Esc or closing the window to leave.
#pragma once

#include <cstdint>

// Runs the demo until Esc or a close request; returns the exit status (0, or 1 when no
// display type could be opened).
int runDemo();

// The display types Tab steps through, in order.
constexpr int16_t demoDisplayTypes[] = {37, 7, 5, 39, 40, 38};
