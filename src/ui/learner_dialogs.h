// SPDX-License-Identifier: GPL-3.0-or-later
// "Who is typing?": the list of learners shown at start when a folder has two or more, and
// from the Option submenu's LearnerEntry item; with it the boxes that take a new name and ask
// before a learner is removed. Every wait here ends on a close request.
#pragma once

#include <cstdint>
#include <string>

#include "app/learners.h"

// What the question ended with.
enum : int16_t {
  whoChosen = 1,     // `chosen` is the learner who types now
  whoCancelled = 2,  // Esc or Cancel: nobody chosen
  whoClosed = 3,     // a close request
};

// The learners of `base` by name with their last day and speed (the one in `highlighted`, a
// folder, highlighted), then "New learner", "Rename a learner" and "Remove a learner". A new
// learner is made at once (in a folder of one learner, whose files then become `firstName`'s
// after that name is asked); a learner typing in another window cannot be renamed or removed.
int16_t askWhoIsTyping(const std::string& base, const std::string& highlighted,
                       LearnerEntry& chosen);
// The shown name of the learner typing, when the folder holds learners ("" for a folder of
// one learner: nothing is shown).
extern std::string menuLearnerName;
// The help band's note of whose figures the menu shows ("Ann's figures"), drawn at its right.
void drawLearnerNote(const std::string& name);
