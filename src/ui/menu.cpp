// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu, the Option submenu and chooseActivity, the one entry of the main loop.
#include "ui/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/error_report.h"
#include "app/pointer.h"
#include "app/texts.h"
#include "data/courses.h"
#include "data/journal.h"
#include "data/learner.h"
#include "data/own_texts.h"
#include "data/title_index.h"
#include "data/volumes.h"
#include "ui/about.h"
#include "ui/help_pages.h"
#include "ui/learner_dialogs.h"
#include "ui/lists.h"
#include "ui/preferences.h"

Menu mainMenu;
Menu optionMenu;

namespace {

// The vertical gap between items: 2 pixels.
int16_t itemGap() { return pixelsDown(2); }

enum MainItem : int16_t { itemOption, itemLesson, itemPractice, itemTest, itemStatistic,
                          itemProgress, itemAbout, itemExit, mainItemCount };

struct MenuText {
  TextId label;
  TextId help;
};
const MenuText mainItems[mainItemCount] = {
    {TextId::menuOption, TextId::menuOptionHelp},
    {TextId::menuLesson, TextId::menuLessonHelp},
    {TextId::menuPractice, TextId::menuPracticeHelp},
    {TextId::menuTest, TextId::menuTestHelp},
    {TextId::menuStatistic, TextId::menuStatisticHelp},
    {TextId::menuProgress, TextId::menuProgressHelp},
    {TextId::menuAbout, TextId::menuAboutHelp},
    {TextId::menuExit, TextId::menuExitHelp},
};
// The Option submenu: the preference rows that have an item, in the table's order.
std::vector<const PreferenceRow*> optionRows() {
  std::vector<const PreferenceRow*> rows;
  for (const PreferenceRow& row : preferenceRows)
    if (row.optionItem != TextId::none) rows.push_back(&row);
  return rows;
}
// After the preferences, the last item: who is typing.
const MenuText learnerItem = {TextId::optionLearner, TextId::optionLearnerHelp};

// The main menu's item that started the last exercise or page of the run.
int16_t lastStartedItem = 0;

void fillMenu(Menu& m, const MenuText* items, int16_t n) {
  for (int16_t i = 0; i < n && i < m.count; ++i) {
    std::snprintf(m.labels[i], 15, "%s", textOf(items[i].label));
    std::snprintf(m.helpLines[i], 81, "%s", textOf(items[i].help));
  }
}

void drawHelpLine(const Menu& m, int16_t i) {
  moveTo(uiState.helpX, uiState.helpY);
  drawTextIn(m.helpLines[i], kitLightGrey);
}

// The help band follows the current item; `shown` is the item whose line it shows.
void followHelpLine(const Menu& m, int16_t& shown) {
  if (m.current == shown) return;
  hidePointer(inputState.mousePresent);
  clearHelpBand();
  drawHelpLine(m, m.current);
  if (&m == &mainMenu) drawLearnerNote(menuLearnerName);
  showPointer(inputState.mousePresent);
  shown = m.current;
}

// The highlight and the indicators move from the item that was current to item `to`.
void moveMenuHighlight(Menu& m, int16_t from, int16_t to) {
  hidePointer(inputState.mousePresent);
  // m.highlight still holds the old rectangle, so this toggle takes the highlight off and the one
  // below puts it on at the new item. The indicators overlap the toggled area and are therefore
  // repainted after each toggle. If from equals to, the item simply ends up highlighted again.
  toggleHighlight(m.highlight);
  drawIndicator(m, from, 0);
  const Rect r = menuItemRect(m, to);
  toggleHighlight(r);
  drawIndicator(m, to, 0);
  m.highlight = r;
  showPointer(inputState.mousePresent);
}

// "%-3.3d": at least three digits, zero-padded.
void setExerciseFile(const char* format, int number) {
  char name[32];
  std::snprintf(name, sizeof(name), format, number);
  // Number 5 with "les%-3.3d.txt" becomes les005.txt. At most 12 characters are kept, the length
  // of a name of eight letters, a dot and a three-letter extension.
  std::snprintf(exerciseFile, sizeof(exerciseFile), "%.12s", name);
}

// The Test's practice: drawn at random from the whole volume, seeded by the clock.
int16_t drawTestPractice() {
  seedRandom(static_cast<uint16_t>(readTimer() & 0xFFFF));
  return pickTestPractice(countTitles(practiceTitles));
}

// Up to six names of a list, then how many more.
void addNames(std::vector<std::string>& lines, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size() && i < 6; ++i) lines.push_back(names[i].substr(0, 50));
  if (names.size() > 6) {
    char more[48];
    std::snprintf(more, sizeof more, textOf(TextId::ownTextsSkippedMore),
                  static_cast<int>(names.size() - 6));
    lines.push_back(more);
  }
}

