// SPDX-License-Identifier: GPL-3.0-or-later
// Typing one line: keys are read, checked, echoed and counted; the clock, the status panel,
// the lit key and the finger dots follow. An echoed key draws only its own cells and the
// cursor; everything else is drawn only when what it shows changes.
#include <cstring>

#include "app/texts.h"
#include "exercise/exercise_internal.h"
#include "exercise/line_alignment.h"
#include "keyboard/keyboard.h"
#include "ui/hint_line.h"
#include "ui/input.h"

namespace {

struct Line {
  char text[maxTypedLine + 1];
  int16_t length;
  int16_t cursor;
  bool insertMode;
  bool clockRunning;
  uint8_t lastShown;
  // Guided only: the wrong key shown at the cursor (Drill), the alignment that colours a
  // Normal line, and whether the hint line says something to take back.
  uint8_t wrongShown;
  bool hintShown;
  uint8_t stepsShown;  // the character whose two presses the hint line shows, 0 for none
  LineAlignment align;
};

struct Call {
  int16_t x, y, lineLength, kind, linePosition, maxWidth;
  const char* expected;
  AppContext* ctx;
  UserRecord* tallies;
  bool drill;
  bool guided;
};

constexpr uint16_t keyPause = kitKeyF2;  // Guided

uint8_t expectedAt(const Call& c, int16_t i) {
  return i < c.lineLength ? static_cast<uint8_t>(c.expected[i]) : 0;
}

// Normal mode: one 8-pixel cell, white when it matches the text, red when it does not
// (Guided: light red, and matching follows the line's alignment).
void drawCell(const Call& c, const Line& l, int16_t i) {
  const uint8_t ch = i < l.length ? static_cast<uint8_t>(l.text[i]) : ' ';
  if (c.guided)
    setTextColour(i >= l.length || l.align.typedOk[i] ? kitWhite : kitLightRed, kitBlue);
  else
    setTextColour(ch == expectedAt(c, i) ? kitWhite : kitRed, kitBlue);
  drawChar(ch, static_cast<int16_t>(c.x + 8 * i), c.y);
}

// Drill mode: the character just appended, where drawing the whole typed text would put it.
void drawAppended(const Call& c, const Line& l) {
  const uint8_t ch = static_cast<uint8_t>(l.text[l.length - 1]);
  const int16_t w = measureChar(ch);
  if (w < 0) return;
  drawChar(ch, static_cast<int16_t>(c.x + measureRun(l.text, l.length) - w), c.y);
}

void cursor(const Call& c, const Line& l, int16_t on) {
  drawLineCursor(c.x, c.y, l.cursor, l.length, on, l.text, c.kind, *c.ctx);
}

void beep() {
  startTone(650);
  waitMs(20);
  stopTone();
}

void addTally(UserRecord& tallies, uint8_t expected) {
  const int upper = expected >= 'a' && expected <= 'z' ? expected - 32 : expected;
  if (upper >= 'A' && upper <= 'Z') ++tallies.letterErrors[upper - 'A'];
}

bool isEditingKey(uint16_t key) {
  switch (key) {
    case kitKeyEscape:
    case kitKeyInsert:
    case kitKeyBackspace:
    case kitKeyLeft:
    case kitKeyRight:
    case kitKeyEnd:
    case kitKeyHome:
    case kitKeyDelete:
    case kitKeyEnter: return true;
    default: return false;
  }
}

// Takes the waiting key, or waits for input: while the clock runs on a screen that shows it,
// no longer than the clock's next whole second. A pending key is taken without waiting.
uint16_t nextKey(const Call& c, const Line& l) {
  if (l.clockRunning && !kindRow(c.kind).keyboard)
    setWakeTime((readTimer() / 1000 + 1) * 1000);
  else
    setWakeTime(readTimer() + 3600000u);  // nothing on the screen follows the clock
  return getKeystroke(0);
}

// A click on the "Exit" button. The press is collected once the button is let go.
bool exitClicked(const Call& c) {
  AppContext& ctx = *c.ctx;
  if (!ctx.mousePresent || (peekMouseButtons() & 1) == 0) return false;
  int16_t count = 0, px = 0, py = 0;
  do {
    getButtonPresses(1, &count, &px, &py);
  } while (count == 0 && !isCloseRequested());
  if (count == 0) return false;
  const int16_t wx = displayToWorldX(px), wy = displayToWorldY(py);
  const int16_t R = ctx.world[2], T = ctx.world[1];
  if (wx < R - 100 || wx > R - 10 || wy < T + 30 || wy > T + 120) return false;
  setMouseCursor(8, 15);
  setMouseCursor(0, 15);
  return true;
}

// The clock, the speed and panel, the lit key and the finger dots, after a key or a wait.
int16_t refresh(const Call& c, Line& l) {
  ExerciseCounters& k = exerciseCounters;
  k.elapsed = l.clockRunning ? readTimer() / 1000 : 0;
  const ExerciseRow& row = kindRow(c.kind);
  updateStatusPanel(row.keyboard ? 1 : 0, *c.ctx);
  const uint8_t next = expectedAt(c, l.cursor);
  if (row.keyboard && next != l.lastShown) {
    if (showKeyboard(*c.ctx, 1, next) != 0) return -1;
    l.lastShown = next;
  }
  if (c.guided && next != l.stepsShown) {
    // A character of a dead key and another press: the two steps on the hint line.
    char steps[24];
    if (deadKeySteps(next, steps)[0] != '\0') {
      showHintLine(*c.ctx, steps);
      l.hintShown = true;
      l.stepsShown = next;
    } else if (l.stepsShown != 0) {
      showHintLine(*c.ctx, "");
      l.hintShown = false;
      l.stepsShown = 0;
    }
  }
  if (c.guided && row.hands) {
    showGuidedFingerDots(guidedFingerDigit(next), shiftFingerDigit(next), c.kind, *c.ctx);
  } else if (row.hands) {
    const char digit = fingerDigit(next);
    showFingerDots(digit != 0 ? digit : ' ', c.kind, *c.ctx);
  }
  return 0;
}

// Guided Normal: the typed text aligned with the text so far; the cells whose colour that
// changes are drawn again.
void recolour(const Call& c, Line& l) {
  LineAlignment before;
  std::memcpy(before.typedOk, l.align.typedOk, sizeof before.typedOk);
  alignLine(l.text, l.length, c.expected, c.lineLength, l.align, true);
  for (int16_t i = 0; i < l.length; ++i)
    if (before.typedOk[i] != l.align.typedOk[i]) drawCell(c, l, i);
}

// Guided Drill: the wrong key in light red at the cursor until the next key, and in a Lesson a
// flash of that key on the keyboard.
void showWrongKey(const Call& c, Line& l, uint16_t key) {
  const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  if (isAcceptedChar(ch) != 1) return;
  setTextColour(kitLightRed, kitBlue);
  drawChar(ch, static_cast<int16_t>(c.x + measureRun(l.text, l.length)), c.y);
  setTextColour(kitWhite, kitBlue);
  l.wrongShown = ch;
  if (kindRow(c.kind).keyboard && showKeyboard(*c.ctx, 1, ch) == 0) {
    presentFrame();
    waitMs(120);
    showKeyboard(*c.ctx, 1, l.lastShown);
  }
}

// The wrong key's cell blanked and the text from the cursor drawn again as the page shows it.
void eraseWrongKey(const Call& c, Line& l) {
  const int16_t at = static_cast<int16_t>(c.x + measureRun(l.text, l.length));
  setTextColour(kitBlue, kitBlue);
  drawChar(l.wrongShown, at, c.y);
  setTextColour(kitLightCyan, kitBlue);
  drawText(c.expected + l.cursor, at, c.y);
  setTextColour(kitWhite, kitBlue);
  l.wrongShown = 0;
}

// For the second results page: the first wrong character typed for the line's position i.
void noteTyped(int16_t i, uint8_t typed) {
  KeyCollection& keys = exerciseKeys;
  const int at = keys.lineStart + i;
  if (at < 0 || at >= exerciseBufferSize || keys.typedInstead[at] != 0) return;
  keys.typedInstead[at] = typed >= 32 && typed <= 126 ? typed : typedMissing;
}

// The line counted as typed. timeUp: the clock stopped it mid-line, and only the part reached
// counts (Guided's timed Test; its Normal lines are aligned with an open end).
int16_t finish(const Call& c, Line& l, bool timeUp = false) {
  cursor(c, l, 0);
  int16_t reached = c.lineLength;
  if (!c.drill && c.guided) {
    // A slip costs its own characters: the fewest edits between the typed and the text.
    alignLine(l.text, l.length, c.expected, c.lineLength, l.align, timeUp);
    exerciseCounters.errorCount += static_cast<uint32_t>(l.align.errors);
    if (timeUp) {
      reached = 0;
      for (int16_t i = 0; i < c.lineLength; ++i)
        if (l.align.partner[i] != 0) reached = static_cast<int16_t>(i + 1);
    }
    for (int16_t i = 0; i < reached; ++i) {
      const uint8_t partner = l.align.partner[i];
      const uint8_t typed = partner != 0 ? static_cast<uint8_t>(l.text[partner - 1]) : 0;
      tallyKey(exerciseKeys.tally, expectedAt(c, i), typed);
      if (l.align.expectedOk[i]) continue;
      addTally(*c.tallies, expectedAt(c, i));
      noteTyped(i, typed);
    }
  } else if (!c.drill) {
    if (timeUp) reached = l.length;
    for (int16_t i = 0; i < reached; ++i) {
      const uint8_t want = expectedAt(c, i);
      const uint8_t typed = i < l.length ? static_cast<uint8_t>(l.text[i]) : 0;
      tallyKey(exerciseKeys.tally, want, typed);
      if (typed == want) continue;
      ++exerciseCounters.errorCount;
      addTally(*c.tallies, want);
      noteTyped(i, typed);
    }
  } else if (timeUp) {
    reached = l.length;
  }
  exerciseKeys.typedUpTo =
      static_cast<int16_t>(exerciseKeys.lineStart + reached + (timeUp ? 0 : 1));
  return timeUp ? lineTimeUp : 0;
}

bool fitsMore(const Call& c, const Line& l) {
  return l.length < c.lineLength && measureText(l.text) < c.maxWidth;
}

// One key of the line. Returns 1 when the key was taken as an edit or a character, 0 when it
// was refused.
bool handleKey(const Call& c, Line& l, uint16_t key) {
  const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  // Drill takes only the right key.
  const bool accepted =
      isAcceptedChar(ch) == 1 && !(c.drill && ch != expectedAt(c, l.cursor));

  if (!c.drill && key == kitKeyInsert) {
    l.insertMode = !l.insertMode;
    return true;
  }
  if (accepted && fitsMore(c, l) && (!c.drill && l.insertMode)) {
    cursor(c, l, 0);
    for (int16_t j = l.length; j > l.cursor; --j) l.text[j] = l.text[j - 1];
    l.text[l.cursor] = static_cast<char>(ch);
    ++l.length;
    for (int16_t j = l.cursor; j < l.length; ++j) drawCell(c, l, j);
    ++l.cursor;
    cursor(c, l, 1);
    return true;
  }
  if (accepted && fitsMore(c, l)) {
    cursor(c, l, 0);
    const int16_t at = l.cursor;
    if (at < l.length && !c.drill)
      l.text[at] = static_cast<char>(ch);
    else
      l.text[l.length++] = static_cast<char>(ch);
    l.cursor = static_cast<int16_t>(at + 1);
    if (c.drill)
      drawAppended(c, l);
    else
      drawCell(c, l, at);
    cursor(c, l, 1);
    return true;
  }
  if (c.drill) return false;
  if (key == kitKeyBackspace && l.length > 0) {
    // At the start of the line there is nothing before the cursor to remove.
    if (l.cursor == 0) return true;
    cursor(c, l, 0);
    for (int16_t j = l.cursor - 1; j < l.length - 1; ++j) l.text[j] = l.text[j + 1];
    l.text[--l.length] = '\0';
    --l.cursor;
    for (int16_t j = l.cursor; j <= l.length; ++j) drawCell(c, l, j);
    cursor(c, l, 1);
    return true;
  }
  if (key == kitKeyDelete && l.length > 0 && l.cursor < l.length) {
    cursor(c, l, 0);
    for (int16_t j = l.cursor; j < l.length - 1; ++j) l.text[j] = l.text[j + 1];
    l.text[--l.length] = '\0';
    for (int16_t j = l.cursor; j <= l.length; ++j) drawCell(c, l, j);
    cursor(c, l, 1);
    return true;
  }
  int16_t to = -1;
  if (key == kitKeyLeft && l.length > 0 && l.cursor > 0) to = static_cast<int16_t>(l.cursor - 1);
  if (key == kitKeyRight && l.cursor < l.length) to = static_cast<int16_t>(l.cursor + 1);
  if (key == kitKeyHome && l.length > 0) to = 0;
  if (key == kitKeyEnd && l.length > 0) to = l.length;
  if (to < 0) return false;
  cursor(c, l, 0);
  l.cursor = to;
  cursor(c, l, 1);
  return true;
}

}  // namespace

