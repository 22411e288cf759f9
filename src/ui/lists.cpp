// SPDX-License-Identifier: GPL-3.0-or-later
// Selection lists: drawing the dialog, keys and clicks, scrolling and the tick.
#include "ui/lists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/pointer.h"
#include "app/texts.h"
#include "ui/help_pages.h"
#include "ui/menu_column.h"

// Builds, sizes, places and draws the modal list dialogs and runs them until they are confirmed or
// cancelled. A caller uses createList, the setters and fitListWidth, then a placing call, since
// the position depends on the width and the width on the texts; runListDialog then draws and loops
// on listStep. A key passes through moveListByKey, which changes only numbers, then afterMove,
// which repaints; scroll arrows and the wheel become arrow keys and go the same way. SelectionList
// carries the state between calls. Its highlight is the rectangle now inverted on screen, and
// inverting is a toggle, so both must stay in step.
SelectionList lessonList;
SelectionList practiceList;

namespace {

int16_t cw() { return uiState.charWidth; }
int16_t rowH() { return uiState.itemHeight; }

// The last world unit across that still lands on the screen: no dialog reaches past it.
int16_t rightLimit() { return s16(uiState.screen.x1 - pixelsAcross(1)); }

// The row counts from the top of the page, so callers pass item - top. With listArea.y0 at 30 and
// rows 20 high, row 2 spans 70 to 90.
Rect rowRect(const SelectionList& l, int row) {
  Rect r;
  setRect(r, l.listArea.x0, s16(l.listArea.y0 + row * rowH()), l.listArea.x1,
          s16(l.listArea.y0 + (row + 1) * rowH()));
  return r;
}

// Draws text at the pen, cut to maxChars characters when it is longer.
void drawCut(const char* text, int maxChars, int16_t colour) {
  char cut[81];
  std::strncpy(cut, text, sizeof(cut) - 1);
  cut[sizeof(cut) - 1] = '\0';
  // A negative maxChars, or one above 80, leaves the buffer's own limit of 80 characters in force.
  if (maxChars >= 0 && maxChars < static_cast<int>(sizeof(cut))) cut[maxChars] = '\0';
  drawTextIn(cut, colour);
}

// Whole characters only: a textWidth of 243 at 8 units per character gives 30.
int rowChars(const SelectionList& l) { return l.textWidth / cw(); }

// The tick comes in as choice and not from l.chosen, because while the dialog runs the caller's
// copy may already have moved on.
void drawRow(const SelectionList& l, int row, int16_t item, int16_t choice) {
  const Rect r = rowRect(l, row);
  const int16_t h = rowH();
  moveTo(s16(l.listArea.x0 + 3 * cw()), s16(r.y0 + h / 2 + pixelsDown(1)));
  drawCut(l.items[item], rowChars(l), l.enabled[item] ? 0 : 8);
  // The tick reaches 7 units right of its x (see drawTick) and the text starts at 3 * cw. With
  // 8-unit characters a marked row takes min(16, 14) = 14, so the tick ends at 21, before the text
  // at 24.
  if (l.showsChoice && item == choice)
    drawTick(s16(l.listArea.x0 + 2 * cw()), s16(r.y0 + h / 2), 0);
  else if (l.marked[item])  // titles without a leading blank: the tick ends clear of the text
    drawTick(s16(l.listArea.x0 + std::min(2 * cw(), 3 * cw() - 10)), s16(r.y0 + h / 2), 0);
}

// The item must lie on the page: its row is worked out as item - top without a check.
void tickOnRow(const SelectionList& l, int16_t item, int16_t colour) {
  const Rect r = rowRect(l, item - l.top);
  drawTick(s16(l.listArea.x0 + 2 * cw()), s16(r.y0 + rowH() / 2), colour);
}

// Redrawing the area also wipes the inverted row, yet l.highlight keeps its old value, so the
// caller has to invert a row again. A page with fewer items than rows leaves its lower rows blank.
void repaintPage(const SelectionList& l, int16_t choice) {
  setWriteMode(kitReplace);
  setColour(kitLightGrey);
  drawButton(l.listArea, buttonThinSunken);
  for (int16_t item = l.top; item <= l.bottom && item < l.count; ++item)
    drawRow(l, item - l.top, item, choice);
}

// Space, or a click on the highlighted row of a choice list: the tick moves to it. Drawn in
// grey, it shows light on the inverted row and turns black when the highlight moves away.
void moveTick(SelectionList& l, int16_t& choice) {
  if (l.current == choice) return;
  hidePointer(inputState.mousePresent);
  // The old tick's row is not the highlighted one here, so painting it in the row's own grey makes
  // it vanish. A tick on another page, or a choice of -1, has no row to clear.
  if (choice >= l.top && choice <= l.bottom) tickOnRow(l, choice, 7);
  choice = l.current;
  tickOnRow(l, l.current, 7);
  showPointer(inputState.mousePresent);
}

// Expects l.highlight to be inverted on entry: the first toggle turns it back, the second inverts
// the new row. Called after a repaint that wiped the highlight, it would leave the old row
// inverted as well.
void highlightRow(SelectionList& l, int16_t item) {
  hidePointer(inputState.mousePresent);
  toggleHighlight(l.highlight);
  const Rect r = rowRect(l, item - l.top);
  toggleHighlight(r);
  l.highlight = r;
  showPointer(inputState.mousePresent);
}

// What follows a key that moved the highlight to index.
void afterMove(SelectionList& l, int16_t index, int16_t pageChanged, int16_t choice,
               int16_t navKey) {
  hidePointer(inputState.mousePresent);
  if (l.scrollable) placeThumb(l, l.current);
  // After a repaint the old rectangle is inverted once more only so that highlightRow, which
  // starts by toggling it, can turn it off again.
  if (pageChanged) {
    repaintPage(l, choice);
    toggleHighlight(l.highlight);  // the repaint wiped it
  }
  // Enter, Esc and Space do not move the highlight, so there is no other row to invert.
  if (navKey != navEnter && navKey != navEscape && navKey != navSpace) highlightRow(l, index);
  showPointer(inputState.mousePresent);
}

// Thumb height and step between the positions of successive items.
void thumbMetrics(const SelectionList& l, int* t, double* s) {
  // The travel left beside the thumb is shared among the items. For 25 items on 3 pages and a
  // track of 120 units, the thumb is 40 high and the step is 80 / 25 = 3.2. The step stays
  // fractional so that rounding does not add up over a long list.
  const int length = l.track.y1 - l.track.y0;
  *t = l.pageCount > 0 ? length / l.pageCount : length;
  *s = l.count > 0 ? static_cast<double>(length - *t) / l.count : 0.0;
}

void drawArrow(const Rect& b, bool up) {
  const int16_t m = s16((b.x0 + b.x1) / 2);
  const int16_t l = s16(b.x0 + 5), r = s16(b.x1 - 5);
  const int16_t tip = up ? s16(b.y0 + 5) : s16(b.y1 - 5);
  const int16_t base = up ? s16(b.y1 - 5) : s16(b.y0 + 5);
  setColour(kitWhite);
  drawLine(m, tip, l, base);
  setColour(kitDarkGrey);
  drawLine(m, tip, r, base);
  drawLine(l, base, r, base);
}

}  // namespace

