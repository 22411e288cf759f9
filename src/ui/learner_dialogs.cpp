// SPDX-License-Identifier: GPL-3.0-or-later
// The list of learners and its boxes: a new name typed, a name changed, a learner removed
// (asked twice) and moved aside rather than deleted.
#include "ui/learner_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/files.h"
#include "app/instance_lock.h"
#include "app/pointer.h"
#include "app/texts.h"
#include "data/learner_summary.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/lists.h"

std::string menuLearnerName;

namespace {

SelectionList learnerList;

enum class BoxKind { anyKey, yesNo, name };

// A box in the middle of the screen with `lines` and, for a name, the field under them.
// anyKey: true after a key. yesNo: true on Y, false on N or Esc. name: true on Enter with a
// name the rules take (`name` then holds it), false on Esc. A close request is false.
bool askInBox(const std::vector<std::string>& lines, BoxKind kind, std::string* name = nullptr) {
  const UiState& ui = uiState;
  int16_t width = stringWidth("M") * (learnerNameMaxChars + 4);
  for (const std::string& l : lines) width = std::max(width, stringWidth(l.c_str()));
  const int16_t rows = s16(lines.size() + (kind == BoxKind::name ? 2 : 0));
  Rect box;
  setRect(box, 0, 0, s16(width + 4 * ui.charWidth), s16((rows + 2) * ui.itemHeight));
  centreRect(ui.screen, box);
  pushSaveUnder(box);
  pushSaveUnder(ui.helpBand);
  hidePointer(inputState.mousePresent);
  drawButton(box, buttonRaised);
  setTextJustify(2, 2);
  const int16_t middle = s16((box.x0 + box.x1) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    moveTo(middle, s16(box.y0 + (i + 1) * ui.itemHeight + ui.itemHeight / 2));
    drawTextIn(lines[i].c_str(), i == 0 ? kitWhite : kitBlack);
  }
  setTextJustify(1, 2);
  clearHelpBand();
  moveTo(ui.helpX, ui.helpY);
  const TextId help = kind == BoxKind::anyKey ? TextId::pressAnyKeyDots
                      : kind == BoxKind::yesNo ? TextId::learnerYesNoHelp
                                               : TextId::learnerNameHelp;
  drawTextIn(textOf(help), kitLightGrey);
  Rect field;
  const int16_t fy = s16(box.y0 + (lines.size() + 1) * ui.itemHeight + ui.itemHeight / 4);
  setRect(field, s16(middle - stringWidth("M") * (learnerNameMaxChars + 2) / 2), fy,
          s16(middle + stringWidth("M") * (learnerNameMaxChars + 2) / 2), s16(fy + ui.itemHeight));
  std::string typed = name != nullptr ? *name : "";
  auto drawField = [&]() {
    hidePointer(inputState.mousePresent);
    setColour(kitWhite);
    drawButton(field, buttonThinSunken);
    moveTo(s16(field.x0 + ui.charWidth), s16(field.y0 + ui.itemHeight / 2 + pixelsDown(1)));
    drawTextIn((typed + "_").c_str(), kitBlack);
    showPointer(inputState.mousePresent);
  };
  if (kind == BoxKind::name) drawField();
  showPointer(inputState.mousePresent);
  bool yes = false;
  while (isCloseRequested() != 1) {
    if (isKeyWaiting() != 1) continue;
    const uint16_t key = readKey();
    clearEvents();  // the box reads no clicks: none made meanwhile acts after it
    const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    if (kind == BoxKind::anyKey) {
      yes = true;
      break;
    }
    if (key == kitKeyEscape) break;
    if (kind == BoxKind::yesNo) {
      if (ch == 'y' || ch == 'Y') yes = true;
      if (ch == 'y' || ch == 'Y' || ch == 'n' || ch == 'N') break;
      continue;
    }
    if (key == kitKeyEnter) {
      std::string tidy;
      if (tidyLearnerName(typed, tidy)) {
        *name = tidy;
        yes = true;
        break;
      }
      startTone(650);  // the error beep of a refused key
      delayMs(20);
      stopTone();
    } else if (key == kitKeyBackspace) {
      if (!typed.empty()) typed.pop_back();
    } else if (ch >= 32 && typed.size() < static_cast<size_t>(learnerNameMaxChars)) {
      std::string one(1, static_cast<char>(ch)), tidy;
      // A character the rules refuse is not taken; a leading blank waits for the rest.
      if (ch == ' ' || tidyLearnerName(one, tidy)) typed += one;
    }
    drawField();
  }
  popSaveUnder();
  popSaveUnder();
  return yes;
}

void tell(const std::string& first, const std::string& second) {
  askInBox({first, second}, BoxKind::anyKey);
}

// The folder's name as the ROM font can show it.
std::string shownFolder(const std::string& folder) {
  std::string shown;
  return learnerNameFromUtf8(folder, shown) ? shown : "...";
}

// The list of learners (the title says what choosing one does), `extra` rows after them.
// The chosen index, or -1 on Esc, Cancel or a close (closed tells which).
int16_t chooseFrom(const std::vector<LearnerEntry>& all, const char* title,
                   const std::vector<const char*>& extra, const std::string& highlighted,
                   bool& closed) {
  const int16_t n = s16(std::min<size_t>(all.size() + extra.size(), listCapacity));
  if (createList(n, 10, learnerList) != 0) {
    freeList(learnerList);
    return -1;
  }
  std::snprintf(learnerList.title, sizeof learnerList.title, "%s", title);
  setListPrompt(learnerList, textOf(TextId::learnerListPrompt));
  learnerList.showsChoice = 0;
  int16_t row = 0;
  for (const LearnerEntry& l : all) {
    if (row >= n - static_cast<int16_t>(extra.size())) break;
    setListItem(learnerList, row,
                ("  " + learnerListLine(l.name, summariseLearner(l.folder))).c_str());
    if (l.folder == highlighted) learnerList.startRow = row;
    ++row;
  }
  for (const char* e : extra) setListItem(learnerList, row++, e);
  fitListWidth(learnerList);
  centreListOnScreen(uiState.screen, learnerList);
  const int16_t r = runListDialog(learnerList);
  const int16_t picked = learnerList.current;
  freeList(learnerList);
  closed = r == 3 && isCloseRequested() == 1;
  return r == 1 ? picked : -1;
}

// Holds the lock of the folder of all learners while a change is made (another window may be
// making one too); false, said, when it cannot be had.
struct ChangeLock {
  int fd;
  explicit ChangeLock(const std::string& base) : fd(lockFolder(base)) {
    if (fd < 0) tell(textOf(TextId::learnersBusy), textOf(TextId::learnersBusyAgain));
  }
  ~ChangeLock() { unlockFolder(fd); }
  bool held() const { return fd >= 0; }
};

void sayWhyRefused(int rc, const std::string& name) {
  if (rc == learnerNameTaken)
    tell(formatText(textOf(TextId::learnerNameTaken), name.c_str()),
         textOf(TextId::learnerNameTakenAgain));
  else if (rc != 0)
    tell(textOf(TextId::learnersNotChanged), textOf(TextId::nothingChanged));
}

bool newLearner(const std::string& base, LearnerEntry& made) {
  std::string name;
  if (!askInBox({textOf(TextId::learnerNew), textOf(TextId::learnerNewName)}, BoxKind::name,
                &name))
    return false;
  std::string first = firstLearnerDefaultName;
  // The files of the one learner so far become theirs: the name is asked once.
  if (!hasLearners(base) &&
      !askInBox({textOf(TextId::learnerFirst), textOf(TextId::learnerFirstName)}, BoxKind::name,
                &first))
    return false;
  ChangeLock lock(base);
  if (!lock.held()) return false;
  const int rc = addLearner(base, name, first, made);
  sayWhyRefused(rc, name);
  return rc == 0;
}

// The learner's own folder locked while it changes: nobody types as them meanwhile.
bool lockLearner(const LearnerEntry& l, int& fd) {
  fd = lockFolder(l.folder);
  if (fd == folderLockTaken)
    tell(formatText(textOf(TextId::learnerBusy), l.name.c_str()),
         textOf(TextId::learnerBusyAgain));
  return fd >= 0;
}

void renameOne(const std::string& base, const LearnerEntry& l) {
  std::string name = l.name;
  if (!askInBox({formatText(textOf(TextId::learnerRename), l.name.c_str()),
                 textOf(TextId::learnerRenameName)},
                BoxKind::name, &name))
    return;
  ChangeLock lock(base);
  int fd = -1;
  if (!lock.held() || !lockLearner(l, fd)) return;
  sayWhyRefused(renameLearner(base, l, name), name);
  unlockFolder(fd);
}

void removeOne(const std::string& base, const LearnerEntry& l) {
  const std::string folder = shownFolder(std::string(baseNameOf(l.folder.c_str())));
  if (!askInBox({formatText(textOf(TextId::learnerRemove), l.name.c_str()),
                 textOf(TextId::learnerRemoveWhat),
                 formatText(textOf(TextId::learnerRemoveWhere), folder.c_str())},
                BoxKind::yesNo))
    return;
  if (!askInBox({formatText(textOf(TextId::learnerRemoveReally), l.name.c_str()),
                 formatText(textOf(TextId::learnerRemoveMoved), folder.c_str()),
                 textOf(TextId::learnerRemoveFound)},
                BoxKind::yesNo))
    return;
  ChangeLock lock(base);
  int fd = -1;
  if (!lock.held() || !lockLearner(l, fd)) return;
  const int rc = removeLearner(base, l);
  unlockFolder(fd);
  if (rc != 0)
    tell(formatText(textOf(TextId::learnerNotMoved), l.name.c_str()),
         textOf(TextId::nothingChanged));
}

}  // namespace

