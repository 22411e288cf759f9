// SPDX-License-Identifier: GPL-3.0-or-later
// Headless device: no window and no sound. Input comes from a replay script, time is virtual
// (it moves only through the script's waits and gaps and the program's own delays and idle
// polls), and `snap` writes the framebuffer as an indexed PNG. So a run is fast and gives the
// same pixels and files every time. With --realtime the wall clock is used instead.
//
// Without deviceInit (as in the unit tests) there is no script: polls just move the clock.
#include "kit/device/headless.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kit/device/close_signals.h"
#include "kit/device/device.h"
#include "kit/device/output_file.h"
#include "kit/device/png_writer.h"
#include "kit/device/replay_script.h"
#include "kit/kit_internal.h"

namespace {

constexpr const char* programName = "quillkey-replay";
// How long the program must have been asking for input with nothing left unread before a
// snapshot: long enough for a polled loop to draw what the last key did.
constexpr uint32_t snapSettleMs = 50;
constexpr uint32_t snapGiveUpMs = replaySnapGiveUpMs;  // unread keys: snap anyway after this
// Input queries in a row, with nothing unread and nothing newly shown, after which a program
// that waits for input is taken to have drawn all it will: a query that only drops keys typed
// too early comes once, a waiting loop keeps asking.
constexpr uint32_t snapSettleQueries = 16;
// Queries answered at once while a snapshot waits, before the clock is let go again (a
// program that keeps asking but never settles still reaches the time-based rules).
constexpr uint32_t snapHeldQueriesMax = 100000;
constexpr uint32_t closeGraceMs = 60000;    // after a close request the program must end
constexpr uint32_t noNextEvent = 0xFFFFFFFFu;
constexpr int keyHoldLimit = 16;            // below the kit's buffer size

struct Headless {
  bool scripted = false;
  bool realtime = false;
  std::string scriptPath;
  std::vector<ReplayStep> steps;
  size_t next = 0;                  // the first step not yet carried out
  uint32_t pressed = 0;             // presses of a repeated key step already made
  uint32_t virtualNow = 0;
  int64_t calendarBase = replayDefaultEpochMs;  // the calendar at clock time calendarSetAt
  uint32_t calendarSetAt = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  uint32_t schedule = 0;            // when the next timed step happens
  uint32_t gap = replayDefaultGapMs;
  bool releasePending = false;
  int releaseButton = 0;
  uint32_t releaseAt = 0;
  bool snapDue = false;             // the next step is a snap and all before it is delivered
  uint32_t snapDueSince = 0;
  bool settling = false;            // the program asks for input with nothing unread
  uint32_t settleSince = 0;
  uint32_t quietQueries = 0;        // input queries in a row with nothing unread or drawn
  uint32_t heldQueries = 0;         // of them, answered without moving the clock
  bool settled = false;             // quietQueries reached: the due snapshot may be taken
  std::string failure;              // a script error after the start: reported, then exit 2
  bool closePosted = false;
  uint32_t closeAt = 0;
  uint32_t stalledPumps = 0;
  long presents = 0;
  std::vector<KitRect> lastPresent;
  bool lastPalette = false;
  // The system's keyboard of a `keyboard` line (none: the US one), and its dead key waiting.
  bool haveKeyboard = false;
  KeyLayout keyboard;
  uint16_t pendingDead = 0;
};
Headless dev;

// The `keyboard` line's file; false with the reason in dev.failure.
bool loadKeyboard(const ReplayStep& s) {
  std::FILE* f = std::fopen(s.file.c_str(), "rb");
  std::string text;
  if (f != nullptr) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  char error[128] = "cannot be read";
  if (f == nullptr || parseKeyLayout(text.data(), text.size(), &dev.keyboard, error,
                                     sizeof error) != 0) {
    dev.failure = s.file + ": " + error;
    return false;
  }
  dev.haveKeyboard = true;
  dev.pendingDead = 0;
  return true;
}

// A press as a window system delivers it: the physical key with the character the system's
// keyboard gives it (nothing for a dead key, the composed letter after one). While the kit
// types by its own layout it gets the key and the modifiers alone, as the window device
// sends them.
void postPress(const ReplayStep& key) {
  const bool typingKey = key.pcScan == scanSpaceBar ||
                         layoutKey(dev.haveKeyboard ? dev.keyboard : usKeyLayout(), key.pcScan);
  if (kitTypingLayoutActive() && typingKey) {
    kitPostKey(key.pcScan, key.mods, 0);
    return;
  }
  if (!key.physical && !dev.haveKeyboard) {
    kitPostKey(key.pcScan, key.mods, key.ch);
    return;
  }
  const KeyLayout& l = dev.haveKeyboard ? dev.keyboard : usKeyLayout();
  if (!typingKey || (key.mods & (kitModCtrl | kitModAlt))) {
    kitPostKey(key.pcScan, key.mods, 0);
    return;
  }
  const uint8_t layer = static_cast<uint8_t>(((key.mods & kitModShift) ? layerShift : 0) +
                                             ((key.mods & kitModAltGr) ? layerAltGr : 0));
  uint8_t out[2];
  const int n = layoutType(l, key.pcScan, layer, &dev.pendingDead, out);
  if (n == 0) kitNoteEvent();
  for (int i = 0; i < n; ++i)
    kitPostKey(key.pcScan, static_cast<uint16_t>(key.mods & kitModShift), out[i]);
}

// A termination signal is a close request, as in the window program.
void takeSignal(uint32_t t) {
  if (!closeSignalPending() || dev.closePosted) return;
  kitPostClose();
  dev.closePosted = true;
  dev.closeAt = t;
}

void sleepUntilSignal(uint32_t ms) {
  if (closeSignalFd() < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  pollfd p = {closeSignalFd(), POLLIN, 0};
  if (!closeSignalPending() && poll(&p, 1, static_cast<int>(ms)) > 0) drainCloseSignalPipe();
}

uint32_t now() {
  if (!dev.realtime) return dev.virtualNow;
  auto spent = std::chrono::steady_clock::now() - dev.start;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
}

// A snapshot that cannot be taken once the program runs: the program is closed as by the
// user, so it saves and gives the lock back, and the replay then ends with 2.
void failAfterStart(const std::string& message) {
  if (!dev.failure.empty()) return;
  dev.failure = message;
  std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
  dev.next = dev.steps.size();
  if (!dev.closePosted) {
    kitPostClose();
    dev.closePosted = true;
    dev.closeAt = now();
  }
}

[[noreturn]] void fail(int status, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
  std::fflush(stdout);
  std::exit(status);
}

std::string where(const ReplayStep& s) {
  return dev.scriptPath + ":" + std::to_string(s.line);
}

void moveTo(const ReplayStep& s) {
  kitPostMouseMotion(replayToPixels(s.x, kitScreen.width, replayWorldWidth),
                     replayToPixels(s.y, kitScreen.height, replayWorldHeight));
}

// False after a failure (the program is then being closed).
bool takeSnap(const ReplayStep& s) {
  if (kitScreen.pixels == nullptr) {
    failAfterStart(where(s) + ": snap " + s.file + ": the program is not in graphics mode");
    return false;
  }
  std::string error;
  // The framebuffer as the program drew it; the pointer exists only on a real screen.
  if (writeIndexedPng(s.file, kitScreen.pixels, kitScreen.width, kitScreen.height,
                      kitScreen.width, kitScreen.palette, 256, &error) != 0) {
    failAfterStart(where(s) + ": snap failed: " + error);
    return false;
  }
  return true;
}

// The program is ready for a snapshot once it has been asking for input, with every earlier
// key read, for a little while (or, with keys left unread, after a long while).
bool snapReady(const ReplayStep& s, uint32_t t) {
  if (dev.settled) return true;
  if (!dev.snapDue) {
    dev.snapDue = true;
    dev.snapDueSince = t;
    dev.settling = false;
  }
  if (kitInputQuery > 0 && kitPendingKeys() == 0) {
    if (!dev.settling) {
      dev.settling = true;
      dev.settleSince = t;
    }
    if (t - dev.settleSince >= snapSettleMs) return true;
  } else if (kitPendingKeys() > 0) {
    dev.settling = false;
  }
  if (t - dev.snapDueSince >= snapGiveUpMs) {
    if (kitPendingKeys() > 0)
      std::fprintf(stderr, "%s: %s: %d key(s) still unread after %u ms; snapping anyway\n",
                   programName, where(s).c_str(), kitPendingKeys(), snapGiveUpMs);
    else
      std::fprintf(stderr, "%s: %s: no input asked for in %u ms; snapping anyway\n",
                   programName, where(s).c_str(), snapGiveUpMs);
    return true;
  }
  return false;
}

// Keys typed faster than the program reads them wait here rather than overflow the kit's
// buffer: a script never loses a key.
bool keysHeld() { return kitPendingKeys() >= keyHoldLimit; }

// Carries out every step that is due at time t. True when an event reached the kit.
bool advance(uint32_t t) {
  bool delivered = false;
  if (dev.releasePending && dev.releaseAt <= t) {
    kitPostMouseButton(dev.releaseButton, 0);
    dev.releasePending = false;
    delivered = true;
  }
  while (dev.next < dev.steps.size()) {
    const ReplayStep& s = dev.steps[dev.next];
    bool timed = s.op == ReplayOp::Key || s.op == ReplayOp::Move || s.op == ReplayOp::Click ||
                 s.op == ReplayOp::Wheel || s.op == ReplayOp::Close;
    if (timed && dev.schedule > t) break;
    switch (s.op) {
      case ReplayOp::Wait: dev.schedule += s.ms; break;
      case ReplayOp::Gap: dev.gap = s.ms; break;
      case ReplayOp::Key:
        if (keysHeld()) return delivered;
        {
          ReplayStep key;
          replayKeyPress(s, dev.pressed, &key);
          postPress(key);
        }
        dev.schedule += dev.gap;
        delivered = true;
        if (++dev.pressed < s.repeat) continue;  // the same step again, a gap later
        dev.pressed = 0;
        break;
      case ReplayOp::Move:
        moveTo(s);
        delivered = true;
        break;
      case ReplayOp::Click:
        if (dev.releasePending) return delivered;  // the earlier click is still held
        moveTo(s);
        kitPostMouseButton(s.button, 1);
        dev.releasePending = true;
        dev.releaseButton = s.button;
        dev.releaseAt = dev.schedule + replayClickHoldMs;
        dev.schedule += replayClickHoldMs + dev.gap;
        delivered = true;
        break;
      case ReplayOp::Wheel:
        kitPostMouseWheel(s.steps);
        dev.schedule += dev.gap;
        delivered = true;
        break;
      case ReplayOp::Snap:
        if (dev.releasePending || !snapReady(s, t)) return delivered;
        if (!takeSnap(s)) return true;
        dev.snapDue = false;
        dev.settled = false;
        dev.quietQueries = dev.heldQueries = 0;
        // What follows a snapshot is timed from the moment it was taken.
        if (dev.schedule < t) dev.schedule = t;
        break;
      case ReplayOp::Keyboard:
        if (!loadKeyboard(s)) return delivered;
        break;
      case ReplayOp::Date:
        dev.calendarBase = s.epochMs;
        dev.calendarSetAt = t;
        break;
      case ReplayOp::Close:
        if (!dev.closePosted) {
          kitPostClose();
          dev.closePosted = true;
          dev.closeAt = t;
        }
        delivered = true;
        break;
    }
    ++dev.next;
  }
  // A finished script is a user who closes the window, once its last wait or gap is over.
  if (dev.next == dev.steps.size() && !dev.releasePending && !dev.closePosted &&
      dev.schedule <= t) {
    kitPostClose();
    dev.closePosted = true;
    dev.closeAt = t;
    delivered = true;
  }
  return delivered;
}

// When the next timed event is due. advance() has already carried out every step it could,
// so the next step is timed at the schedule, or a snapshot that waits for the program.
uint32_t nextEventTime() {
  uint32_t at = dev.releasePending ? dev.releaseAt : noNextEvent;
  bool atEnd = dev.next == dev.steps.size();
  ReplayOp op = atEnd ? ReplayOp::Close : dev.steps[dev.next].op;
  bool timed = atEnd ? !dev.closePosted
                     : op != ReplayOp::Snap && !(op == ReplayOp::Key && keysHeld());
  if (timed && dev.schedule < at) at = dev.schedule;
  return at;
}

// A snapshot is due and the program asks for input with nothing unread: the query is answered
// at once, without moving the clock, until enough of them in a row show that the program waits
// (then the snapshot is taken). So a snapshot never changes the time the program sees, even
// where it would sleep for an hour until the learner's next key. True when it held the query.
bool holdForSnap(uint32_t t) {
  if (!dev.scripted || dev.realtime || dev.next >= dev.steps.size() ||
      dev.steps[dev.next].op != ReplayOp::Snap || dev.releasePending)
    return false;
  if (kitInputQuery == 0 || kitPendingKeys() > 0) {
    dev.quietQueries = 0;
    return false;
  }
  if (dev.heldQueries >= snapHeldQueriesMax) return false;
  ++dev.heldQueries;
  if (++dev.quietQueries >= snapSettleQueries) {
    dev.settled = true;
    advance(t);
  }
  return true;
}

void checkCloseGrace(uint32_t t) {
  if (dev.closePosted && t - dev.closeAt > closeGraceMs)
    fail(3, "the program did not end within " + std::to_string(closeGraceMs / 1000) +
                " s of the close request");
}

}  // namespace

long headlessPresentCount() { return dev.presents; }

int headlessLastPresent(KitRect* out, int max, bool* paletteChanged) {
  int n = static_cast<int>(dev.lastPresent.size());
  for (int i = 0; i < n && i < max; ++i) out[i] = dev.lastPresent[i];
  if (paletteChanged) *paletteChanged = dev.lastPalette;
  return n;
}

// The program takes --learner NAME out of the command line before the device reads it.
static const std::string replayUsage =
    " (usage: quillkey-replay SCRIPT [--realtime] [--learner NAME])";

int deviceInit(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--realtime") {
      dev.realtime = true;
      // Real time reads the real calendar, until a `date` line says otherwise.
      dev.calendarBase = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    } else if (a.size() > 1 && a[0] == '-') {
      fail(2, "unknown option " + a + replayUsage);
    } else if (dev.scriptPath.empty()) {
      dev.scriptPath = a;
    } else {
      fail(2, "more than one script given" + replayUsage);
    }
  }
  if (dev.scriptPath.empty()) fail(2, "no script given" + replayUsage);
  std::string text, error;
  if (readReplayScript(dev.scriptPath, &text, &error) != 0) fail(2, error);
  if (parseReplayScript(text, &dev.steps, &error) != 0)
    fail(2, dev.scriptPath + ":" + error);
  installCloseSignals();
  // A snapshot into a FIFO that nobody reads must not outlast a close request.
  outputWaitGivenUp = closeSignalPending;
  dev.scripted = true;
  dev.start = std::chrono::steady_clock::now();
  dev.schedule = now();  // the script's times count from here
  return 0;
}

