// SPDX-License-Identifier: GPL-3.0-or-later
// The error report: one line, "Error CODE [MODULE:LINE]", shown by the program's way of
// showing it (the box of error_box.cpp in the programs with a screen), else on standard output.
#include "app/error_report.h"

#include <cstdio>
#include <cstring>

#include "app/texts.h"

namespace {

ErrorShower shower = nullptr;

}  // namespace

void setErrorShower(ErrorShower show) { shower = show; }

void reportError(const char* sourceFile, int line, int code) {
  char module[13] = "";  // a source file's base name; the message then always fits
  if (sourceFile != nullptr) {
    size_t n = std::strcspn(sourceFile, ".");
    if (n >= sizeof(module)) n = sizeof(module) - 1;
    std::memcpy(module, sourceFile, n);
    module[n] = '\0';
  }
  char message[81];
  std::snprintf(message, sizeof(message), textOf(TextId::errorMessage), code, module, line);
  if (shower != nullptr) {
    shower(message);
    return;
  }
  std::printf("%s\n", message);
  std::fflush(stdout);
}