// What the own texts could not use, said once, at the first menu of the run: the files of TEXTS
// that gave nothing to type, those that could not be read, and a folder or library that could
// not be used.
void showSkippedTexts() {
  if (ownTextsSkipped.empty() && ownTextsUnreadable.empty() && ownTextsProblem.empty()) return;
  const UiState& ui = uiState;
  std::vector<std::string> lines;
  if (!ownTextsProblem.empty()) lines = {ownTextsProblem.substr(0, 60), ""};
  if (!ownTextsSkipped.empty()) {
    lines.insert(lines.end(), {textOf(TextId::ownTextsSkippedFirst),
                               textOf(TextId::ownTextsLeftOut), ""});
    addNames(lines, ownTextsSkipped);
  }
  if (!ownTextsUnreadable.empty()) {
    if (!ownTextsSkipped.empty()) lines.push_back("");
    lines.insert(lines.end(), {textOf(TextId::ownTextsUnreadableFirst),
                               textOf(TextId::ownTextsLeftOut), ""});
    addNames(lines, ownTextsUnreadable);
  }
  if (lines.back().empty()) lines.pop_back();
  ownTextsSkipped.clear();
  ownTextsUnreadable.clear();
  ownTextsProblem.clear();
  int16_t width = 0;
  for (const std::string& l : lines) width = std::max(width, stringWidth(l.c_str()));
  Rect box;
  setRect(box, 0, 0, s16(width + 80), s16((lines.size() + 2) * ui.charHeight + 40));
  centreRect(ui.screen, box);
  pushSaveUnder(ui.screen);
  drawButton(box, buttonRaised);
  setTextJustify(2, 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    moveTo(s16((box.x0 + box.x1) / 2), s16(box.y0 + 20 + (i + 1) * ui.charHeight));
    drawTextIn(lines[i].c_str(), kitBlack);
  }
  setTextJustify(1, 2);
  clearHelpBand();
  moveTo(ui.helpX, ui.helpY);
  drawTextIn(textOf(TextId::pressAnyKeyDots), kitLightGrey);
  waitForKey(-1);  // a close request ends it too
  popSaveUnder();
}

// Guided: a tick on every lesson the journal has seen finished, and the list opening on the
// first one that is not. Nothing without a journal (none yet, or one that failed).
void markFinishedLessons(SelectionList& list, int course) {
  std::vector<std::string> lessons, finished;
  for (int16_t i = 0; i < list.count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, exerciseRows[exerciseLesson].member, i + 1);
    lessons.push_back(name);
  }
  if (journalFinishedLessons(journal, finished, course) != 0) return;
  for (std::string& f : finished)
    for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int16_t i = 0; i < list.count; ++i)
    list.marked[i] = std::find(finished.begin(), finished.end(), lessons[i]) != finished.end();
  const int first = journalFirstUnfinishedLesson(journal, lessons, course);
  list.startRow = first > 0 && first < list.count ? static_cast<int16_t>(first) : 0;
}

// Guided: the ticks, and the list on the lesson the last exercise named as the next step (else
// on the first one not finished).
// The course whose ticks the lesson list shows.
int shownCourse = 0;

void guideLessonList(SelectionList& list) {
  markFinishedLessons(list, shownCourse);
  if (guidedNextLesson > 0 && guidedNextLesson <= list.count)
    list.startRow = static_cast<int16_t>(guidedNextLesson - 1);
}

