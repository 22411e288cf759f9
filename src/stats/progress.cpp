// SPDX-License-Identifier: GPL-3.0-or-later
// The Progress pages' keys and clicks, the aim's reset, and the figures of the keys.
#include "stats/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/pointer.h"
#include "app/texts.h"
#include "data/user_record.h"
#include "keyboard/keyboard.h"
#include "ui/buttons.h"
#include "ui/help_pages.h"
#include "ui/input.h"

GeneratedText weakKeysLesson;

namespace {

// The characters of keyboard key i: its plain one and, when it differs, its shifted one.
int16_t keyChars(int16_t key, uint8_t out[2]) {
  const KeyboardKey& k = keyboardLayout[key];
  if (k.kind == keySpace) {
    out[0] = ' ';
    return 1;
  }
  if (k.kind != keySymbol && k.kind != keyLetter) return 0;
  out[0] = k.plainChar;
  out[1] = k.shiftedChar;
  return 2;
}

const ProgressChar* charFigures(const ProgressData& d, uint8_t ch) {
  if (ch < 32 || ch == 127) return nullptr;
  return &d.chars[ch - 32];
}

// "Set the aim back to 15 (Y/N) ?" in a box like the other questions; true on Y. A close
// answers no. An aim already at 15 has nothing to reset: the box says so and any key closes it.
bool askResetAim(AppContext& ctx) {
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  const int16_t middleX = s16((R - L) / 2), middleY = s16((B - T) / 2);
  Rect box;
  setRect(box, s16(L + 150), s16(middleY - 45), s16(R - 150), s16(middleY + 45));
  pushSaveUnder(box);
  hidePointer(ctx.mousePresent);
  setFillStyle(0, kitBlue, 0);
  drawBevelBox(box.x0, box.y0, box.x1, box.y1, kitLightBlue, kitBlack, 3, 0);
  setColour(kitWhite);
  setTextJustify(2, 2);
  const bool atStart = userRecord.aimWpm <= minimumAim;
  char line[64];
  std::snprintf(line, sizeof line, textOf(atStart ? TextId::aimAtStart : TextId::aimIs),
                userRecord.aimWpm);
  moveTo(middleX, s16(middleY - ctx.charHeight / 2));
  drawRomText(line);
  if (atStart)
    std::snprintf(line, sizeof line, "%s", textOf(TextId::hintAnyKey));
  else
    std::snprintf(line, sizeof line, textOf(TextId::aimResetQuestion), minimumAim);
  moveTo(middleX, s16(middleY + ctx.charHeight / 2));
  drawRomText(line);
  setTextJustify(1, 2);
  showPointer(ctx.mousePresent);
  bool yes = false;
  for (;;) {
    if (isCloseRequested()) break;
    if (isKeyWaiting() != 1) continue;
    const uint8_t ch = static_cast<uint8_t>(readKey() & 0xFF);
    clearEvents();  // the question reads no clicks: none made meanwhile acts after it
    if (atStart) break;
    if (ch == 'y' || ch == 'Y') {
      yes = true;
      break;
    }
    if (ch == 'n' || ch == 'N' || ch == 27) break;
  }
  popSaveUnder();
  return yes;
}

// The box of the aim questions, in the middle of the screen, with the two lines given; the
// screen under it is saved (popSaveUnder puts it back).
void drawAimBox(AppContext& ctx, const char* first, const char* second) {
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  const int16_t middleX = s16((R - L) / 2), middleY = s16((B - T) / 2);
  Rect box;
  setRect(box, s16(L + 150), s16(middleY - 45), s16(R - 150), s16(middleY + 45));
  hidePointer(ctx.mousePresent);
  setFillStyle(0, kitBlue, 0);
  drawBevelBox(box.x0, box.y0, box.x1, box.y1, kitLightBlue, kitBlack, 3, 0);
  setColour(kitWhite);
  setTextJustify(2, 2);
  moveTo(middleX, s16(middleY - ctx.charHeight / 2));
  drawRomText(first);
  moveTo(middleX, s16(middleY + ctx.charHeight / 2));
  drawRomText(second);
  setTextJustify(1, 2);
  showPointer(ctx.mousePresent);
}

// A: the learner's own aim, typed as a number of 10 to 150 WPM and taken with Enter; Escape
// (or a close) keeps the aim. The aim typed, or 0.
uint16_t askOwnAim(AppContext& ctx) {
  const int16_t middleY = s16((ctx.world[3] - ctx.world[1]) / 2);
  Rect box;
  setRect(box, s16(ctx.world[0] + 150), s16(middleY - 45), s16(ctx.world[2] - 150),
          s16(middleY + 45));
  pushSaveUnder(box);
  char typed[4] = "";
  size_t length = 0;
  bool outOfRange = false;
  uint16_t aim = 0;
  for (;;) {
    char first[64], second[64];
    std::snprintf(first, sizeof first, textOf(TextId::ownAimQuestion),
                  userRecord.aimWpm, typed);
    std::snprintf(second, sizeof second, "%s",
                  textOf(outOfRange ? TextId::ownAimOutOfRange : TextId::ownAimKeys));
    drawAimBox(ctx, first, second);
    const uint16_t key = getKeystroke(1);  // 0 on a close request
    clearEvents();  // the question reads no clicks: none made meanwhile acts after it
    const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    if (key == 0 || key == kitKeyEscape) break;
    if (key == kitKeyBackspace && length > 0) typed[--length] = '\0';
    if (ch >= '0' && ch <= '9' && length < 3) {
      typed[length++] = static_cast<char>(ch);
      typed[length] = '\0';
    }
    if (key == kitKeyEnter) {
      const int value = std::atoi(typed);
      outOfRange = value < 10 || value > 150;
      if (!outOfRange) {
        aim = static_cast<uint16_t>(value);
        break;
      }
    }
  }
  popSaveUnder();
  return aim;
}

// The tab under a world point of the title band, or -1.
int16_t tabAt(const AppContext& ctx, int16_t x, int16_t y) {
  for (int16_t i = 0; i < progressPageCount; ++i) {
    const Rect r = progressTabRect(ctx, i);
    if (pointInRect(x, y, r)) return i;
  }
  return -1;
}

bool onExitButton(const AppContext& ctx, int16_t x, int16_t y) {
  const int16_t R = ctx.world[2], T = ctx.world[1];
  return x >= R - 100 && x <= R - 10 && y >= T + 30 && y <= T + 120;
}

// Makes the Weak keys lesson of the three weakest keys; false when no key has an error.
bool prepareWeakKeys(AppContext& ctx, const ProgressData& d) {
  KeyFigures weak[3];
  const int16_t n = weakestKeys(d, weak, 3);
  if (n == 0) return false;
  uint8_t chars[3];
  for (int16_t i = 0; i < n; ++i) chars[i] = weak[i].drilled;
  int32_t size = 0;
  char* list = readWordList(ctx, &size);
  const WordSource words{list, size, d.lastLesson};
  makeWeakKeysLesson(chars, n, words, static_cast<uint16_t>(readTimer() & 0xFFFF), weakKeysLesson);
  std::free(list);
  return true;
}

}  // namespace

