// SPDX-License-Identifier: GPL-3.0-or-later
// The figures both the exercise and the statistics show.
#pragma once

#include <cstdint>

// "hh:mm:ss" into out (9 bytes with the terminator); hours above 99 show 99:59:59.
void formatDuration(uint32_t seconds, char out[9]);
// The accuracy in whole percent of `keys` with `errors`: truncated, at most 100, never below 0.
int16_t accuracyPercent(uint64_t keys, uint64_t errors);
// Words typed: five keys typed right make a word; none when errors reach the keys.
uint32_t typedWords(uint32_t keys, uint32_t errors);
// Words per minute over whole seconds, truncated: typedWords * 60 / seconds, 0 when no second
// has passed, at most 65535 (the top of the speed fields).
uint16_t wordsPerMinute(uint64_t keys, uint64_t errors, uint64_t seconds);