// Pointers from an earlier use are overwritten, so a list that still owns strings must go through
// freeList first. The title is emptied and the width reset, so both are set afterwards;
// showsChoice is not touched and is the caller's to set.
int16_t createList(int16_t n, int16_t rows, SelectionList& list) {
  if (n > listCapacity) n = listCapacity;
  if (n < 0) n = 0;
  list.startRow = 0;
  std::memset(list.marked, 0, sizeof list.marked);
  for (int16_t i = 0; i < n; ++i) {
    list.items[i] = uiAllocate(81);
    if (list.items[i] == nullptr) return uiErrNoMemory;
    list.enabled[i] = 1;
  }
  list.chosen = -1;
  // The starting width is also the minimum, since fitListWidth widens from here and cuts only for
  // the screen.
  list.textWidth = uiState.buttonWidth;
  list.scrollable = 0;
  list.track = list.thumb = list.upButton = list.downButton = Rect{};
  list.okButton = list.cancelButton = list.highlight = Rect{};
  list.pageCount = 0;
  list.count = n;
  list.rowsPerPage = rows;
  list.visibleRows = n < rows ? n : rows;
  list.top = 0;
  // An empty list gets a bottom of -1, below top, so loops over the page run zero times.
  list.bottom = s16((rows - 1 < n - 1) ? rows - 1 : n - 1);
  list.current = 0;
  list.title[0] = '\0';
  if (n > rows) {
    list.scrollable = 1;
    // Rounded up for a last page that is partly filled: 53 items at 10 rows make 5 + 1 = 6 pages.
    list.pageCount = s16(n / rows + (n % rows != 0 ? 1 : 0));
  }
  list.prompt = uiAllocate(81);
  if (list.prompt == nullptr) return uiErrNoMemory;
  return 0;
}