// A Guidance chosen in the Option submenu holds at once: the Test length list and the lesson
// ticks come with the next choice of this menu.
void followGuidance(const AppContext& ctx) {
  const uint8_t before = preferences().guidance;
  storePreference(ctx, *findPreference(guidancePreference));
  if (preferences().guidance == before) return;
  std::memset(lessonList.marked, 0, sizeof lessonList.marked);
  lessonList.startRow = 0;
  if (isGuided()) guideLessonList(lessonList);
  fitListWidth(lessonList);
}

}  // namespace

int16_t pickTestPractice(int16_t n) {
  if (n <= 0) return 0;
  return static_cast<int16_t>(1 + randomBelow(static_cast<uint16_t>(n)));
}

int16_t createMenu(int16_t n, Menu& menu) {
  if (n < 0 || n >= menuCapacity) return uiErrNoMemory;
  for (int16_t i = 0; i < n; ++i) {
    menu.labels[i] = uiAllocate(15);
    menu.helpLines[i] = uiAllocate(81);
    if (menu.labels[i] == nullptr || menu.helpLines[i] == nullptr) {
      menu.count = s16(i + 1);  // what freeMenu must give back
      return uiErrNoMemory;
    }
    menu.hasIndicator[i] = 0;
    menu.enabled[i] = 1;
  }
  menu.count = n;
  menu.current = 0;
  menu.start = 0;
  menu.frame = Rect{};
  menu.highlight = Rect{};
  return 0;
}

void freeMenu(Menu& menu) {
  // Walks the whole capacity and not just count, so a partly built menu is released too. Entries
  // never allocated are null in the global menus, and freeing null does nothing. Clearing the
  // pointers makes a second call harmless.
  for (int16_t i = 0; i < menuCapacity; ++i) {
    std::free(menu.labels[i]);
    std::free(menu.helpLines[i]);
    menu.labels[i] = menu.helpLines[i] = nullptr;
  }
  menu.count = 0;
}

int16_t buildMenus() {
  int16_t rc = createMenu(mainItemCount, mainMenu);
  if (rc != 0) return rc;
  fillMenu(mainMenu, mainItems, mainItemCount);
  for (int16_t i = 0; i < 3; ++i) mainMenu.hasIndicator[i] = 1;
  mainMenu.x = 20;
  mainMenu.y = 20;
  std::vector<MenuText> options;
  for (const PreferenceRow* row : optionRows()) options.push_back({row->optionItem, row->optionHelp});
  options.push_back(learnerItem);
  const auto optionCount = static_cast<int16_t>(options.size());
  rc = createMenu(optionCount, optionMenu);
  if (rc != 0) return rc;
  fillMenu(optionMenu, options.data(), optionCount);
  for (int16_t i = 0; i < optionCount; ++i) optionMenu.hasIndicator[i] = 1;
  return 0;
}

void freeMenus() {
  freeMenu(mainMenu);
  freeMenu(optionMenu);
}

void placeSubmenu(const Menu& parent, Menu& sub) {
  // drawMenu sets indicatorRight, so the parent must have been drawn before its submenu is placed.
  sub.x = parent.indicatorRight;
  sub.y = parent.y;
}

Rect menuItemRect(const Menu& m, int16_t i) {
  const int16_t h = uiState.itemHeight, g = itemGap();
  Rect r;
  // Item i has i items and i gaps above it. With y 20, height 20 and gap 2, item 3 runs from 20 +
  // 60 + 6 = 86 to 106, and item 4 starts at 108.
  setRect(r, m.x, s16(m.y + i * h + i * g), s16(m.x + uiState.buttonWidth),
          s16(m.y + (i + 1) * h + i * g));
  return r;
}

