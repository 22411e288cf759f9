// SPDX-License-Identifier: GPL-3.0-or-later
// The two settings files end to end: Guided moves out of KEYRIX.DAT's byte 28 into
// QUILLKEY.INI, the Test length is kept from one start to the next, the learner's own lines
// survive a save, a Classic learner never gets the file, and a value not understood is said.
#include <gtest/gtest.h>

#include <regex>

#include "data/settings.h"
#include "support/robust_replay.h"

namespace {

using robust::Course;
using shell::differentPixels;

Settings quiet() {
  Settings s = shell::defaults();
  s.showIntro = 0;
  return s;
}

// The Test length list beside the main menu.
size_t listDiff(const IndexedPng& a, const IndexedPng& b) {
  return differentPixels(a, b, 228, 22, 500, 200);
}

const char* const openTestLength = "wait 500\nkey Down x3\nkey Enter\nwait 200\n";

TEST(MainPreferences, GuidedInByte28MovesToTheNewFileAndTheTestLengthIsKept) {
  Course app;
  Settings s = quiet();
  s.reservedEnd = 1;  // Guided, as one earlier version stored it
  app.writeSettingsFile(s);
  uint8_t before[sizeof(Settings)];
  encodeSettings(s, before);
  // Guided asks for the Test's length: 1 minute, then a close during the Test.
  shell::Run r = app.run(std::string(openTestLength) +
                         "snap length0.png\nkey Home\nkey Enter\nwait 500\nclose\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const shell::Bytes after = shell::readBytes(app.file("KEYRIX.DAT"));
  ASSERT_EQ(after.size(), sizeof(Settings));
  EXPECT_EQ(after[28], 0);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i == 28) continue;
    EXPECT_EQ(after[i], before[i]) << "byte " << i;
  }
  EXPECT_EQ(shell::readText(app.file("QUILLKEY.INI")), "guidance = guided\ntest length = 1\n");

  // The next start is Guided from the new file and opens the list on 1 minute, ticked: Enter
  // takes it again, so neither file changes.
  r = app.run(std::string(openTestLength) + "snap length1.png\nkey Enter\nwait 500\nclose\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_GT(listDiff(app.snap("length0.png"), app.snap("length1.png")), 0u);
  EXPECT_EQ(shell::readText(app.file("QUILLKEY.INI")), "guidance = guided\ntest length = 1\n");
  EXPECT_EQ(shell::readBytes(app.file("KEYRIX.DAT")), after);
}

// Guidance is the Option submenu's fifth item; its list has Classic, then Guided.
const std::string chooseClassic =
    "key Enter\nkey Down x4\nkey Enter\nkey Home\nkey Space\nkey Enter\nkey Esc\n";
const std::string chooseGuided =
    "key Enter\nkey Down x4\nkey Enter\nkey End\nkey Space\nkey Enter\nkey Esc\n";

TEST(MainPreferences, TheLearnersOwnLinesSurviveASave) {
  Course app;
  app.writeSettingsFile(quiet());
  app.writePreferencesFile("# my notes\nsound = loud\n\nguidance = guided\r\n");
  shell::Run r = app.run("wait 500\n" + chooseClassic + "key Esc\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(shell::readText(app.file("QUILLKEY.INI")),
            "# my notes\nsound = loud\n\nguidance = classic\r\n");
}

TEST(MainPreferences, AClassicLearnerGetsNoNewFile) {
  Course app;
  app.writeSettingsFile(quiet());
  // Guided chosen and Classic again, and the type mode changed: only KEYRIX.DAT changes.
  shell::Run r = app.run("wait 500\n" + chooseGuided + chooseClassic +
                         "key Enter\nkey Down x2\nkey Enter\nkey Home\nkey Space\nkey Enter\n"
                         "key Esc\nkey Esc\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(app.readSettingsFile().typeMode, 0);
  EXPECT_FALSE(app.exists("QUILLKEY.INI"));
}

TEST(MainPreferences, AValueNotUnderstoodIsSaidWithItsLine) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"guidance = sometimes\n", "Error -6008 \\[tp20:1\\]"},
      {"# mine\n\ntest length = 7\n", "Error -6008 \\[tp20:3\\]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Course app;
    app.writeSettingsFile(quiet());
    app.writePreferencesFile(c.text);
    shell::Run r = app.run("snap notice.png\nkey Enter\nwait 500\nkey Esc\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(std::regex_match(shell::errorBoxText(app.snap("notice.png")), std::regex(c.said)))
        << shell::errorBoxText(app.snap("notice.png"));
    // The default was used and the line stays as the learner wrote it.
    EXPECT_EQ(shell::readText(app.file("QUILLKEY.INI")), c.text);
  }
}

}  // namespace