void freeList(SelectionList& list) {
  // Goes over the whole array and not just count items, because createList sets count only after
  // the item strings are allocated; a failure halfway would otherwise leave some behind.
  for (char*& item : list.items) {
    std::free(item);
    item = nullptr;
  }
  std::free(list.prompt);
  list.prompt = nullptr;
  list.count = 0;
  list.visibleRows = 0;
}

void setListItem(SelectionList& list, int16_t i, const char* text) {
  if (i < 0 || i >= list.count || list.items[i] == nullptr) return;
  std::strncpy(list.items[i], text, 80);
  // strncpy writes no terminator when the text has 80 characters or more, so byte 81 is always set
  // here.
  list.items[i][80] = '\0';
}

void setListPrompt(SelectionList& list, const char* text) {
  if (list.prompt == nullptr) return;
  std::strncpy(list.prompt, text, 80);
  list.prompt[80] = '\0';
}

// The six extra characters are the margins around the text, the further six the room for the
// scroll bar. drawListDialog divides the box by the same amounts, so the two must change together.
int16_t listDialogWidth(const SelectionList& list) {
  return s16(list.textWidth + 6 * cw() + (list.scrollable ? 6 * cw() : 0));
}

void fitListWidth(SelectionList& list) {
  for (int16_t i = 0; i < list.count; ++i) {
    const int16_t w = stringWidth(list.items[i]);
    // The two characters of slack are added only when an item is wider than the width so far. At 8
    // units per character, an item of 200 raises 120 to 216, and a later one of 210 then changes
    // nothing.
    if (w > list.textWidth) list.textWidth = s16(w + 2 * cw());
  }
  const int16_t titleWidth = stringWidth(list.title);
  if (titleWidth > list.textWidth) list.textWidth = titleWidth;
  // Long titles in the wide-pixel modes would push the dialog past the screen: the rows are
  // cut to the width instead.
  const int16_t widest = s16(rightLimit() - uiState.screen.x0);
  // The part of the dialog that does not depend on the texts. With 8-unit characters and a scroll
  // bar it is 96, so 639 available units leave at most 543 for the rows.
  const int16_t extra = s16(listDialogWidth(list) - list.textWidth);
  if (list.textWidth + extra > widest) list.textWidth = s16(widest - extra);
}

void placeListBeside(const Menu& menu, SelectionList& list) {
  // indicatorRight is set by drawMenu, so the menu has to be drawn before a list is placed beside
  // it.
  list.x = menu.indicatorRight;
  list.y = menu.y;
  const int16_t w = listDialogWidth(list);
  if (list.x + w > rightLimit()) {
    list.x = s16(rightLimit() - w);
    // When both edges cannot fit, the left one wins.
    if (list.x < uiState.screen.x0) list.x = uiState.screen.x0;
  }
}

void centreListOnScreen(const Rect& screen, SelectionList& list) {
  const int16_t w = listDialogWidth(list);
  list.x = s16((screen.x1 - screen.x0 - w) / 2);
  // A third of the free height goes above the box and two thirds below. The count of visibleRows +
  // 4 is the box height used in drawListDialog.
  list.y = s16((screen.y1 - screen.y0 - (list.visibleRows + 4) * rowH()) / 3);
}

