// SPDX-License-Identifier: GPL-3.0-or-later
// The table of preferences and QUILLKEY.INI: what is read from its lines, and what a save
// writes back (only the lines of values that changed, everything else as it was).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/preferences.h"

namespace {

TEST(PreferencesIni, ValuesReadAndWrittenBackLineByLine) {
  struct Case {
    const char* name;
    const char* text;    // the file as read
    int badLine;         // what preferencesFromIni says
    uint8_t guidance;    // read
    uint8_t testMinutes;
    int setGuidance;     // -1: left as read
    int setMinutes;
    const char* after;   // the file after preferencesToIni ("" and changed false: no file)
    bool changed;
  };
  const Case cases[] = {
      {"no file, Classic: none made", "", 0, 0, 0, -1, -1, "", false},
      {"no file, Guided: one line", "", 0, 0, 0, 1, -1, "guidance = guided\n", true},
      {"chosen and unchosen again", "", 0, 0, 0, 0, 0, "", false},
      {"comments and unknown lines kept", "# mine\nsound = loud\n\n  Guidance =  Guided\r\n", 0,
       1, 0, 0, -1, "# mine\nsound = loud\n\nguidance = classic\r\n", true},
      {"the same value: nothing written", "guidance = guided\n", 0, 1, 0, 1, -1,
       "guidance = guided\n", false},
      {"a bad value is kept while unchanged", "x\nguidance = maybe\n", 2, 0, 0, -1, -1,
       "x\nguidance = maybe\n", false},
      {"a bad value replaced when chosen", "x\nguidance = maybe\n", 2, 0, 0, 1, -1,
       "x\nguidance = guided\n", true},
      {"the first bad line is named", "test length = 7\nguidance = 2\n", 1, 0, 0, -1, -1,
       "test length = 7\nguidance = 2\n", false},
      {"no last line end", "# notes", 0, 0, 0, -1, 3, "# notes\ntest length = 3\n", true},
      {"a CRLF file gets CRLF", "# notes\r\n", 0, 0, 0, -1, 5, "# notes\r\ntest length = 5\r\n",
       true},
      {"the first line counts", "test length = 1\ntest length = 5\n", 0, 0, 1, -1, 0,
       "test length = passage\ntest length = 5\n", true},
      {"a byte-order mark", "\xEF\xBB\xBFguidance = guided\n", 0, 1, 0, -1, -1,
       "\xEF\xBB\xBFguidance = guided\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile file = parseIniText(c.text);
    Preferences p = defaultPreferences();
    EXPECT_EQ(preferencesFromIni(file, p), c.badLine);
    EXPECT_EQ(p.guidance, c.guidance);
    EXPECT_EQ(p.testMinutes, c.testMinutes);
    if (c.setGuidance >= 0) p.guidance = static_cast<uint8_t>(c.setGuidance);
    if (c.setMinutes >= 0) p.testMinutes = static_cast<uint8_t>(c.setMinutes);
    EXPECT_EQ(preferencesToIni(p, file), c.changed);
    EXPECT_EQ(iniText(file), c.after);
  }
}

// The settings rows read their bytes and write only them: the reserved field and what follows
// a name's terminator stay as they were.
TEST(PreferencesSettings, OnlyTheRowsOwnBytesAreWritten) {
  Settings record;
  setDefaultSettings(record);
  std::strcpy(record.reserved, "kept");
  record.typingFont[12] = 'z';  // after the terminator
  Preferences p = defaultPreferences();
  preferencesFromSettings(record, p);
  EXPECT_STREQ(typingFontName(p), "FONT011.GFT");
  EXPECT_EQ(p.videoMode, 37);
  p.typingFont = typingFontCode("");
  p.showIntro = 0;
  p.videoMode = 7;
  preferencesToSettings(p, record);
  EXPECT_STREQ(record.typingFont, "");
  EXPECT_EQ(record.typingFont[12], 'z');
  EXPECT_EQ(record.showIntro, 0);
  EXPECT_EQ(record.videoMode, 7);
  EXPECT_STREQ(record.reserved, "kept");
  // A byte that is none of the row's values reads as the default.
  record.typeMode = 9;
  preferencesFromSettings(record, p);
  EXPECT_EQ(p.typeMode, typeDrill);
}

}  // namespace
