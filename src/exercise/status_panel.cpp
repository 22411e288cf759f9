// SPDX-License-Identifier: GPL-3.0-or-later
// The live values of the exercise screen: time, keys, speed and errors.
#include <cstdio>
#include <cstring>

#include "data/figures.h"
#include "app/texts.h"
#include "exercise/exercise_internal.h"

namespace {

// The text each value field last showed; an empty text is never shown, so "" means unknown.
char shownValue[4][16];
// How many characters each field covers on the screen: a shorter value is drawn with blanks
// in front (the values are right-aligned), so nothing of a longer one stays beside it.
size_t shownWidth[4];

}  // namespace

void updateStatusPanel(int16_t computeOnly, AppContext& ctx) {
  ExerciseCounters& c = exerciseCounters;
  const uint16_t speed = wordsPerMinute(c.keyCount, c.errorCount, c.elapsed);
  // With no word typed yet (or errors outweighing them) the panel shows 0 but the speed
  // reached so far stands.
  if (typedWords(c.keyCount, c.errorCount) != 0 && c.elapsed != 0) c.speedWpm = speed;
  if (computeOnly == 1) return;

  char value[4][16];
  // A timed Test shows the time it has left.
  const uint32_t limit = exerciseKeys.deadlineMs / 1000;
  formatDuration(limit == 0 ? c.elapsed : (c.elapsed < limit ? limit - c.elapsed : 0), value[0]);
  std::snprintf(value[1], sizeof value[1], "%-ld", static_cast<long>(c.keyCount));
  std::snprintf(value[2], sizeof value[2], "%3d", static_cast<int>(speed));
  std::snprintf(value[3], sizeof value[3], "%-ld", static_cast<long>(c.errorCount));
  bool changed = false;
  for (int i = 0; i < 4 && !changed; ++i) changed = std::strcmp(value[i], shownValue[i]) != 0;
  if (!changed) return;

  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2];
  // The left values end where the clock's eight characters end, one blank after the label.
  const int16_t clockEnd = s16((textColumns(textOf(TextId::panelElapsed)) + 1 + 8) * 8);
  const int16_t leftAnchor = static_cast<int16_t>(L + 40 + displayToWorldX(clockEnd));
  const int16_t anchors[4][2] = {{leftAnchor, static_cast<int16_t>(T + 150)},
                                 {leftAnchor, static_cast<int16_t>(T + 185)},
                                 {static_cast<int16_t>(R - 40), static_cast<int16_t>(T + 150)},
                                 {static_cast<int16_t>(R - 40), static_cast<int16_t>(T + 185)}};
  int16_t justifyH, justifyV, romSize, romTransparent;
  getTextJustify(&justifyH, &justifyV);
  getRomFont(&romSize, &romTransparent);
  const int16_t colour = getColour(), back = getBackColour();
  setTextJustify(4, 1);
  setRomFont(ctx.romFontSize, 0);
  setColour(kitWhite);
  setBackColour(kitBlue);
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(value[i], shownValue[i]) == 0) continue;
    char padded[sizeof value[i]];
    const size_t length = std::strlen(value[i]);
    const size_t blanks = shownWidth[i] > length ? shownWidth[i] - length : 0;
    std::memset(padded, ' ', blanks);
    std::memcpy(padded + blanks, value[i], length + 1);
    moveTo(anchors[i][0], anchors[i][1]);
    drawRomText(padded);
    std::memcpy(shownValue[i], value[i], sizeof value[i]);
    shownWidth[i] = length;
  }
  setTextJustify(justifyH, justifyV);
  setRomFont(romSize, romTransparent);
  setColour(colour);
  setBackColour(back);
}

void forgetPanelValues() {
  std::memset(shownValue, 0, sizeof shownValue);
  std::memset(shownWidth, 0, sizeof shownWidth);
}