int deviceOpen(int, int) { return 0; }

void deviceClose() {}

void devicePresent(const uint8_t*, int, int, const uint8_t*, const KitRect* dirty, int count,
                   bool paletteChanged) {
  ++dev.presents;
  dev.quietQueries = 0;  // something new is shown: the program is still drawing
  dev.lastPresent.assign(dirty, dirty + (count > 0 ? count : 0));
  dev.lastPalette = paletteChanged;
}

// A wait without limit lasts until the script's next event. With none timed (no script, a
// snapshot waiting for the program to settle, keys held back, or a close already sent) it
// lasts as long as the longest idle wait, so snapshots, held keys and the close grace still
// come due.
void devicePump(uint32_t timeoutMs) {
  uint32_t t = now();
  takeSignal(t);
  bool delivered = dev.scripted && advance(t);
  if (!delivered && timeoutMs > 0 && holdForSnap(t)) return;
  if (!delivered && timeoutMs > 0) {
    uint32_t wake = dev.scripted ? nextEventTime() : noNextEvent;
    uint32_t until = t + (timeoutMs == kitWaitForever ? kitIdleMaxMs : timeoutMs);
    if (timeoutMs == kitWaitForever && wake != noNextEvent) until = wake > t ? wake : t;
    if (wake != noNextEvent && wake < until) until = wake > t ? wake : t;
    if (dev.realtime) {
      if (until > t) sleepUntilSignal(until - t);
      t = now();
    } else {
      dev.virtualNow = until;
      t = until;
    }
    takeSignal(t);
    if (dev.scripted) advance(t);
  }
  if (!dev.realtime) {
    // A loop that polls without ever waiting would freeze virtual time; let it creep on.
    if (timeoutMs == 0 && !delivered) {
      if (++dev.stalledPumps >= 1000) {
        dev.stalledPumps = 0;
        ++dev.virtualNow;
      }
    } else {
      dev.stalledPumps = 0;
    }
  }
  checkCloseGrace(now());
}

