// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu and its submenus and dialogs.
//
// A menu is a column of button-like items at (x, y) with a help line per item shown in the
// band at the bottom of the screen. Keys: Up, Down (both wrapping), Home, End, Enter, Esc;
// keys that give a character are ignored. Mouse: the first left click on an item highlights
// it, a second click on the highlighted item chooses it; right clicks do nothing.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/menu_column.h"

// What the main menu was left with (exerciseFile is set for a Lesson, a Practice and a Test).
enum MenuChoice : int16_t {
  menuLeaveAfterFailure = -2,  // the title index could not be read (reported): leave as by
                               // Exit, saving both files, and end the run as failed
  menuFailed = -1,
  menuLeave = 3,
  menuLesson = 4,
  menuPractice = 5,
  menuTest = 6,
  menuStatistic = 7,
  menuProgress = 8,  // the Progress pages
  menuWeakKeys = 9,  // not on the menu: the Weak keys lesson the Progress pages made, run like
                     // a Lesson (and again on a retry)
  menuSwitchLearner = 10,  // Option's Learner: this learner's files saved, another one asked for
};
// A MenuChoice.
int16_t chooseActivity(AppContext& ctx, int16_t pass);
// The Test's practice out of n titles (1 to n, each as likely, from the random generator's
// current state); 0 when there is none.
int16_t pickTestPractice(int16_t n);

extern Menu mainMenu;
extern Menu optionMenu;

// 0, or uiErrNoMemory when a string cannot be allocated or n is not 1 to 9.
int16_t createMenu(int16_t n, Menu& menu);
void freeMenu(Menu& menu);
int16_t buildMenus();
void freeMenus();
void placeSubmenu(const Menu& parent, Menu& sub);
// Draws the column (saving the screen under it first when saveUnder is set) with item 0
// highlighted and its help line shown.
int16_t drawMenu(Menu& menu, int16_t saveUnder);
void drawIndicator(const Menu& menu, int16_t i, int16_t lit);
// Item i's rectangle.
Rect menuItemRect(const Menu& menu, int16_t i);
void pointerToItem(const Menu& menu, int16_t flag);
// Waits for one key or left click: 0 nothing decided, 1 an item was chosen (index = its
// number), 2 a left click outside the menu, 3 Esc or a close request. index is -1 unless an
// item was chosen or moved to.
int16_t menuStep(Menu& menu, int16_t& index);
// The new current item, or -1 when the key does not move the highlight.
int16_t moveByKey(const InputEvent& event, Menu& menu);
// The lesson and practice lists from the title index, the practice list named after the
// chosen volume.
int16_t buildTitleLists(int course = 0);  // course: whose ticks the Lesson list shows
int16_t runMainMenu(AppContext& ctx);
// 1, or optionSwitchLearner when Learner was chosen (the submenu has closed).
constexpr int16_t optionSwitchLearner = 2;
int16_t runOptionMenu();
