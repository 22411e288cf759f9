// SPDX-License-Identifier: GPL-3.0-or-later
// The reinforcement question: a blue box in the middle of the screen, answered Y or N.
#include "stats/reinforcement.h"

#include <cstdio>
#include <vector>

#include "app/texts.h"
#include "data/journal.h"
#include "data/learner.h"
#include "stats/performance.h"
#include "stats/progress.h"
#include "ui/hint_line.h"

int16_t offerReinforcement(AppContext& ctx, int16_t weakestLetter) {
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  const int16_t middleX = static_cast<int16_t>((R - L) / 2);
  const int16_t middleY = static_cast<int16_t>((B - T) / 2);
  setFillStyle(0, kitBlue, 0);
  drawBevelBox(L + 150, middleY - 45, R - 150, middleY + 45, kitLightBlue, kitBlack, 3, 0);
  setColour(kitWhite);
  setTextJustify(2, 2);
  char line[64];
  std::snprintf(line, sizeof(line),
                textOf(isGuided() ? TextId::reinforcementWeakest : TextId::reinforcementWeak),
                64 + weakestLetter);
  moveTo(middleX, static_cast<int16_t>(middleY - ctx.charHeight / 2));
  drawRomText(line);
  moveTo(middleX, static_cast<int16_t>(middleY + ctx.charHeight / 2));
  drawRomText(textOf(TextId::reinforcementQuestion));
  // The page's "any key" would be wrong here: only Y and N answer, and in Guided only those
  // typed once the question is up.
  if (isGuided()) {
    showHintLine(ctx, textOf(TextId::reinforcementHint));
    while (peekKey() != 0) readKey();
  }

  for (;;) {
    // A close ends the question at once, even with an answer typed ahead: the run is ending.
    if (isCloseRequested()) return 0;
    if (!isKeyWaiting()) continue;
    const uint16_t key = readKeyEcho();
    clearEvents();  // the question reads no clicks: none made meanwhile acts after it
    uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
    if (ch == 'Y') {
      std::snprintf(exerciseFile, sizeof(exerciseFile), exerciseRows[exerciseReinforcement].member,
                    static_cast<uint8_t>(weakestLetter));
      return pageReinforcement;
    }
    if (ch == 'N') return 0;
  }
}

int16_t weakestLetterByRate() {
  std::vector<JournalKeyStat> stats;
  if (journal.db == nullptr || journalKeyStats(journal, stats) != 0) return 0;
  uint32_t keys[26] = {}, errors[26] = {};
  for (const JournalKeyStat& k : stats) {
    const int upper = k.ch >= 'a' && k.ch <= 'z' ? k.ch - 32 : k.ch;
    if (upper < 'A' || upper > 'Z') continue;
    keys[upper - 'A'] += k.keystrokes;
    errors[upper - 'A'] += k.errors;
  }
  int16_t best = 0;
  for (int16_t i = 0; i < 26; ++i) {
    if (keys[i] < weakKeyMinimumKeystrokes || errors[i] == 0) continue;
    // errors[i] / keys[i] above the best so far, without division; a tie keeps the earlier.
    if (best == 0 || static_cast<uint64_t>(errors[i]) * keys[best - 1] >
                         static_cast<uint64_t>(errors[best - 1]) * keys[i])
      best = static_cast<int16_t>(i + 1);
  }
  return best;
}