int16_t drawMenu(Menu& m, int16_t saveUnder) {
  const int16_t mode = getWriteMode();
  setWriteMode(kitReplace);
  hidePointer(inputState.mousePresent);
  const int16_t h = uiState.itemHeight, g = itemGap();
  m.first = 0;
  m.last = m.count;
  setRect(m.frame, s16(m.x - pixelsAcross(1)), s16(m.y - pixelsDown(1)),
          s16(m.x + uiState.buttonWidth + g), s16(m.y + m.count * h + m.count * g));
  m.indicatorRight = m.frame.x1;
  int16_t rc = 0;
  if (saveUnder) rc = pushSaveUnder(m.frame);
  setFillStyle(0, kitBlack, 0);
  drawRect(m.frame.x0, m.frame.y0, m.frame.x1, m.frame.y1, 2);
  for (int16_t i = m.first; i < m.last; ++i) {
    const Rect r = menuItemRect(m, i);
    drawButton(r, buttonThinRaised);
    drawIndicator(m, i, 0);
    moveTo(m.x, s16(r.y0 + (h + 2) / 2 + pixelsDown(1)));
    drawTextIn(m.labels[i], m.enabled[i] ? kitBlack : kitDarkGrey);
    const int16_t first = m.start >= 0 && m.start < m.count ? m.start : 0;
    if (i == first) {
      m.current = first;
      m.highlight = r;
      toggleHighlight(m.highlight);
      drawIndicator(m, first, 0);
      drawHelpLine(m, first);
    }
  }
  pointerToItem(m, 0);
  showPointer(inputState.mousePresent);
  setWriteMode(mode);
  return rc;
}

void drawIndicator(const Menu& m, int16_t i, int16_t lit) {
  if (m.hasIndicator[i] != 1) return;
  const int16_t h = uiState.itemHeight, g = itemGap();
  hidePointer(inputState.mousePresent);
  setFillStyle(0, kitLightGrey, 0);
  const int16_t side = static_cast<int16_t>(h * 0.7);
  const int16_t x = static_cast<int16_t>(m.indicatorRight - h * 0.85);
  const int16_t y = static_cast<int16_t>((m.y + i * h + h / 2) - h * 0.3 + i * g);
  drawFramedSquare(x, y, side, 3, lit ? kitDarkGrey : kitWhite, lit ? kitWhite : kitDarkGrey);
  showPointer(inputState.mousePresent);
}

void pointerToItem(const Menu& m, int16_t flag) {
  // Callers pass lastInputWasMouse as the flag: after a key the pointer jumps to the current item,
  // after a click it stays where the user has it.
  if (flag != 0 || inputState.mousePresent == 0) return;
  const int16_t h = uiState.itemHeight;
  setMousePosition(worldToDisplayX(s16(m.indicatorRight - 15)),
                   worldToDisplayY(s16(m.y + m.current * h + h / 2)));
}

int16_t moveByKey(const InputEvent& e, Menu& m) {
  if (isIgnoredKey(e)) return -1;
  const int16_t n = m.count;
  if (n <= 0) return -1;
  switch (e.navKey) {
    case navDown: {
      int16_t c = s16(m.current + 1);
      // Steps over disabled items and wraps at the end: from item 6 of 7, c becomes 7 and then 0.
      // The bound of n tries ends the search even if no item is enabled.
      for (int16_t tries = 0; tries < n; ++tries) {
        if (c >= n) c = 0;
        if (m.enabled[c]) break;
        ++c;
      }
      m.current = c;
      break;
    }
    case navUp: {
      int16_t c = s16(m.current - 1);
      for (int16_t tries = 0; tries < n; ++tries) {
        if (c < 0) c = s16(n - 1);
        if (m.enabled[c] || c == 0) break;
        --c;
      }
      m.current = c;
      break;
    }
    case navHome: {
      int16_t c = 0;
      while (c < n - 1 && !m.enabled[c]) ++c;
      m.current = c;
      break;
    }
    case navEnd: {
      int16_t c = s16(n - 1);
      while (c > 0 && !m.enabled[c]) --c;
      m.current = c;
      break;
    }
    default:
      return -1;  // Left, Right, PageUp, PageDown and the rest move nothing in a menu
  }
  return m.current;
}

