// The millisecond timer, the two delays and the random generator. Time is whatever the device
// says it is (the wall clock, or the replay's virtual clock), so replays stay reproducible.
#include "kit/device/device.h"
#include "kit/kit_internal.h"

namespace {

struct TimerState {
  uint32_t start = 0;
  bool escapeAborts = false;
  uint32_t random = 0x2545F491u;  // a fixed start so a run without seedRandom still repeats
};
TimerState timer;

constexpr uint16_t escapeKeystroke = 0x011B;

}  // namespace

int16_t initTimer(int16_t mode) {
  if (mode != 1) return kitErrBadArg;
  timer.start = deviceTicks();
  return 0;
}

uint32_t readTimer() { return deviceTicks() - timer.start; }

int16_t setEscapeAbortsDelay(int16_t on) {
  int16_t old = timer.escapeAborts ? 1 : 0;
  timer.escapeAborts = on != 0;
  return old;
}

// Escape is left in the queue so that the caller can see why the delay ended.
int16_t delayMs(uint32_t ms) {
  uint32_t begin = deviceTicks();
  for (;;) {
    if (timer.escapeAborts && kitPeekKey() == escapeKeystroke) return 1;
    uint32_t spent = deviceTicks() - begin;
    if (spent >= ms) return 0;
    uint32_t left = ms - spent;
    kitPoll(left < kitIdleWaitMs() ? left : kitIdleWaitMs());
  }
}

int16_t waitMs(uint32_t ms) {
  uint32_t begin = deviceTicks();
  for (;;) {
    uint32_t spent = deviceTicks() - begin;
    if (spent >= ms) return 0;
    uint32_t left = ms - spent;
    kitPoll(left < kitIdleWaitMs() ? left : kitIdleWaitMs());
  }
}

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