// Each opening starts again at the first item or at startRow; the current of an earlier run is not
// kept. With saveUnder set, the caller owes one popSaveUnder after the dialog.
int16_t drawListDialog(SelectionList& l, int16_t saveUnder) {
  const int16_t mode = getWriteMode();
  setWriteMode(kitReplace);
  hidePointer(inputState.mousePresent);
  const int16_t h = rowH(), v = l.visibleRows, w = listDialogWidth(l);
  const int16_t c = cw(), px1 = pixelsDown(1);
  l.top = 0;
  l.bottom = s16(v - 1);

  Rect titleBar;
  setRect(titleBar, l.x, s16(l.y - px1), s16(l.x + w), s16(l.y + h + px1));
  setRect(l.box, l.x, s16(l.y - px1), s16(l.x + w), s16(l.y + (v + 4) * h));
  const int16_t areaRight = s16(l.scrollable ? l.x + w - 4 * c : l.x + w - c);
  // Heights in rows from l.y, for 10 rows of 20 units: title 0 to 20, list 30 to 230, buttons 250
  // to 270, bottom of the box 280. pointerToRow repeats this arithmetic, so a changed layout must
  // be changed there too.
  setRect(l.listArea, s16(l.x + c), s16(l.y + h + h / 2), areaRight,
          s16(l.y + (v + 1) * h + h / 2));
  if (l.scrollable) {
    const int16_t cx0 = s16(areaRight + c), cx1 = s16(areaRight + 3 * c);
    setRect(l.upButton, cx0, l.listArea.y0, cx1, s16(l.listArea.y0 + 2 * c));
    setRect(l.downButton, cx0, s16(l.listArea.y1 - 2 * c), cx1, l.listArea.y1);
    setRect(l.track, cx0, l.upButton.y1, cx1, l.downButton.y0);
    setRect(l.thumb, cx0, l.track.y0, cx1,
            s16(l.track.y0 + (l.track.y1 - l.track.y0) / l.pageCount));
  }
  // Equal gaps left, between and right of the two half-width buttons: a width of 300 with a
  // buttonWidth of 120 gives 60, so OK spans 60 to 120 and Cancel 180 to 240.
  const int16_t gap = s16((w - uiState.buttonWidth) / 3);
  const int16_t by0 = s16(l.y + (v + 2) * h + h / 2), by1 = s16(l.y + (v + 3) * h + h / 2);
  setRect(l.okButton, s16(l.x + gap), by0, s16(l.x + gap + uiState.halfButtonWidth), by1);
  setRect(l.cancelButton, s16(l.x + w - gap - uiState.halfButtonWidth), by0, s16(l.x + w - gap),
          by1);

  int16_t rc = 0;
  // The screen under the box has to be saved before the first button is drawn over it.
  if (saveUnder) rc = pushSaveUnder(l.box);

  drawButton(l.box, buttonRaised);
  drawButton(titleBar, buttonRaised);
  drawButton(l.okButton, buttonRaised);
  drawButton(l.cancelButton, buttonRaised);
  if (l.scrollable) {
    drawButton(l.upButton, buttonRaised);
    drawButton(l.downButton, buttonRaised);
    drawButton(l.track, buttonSunken);
    drawButton(l.thumb, buttonRaised);
  }
  drawButton(l.listArea, buttonThinSunken);
  if (l.scrollable) {
    drawArrow(l.upButton, true);
    drawArrow(l.downButton, false);
  }

  char title[81];
  std::strncpy(title, l.title, 80);
  title[80] = '\0';
  if (static_cast<int>(std::strlen(title)) > rowChars(l)) title[rowChars(l)] = '\0';
  moveTo(s16(l.x + w / 2 - stringWidth(title) / 2), s16(l.y + (h + 2) / 2 + px1));
  drawTextIn(title, kitWhite);
  const Rect* buttons[2] = {&l.okButton, &l.cancelButton};
  const char* labels[2] = {textOf(TextId::listOk), textOf(TextId::listCancel)};
  for (int i = 0; i < 2; ++i) {
    moveTo(s16(buttons[i]->x0 + uiState.halfButtonWidth / 2 - stringWidth(labels[i]) / 2),
           s16(buttons[i]->y0 + h / 2 + px1));
    drawTextIn(labels[i], kitBlack);
  }

  clearHelpBand();
  moveTo(uiState.helpX, uiState.helpY);
  drawTextIn(l.prompt != nullptr ? l.prompt : "", kitLightGrey);

  for (int16_t i = 0; i < v; ++i) {
    // Row and item are the same number here because top is still 0.
    drawRow(l, i, i, l.chosen);
    if (i == 0) {
      l.current = 0;
      l.highlight = rowRect(l, 0);
      toggleHighlight(l.highlight);
    }
  }
  if (l.startRow > 0 && l.startRow < l.count) {
    // The page that shows the start row with as many rows above it as fit (one row after it
    // stays in view), the row highlighted.
    const int16_t k = l.startRow;
    // Row 0 was inverted in the loop above; it is turned back before the page changes.
    toggleHighlight(l.highlight);
    const int16_t lastTop = s16(l.count > l.rowsPerPage ? l.count - l.rowsPerPage : 0);
    // For 25 items at 10 rows, item 12 gives a top of 4: it stands on the ninth row with item 13
    // below. Item 5 gives -3, raised to 0, and item 24 gives 16, lowered to the last full page at
    // 15.
    const int16_t above = s16(k + 2 - l.rowsPerPage);
    l.top = s16(above < 0 ? 0 : (above > lastTop ? lastTop : above));
    l.bottom = s16(l.top + v - 1);
    l.current = k;
    if (l.scrollable) placeThumb(l, k);
    repaintPage(l, l.chosen);
    l.highlight = rowRect(l, s16(k - l.top));
    toggleHighlight(l.highlight);
  }
  pointerToRow(l, 0);
  showPointer(inputState.mousePresent);
  setWriteMode(mode);
  return rc;
}

