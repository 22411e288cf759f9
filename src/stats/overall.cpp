// SPDX-License-Identifier: GPL-3.0-or-later
// The "Overall Performance" screen: the learner's totals on the statistics page, with the
// pointer kept to the title band where the "Exit" button is.
#include "app/error_report.h"
#include "app/libraries.h"
#include "app/pointer.h"
#include "app/texts.h"
#include "keyboard/keyboard.h"
#include "stats/performance.h"
#include "ui/input.h"

int16_t drawTitledBackdrop(AppContext& ctx, const char* text) {
  const int16_t L = ctx.world[0], T = ctx.world[1];

  Font title {};
  if (useLibrary(ctx.libFont, 1) < 0) return -1;
  int16_t rc = loadLibraryFont(0, &ctx.libFont.handle, "font002.gft", &title);
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    useLibrary(ctx.libFont, 0);
    return -1;
  }
  if (useLibrary(ctx.libFont, 0) < 0 || drawScreenBackdrop(ctx) != 0) {
    freeFont(&title);
    return -1;
  }

  rc = selectFont(&title);
  if (rc == 0) rc = setTextFace(32);
  if (rc == 0) rc = setTextColour(kitWhite, kitBlue);
  if (rc == 0) rc = setTextAlign(1, 8);
  if (rc == 0) {
    rc = drawText(text, worldToDisplayX(L + 20), worldToDisplayY(T + 30));
  }
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    freeFont(&title);
    return -1;
  }
  rc = freeFont(&title);
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  return 0;
}

int16_t showOverallPerformance(AppContext& ctx) {
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  hidePointer(ctx.mousePresent);
  if (drawTitledBackdrop(ctx, textOf(TextId::overallTitle)) < 0) {
    // Shown again, so that a run going on after the failure still has its pointer.
    showPointer(ctx.mousePresent);
    return -1;
  }
  if (ctx.mousePresent) {
    setMousePosition(worldToDisplayX(R - 20), worldToDisplayY(T + 40));
    setMouseBounds(worldToDisplayX(L), worldToDisplayY(T + 20), worldToDisplayX(R),
                   worldToDisplayY(T + 130));
  }
  showPointer(ctx.mousePresent);

  const int16_t result = showPerformance(0, pageOverall, ctx, userRecord);
  // The pointer is freed on a failure too: the run may go on after it.
  if (ctx.mousePresent) {
    setMouseBounds(worldToDisplayX(L), worldToDisplayY(T), worldToDisplayX(R),
                   worldToDisplayY(B));
  }
  return result < 0 ? -1 : 0;
}
