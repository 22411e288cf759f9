// Library slots are opened just before a use and closed right after it.
#include "app/libraries.h"

#include "app/error_report.h"

int16_t useLibrary(ResourceLibrary& slot, int16_t flag) {
  int16_t rc = 0;
  if (flag == 1) {
    rc = openLibrary(1, slot.fileName, &slot.handle, slot.cache, sizeof(slot.cache));
  } else if (flag == 0) {
    rc = closeLibrary(&slot.handle);
  } else {
    return 0;
  }
  if (rc < 0) {
    reportError("gui.c", __LINE__, rc);
    return -1;
  }
  return 0;
}
