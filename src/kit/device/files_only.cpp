// SPDX-License-Identifier: GPL-3.0-or-later
// The device of a program that only reads and writes the learner's files (quillkey-journal):
// no screen, no input, and the two notices of kit/notices.h do nothing, as on the desktop.
// Linking it with a part of the kit that draws fails, which keeps such a program free of the
// graphics kit.
#include "kit/device/device.h"

void deviceLogError(const char*) {}

void deviceFilesSaved() {}
