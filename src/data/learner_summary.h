// SPDX-License-Identifier: GPL-3.0-or-later
// What the question "who is typing" shows of each learner: the last day they typed and their
// speed, read from their own files without changing them.
#pragma once

#include <cstdint>
#include <string>

struct LearnerSummary {
  std::string lastDay;   // "YYYY-MM-DD" of the last exercise; "" when none is known
  int16_t speedWpm = 0;  // the average speed of "USER.DAT"
};

// The learner in `folder`. The journal gives the last day; without one (a browser, or a
// journal that cannot be read) the day "USER.DAT" was last saved with some time typed.
LearnerSummary summariseLearner(const std::string& folder);
// The line of the list: the name, then the day and the speed in columns ("-" when none).
std::string learnerListLine(const std::string& name, const LearnerSummary& s);
