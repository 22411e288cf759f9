// SPDX-License-Identifier: GPL-3.0-or-later
// What the layers above tell the device without drawing anything: an error line for a log
// the device keeps, and that a learner's file was saved. The browser device acts on both
// (its console, its storage); the desktop devices do nothing. No graphics: a program that
// only reads and writes files links this part of the kit alone.
#pragma once

// The line an error box shows, for the device's log.
void kitLogError(const char* line);
// A learner's file is in place: a device that keeps the folder elsewhere stores it now.
void kitFilesSaved();
