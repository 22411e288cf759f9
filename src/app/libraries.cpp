// SPDX-License-Identifier: GPL-3.0-or-later
// Library slots are opened just before a use and closed right after it.
#include "app/libraries.h"

#include <string>

#include "app/error_report.h"
#include "app/files.h"

int16_t useLibrary(ResourceLibrary& slot, int16_t flag) {
  int16_t rc = 0;
  if (flag == 1) {
    // The slot holds a bare name; the file may sit in the working directory, beside the
    // program or in the installed share folder. One found nowhere fails as the bare name.
    const std::string path = findResourceFile(slot.fileName);
    rc = openLibrary(1, path.empty() ? slot.fileName : path.c_str(), &slot.handle, slot.cache,
                     sizeof(slot.cache));
  } else if (flag == 0) {
    rc = closeLibrary(&slot.handle);
  } else {
    return 0;
  }
  if (rc < 0) {
    reportError(moduleGraphics, __LINE__, rc);
    return -1;
  }
  return 0;
}