int16_t errorBand(uint32_t expected, uint32_t errors) {
  if (expected == 0) return 0;
  // In whole tenths of a percent, so that 2 % of 50 keys (1 error) is band 2.
  const uint64_t permille = static_cast<uint64_t>(errors) * 1000 / expected;
  if (permille < 20) return 1;
  if (permille < 50) return 2;
  if (permille < 100) return 3;
  if (permille < 200) return 4;
  return 5;
}

KeyFigures keyFigures(const ProgressData& d, int16_t key) {
  KeyFigures f{key, 0, 0, 0, 0, 0};
  uint8_t chars[2];
  const int16_t n = keyChars(key, chars);
  uint64_t ms = 0, timed = 0;
  uint32_t drilledErrors = 0;
  for (int16_t i = 0; i < n; ++i) {
    const ProgressChar* c = charFigures(d, chars[i]);
    if (c == nullptr) continue;
    f.expected += c->expected;
    f.errors += c->errors;
    if (c->averageMs > 0) {
      ms += static_cast<uint64_t>(c->averageMs) * c->expected;
      timed += c->expected;
    }
    // The character of the two with more errors is drilled, and says what was typed instead.
    if (i == 0 || c->errors > drilledErrors) {
      f.drilled = chars[i];
      drilledErrors = c->errors;
      if (c->typedInstead != 0) f.typedInstead = c->typedInstead;
    }
  }
  f.averageMs = timed > 0 ? static_cast<uint32_t>(ms / timed) : 0;
  return f;
}

namespace {

// Whether key figures a come before b among the weakest: a key typed often enough to tell
// first, then the higher error rate, then more errors.
bool weaker(const KeyFigures& a, const KeyFigures& b) {
  const bool aSure = a.expected >= weakKeyMinimumKeystrokes;
  const bool bSure = b.expected >= weakKeyMinimumKeystrokes;
  if (aSure != bSure) return aSure;
  const uint64_t mine = static_cast<uint64_t>(a.errors) * b.expected;
  const uint64_t theirs = static_cast<uint64_t>(b.errors) * a.expected;
  if (mine != theirs) return mine > theirs;
  return a.errors > b.errors;
}

}  // namespace

