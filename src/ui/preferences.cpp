// SPDX-License-Identifier: GPL-3.0-or-later
// The volume and preference lists: built from the table, ticked, stored back.
#include "ui/preferences.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/texts.h"
#include "data/learner.h"
#include "data/volumes.h"

SelectionList volumeList;

namespace {

// One list per row, in the table's order; made at the first use, after the table exists.
std::vector<SelectionList>& rowLists() {
  static std::vector<SelectionList> lists(preferenceRows.size());
  return lists;
}

// A list was created when it has its prompt; only such lists are read back.
bool built(const SelectionList& l) { return l.prompt != nullptr; }

int16_t makeChoiceList(SelectionList& l, int16_t n, TextId title, TextId prompt) {
  const int16_t rc = createList(n, 10, l);
  if (rc != 0) return rc;
  std::snprintf(l.title, sizeof l.title, "%s", textOf(title));
  setListPrompt(l, textOf(prompt));
  l.showsChoice = 1;
  return 0;
}

// The modes this machine has, for the row whose values are not listed in the table.
int16_t machineModeCount(const AppContext& ctx) {
  int16_t modes = 0;
  while (modes < 30 && ctx.videoModes[modes].name[0] != '\0') ++modes;
  return modes;
}

int16_t rowOfMode(const AppContext& ctx, int mode) {
  for (int16_t i = 0; i < 30; ++i)
    if (ctx.videoModes[i].name[0] != '\0' && ctx.videoModes[i].displayType == mode) return i;
  return -1;
}

int16_t buildRowList(const AppContext& ctx, const PreferenceRow& row) {
  SelectionList& l = preferenceList(row);
  const uint8_t code = preferences().*row.field;
  if (row.values.empty()) {
    const int16_t modes = machineModeCount(ctx);
    const int16_t rc = makeChoiceList(l, modes, row.listTitle, row.listPrompt);
    if (rc != 0) return rc;
    for (int16_t i = 0; i < modes; ++i) setListItem(l, i, ctx.videoModes[i].name);
    // The stored mode when this machine has it, else the mode in use.
    l.chosen = rowOfMode(ctx, code);
    if (l.chosen < 0) l.chosen = rowOfMode(ctx, ctx.videoMode);
  } else {
    const auto n = static_cast<int16_t>(row.values.size());
    const int16_t rc = makeChoiceList(l, n, row.listTitle, row.listPrompt);
    if (rc != 0) return rc;
    for (int16_t i = 0; i < n; ++i) {
      setListItem(l, i, valueLabel(row.values[static_cast<size_t>(i)]));
      if (row.values[static_cast<size_t>(i)].code == code) l.chosen = i;
    }
  }
  // A list asked where it is used (no Option item) takes the highlighted row at Enter; the
  // tick shows the value in use, and the list opens on it.
  if (row.optionItem == TextId::none && l.chosen >= 0) {
    l.showsChoice = 0;
    l.marked[l.chosen] = 1;
    l.startRow = l.chosen;
  }
  fitListWidth(l);
  return 0;
}

}  // namespace

void storePreference(const AppContext& ctx, const PreferenceRow& row) {
  const SelectionList& l = preferenceList(row);
  // No tick (the mode in use is not among the listed ones, and none was picked): keep it.
  if (!built(l) || l.chosen < 0 || l.chosen >= l.count) return;
  uint8_t& field = preferences().*row.field;
  if (!row.values.empty()) {
    field = row.values[static_cast<size_t>(l.chosen)].code;
    return;
  }
  // The mode in use ticked again keeps what the settings file asks for: a start that fell
  // back to another mode leaves the stored one to be tried again.
  const int mode = ctx.videoModes[l.chosen].displayType;
  field = mode == ctx.videoMode ? learner.settings.videoMode : static_cast<uint8_t>(mode & 0xFF);
}

namespace {

// "PRAC%-3.3d.GXL" and "PHOTO%-3.3d" + the photo library's display extension (".EGA",
// ".VGA", ".XGA": what follows the stem, the digits and the dot).
void nameVolumeLibraries(AppContext& ctx, int16_t volume) {
  char name[32];
  // The precision pads with zeros, so volume 7 gives PRAC007.GXL.
  std::snprintf(name, sizeof(name), "PRAC%-3.3d.GXL", volume);
  std::snprintf(ctx.libPractice.fileName, sizeof(ctx.libPractice.fileName), "%.12s", name);
  char ext[4] = "";
  const char* photo = ctx.libPhoto.fileName;
  // "PHOTO000." is nine characters long, so PHOTO000.VGA yields VGA, while PHOTO000 has only eight
  // and leaves the extension empty. This has to be read before the name is overwritten below.
  if (std::strlen(photo) > 9) std::snprintf(ext, sizeof(ext), "%.3s", photo + 9);
  if (ext[0] != '\0')
    std::snprintf(name, sizeof(name), "PHOTO%-3.3d.%s", volume, ext);
  else
    std::snprintf(name, sizeof(name), "PHOTO%-3.3d", volume);
  std::snprintf(ctx.libPhoto.fileName, sizeof(ctx.libPhoto.fileName), "%.12s", name);
}

}  // namespace

SelectionList& preferenceList(const PreferenceRow& row) {
  return rowLists()[static_cast<size_t>(&row - preferenceRows.data())];
}

SelectionList& preferenceList(const char* name) { return preferenceList(*findPreference(name)); }

int16_t numberInName(const char* name) {
  if (std::strlen(name) < 4) return 0;
  int16_t value = 0;
  // Stops at the first character that is not a digit, the terminator included. FONT012.GFT runs
  // through 0, 1 and 12; three digits at most keep the value within int16_t.
  for (int i = 4; i < 7 && name[i] >= '0' && name[i] <= '9'; ++i)
    value = static_cast<int16_t>(value * 10 + (name[i] - '0'));
  return value;
}

int16_t buildPreferenceLists(AppContext& ctx) {
  const int16_t volumeCount = countVolumes(volumes);
  int16_t rc = makeChoiceList(volumeList, volumeCount, TextId::volumeListTitle,
                              TextId::volumeListPrompt);
  if (rc != 0) return rc;
  for (int16_t i = 0; i < volumeList.count; ++i) setListItem(volumeList, i, volumes[i].title);
  volumeList.chosen = numberInName(ctx.libPractice.fileName);
  fitListWidth(volumeList);
  for (const PreferenceRow& row : preferenceRows) {
    rc = buildRowList(ctx, row);
    if (rc != 0) return rc;
  }
  return 0;
}

int16_t selectVolume(AppContext& ctx) {
  pushSaveUnder(uiState.helpBand);
  clearHelpBand();
  moveTo(uiState.helpX, uiState.helpY);
  drawTextIn(volumeList.prompt != nullptr ? volumeList.prompt : "", kitLightGrey);
  centreListOnScreen(uiState.screen, volumeList);
  const int16_t r = runListDialog(volumeList);
  if (r == 1) nameVolumeLibraries(ctx, volumeList.chosen);
  popSaveUnder();
  return r;
}

void storePreferences(AppContext& ctx) {
  for (const PreferenceRow& row : preferenceRows) storePreference(ctx, row);
  if (built(volumeList)) nameVolumeLibraries(ctx, volumeList.chosen);
  for (SelectionList& l : rowLists()) freeList(l);
  for (SelectionList* l : {&volumeList, &lessonList, &practiceList}) freeList(*l);
}
