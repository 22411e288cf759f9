// SPDX-License-Identifier: GPL-3.0-or-later
// The time text, the accuracy and the speed rules.
#include <gtest/gtest.h>

#include "data/figures.h"

namespace {

TEST(FormatDuration, TwoDigitsPerFieldAndStopsAtTheTop) {
  const struct {
    uint32_t seconds;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},         {65, "00:01:05"},        {75, "00:01:15"},
      {3541, "00:59:01"},      {3599, "00:59:59"},      {3782, "01:03:02"},
      {359999, "99:59:59"},    {360000, "99:59:59"},    {4294967295u, "99:59:59"},
  };
  for (const auto& c : cases) {
    char out[9] = "xxxxxxxx";
    formatDuration(c.seconds, out);
    EXPECT_STREQ(out, c.text) << c.seconds;
  }
}

TEST(AccuracyPercent, TruncatedCappedAndNeverBelowZero) {
  const struct {
    uint32_t keys, errors;
    int16_t percent;
  } cases[] = {
      {200, 10, 94},  // 100 - 1000 / 190 = 94.7
      {600, 30, 94},  // 94.74
      {100, 33, 50},  // 50.7
      {100, 0, 100},
      {4294967295u, 0, 100},
      {100, 50, 0},   // exactly 0
      {100, 60, 0},   // -50: as many wrong as right is no accuracy, not 50
      {10, 6, 0},
      {100, 70, 0},   // -133
      {8, 6, 0},      // -200
      {5, 5, 0},      // errors equal to keys
      {5, 9, 0},      // more errors than keys
      {0, 0, 0},
      {4294967295u, 4294967294u, 0},  // far below zero, no overflow
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accuracyPercent(c.keys, c.errors), c.percent) << c.keys << " keys, " << c.errors;
  }
}

TEST(WordsPerMinute, FiveRightKeysAWordOverWholeSecondsTruncatedAndSaturating) {
  const struct {
    uint32_t keys, errors, seconds;
    uint32_t words;
    uint16_t wpm;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {100, 0, 0, 20, 0},        // no second has passed
      {4, 0, 60, 0, 0},          // not yet a word
      {5, 0, 60, 1, 1},
      {9, 0, 60, 1, 1},
      {10, 0, 60, 2, 2},
      {300, 50, 60, 50, 50},     // errors cost their keys
      {54, 4, 61, 10, 9},        // 9.8: truncated
      {115, 0, 23, 23, 60},      // exactly 60 (a floating division gave 59)
      {1380, 0, 23, 276, 720},
      {100, 100, 60, 0, 0},      // errors equal to keys
      {50, 60, 60, 0, 0},        // errors beyond the keys: no words, no wrap
      {5460, 0, 1, 1092, 65520},
      {5465, 0, 1, 1093, 65535},  // 65580: the top of the field
      {4294967295u, 0, 1, 858993459, 65535},
      {4294967295u, 0, 4294967295u, 858993459, 12},
      {4294967295u, 4294967295u, 1, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typedWords(c.keys, c.errors), c.words) << c.keys << " keys, " << c.errors;
    EXPECT_EQ(wordsPerMinute(c.keys, c.errors, c.seconds), c.wpm)
        << c.keys << " keys, " << c.errors << " errors, " << c.seconds << " s";
  }
}

}  // namespace
