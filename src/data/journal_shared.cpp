// SPDX-License-Identifier: GPL-3.0-or-later
// What the exercise uses of the journal whether or not the journal is built: its time stamps
// and the per-character tally it collects while typing.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/journal.h"

std::string isoUtc(int64_t epochMs) {
  const time_t seconds = static_cast<time_t>(epochMs >= 0 ? epochMs / 1000 : (epochMs - 999) / 1000);
  const int ms = static_cast<int>(epochMs - static_cast<int64_t>(seconds) * 1000);
  tm t{};
  gmtime_r(&seconds, &t);
  char out[80];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
  return out;
}

void clearKeyTally(KeyTally& t) { std::memset(&t, 0, sizeof t); }