// Two filled triangles, a short stroke on the left and a long one on the right, spanning x - 6 to
// x + 7.
void drawTick(int16_t x, int16_t y, int16_t colour) {
  const int16_t c = uiState.charHeight;
  const int16_t first[6] = {s16(x - 2), s16(y + c / 4), s16(x - 2), s16(y + c / 2),
                            s16(x - 6), y};
  const int16_t second[6] = {s16(x - 2), s16(y + c / 2), s16(x - 3), s16(y + c / 4),
                             s16(x + 7), s16(y - c / 2)};
  const int16_t mode = getWriteMode();
  setWriteMode(kitReplace);
  hidePointer(inputState.mousePresent);
  setColour(colour);
  setFillStyle(0, colour, 0);
  drawPolygon(3, first, 3);
  drawPolygon(3, second, 3);
  showPointer(inputState.mousePresent);
  setWriteMode(mode);
}

// Needs the track set by drawListDialog. The track is redrawn first, which removes the thumb at
// its old place.
void placeThumb(SelectionList& l, int16_t k) {
  int t = 0;
  double s = 0;
  thumbMetrics(l, &t, &s);
  // The steps alone stop short of the end: with 25 items and a step of 3.2 the last offset is 76
  // of 80. The last item is therefore set flush with the bottom.
  if (k == l.count - 1) {
    setRect(l.thumb, l.track.x0, s16(l.track.y1 - t), l.track.x1, l.track.y1);
  } else {
    setRect(l.thumb, l.track.x0, s16(l.track.y0 + static_cast<int>(k * s)), l.track.x1,
            s16(l.track.y0 + static_cast<int>(t + k * s)));
  }
  hidePointer(inputState.mousePresent);
  drawButton(l.track, buttonSunken);
  drawButton(l.thumb, buttonRaised);
  showPointer(inputState.mousePresent);
}

int16_t trackBandAt(const SelectionList& l, int16_t y) {
  if (y < l.track.y0 || y > l.track.y1) return -1;
  int t = 0;
  double s = 0;
  thumbMetrics(l, &t, &s);
  for (int16_t k = 0; k < l.count; ++k) {
    // Same rounding as placeThumb, so a click finds the item whose thumb would start there. On a
    // track from 100 to 220 with a step of 3.2, y = 110 falls in 109 to 112, item 3. Neighbouring
    // bands share an edge, and the lower item number gets it.
    const int lo = l.track.y0 + static_cast<int>(k * s);
    const int hi = k == l.count - 1 ? l.track.y1 : l.track.y0 + static_cast<int>((k + 1) * s);
    if (y >= lo && y <= hi) return k;
  }
  return -1;
}

void pointerToRow(const SelectionList& l, int16_t flag) {
  if (flag != 0 || inputState.mousePresent == 0) return;
  const int16_t h = rowH();
  setMousePosition(worldToDisplayX(s16(l.listArea.x1 - 15)),
                   worldToDisplayY(s16(l.y + (l.current - l.top + 1) * h + h / 2 + h / 2)));
}

