// The volume and preference lists: built from the context, ticked, stored back.
#include "ui/preferences.h"

#include <cstdio>
#include <cstring>

#include "app/texts.h"
#include "data/volumes.h"

SelectionList volumeList;
SelectionList introList;
SelectionList videoModeList;
SelectionList typeModeList;
SelectionList fontList;
SelectionList guidanceList;
SelectionList testLengthList;

namespace {

const TextId fontItems[11] = {
    TextId::fontAmericanUncial, TextId::fontAntiqueOlive, TextId::fontArison,
    TextId::fontBaskerville,    TextId::fontBrushScript,  TextId::fontCourier,
    TextId::fontFlora,          TextId::fontGaramond,     TextId::fontPalacio,
    TextId::fontParkAvenue,     TextId::fontSystem,
};
constexpr int16_t systemFontItem = 10;

// The rows of the Test length list and their minutes; the last row, the whole passage, is the
// specified Test.
const TextId testLengthItems[4] = {TextId::testLengthOne, TextId::testLengthThree,
                                   TextId::testLengthFive, TextId::testLengthPassage};
constexpr uint8_t testLengthMinutes[4] = {1, 3, 5, 0};

// A list was created when it has its prompt; only such lists are read back.
bool built(const SelectionList& l) { return l.prompt != nullptr; }

int16_t makeChoiceList(SelectionList& l, int16_t n, TextId title, TextId prompt) {
  const int16_t rc = createList(n, 10, l);
  if (rc != 0) return rc;
  std::strcpy(l.title, textOf(title));
  setListPrompt(l, textOf(prompt));
  l.showsChoice = 1;
  return 0;
}

// A list of two rows for a 0-or-1 preference, its value ticked.
int16_t makeYesNoList(SelectionList& l, TextId title, TextId off, TextId on, uint8_t value) {
  const int16_t rc = makeChoiceList(l, 2, title, TextId::listTogglePrompt);
  if (rc != 0) return rc;
  setListItem(l, 0, textOf(off));
  setListItem(l, 1, textOf(on));
  l.chosen = value;
  fitListWidth(l);
  return 0;
}

// "PRAC%-3.3d.GXL" and "PHOTO%-3.3d" + the photo library's display extension (".EGA",
// ".VGA", ".XGA": what follows the stem, the digits and the dot).
void nameVolumeLibraries(AppContext& ctx, int16_t volume) {
  char name[32];
  std::snprintf(name, sizeof(name), "PRAC%-3.3d.GXL", volume);
  std::snprintf(ctx.libPractice.fileName, sizeof(ctx.libPractice.fileName), "%.12s", name);
  char ext[4] = "";
  const char* photo = ctx.libPhoto.fileName;
  if (std::strlen(photo) > 9) std::snprintf(ext, sizeof(ext), "%.3s", photo + 9);
  if (ext[0] != '\0')
    std::snprintf(name, sizeof(name), "PHOTO%-3.3d.%s", volume, ext);
  else
    std::snprintf(name, sizeof(name), "PHOTO%-3.3d", volume);
  std::snprintf(ctx.libPhoto.fileName, sizeof(ctx.libPhoto.fileName), "%.12s", name);
}

}  // namespace

int16_t numberInName(const char* name) {
  if (std::strlen(name) < 4) return 0;
  int16_t value = 0;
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

  rc = makeYesNoList(introList, TextId::introListTitle, TextId::introListOff, TextId::introListOn,
                     ctx.showIntro);
  if (rc != 0) return rc;

  int16_t modes = 0;
  while (modes < 30 && ctx.videoModes[modes].name[0] != '\0') ++modes;
  rc = makeChoiceList(videoModeList, modes, TextId::videoModeListTitle,
                      TextId::videoModeListPrompt);
  if (rc != 0) return rc;
  for (int16_t i = 0; i < modes; ++i) setListItem(videoModeList, i, ctx.videoModes[i].name);
  for (int16_t i = 0; i < 30; ++i) {
    if (ctx.videoModes[i].displayType == ctx.nextVideoMode) {
      videoModeList.chosen = i;
      break;
    }
  }
  fitListWidth(videoModeList);

  rc = makeYesNoList(typeModeList, TextId::typeModeListTitle, TextId::typeModeNormal,
                     TextId::typeModeDrill, ctx.typeMode);
  if (rc != 0) return rc;

  rc = makeYesNoList(guidanceList, TextId::guidanceListTitle, TextId::guidanceClassic,
                     TextId::guidanceGuided, ctx.guidance);
  if (rc != 0) return rc;

  // Asked each time a Test starts, so Enter takes the highlighted row; the tick shows the
  // length in use, and the list opens on it.
  rc = makeChoiceList(testLengthList, 4, TextId::testLengthListTitle, TextId::testLengthPrompt);
  if (rc != 0) return rc;
  testLengthList.showsChoice = 0;
  testLengthList.chosen = 3;
  for (int16_t i = 0; i < 4; ++i) {
    setListItem(testLengthList, i, textOf(testLengthItems[i]));
    if (testLengthMinutes[i] == ctx.testMinutes) testLengthList.chosen = i;
  }
  testLengthList.marked[testLengthList.chosen] = 1;
  testLengthList.startRow = testLengthList.chosen;
  fitListWidth(testLengthList);

  rc = makeChoiceList(fontList, 11, TextId::fontListTitle, TextId::listTogglePrompt);
  if (rc != 0) return rc;
  for (int16_t i = 0; i < 11; ++i) setListItem(fontList, i, textOf(fontItems[i]));
  if (ctx.typingFont[0] == '\0' || ctx.typingFont[0] == ' ')
    fontList.chosen = systemFontItem;
  else
    fontList.chosen = static_cast<int16_t>(numberInName(ctx.typingFont) - 10);
  fitListWidth(fontList);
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
  if (built(introList)) ctx.showIntro = static_cast<uint8_t>(introList.chosen & 0xFF);
  // No tick (the mode in use is not among the listed ones, and none was picked): keep it.
  if (built(videoModeList) && videoModeList.chosen >= 0 && videoModeList.chosen < 30)
    ctx.nextVideoMode = ctx.videoModes[videoModeList.chosen].displayType;
  if (built(typeModeList)) ctx.typeMode = static_cast<uint8_t>(typeModeList.chosen & 0xFF);
  if (built(guidanceList)) ctx.guidance = guidanceList.chosen == 1 ? 1 : 0;
  if (built(testLengthList) && testLengthList.chosen >= 0 && testLengthList.chosen < 4)
    ctx.testMinutes = testLengthMinutes[testLengthList.chosen];
  if (built(fontList)) {
    const int font = fontList.chosen + 10;
    if (font >= 20) {
      std::memset(ctx.typingFont, 0, sizeof(ctx.typingFont));
    } else {
      char name[32];
      std::snprintf(name, sizeof(name), "FONT%-3.3d.GFT", font);
      std::snprintf(ctx.typingFont, sizeof(ctx.typingFont), "%.12s", name);
    }
  }
  if (built(volumeList)) nameVolumeLibraries(ctx, volumeList.chosen);
  SelectionList* all[] = {&volumeList, &introList, &videoModeList, &typeModeList,
                          &fontList,   &guidanceList, &testLengthList, &lessonList, &practiceList};
  for (SelectionList* l : all) freeList(*l);
}
