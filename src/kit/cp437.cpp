// Code page 437: its letters and their cases.
#include "kit/cp437.h"

namespace {

// The case pairs of the upper half (lower, upper); the other letters have one case here.
constexpr uint8_t casePairs[][2] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                    {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

}  // namespace

bool cp437IsLetter(uint8_t byte) {
  if (byte < 128) return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
  // The accented letters, the Spanish ordinals aside, and the sharp s.
  return (byte <= 0xA5 && (byte < 0x9B || byte > 0x9F)) || byte == 0xE1;
}

uint8_t cp437Lower(uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return static_cast<uint8_t>(byte + 32);
  for (const auto& pair : casePairs)
    if (byte == pair[1]) return pair[0];
  return byte;
}

uint8_t cp437Upper(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<uint8_t>(byte - 32);
  for (const auto& pair : casePairs)
    if (byte == pair[0]) return pair[1];
  return byte;
}