int16_t menuStep(Menu& m, int16_t& index) {
  waitInput(1);
  index = -1;
  if (inputEvent.keyPresent != 1 && isCloseRequested() == 1) return 3;
  inputState.lastInputWasMouse = inputEvent.keyPresent == 1 ? 0 : 1;
  int16_t result = 0;

  if (inputState.lastInputWasMouse == 0) {
    const InputEvent e = inputEvent;
    const int16_t old = m.current;
    if (isHelpKey(e)) {
      showHelpPages();
    } else if (e.navKey == navEnter) {
      index = m.current;
      result = 1;
    } else if (e.navKey == navEscape) {
      result = 3;
    } else if (e.character == 0) {
      index = moveByKey(e, m);
    }
    inputEvent.keyPresent = 0;
    if (index >= 0 && e.navKey != navEnter && e.navKey != navEscape)
      moveMenuHighlight(m, old, index);
    pointerToItem(m, 0);
    return result;
  }

  if (inputState.mouseButtons != 1) return 0;
  const int16_t mx = inputState.mouseX, my = inputState.mouseY;
  if (!pointInRect(mx, my, m.frame)) return 2;
  for (int16_t i = 0; i < m.count; ++i) {
    if (!pointInRect(mx, my, menuItemRect(m, i))) continue;
    index = i;
    if (!m.enabled[i]) {
      index = m.current;
      return 0;
    }
    if (i == m.current) {
      hidePointer(inputState.mousePresent);
      drawIndicator(m, m.current, 1);
      showPointer(inputState.mousePresent);
      return 1;
    }
    moveMenuHighlight(m, m.current, i);
    m.current = i;
    return 0;
  }
  return 0;  // in a gap between items
}

int16_t runOptionMenu() {
  Menu& m = optionMenu;
  placeSubmenu(mainMenu, m);
  drawMenu(m, 1);
  int16_t shown = m.current;
  const std::vector<const PreferenceRow*> rows = optionRows();
  bool close = false;
  int16_t result = 1;
  while (!close) {
    int16_t index = -1;
    const int16_t r = menuStep(m, index);
    if (r == 2 || r == 3) close = true;
    followHelpLine(m, shown);
    if (index == static_cast<int16_t>(rows.size()) && r == 1) {
      // The menus close; the main loop saves this learner's files and asks who types next.
      result = optionSwitchLearner;
      close = true;
    } else if (index >= 0 && r == 1) {
      pushSaveUnder(uiState.helpBand);
      clearHelpBand();
      drawIndicator(m, m.current, 1);
      SelectionList& list = preferenceList(*rows[static_cast<size_t>(index)]);
      placeListBeside(m, list);
      runListDialog(list);
      drawIndicator(m, m.current, 0);
      pointerToItem(m, inputState.lastInputWasMouse);
      popSaveUnder();
    }
  }
  popSaveUnder();
  return result;
}