KeyCollection exerciseKeys;
constexpr uint32_t maxKeyGapMs = 10000;

void dropWaitingKeys() {
  while (isKeyWaiting() == 1) readKey();
}

void dropQueuedKeys() {
  while (peekKey() != 0) readKey();
}

// Code page 437's printable characters: ASCII and 128..255 (what the layouts type beyond it).
int16_t isAcceptedChar(uint8_t ch) { return ch >= 32 && ch != 127 ? 1 : 0; }

namespace {

int16_t typeLineLoop(int16_t x, int16_t y, int16_t lineLength, int16_t kind, int16_t linePosition,
                     int16_t maxWidth, const char* expected, AppContext& ctx, UserRecord& tallies) {
  Line l{};
  if (lineLength <= 0 || lineLength > maxTypedLine) return -1;
  if (maxWidth == 0) maxWidth = ctx.world[2];
  const Call c{x, y, lineLength, kind, linePosition, maxWidth, expected, &ctx, &tallies,
               preferences().typeMode == typeDrill, isGuided()};
  ExerciseCounters& k = exerciseCounters;
  KeyCollection& keys = exerciseKeys;
  // Leaving the program without a close (another tab) pauses Guided as its own key does.
  struct Typing {
    explicit Typing(bool guided) { setTypingExercise(1, guided ? keyPause : 0); }
    ~Typing() { setTypingExercise(0, 0); }
  } typing(c.guided);
  l.clockRunning = linePosition != 1;
  if (linePosition == 1) {
    k = ExerciseCounters{};
    clearKeyTally(keys.tally);
    keys.timed = false;
  }
  cursor(c, l, 1);
  if (c.guided && linePosition == 1) {
    showHintLine(ctx, textOf(TextId::hintStartTyping));
    l.hintShown = true;
  }
  if (refresh(c, l) < 0) return -1;

  for (;;) {
    if (isCloseRequested()) return kitKeyEscape;
    if (keys.deadlineMs != 0 && l.clockRunning && readTimer() >= keys.deadlineMs)
      return finish(c, l, true);
    uint16_t key = nextKey(c, l);
    if (c.guided && key != 0) {
      if (l.wrongShown != 0) eraseWrongKey(c, l);
      if (key == keyPause) {
        if (!pauseExercise(ctx)) return kitKeyEscape;
        continue;
      }
      // Normal mode forgives a short line: Enter ends it at any length.
      if (key == kitKeyEnter && !c.drill) return finish(c, l);
      if (key == kitKeyEnter && l.length < lineLength) {
        showHintLine(ctx, textOf(TextId::hintEnterEndsLine));
        l.hintShown = true;
      } else if (l.hintShown && (linePosition != 1 || l.clockRunning)) {
        showHintLine(ctx, "");
        l.hintShown = false;
      }
    }
    if (key == kitKeyEnter && l.length >= lineLength &&
        (!c.drill || std::strncmp(l.text, expected, static_cast<size_t>(lineLength)) == 0))
      return finish(c, l);
    if (key != 0 && !isEditingKey(key)) {
      ++k.keyCount;
      // The clock starts with the first counted key of the exercise.
      if (linePosition == 1 && !l.clockRunning) {
        initTimer(1);
        l.clockRunning = true;
        if (l.hintShown) showHintLine(ctx, "");
        l.hintShown = false;
      }
      // For the journal: each character's time, and in Drill mode each key against the
      // character it was meant for (Normal mode judges the line when it is finished).
      const uint8_t typed = static_cast<uint8_t>(key & 0xFF), want = expectedAt(c, l.cursor);
      const uint32_t at = readTimer();
      // A key long after the one before it follows a pause, not the typing of it.
      if (typed == want && keys.timed && at - keys.lastKeyAt <= maxKeyGapMs)
        timeKey(keys.tally, want, at - keys.lastKeyAt);
      if (c.drill) tallyKey(keys.tally, want, typed);
      keys.timed = true;
      keys.lastKeyAt = at;
    }
    if (exitClicked(c)) key = kitKeyEscape;
    if (key == kitKeySpace && l.length == lineLength) return finish(c, l);
    // Guided asks first; the question holds the clock.
    if (key == kitKeyEscape && (!c.guided || confirmLeave(ctx))) return kitKeyEscape;
    if (key == kitKeyEscape) continue;
    const bool taken = key != 0 && handleKey(c, l, key);
    if (taken && c.guided && !c.drill) recolour(c, l);
    // The echo goes out before the panel, the lit key and the finger dots are drawn.
    if (taken) presentFrame();
    if (key != 0 && !taken) {
      if (c.drill) {
        addTally(tallies, expectedAt(c, l.cursor));
        ++k.errorCount;
        if (isAcceptedChar(static_cast<uint8_t>(key & 0xFF)) == 1)
          noteTyped(l.cursor, static_cast<uint8_t>(key & 0xFF));
      }
      if (c.drill && c.guided) showWrongKey(c, l, key);
      beep();
    }
    if (refresh(c, l) < 0) return -1;
    // The last line ends the moment it is typed right.
    if (linePosition == 2 && l.length == lineLength &&
        std::strncmp(l.text, expected, static_cast<size_t>(lineLength)) == 0)
      return finish(c, l);
  }
}

}  // namespace

int16_t typeLine(int16_t x, int16_t y, int16_t lineLength, int16_t kind, int16_t linePosition,
                 int16_t maxWidth, const char* expected, AppContext& ctx, UserRecord& tallies) {
  const int16_t result =
      typeLineLoop(x, y, lineLength, kind, linePosition, maxWidth, expected, ctx, tallies);
  setWakeTime(0);  // the waits of other screens follow their own rule again
  return result;
}
