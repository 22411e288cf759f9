// SPDX-License-Identifier: GPL-3.0-or-later
// Selection lists: a dialog with a title bar, up to 10 rows in a sunken area, a scroll bar
// when there are more, OK and Cancel, and a prompt in the help band.
//
// Plain lists (lessons, practices) confirm the highlighted row. Choice lists (the volume and
// the preferences) carry a tick on the chosen row: Space or a click on the highlighted row
// moves the tick, Enter or OK confirms it.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "ui/buttons.h"
#include "ui/input.h"

struct Menu;

constexpr int16_t listCapacity = 53;

struct SelectionList {
  char* items[listCapacity];  // 81 bytes each
  uint8_t enabled[listCapacity];
  int16_t showsChoice;  // 1: choice list
  int16_t visibleRows;  // min(count, rowsPerPage)
  int16_t rowsPerPage;
  int16_t top, bottom;  // first and last item on the page
  int16_t x, y;         // top left corner of the dialog
  int16_t textWidth;    // width reserved for the rows
  uint8_t scrollable;
  Rect track, thumb, upButton, downButton, okButton, cancelButton;
  Rect box;
  Rect listArea;
  Rect highlight;
  char title[81];
  char* prompt;  // 81 bytes
  int16_t count;
  int16_t pageCount;
  int16_t current;
  int16_t chosen;  // the ticked item of a choice list; -1 after creation
  uint8_t marked[listCapacity];  // 1: a tick on that row of a plain list (a finished lesson)
  int16_t startRow;              // the row highlighted when the dialog opens (0 after creation)
};

extern SelectionList lessonList;
extern SelectionList practiceList;

// 0, or uiErrNoMemory (the strings allocated so far stay, for freeList). More than 53 items:
// the first 53.
int16_t createList(int16_t n, int16_t rows, SelectionList& list);
// Frees the strings and leaves the list empty.
void freeList(SelectionList& list);
// Fills item i (cut to 80 characters).
void setListItem(SelectionList& list, int16_t i, const char* text);
void setListPrompt(SelectionList& list, const char* text);
// textWidth from the items and the title, kept so that the dialog fits the screen.
void fitListWidth(SelectionList& list);
// The dialog's width for its textWidth.
int16_t listDialogWidth(const SelectionList& list);
// Beside the menu column, level with its top; moved left as far as needed to stay on screen.
void placeListBeside(const Menu& menu, SelectionList& list);
void centreListOnScreen(const Rect& screen, SelectionList& list);
int16_t drawListDialog(SelectionList& list, int16_t saveUnder);
// One key or left click: 0 still open, 1 confirmed, 2 cancelled (Cancel or a click outside),
// 3 Esc or a close request. choice is the caller's copy of the tick; index is -1 or the row
// moved to or confirmed.
int16_t listStep(SelectionList& list, int16_t& choice, int16_t& index);
int16_t moveListByKey(const InputEvent& event, SelectionList& list, int16_t& pageChanged);
void placeThumb(SelectionList& list, int16_t k);
// The item whose band of the track holds y (the last band runs to the track's bottom), or
// -1 when y is not on the track.
int16_t trackBandAt(const SelectionList& list, int16_t y);
void pointerToRow(const SelectionList& list, int16_t flag);
void drawTick(int16_t x, int16_t y, int16_t colour);
// Opens the dialog where it was placed, runs it until it closes and puts the screen back.
// On 1 the list's chosen takes the choice. A list without items does not open: 2.
int16_t runListDialog(SelectionList& list);
