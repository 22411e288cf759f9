// SPDX-License-Identifier: GPL-3.0-or-later
// The device notices of kit/notices.h.
#include "kit/notices.h"

#include "kit/device/device.h"

void kitLogError(const char* line) { deviceLogError(line); }

void kitFilesSaved() { deviceFilesSaved(); }
