// The device notices of kit/notices.h.
#include "kit/notices.h"

#include "kit/device/device.h"

void kitLogError(const char* line) { deviceLogError(line); }

void kitFilesSaved() { deviceFilesSaved(); }
