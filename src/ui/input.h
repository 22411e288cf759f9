// The toolkit's input layer: keys and the mouse, and the pointer shown around drawing.
#pragma once

#include <cstdint>

// Mode 0: the waiting keystroke (scan code x 256 + character) or 0 at once; 1 waits for one;
// 2 drops every waiting keystroke first, then waits. A wait ends with 0 on a close request.
uint16_t getKeystroke(int16_t mode);
void initPointer(int16_t& present, int16_t& spare);
void showPointer(int16_t present);
void hidePointer(int16_t present);
