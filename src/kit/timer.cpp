// SPDX-License-Identifier: GPL-3.0-or-later
// The millisecond timer, the two delays and the random generator. Time is whatever the device
// says it is (the wall clock, or the replay's virtual clock), so replays stay reproducible.
#include "kit/device/device.h"
#include "kit/kit_internal.h"

namespace {

struct TimerState {
  uint32_t start = 0;
  bool escapeAborts = false;
  bool wakeSet = false;
  uint32_t wakeAt = 0;            // device ticks
  uint32_t random = 0x2545F491u;  // a fixed start so a run without seedRandom still repeats
};
TimerState timer;


}  // namespace

int16_t initTimer(int16_t mode) {
  if (mode != 1) return kitErrBadArg;
  timer.start = deviceTicks();
  return 0;
}

uint32_t readTimer() {
  kitNoteClockRead();
  return deviceTicks() - timer.start;
}

int16_t holdTimer(uint32_t ms) {
  timer.start += ms;
  return 0;
}

int64_t readCalendarMs() { return deviceCalendarMs(); }

int16_t setWakeTime(uint32_t timerMs) {
  uint32_t now = deviceTicks();
  uint32_t at = timer.start + timerMs;
  // Compared as a signed difference so that the 49-day wrap of the ticks does no harm.
  timer.wakeSet = static_cast<int32_t>(at - now) > 0;
  timer.wakeAt = at;
  return 0;
}

bool kitWakeTimeLeft(uint32_t* leftMs) {
  if (!timer.wakeSet) return false;
  int32_t left = static_cast<int32_t>(timer.wakeAt - deviceTicks());
  if (left <= 0) {
    timer.wakeSet = false;  // due: the usual rule again
    return false;
  }
  *leftMs = static_cast<uint32_t>(left);
  return true;
}

int16_t setEscapeAbortsDelay(int16_t on) {
  int16_t old = timer.escapeAborts ? 1 : 0;
  timer.escapeAborts = on != 0;
  return old;
}

namespace {

// The common loop of the two delays: 1 when it ended early (a close, or Escape when asked).
int16_t pause(uint32_t ms, bool escapeEnds) {
  uint32_t begin = deviceTicks();
  for (;;) {
    if (isCloseRequested()) return 1;
    if (escapeEnds && peekKey() == kitKeyEscape) return 1;
    uint32_t spent = deviceTicks() - begin;
    if (spent >= ms) return 0;
    uint32_t left = ms - spent;
    uint32_t idle = kitIdleWaitMs();
    kitPoll(left < idle ? left : idle);
  }
}

}  // namespace

// Escape is left in the queue so that the caller can see why the delay ended.
int16_t delayMs(uint32_t ms) { return pause(ms, timer.escapeAborts); }

int16_t waitMs(uint32_t ms) { return pause(ms, false); }

int16_t seedRandom(uint16_t seed) {
  // Spread the 16 bits over the whole state; xorshift must never hold 0.
  uint32_t s = (static_cast<uint32_t>(seed) * 0x9E3779B1u) ^ 0xA5A5A5A5u;
  timer.random = s != 0 ? s : 1;
  return 0;
}

// xorshift32, reduced without bias by rejecting the top partial range.
uint16_t randomBelow(uint16_t n) {
  if (n == 0) return 0;
  uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % n);
  uint32_t x;
  do {
    x = timer.random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    timer.random = x;
  } while (x >= limit);
  return static_cast<uint16_t>(x % n);
}
