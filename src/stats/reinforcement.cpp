// The reinforcement question: a blue box in the middle of the screen, answered Y or N.
#include "stats/reinforcement.h"

#include <cstdio>

#include "app/texts.h"
#include "stats/performance.h"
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
  std::snprintf(line, sizeof(line), textOf(TextId::reinforcementWeak), 64 + weakestLetter);
  moveTo(middleX, static_cast<int16_t>(middleY - ctx.charHeight / 2));
  drawRomText(line);
  moveTo(middleX, static_cast<int16_t>(middleY + ctx.charHeight / 2));
  drawRomText(textOf(TextId::reinforcementQuestion));
  // The page's "any key" would be wrong here: only Y and N answer.
  if (isGuided(ctx)) showHintLine(ctx, textOf(TextId::reinforcementHint));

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
