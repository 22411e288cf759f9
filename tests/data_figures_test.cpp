// The time text and the accuracy rule.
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

}  // namespace