namespace {

// The first `max` keys by `before` among those `counts` takes, into `out` by insertion (a tie
// keeps the keyboard's order). How many.
template <typename Counts, typename Before>
int16_t rankKeys(const ProgressData& d, KeyFigures* out, int16_t max, Counts counts,
                 Before before) {
  int16_t n = 0;
  for (int16_t key = 0; key < keyboardKeyCount; ++key) {
    const KeyFigures f = keyFigures(d, key);
    if (!counts(f)) continue;
    int16_t at = n;
    while (at > 0 && before(f, out[at - 1])) --at;
    if (at >= max) continue;
    for (int16_t i = s16(n < max ? n : max - 1); i > at; --i) out[i] = out[i - 1];
    out[at] = f;
    if (n < max) ++n;
  }
  return n;
}

}  // namespace

int16_t weakestKeys(const ProgressData& d, KeyFigures* out, int16_t max) {
  return rankKeys(d, out, max, [](const KeyFigures& f) { return f.errors != 0; }, weaker);
}

int16_t slowestKeys(const ProgressData& d, KeyFigures* out, int16_t max) {
  return rankKeys(
      d, out, max, [](const KeyFigures& f) { return f.averageMs != 0; },
      [](const KeyFigures& a, const KeyFigures& b) { return a.averageMs > b.averageMs; });
}

bool prepareWeakKeysLesson(AppContext& ctx) {
  static ProgressData data;
  loadProgressData(ctx, data);
  return prepareWeakKeys(ctx, data);
}

int16_t showProgress(AppContext& ctx) {
  static ProgressData data;
  loadProgressData(ctx, data);
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  beginUi(ctx);
  int16_t page = pageByDay;
  int16_t tops[progressPageCount] = {};
  int16_t result = 0;
  bool redraw = true, firstDraw = true, speedView = false;
  const int16_t rows = progressRowsShown(ctx);
  for (;;) {
    if (redraw) {
      if (drawProgressPage(ctx, data, page, tops[page], speedView) < 0) {
        result = -1;
        break;
      }
      if (ctx.mousePresent) {
        // The pointer starts on the "Exit" button, and the title band holds every target.
        if (firstDraw) setMousePosition(worldToDisplayX(s16(R - 20)), worldToDisplayY(s16(T + 40)));
        setMouseBounds(worldToDisplayX(L), worldToDisplayY(s16(T + 20)), worldToDisplayX(R),
                       worldToDisplayY(s16(T + 130)));
      }
      redraw = false;
      firstDraw = false;
    }
    int16_t wheel = 0;
    waitInput(1, &wheel);
    if (inputEvent.keyPresent != 1 && isCloseRequested()) break;
    int16_t next = page;
    const int16_t count = progressRowCount(data, page);
    const int16_t lastTop = s16(count > rows ? count - rows : 0);
    int16_t top = tops[page];
    if (wheel != 0) {
      // The wheel scrolls a list as Up and Down do, a row a step.
      top = s16(std::clamp<int32_t>(top + wheel, 0, lastTop));
    } else if (inputEvent.keyPresent == 1) {
      const InputEvent e = inputEvent;
      inputEvent.keyPresent = 0;
      if (e.navKey == navEscape) break;
      if (isHelpKey(e)) showHelpPages();  // they put the page back as it was
      if (e.navKey == navRight || e.navKey == navPageDown)
        next = s16((page + 1) % progressPageCount);
      if (e.navKey == navLeft || e.navKey == navPageUp)
        next = s16((page + progressPageCount - 1) % progressPageCount);
      if (e.navKey == navDown && top < lastTop) ++top;
      if (e.navKey == navUp && top > 0) --top;
      if (e.navKey == navHome) top = 0;
      if (e.navKey == navEnd) top = lastTop;
      if (e.navKey == navEnter && page == pageKeys && prepareWeakKeys(ctx, data)) {
        result = outcomeWeakKeys;
        break;
      }
      // The aim is USER.DAT's, saved with it; the pages show it at once.
      if (e.character == 'r' || e.character == 'R') {
        if (askResetAim(ctx)) userRecord.aimWpm = minimumAim;
        if (isCloseRequested()) break;
        redraw = true;
      }
      if (e.character == 'a' || e.character == 'A') {
        const uint16_t aim = askOwnAim(ctx);
        if (aim != 0) userRecord.aimWpm = aim;
        if (isCloseRequested()) break;
        redraw = true;
      }
      if ((e.character == 's' || e.character == 'S') && page == pageKeys) {
        speedView = !speedView;
        redraw = true;
      }
    } else if (inputState.mouseButtons == 1) {
      const int16_t x = inputState.mouseX, y = inputState.mouseY;
      if (onExitButton(ctx, x, y)) {
        setMouseCursor(8, 15);
        break;
      }
      const int16_t tab = tabAt(ctx, x, y);
      if (tab >= 0) next = tab;
    }
    if (next != page || top != tops[page]) {
      tops[page] = top;
      page = next;
      redraw = true;
    }
  }
  setMouseCursor(0, 15);
  if (ctx.mousePresent) {
    setMouseBounds(worldToDisplayX(L), worldToDisplayY(T), worldToDisplayX(R), worldToDisplayY(B));
  }
  endUi();
  return result;
}