// Returns the new current item, or -1 for a key that moves nothing. It draws nothing: pageChanged
// tells the caller to repaint, as afterMove does.
int16_t moveListByKey(const InputEvent& event, SelectionList& l, int16_t& pageChanged) {
  pageChanged = 0;
  if (isIgnoredKey(event)) return -1;
  const int16_t r = l.rowsPerPage, n = l.count;
  if (n <= 0) return -1;
  auto shortList = [&]() {
    l.top = 0;
    l.bottom = s16(n - 1);
  };
  auto backPastDisabled = [&]() {
    while (l.current > 0 && !l.enabled[l.current]) --l.current;
  };
  switch (event.navKey) {
    case navDown: {
      int16_t c = s16(l.current + 1);
      for (int16_t tries = 0; tries < n; ++tries) {
        // Down on the last item wraps to the first.
        if (c >= n) c = 0;
        if (l.enabled[c]) break;
        ++c;
      }
      l.current = c;
      if (n <= r) {
        shortList();
      } else {
        // Past the bottom row the page scrolls just far enough to show the item: from top 0 with
        // 10 rows, item 10 gives a page of 1 to 10.
        if (l.current - l.top >= r) {
          l.bottom = l.current;
          l.top = s16(l.bottom - r + 1);
          pageChanged = 1;
        }
        // After a wrap current lies above top, which the test before does not catch, so the first
        // page is set here.
        if (l.current == 0) {
          l.top = 0;
          l.bottom = s16(r - 1);
          pageChanged = 1;
        }
      }
      break;
    }
    case navUp: {
      int16_t c = s16(l.current - 1);
      if (c < 0) c = s16(n - 1);
      while (c > 0 && !l.enabled[c]) --c;
      l.current = c;
      if (n <= r) {
        shortList();
      } else {
        if (l.current < l.top) {
          l.top = l.current;
          l.bottom = s16(l.top + r - 1 < n - 1 ? l.top + r - 1 : n - 1);
          pageChanged = 1;
        }
        // Reached by wrapping up from item 0: 25 items at 10 rows show 15 to 24.
        if (l.current == n - 1) {
          l.bottom = s16(n - 1);
          l.top = s16(n - r);
          pageChanged = 1;
        }
      }
      break;
    }
    case navHome:
      l.current = 0;
      l.top = 0;
      l.bottom = s16(r - 1 < n - 1 ? r - 1 : n - 1);
      pageChanged = 1;
      break;
    case navEnd:
      l.current = s16(n - 1);
      if (l.current < r) {
        l.top = 0;
        l.bottom = s16(r - 1 < n - 1 ? r - 1 : n - 1);
      } else {
        l.top = s16(l.current - r + 1);
        l.bottom = l.current;
      }
      pageChanged = 1;
      break;
    case navPageUp:
      l.current = s16(l.current - r < 0 ? 0 : l.current - r);
      backPastDisabled();
      if (n <= r) {
        shortList();
      } else {
        // The item moved to becomes the top row. From item 24 with 10 rows, PageUp goes to 14 and
        // shows 14 to 23.
        l.top = l.current;
        l.bottom = s16(l.top + r - 1);
        pageChanged = 1;
      }
      break;
    case navPageDown:
      l.current = s16(l.current + r > n - 1 ? n - 1 : l.current + r);
      backPastDisabled();
      if (n <= r) {
        shortList();
      } else {
        // From item 12 of 25, PageDown goes to 22 and shows only 22 to 24. On reaching the last
        // item the page is moved back to a full one, 15 to 24.
        l.top = l.current;
        l.bottom = s16(l.top + r - 1 < n - 1 ? l.top + r - 1 : n - 1);
        if (l.current == n - 1) {
          l.bottom = s16(n - 1);
          l.top = s16(n - r);
        }
        pageChanged = 1;
      }
      break;
    default:
      return -1;
  }
  return l.current;
}

namespace {

// One step up or down, as the arrow key does (a scroll arrow, the wheel). The row moved to,
// or -1.
int16_t stepByArrow(SelectionList& l, bool up, int16_t choice) {
  // A made-up key event gives the wheel and the scroll arrows the same wrapping and skipping of
  // disabled rows as the keyboard.
  InputEvent arrow{};
  makeKeyEvent(up ? kitKeyUp : kitKeyDown, arrow);
  int16_t pageChanged = 0;
  const int16_t index = moveListByKey(arrow, l, pageChanged);
  if (index >= 0) afterMove(l, index, pageChanged, choice, arrow.navKey);
  return index;
}

}  // namespace

