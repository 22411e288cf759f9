// The letters of code page 437 and their cases, for the drills' words: the letters beyond
// ASCII (a-umlaut, sharp s, e-acute, n-tilde ...) are its bytes 128..165 and 225. The
// conversions to and from Unicode are in kit/layout.h.
#pragma once

#include <cstdint>

bool cp437IsLetter(uint8_t byte);
// The other case of a letter where code page 437 has it (a-umlaut and its capital, but
// a-grave has no capital there); any other byte comes back as it is.
uint8_t cp437Lower(uint8_t byte);
uint8_t cp437Upper(uint8_t byte);
