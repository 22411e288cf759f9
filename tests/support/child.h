// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes of the tests: a program run through the shell with its status and output
// collected, and the check a forked child makes where a gtest failure would not reach the
// parent.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// In a child process: a failed condition prints itself and ends the child with status 1.
#define CHILD_CHECK(cond)                                                    \
  do {                                                                       \
    if (!(cond)) {                                                           \
      std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
      std::exit(1);                                                          \
    }                                                                        \
  } while (0)

namespace support {

struct ChildRun {
  int status = -1;  // the exit status; -1 when the child did not exit (a signal ended it)
  std::string out, err;
};

// `command` through sh, in `dir` when one is given. Standard output and error go to files
// outside `dir` (so that a test listing the folder does not see them) and are read back.
ChildRun runCommand(const std::string& command, const std::string& dir = "");

// A shell word that stands for `text` whatever it holds.
std::string shellQuote(const std::string& text);

}  // namespace support