int16_t askWhoIsTyping(const std::string& base, const std::string& highlighted,
                       LearnerEntry& chosen) {
  std::string mark = highlighted;
  for (;;) {
    std::vector<LearnerEntry> all = listLearners(base);
    // A folder of one learner: they are its only row, under the name they will get first.
    const bool single = !hasLearners(base);
    if (single) all.push_back({firstLearnerDefaultName, base});
    bool closed = false;
    const int16_t i =
        chooseFrom(all, textOf(TextId::whoIsTyping),
                   {textOf(TextId::whoNew), textOf(TextId::whoRename), textOf(TextId::whoRemove)},
                   mark, closed);
    if (closed) return whoClosed;
    if (i < 0) return whoCancelled;
    const int16_t count = s16(all.size());
    if (i < count) {
      chosen = all[i];
      if (single) chosen.name.clear();
      return whoChosen;
    }
    if (i == count) {
      if (newLearner(base, chosen)) return whoChosen;
    } else if (single) {
      tell(textOf(TextId::learnerOnlyOne), textOf(TextId::learnerOnlyOneWhen));
    } else {
      const bool rename = i == count + 1;
      const int16_t who = chooseFrom(
          all, textOf(rename ? TextId::learnerRenameWhich : TextId::learnerRemoveWhich), {}, mark,
          closed);
      if (closed) return whoClosed;
      if (who >= 0 && rename) renameOne(base, all[who]);
      if (who >= 0 && !rename) removeOne(base, all[who]);
    }
    if (isCloseRequested() == 1) return whoClosed;
  }
}

void drawLearnerNote(const std::string& name) {
  if (name.empty()) return;
  const UiState& ui = uiState;
  const std::string note = formatText(textOf(TextId::learnerFigures), name.c_str());
  hidePointer(inputState.mousePresent);
  setTextJustify(4, 2);
  moveTo(s16(ui.helpBand.x1 - ui.charWidth), ui.helpY);
  drawTextIn(note.c_str(), kitWhite);
  setTextJustify(1, 2);
  showPointer(inputState.mousePresent);
}
