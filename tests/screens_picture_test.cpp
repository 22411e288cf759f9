// SPDX-License-Identifier: GPL-3.0-or-later
// Library slots and picture loading, as the screens use them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "app/context.h"
#include "app/libraries.h"
#include "kit/kit.h"
#include "screens/picture.h"
#include "support/fixtures.h"

namespace {

// Text mode (so reports are printed lines), a 640 x 480 display type and the standard world.
struct PictureTest : ::testing::Test {
  fixtures::TempDir dir;
  ResourceLibrary slot {};
  char oldDir[PATH_MAX] = "";

  void SetUp() override {
    setGraphicsMode(0);
    ASSERT_EQ(setDisplayType(37), 0);
    // The viewport is 640 x 480 pixels and the world 1024 x 768 units, so one pixel is 1.6 units
    // both ways; the sizes expected below rest on this ratio.
    setViewport(0, 0, 639, 479);
    setWorld(0, 0, 1024, 768);
    setWorldMode(1);
    fixtures::GifSpec g;
    g.screenW = g.imageW = 320;
    g.screenH = g.imageH = 96;
    g.palette.resize(3 * 16);
    // Each of the 48 bytes gets its own value, so a shifted or swapped component shows; the
    // largest, 47 * 5 = 235, still fits a byte.
    for (size_t i = 0; i < g.palette.size(); ++i) g.palette[i] = static_cast<uint8_t>(i * 5);
    g.indexes.resize(320 * 96);
    for (size_t i = 0; i < g.indexes.size(); ++i) g.indexes[i] = static_cast<uint8_t>(i % 16);
    std::string path = dir.file("XGA.GXL");
    fixtures::writeFile(path, fixtures::makeLibrary({{"gx_02.gif", fixtures::makeGif(g)},
                                                     {"info.ini", fixtures::bytesOf("x")}}));
    std::snprintf(slot.fileName, sizeof(slot.fileName), "%s", "XGA.GXL");
    // The old directory must be saved before the chdir, since TearDown returns to it.
    ASSERT_NE(getcwd(oldDir, sizeof(oldDir)), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);  // slot names are relative to the program's folder
  }
  void TearDown() override {
    // World mode outlives a test, so it is switched off here for whichever test runs next.
    setWorldMode(0);
    ASSERT_EQ(chdir(oldDir), 0);
  }
};

}  // namespace

TEST_F(PictureTest, LoadPictureGivesWorldSizePaletteAndPixelsAndClosesTheLibrary) {
  uint8_t palette[768];
  // The filler is not zero, so the zero expected past colour 15 shows that loadPicture wrote there
  // itself.
  std::memset(palette, 0xAA, sizeof(palette));
  KitImage image {};
  int16_t w = 0, h = 0;
  ASSERT_EQ(loadPicture(slot, "gx_02.gif", &w, &h, palette, &image), 0);
  EXPECT_EQ(w, 512);  // 320 of 640 pixels is half the 1024-unit world
  EXPECT_EQ(h, displayToWorldY(96));
  // Byte 47 is the last component of colour 15: 47 * 5 = 225 + 10 = 235.
  EXPECT_EQ(palette[3 * 15 + 2], 3 * 15 * 5 + 10);
  EXPECT_EQ(palette[3 * 16], 0);  // beyond the picture's colours
  EXPECT_EQ(image.width, 320);
  // Pixel 17 holds 17 % 16 = 1.
  EXPECT_EQ(image.pixels[17], 1);
  EXPECT_EQ(slot.handle.kind, -1);  // closed again
  EXPECT_EQ(freePicture(&image), 0);

  // Without world mode the size stays in pixels.
  setWorldMode(0);
  // loadPicture closed the library, so reading the info alone needs it opened and closed around
  // the call.
  ASSERT_EQ(useLibrary(slot, 1), 0);
  EXPECT_EQ(readPictureInfo(slot, "gx_02.gif", &w, &h, palette), 0);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 96);
  EXPECT_EQ(useLibrary(slot, 0), 0);
}

TEST_F(PictureTest, FailuresAreReportedUnderGuiAndLeaveTheLibraryClosed) {
  uint8_t palette[768];
  KitImage image {};
  int16_t w = 0, h = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(loadPicture(slot, "gx_09.gif", &w, &h, palette, &image), -1);
  std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 tests only the start of the text, so the number after "gui:" may change
  // freely.
  EXPECT_EQ(out.rfind("Error -14 [gui:", 0), 0u) << out;
  EXPECT_EQ(slot.handle.kind, -1);
  // The image was zeroed at the start, so a failed load must not have marked it as a valid one.
  EXPECT_NE(image.magic, kitImageMagic);

  testing::internal::CaptureStdout();
  // This member exists but holds the single byte "x", so the lookup succeeds and the failure comes
  // later, with another code than the absent member's.
  EXPECT_EQ(loadPicture(slot, "info.ini", &w, &h, palette, &image), -1);  // not a GIF
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Error -25 [gui:", 0), 0u) << out;
  EXPECT_EQ(slot.handle.kind, -1);

  ResourceLibrary missing {};
  std::snprintf(missing.fileName, sizeof(missing.fileName), "%s", "NONE.GXL");
  testing::internal::CaptureStdout();
  EXPECT_EQ(loadPicture(missing, "gx_02.gif", &w, &h, palette, &image), -1);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Error -1 [gui:", 0), 0u) << out;
}

TEST_F(PictureTest, UseLibraryOpensThroughTheSlotCache) {
  ASSERT_EQ(useLibrary(slot, 1), 0);
  EXPECT_EQ(slot.handle.kind, 1);
  // The open handle works on the slot's own cache, so the slot must outlive it.
  EXPECT_EQ(slot.handle.cache, slot.cache);
  EXPECT_EQ(slot.handle.capacity, 2);
  // Any other flag leaves the library alone.
  EXPECT_EQ(useLibrary(slot, 2), 0);
  EXPECT_EQ(useLibrary(slot, -1), 0);
  EXPECT_EQ(slot.handle.kind, 1);
  uint8_t b = 0;
  // A read that still delivers its byte shows that flags 2 and -1 left the library usable, not
  // just marked open.
  EXPECT_EQ(readLibraryMember(&slot.handle, "info.ini", 0, 1, &b), 1);
  EXPECT_EQ(useLibrary(slot, 0), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(useLibrary(slot, 0), -1);  // closing twice is a reported failure
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error -12 [gui:", 0), 0u);
}