int16_t listStep(SelectionList& l, int16_t& choice, int16_t& index) {
  int16_t wheel = 0;
  waitInput(1, &wheel);
  index = -1;
  int16_t result = 0;
  // A waiting key is handled before a close request is looked at.
  if (inputEvent.keyPresent != 1 && isCloseRequested() == 1) return 3;
  // The wheel steps through the list as Down and Up do; the pointer stays where it is.
  if (wheel != 0) {
    for (; wheel > 0; --wheel) index = stepByArrow(l, false, choice);
    for (; wheel < 0; ++wheel) index = stepByArrow(l, true, choice);
    return 0;
  }
  inputState.lastInputWasMouse = inputEvent.keyPresent == 1 ? 0 : 1;

  if (inputState.lastInputWasMouse == 0) {
    const InputEvent e = inputEvent;
    int16_t pageChanged = 0;
    if (isHelpKey(e)) {
      showHelpPages();
    } else if (e.navKey == navEnter) {
      // Enter leaves choice as it is, so after Enter the confirmed row is found in l.current.
      index = l.current;
      result = 1;
    } else if (e.navKey == navEscape) {
      result = 3;
    } else if (e.navKey == navSpace && l.showsChoice) {
      moveTick(l, choice);
    } else if (e.character == 0) {
      // Only keys without a character can move the highlight; typed letters do nothing.
      index = moveListByKey(e, l, pageChanged);
    }
    inputEvent.keyPresent = 0;
    if (index >= 0) afterMove(l, index, pageChanged, choice, e.navKey);
    pointerToRow(l, 0);
    return result;
  }

  if (inputState.mouseButtons != 1) return 0;
  const int16_t mx = inputState.mouseX, my = inputState.mouseY;
  if (!pointInRect(mx, my, l.box)) return 2;
  if (pointInRect(mx, my, l.listArea)) {
    for (int16_t item = l.top; item <= l.bottom && item < l.count; ++item) {
      if (!pointInRect(mx, my, rowRect(l, item - l.top))) continue;
      index = item;
      if (!l.enabled[item]) {
        // A click on a disabled row moves nothing and reports the row already highlighted.
        index = l.current;
      } else if (item == l.current) {
        // On a choice list, a click on the row that already has the tick changes nothing; OK or
        // Enter confirms it.
        if (item != choice) {
          if (l.showsChoice) {
            moveTick(l, choice);
          } else {
            // A second click on the highlighted row confirms it.
            choice = l.current;
            result = 1;
          }
        }
      } else {
        highlightRow(l, item);
        l.current = item;
      }
      break;
    }
    return result;
  }
  if (pointInRect(mx, my, l.okButton)) return 1;
  if (pointInRect(mx, my, l.cancelButton)) return 2;
  if (!l.scrollable) return 0;
  const bool up = pointInRect(mx, my, l.upButton) == 1;
  if (up || pointInRect(mx, my, l.downButton)) {
    index = stepByArrow(l, up, choice);
    return 0;
  }
  if (pointInRect(mx, my, l.track)) {
    const int16_t k = trackBandAt(l, my);
    if (k < 0) return 0;
    // The clicked item becomes both the current one and the top row, so 20 of 25 shows 20 to 24
    // with the first row highlighted.
    l.current = k;
    l.top = k;
    l.bottom = s16(k + l.rowsPerPage - 1 < l.count - 1 ? k + l.rowsPerPage - 1 : l.count - 1);
    hidePointer(inputState.mousePresent);
    placeThumb(l, k);
    repaintPage(l, choice);
    // The repaint has already wiped the old highlight, so the rectangle is replaced and inverted
    // once; highlightRow would toggle the old one too.
    l.highlight = rowRect(l, 0);
    toggleHighlight(l.highlight);
    showPointer(inputState.mousePresent);
  }
  return 0;
}

int16_t runListDialog(SelectionList& list) {
  if (list.count <= 0) return 2;
  drawListDialog(list, 1);
  readMouseWheel();  // turned before the list was up: not meant for it
  // The tick is moved on a copy, so Cancel, Esc or a close request leaves list.chosen as it was.
  int16_t choice = list.chosen, index = -1, r = 0;
  do r = listStep(list, choice, index);
  while (r == 0);
  popSaveUnder();
  // After Enter or OK on a plain list this may still be the old value, often -1; callers such as
  // runMainMenu read list.current instead.
  if (r == 1) list.chosen = choice;
  return r;
}
