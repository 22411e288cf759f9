// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/device/close_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t signalled = 0;
int wakePipe[2] = {-1, -1};

void onSignal(int) {
  int saved = errno;
  signalled = 1;
  if (wakePipe[1] >= 0) {
    char b = 1;
    ssize_t n = write(wakePipe[1], &b, 1);  // a full pipe already holds a wake-up
    (void)n;
  }
  errno = saved;
}

}  // namespace

void installCloseSignals() {
  // Without a pipe a signal still raises the flag; it is then seen at the next poll.
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
    wakePipe[0] = wakePipe[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sa.sa_flags = SA_RESTART;  // file writes carry on: a save is never cut short by a signal
  sigemptyset(&sa.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored at start stays ignored: under nohup a hangup must not close the program.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

bool closeSignalPending() { return signalled != 0; }

void drainCloseSignalPipe() {
  char buf[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buf, sizeof buf) > 0) {
  }
}

void clearCloseSignal() {
  signalled = 0;
  drainCloseSignalPipe();
}

int closeSignalFd() { return wakePipe[0]; }
