// SPDX-License-Identifier: GPL-3.0-or-later
// The introduction and the main screen drawn in this process, set up the way main sets up the
// display, over small libraries in a temporary working directory.
#include <unistd.h>

#include <set>

#include "app/context.h"
#include "app/display.h"
#include "data/learner.h"
#include "kit/kit_internal.h"
#include "screens/screens.h"
#include "support/shell_replay.h"

namespace {

struct ScreensTest : ::testing::Test {
  fixtures::TempDir dir;
  std::string oldCwd;

  // Libraries in the working directory come before the build's own beside the test program.
  void start(int16_t mode, uint8_t showIntro, const shell::PictureSet& pictures = {}) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd = cwd;
    shell::writeScreenLibraries(dir.path, pictures);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    while (kitPendingKeys() > 0) readKey();
    setDefaultSettings(learner.settings);
    learner.preferences = defaultPreferences();
    learner.preferences.showIntro = showIntro;
    appContext = AppContext{};
    videoModeCandidates[0] = static_cast<int8_t>(mode);
    ASSERT_EQ(setUpDisplay(appContext, videoModeCandidates), 0);
    placeLearnerVolume(appContext);
    ASSERT_EQ(setUpViewport(appContext), 0);
    nameLibraries(appContext);
  }
  void TearDown() override {
    shutDownDisplay(appContext);
    if (!oldCwd.empty()) {
      EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
  }

  static uint8_t px(int x, int y) { return kitScreen.pixels[y * kitScreen.width + x]; }
  static std::vector<uint8_t> displayPalette() {
    std::vector<uint8_t> rgb(768);
    getDisplayPalette(rgb.data());
    return rgb;
  }
  static void expectLibrariesClosed() {
    EXPECT_NE(appContext.libDisplay.handle.kind, 1);
    EXPECT_NE(appContext.libFont.handle.kind, 1);
  }
};

TEST_F(ScreensTest, IntroductionOffOnlySetsItsPalette) {
  start(37, 0);
  clearDisplay(5, 0);
  ASSERT_EQ(showIntroduction(appContext), 0);
  for (int i = 0; i < kitScreen.width * kitScreen.height; ++i)
    ASSERT_EQ(kitScreen.pixels[i], 5) << "drew at " << i;
  const std::vector<uint8_t> rgb = displayPalette();
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 48), shell::introPalette());
  expectLibrariesClosed();
}

TEST_F(ScreensTest, IntroductionEndsOnDarkGreyInItsPalette) {
  for (int16_t mode : {37, 7}) {
    SCOPED_TRACE(mode);
    start(mode, 1);
    ASSERT_EQ(showIntroduction(appContext), 0);
    // The picture is wiped and the notice erased: nothing but the dark grey is left.
    for (int i = 0; i < kitScreen.width * kitScreen.height; ++i)
      ASSERT_EQ(kitScreen.pixels[i], 8) << "left at " << i % kitScreen.width << ","
                                        << i / kitScreen.width;
    const std::vector<uint8_t> rgb = displayPalette();
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 48), shell::introPalette());
    expectLibrariesClosed();
    TearDown();
  }
}

TEST_F(ScreensTest, EgaKeepsItsFixedColours) {
  start(5, 1);
  ASSERT_EQ(showIntroduction(appContext), 0);
  const std::vector<uint8_t> rgb = displayPalette();
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.begin() + 48, kitStandardPalette));
}

TEST_F(ScreensTest, MissingIntroductionPictureFails) {
  start(37, 1, {.intro = false});
  kitPostKeystroke(0x1C0D);  // for the error box
  testing::internal::CaptureStdout();
  EXPECT_EQ(showIntroduction(appContext), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(kitPendingKeys(), 0) << "no error was shown";
  expectLibrariesClosed();
}

// A tile 125 pixels wide is 200 units in the 640-pixel modes.
TEST_F(ScreensTest, MainScreenWallTitleAndHelpBand) {
  start(37, 0, {.tileWidth = 125});
  ASSERT_EQ(showMainScreen(appContext), 0);
  expectLibrariesClosed();
  auto X = [](int v) { return worldToDisplayX(static_cast<int16_t>(v)); };
  auto Y = [](int v) { return worldToDisplayY(static_cast<int16_t>(v)); };
  // The first row: whole tiles at 15, 230, 445, 660 and 875, gaps of blue between.
  const int rowMiddle = Y(15) + 15;
  for (int x : {15, 230, 445, 660, 875}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(px(X(x) - 1, rowMiddle), 1);
    EXPECT_EQ(px(X(x), rowMiddle), 3);
    EXPECT_EQ(px(X(x) + 10, rowMiddle), 2);
  }
  // Later rows start at the left edge with a piece of the tile at least a third as wide.
  const int h = displayToWorldY(30);
  for (int y = 15 + h + 15; y + h < 768 - 160; y += h + 15) {
    SCOPED_TRACE(y);
    const int middle = Y(y) + 15;
    EXPECT_NE(px(0, middle), 1);
    int gap = 0;
    while (gap < kitScreen.width && px(gap, middle) != 1) ++gap;
    EXPECT_GE(gap, 125 / 3 - 1);
    EXPECT_LE(gap, 125);
    int next = gap;
    while (next < kitScreen.width && px(next, middle) == 1) ++next;
    EXPECT_NEAR(next - gap, X(15), 1) << "the next tile follows after 15 units";
    EXPECT_EQ(px(next, middle), 3);
  }
  // The title's lower right corner at (1014, 708), the help band from 718 down.
  EXPECT_EQ(px(X(1014) - 10, Y(708) - 10), 14);
  EXPECT_EQ(px(X(512), Y(718)), 9);
  EXPECT_EQ(px(X(512), Y(740)), 1);
}

TEST_F(ScreensTest, EachMainScreenCutsItsRowsAfresh) {
  start(37, 0);
  std::set<std::vector<uint8_t>> screens;
  for (int i = 0; i < 4; ++i) {
    waitMs(37);  // the cuts are seeded from the clock
    ASSERT_EQ(showMainScreen(appContext), 0);
    screens.insert(std::vector<uint8_t>(kitScreen.pixels,
                                        kitScreen.pixels + kitScreen.width * kitScreen.height));
  }
  EXPECT_GT(screens.size(), 1u);
}

TEST_F(ScreensTest, MissingWallAndTitleLeaveThePlainBlueScreen) {
  start(7, 0, {.tile = false, .title = false});
  kitPostKeystroke(0x1C0D);  // one for each error box
  kitPostKeystroke(0x1C0D);
  testing::internal::CaptureStdout();
  EXPECT_EQ(showMainScreen(appContext), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(kitPendingKeys(), 0) << "both absences are reported";
  for (int i = 0; i < kitScreen.width * kitScreen.height; ++i) ASSERT_EQ(kitScreen.pixels[i], 1);
  expectLibrariesClosed();
}

}  // namespace
