// SPDX-License-Identifier: GPL-3.0-or-later
// Termination signals (SIGINT, SIGTERM, SIGHUP) as the user's close request, for both devices.
// The handler only raises a flag and writes to a pipe, so a wait that polls the pipe ends at
// once and no file write is cut short (SA_RESTART).
#pragma once

void installCloseSignals();
bool closeSignalPending();
void drainCloseSignalPipe();  // the pipe emptied, the flag left as it is
void clearCloseSignal();      // the flag down and the pipe emptied
int closeSignalFd();          // the pipe's read end to poll, -1 when there is none
