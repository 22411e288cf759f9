// SPDX-License-Identifier: GPL-3.0-or-later
// The time text, the accuracy and the speed rules that the status panel, the results pages
// and the learner's record share.
#include "data/figures.h"

#include <cstdio>

void formatDuration(uint32_t seconds, char out[9]) {
  uint32_t hours = seconds / 3600;
  uint32_t minutes = seconds % 3600 / 60;
  uint32_t secs = seconds % 60;
  // The field has two digits: beyond them the clock stops at its top instead of starting over.
  if (hours > 99) hours = 99, minutes = 59, secs = 59;
  std::snprintf(out, 9, "%02u:%02u:%02u", static_cast<unsigned>(hours),
                static_cast<unsigned>(minutes), static_cast<unsigned>(secs));
}

int16_t accuracyPercent(uint64_t keys, uint64_t errors) {
  if (keys == 0 || keys <= errors) return 0;
  const double value = 100.0 - 100.0 * static_cast<double>(errors) / static_cast<double>(keys - errors);
  // More errors than correct keys is no accuracy at all: 0, never the size of the shortfall.
  if (value <= 0.0) return 0;
  const int32_t whole = static_cast<int32_t>(value);  // truncated toward zero
  return static_cast<int16_t>(whole > 100 ? 100 : whole);
}

uint32_t typedWords(uint32_t keys, uint32_t errors) {
  return keys >= errors ? (keys - errors) / 5 : 0;
}

uint16_t wordsPerMinute(uint64_t keys, uint64_t errors, uint64_t seconds) {
  if (seconds == 0) return 0;
  const uint64_t words = keys >= errors ? (keys - errors) / 5 : 0;
  const uint64_t wpm = words * 60 / seconds;
  return static_cast<uint16_t>(wpm > 65535 ? 65535 : wpm);
}
