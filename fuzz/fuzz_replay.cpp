// SPDX-License-Identifier: GPL-3.0-or-later
// The replay script parser on arbitrary text. Besides the sanitizers, it checks what a script
// may never do: take more steps than it has bytes, leave a key without presses or with more
// than a repeat allows, or put a byte in a message that is not printable ASCII.
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/device/replay_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ReplayStep> steps;
  std::string error;
  int16_t rc = parseReplayScript(text, &steps, &error);
  if (rc != 0 && rc != -1) std::abort();
  if (steps.size() > size) std::abort();
  for (const ReplayStep& s : steps) {
    if (s.op == ReplayOp::Key && s.text.empty() && (s.repeat < 1 || s.repeat > 10000)) std::abort();
    if (!s.text.empty() && s.repeat != s.text.size()) std::abort();
    if (s.op != ReplayOp::Key && s.repeat != 1) std::abort();
  }
  if (rc == 0 && !error.empty()) std::abort();
  for (char c : error) {
    if (c < 0x20 || c > 0x7E) std::abort();
  }
  return 0;
}
