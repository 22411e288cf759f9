// Code page 437, the character set of the ROM font and of every text the program types: the
// letters beyond ASCII (ä ö ü ß é ñ ...) are its bytes 128..255.
#pragma once

#include <cstdint>

// The Unicode code point of each byte 128..255.
extern const uint16_t cp437High[128];

// The byte of a code point: ASCII as itself, 0 when code page 437 has no such character.
uint8_t cp437FromUnicode(uint32_t codePoint);
uint32_t cp437ToUnicode(uint8_t byte);

bool cp437IsLetter(uint8_t byte);
// The other case of a letter where code page 437 has it (ä <-> Ä, but à stays à); any other
// byte comes back as it is.
uint8_t cp437Lower(uint8_t byte);
uint8_t cp437Upper(uint8_t byte);