uint32_t deviceTicks() { return now(); }

int64_t deviceCalendarMs() { return dev.calendarBase + (now() - dev.calendarSetAt); }

void deviceTone(uint16_t) {}

void devicePointerChanged() {}

// The kit already holds the new position; there is no real pointer to move.
void deviceWarpPointer(int, int) {}

void deviceShutdown() {
  // The program has ended as on a close; the script's error decides the status.
  if (!dev.failure.empty()) std::exit(2);
  for (size_t i = dev.next; i < dev.steps.size(); ++i) {
    if (dev.steps[i].op == ReplayOp::Snap) {
      std::fprintf(stderr, "%s: %s: the program ended before this snap\n", programName,
                   where(dev.steps[i]).c_str());
      break;
    }
  }
}

// A replay's keys are the US keyboard's, as its script names them, or those of its
// `keyboard` line (the first one, for the program's start).
uint32_t deviceKeyChar(uint8_t pcScan) {
  if (!dev.haveKeyboard) {
    for (const ReplayStep& s : dev.steps)
      if (s.op == ReplayOp::Keyboard) {
        if (!loadKeyboard(s)) return 0;
        break;
      }
  }
  const LayoutKey* k = layoutKey(dev.haveKeyboard ? dev.keyboard : usKeyLayout(), pcScan);
  if (k == nullptr || k->dead[layerPlain] != 0) return 0;
  return unicodeFromCp437(k->ch[layerPlain]);
}

// A replay's messages go to standard output already; it has nobody to show a box to.
void deviceShowMessage(const char*) {}

// A replay keeps no log beside the error box, and saves straight into the learner's folder.
void deviceLogError(const char*) {}
void deviceFilesSaved() {}