int16_t runMainMenu(AppContext& ctx) {
  Menu& m = mainMenu;
  // Guided comes back on the item that started the last activity.
  if (isGuided()) m.start = lastStartedItem;
  drawMenu(m, 1);
  drawLearnerNote(menuLearnerName);
  int16_t shown = m.current;
  bool leave = false;
  int16_t code = menuLeave;
  for (;;) {
    int16_t index = -1;
    const int16_t r = menuStep(m, index);
    if (r == 3) {
      leave = true;
      code = menuLeave;
    }
    followHelpLine(m, shown);
    if (index >= 0 && r == 1) {
      hidePointer(inputState.mousePresent);
      pushSaveUnder(uiState.helpBand);
      clearHelpBand();
      showPointer(inputState.mousePresent);
      drawIndicator(m, m.current, 1);
      bool finished = false;
      switch (index) {
        case itemOption:
          if (runOptionMenu() == optionSwitchLearner) {
            popSaveUnder();
            code = menuSwitchLearner;
            finished = true;
          }
          followGuidance(ctx);
          break;
        case itemLesson:
        case itemPractice: {
          // A list without titles does not open: the menu stays as it is.
          SelectionList& list = index == itemLesson ? lessonList : practiceList;
          if (list.count <= 0) break;
          placeListBeside(m, list);
          if (runListDialog(list) == 1) {
            const ExerciseId chosen = index == itemLesson ? exerciseLesson : exercisePractice;
            setExerciseFile(exerciseRows[chosen].member, list.current + 1);
            code = index == itemLesson ? menuLesson : menuPractice;
            finished = true;
          }
          break;
        }
        case itemTest: {
          const int16_t practice = drawTestPractice();
          if (practice <= 0) break;  // no practice to test on: the menu stays
          // Guided asks how long; a cancelled choice starts nothing.
          if (isGuided()) {
            SelectionList& length = preferenceList(testLengthPreference);
            // The list opens on the length in use.
            if (length.chosen >= 0) length.startRow = length.chosen;
            placeListBeside(m, length);
            if (runListDialog(length) != 1) break;
            length.chosen = length.current;  // Enter takes the highlighted row
          }
          popSaveUnder();
          setExerciseFile(exerciseRows[exerciseTest].member, practice);
          code = menuTest;
          finished = true;
          break;
        }
        case itemStatistic:
        case itemProgress:
          popSaveUnder();
          code = index == itemStatistic ? menuStatistic : menuProgress;
          finished = true;
          break;
        case itemAbout:
          showAboutBox();
          break;
        case itemExit:
          code = menuLeave;
          leave = true;
          break;
        default:
          break;
      }
      if (finished) {
        lastStartedItem = index;
        break;
      }
      drawIndicator(m, m.current, 0);
      pointerToItem(m, inputState.lastInputWasMouse);
      popSaveUnder();
    }
    if (leave) {
      hidePointer(inputState.mousePresent);
      clearHelpBand();
      showPointer(inputState.mousePresent);
      break;
    }
  }
  popSaveUnder();
  clearHelpBand();
  return code;
}

int16_t buildTitleLists(int course) {
  int16_t rc = createList(countTitles(lessonTitles), 10, lessonList);
  if (rc != 0) return rc;
  std::strcpy(lessonList.title, textOf(TextId::lessonListTitle));
  setListPrompt(lessonList, textOf(TextId::lessonListPrompt));
  for (int16_t i = 0; i < lessonList.count; ++i) setListItem(lessonList, i, lessonTitles.titles[i]);
  lessonList.showsChoice = 0;
  shownCourse = course;
  if (isGuided()) guideLessonList(lessonList);
  fitListWidth(lessonList);

  rc = createList(countTitles(practiceTitles), 10, practiceList);
  if (rc != 0) return rc;
  const SelectionList& vol = volumeList;
  const char* volumeName = (vol.chosen >= 0 && vol.chosen < vol.count && vol.items[vol.chosen])
                               ? vol.items[vol.chosen]
                               : "";
  std::strncpy(practiceList.title, volumeName, 80);
  practiceList.title[80] = '\0';
  setListPrompt(practiceList, textOf(TextId::practiceListPrompt));
  for (int16_t i = 0; i < practiceList.count; ++i)
    setListItem(practiceList, i, practiceTitles.titles[i]);
  practiceList.showsChoice = 0;
  fitListWidth(practiceList);
  return 0;
}

int16_t chooseActivity(AppContext& ctx, int16_t pass) {
  beginUi(ctx);
  // Out of memory for the menu or list strings: leave, so that the learner's files are still
  // saved (these codes are never shown).
  bool ready = buildMenus() == 0;
  bool failed = false;
  if (buildPreferenceLists(ctx) != 0) ready = false;
  if (ready && pass == 0) {
    showSkippedTexts();
    if (countVolumes(volumes) > 1) selectVolume(ctx);
    // The reader has reported what failed; the run leaves as by Exit, then ends as failed.
    if (readTitleIndex(ctx, lessonTitles, practiceTitles) != 0) failed = true;
  }
  // The ticks of the course in use.
  if (ready && !failed && buildTitleLists(courseNumber(ctx.libLesson.fileName)) != 0) ready = false;
  int16_t code = menuLeave;
  if (failed) code = menuLeaveAfterFailure;
  else if (ready) code = runMainMenu(ctx);
  storePreferences(ctx);
  freeMenus();
  endUi();
  return code;
}
