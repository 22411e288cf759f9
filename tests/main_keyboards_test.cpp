// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's own keyboard end to end: the program finds the system's layout (a replay's
// `keyboard` line stands for the window system's keymap), draws and fingers the lesson by it,
// takes its characters (code page 437, dead keys, AltGr) and counts them in the journal; a
// layout chosen in QUILLKEY.INI is typed from the physical keys by the program's own map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "data/journal.h"
#include "keyboard/keyboard.h"
#include "kit/layout.h"
#include "support/robust_replay.h"

namespace {

using robust::exerciseText;

const std::string layouts = std::string(QK_SOURCE_DIR) + "/content/keyboards/";

KeyLayout layoutFile(const std::string& id) {
  std::ifstream in(layouts + id + ".kbd", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  KeyLayout l{};
  char error[128] = {};
  EXPECT_EQ(parseKeyLayout(text.data(), text.size(), &l, error, sizeof error), 0) << error;
  return l;
}

// The build's content with a one-line lesson of the test's own, and the keyboard library.
struct KeyboardCourse : robust::Course {
  explicit KeyboardCourse(const std::string& lesson) {
    std::vector<fixtures::Member> members = {
        {"info.ini", shell::indexMember({"[lesson]", "Keys", ""})},
        {"les001.txt", exerciseText("Keys", lesson)}};
    fixtures::writeFile(bin + "/LESSON.GXL", fixtures::makeLibrary(members));
    std::filesystem::copy_file(std::string(QK_RUN_DIR) + "/KEYBOARD.GXL", bin + "/KEYBOARD.GXL",
                               std::filesystem::copy_options::overwrite_existing);
    Settings s = shell::defaults();
    s.showIntro = 0;
    s.videoMode = 40;  // 1024x768: world units are pixels
    writeSettingsFile(s);
  }
  // The journal's figures of each character.
  std::map<uint8_t, JournalKeyStat> figures() const {
    Journal j;
    std::map<uint8_t, JournalKeyStat> byChar;
    if (openJournal(j, file("JOURNAL.DB"), true) != 0) return byChar;
    std::vector<JournalKeyStat> stats;
    EXPECT_EQ(journalKeyStats(j, stats), 0);
    for (const JournalKeyStat& k : stats) byChar[k.ch] = k;
    closeJournal(j);
    return byChar;
  }
};

const std::string openLesson = "wait 500\nkey Down\nkey Enter\nkey Enter\nwait 500\n";
// Enter at the line's end, then past the results page.
const std::string endLesson = "key Enter\nwait 500\nkey Enter\nwait 500\n";

// The key of a scan code is lit (inverted) on the snapshot, with the layout drawn.
bool lit(const IndexedPng& p, const KeyLayout& l, uint8_t scan) {
  setKeyboardLayout(l);
  const int16_t key = scan == 0 ? keyOfKind(keyLeftShift) : keyOfScan(scan);
  const KeyRect r = keyRect(key, 304, 150);
  return p.at(r.x0 + 9, r.y0 + 9) == 0;
}
bool litKind(const IndexedPng& p, const KeyLayout& l, uint8_t kind) {
  setKeyboardLayout(l);
  const KeyRect r = keyRect(keyOfKind(kind), 304, 150);
  return p.at(r.x0 + 9, r.y0 + 9) == 0;
}

// ch was expected n times and typed right every time.
void expectTypedRight(const std::map<uint8_t, JournalKeyStat>& f, uint8_t ch, uint32_t n) {
  const auto it = f.find(ch);
  ASSERT_NE(it, f.end()) << int(ch);
  EXPECT_EQ(it->second.keystrokes, n) << int(ch);
  EXPECT_EQ(it->second.errors, 0u) << int(ch);
}

}  // namespace

// UK: @ is Shift+' and lights that key with the left Shift; Shift+3 types the pound sign.
TEST(MainKeyboards, UkLayoutLightsAndTakesItsOwnKeys) {
  KeyboardCourse app("@\x9C@");
  const std::string kbd = "keyboard " + layouts + "gb.kbd\n";
  shell::Run r = app.run(kbd + openLesson + "snap at.png\npress Shift+28\nsnap pound.png\n"
                         "press Shift+4\npress Shift+28\n" + endLesson);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const KeyLayout gb = layoutFile("gb");
  const IndexedPng at = app.snap("at.png");
  EXPECT_TRUE(lit(at, gb, 0x28));
  EXPECT_TRUE(litKind(at, gb, keyLeftShift));
  EXPECT_FALSE(lit(at, gb, 0x03));  // not the US @ key
  const IndexedPng pound = app.snap("pound.png");
  EXPECT_TRUE(lit(pound, gb, 0x04));
  EXPECT_TRUE(litKind(pound, gb, keyRightShift));
  const std::map<uint8_t, JournalKeyStat> f = app.figures();
  expectTypedRight(f, '@', 2);
  expectTypedRight(f, 0x9C, 1);
  EXPECT_EQ(app.userFile().totalErrors, 0u);
}

// German: z is the top row's key with the right index finger; a umlaut is typed, echoed and
// counted; the dead circumflex then Space gives ^.
TEST(MainKeyboards, GermanLayoutTypesUmlautsAndDeadKeys) {
  KeyboardCourse app("z\x84^z");
  const std::string kbd = "keyboard " + layouts + "de.kbd\n";
  shell::Run r = app.run(kbd + openLesson + "snap z.png\npress 15\npress 28\nsnap dead.png\n"
                         "press 29\npress 39\npress 15\n" + endLesson);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const KeyLayout de = layoutFile("de");
  const IndexedPng z = app.snap("z.png");
  EXPECT_TRUE(lit(z, de, 0x15));
  EXPECT_FALSE(lit(z, de, 0x2C));
  const IndexedPng dead = app.snap("dead.png");
  EXPECT_TRUE(lit(dead, de, 0x29));  // the dead key and Space, lit together
  EXPECT_TRUE(litKind(dead, de, keySpace));
  const std::map<uint8_t, JournalKeyStat> f = app.figures();
  expectTypedRight(f, 'z', 2);
  expectTypedRight(f, 0x84, 1);
  expectTypedRight(f, '^', 1);
  EXPECT_EQ(app.userFile().totalErrors, 0u);
}

// Dvorak chosen on a US system: the physical S key types o, and o lights the Dvorak O key
// (the physical S) with the left ring finger's dot.
TEST(MainKeyboards, DvorakChosenIsTypedByTheProgramsOwnMap) {
  KeyboardCourse app("oo");
  app.writePreferencesFile("keyboard = dvorak\n");
  shell::Run r = app.run(openLesson + "snap o.png\npress 1F\nkey s\n" + endLesson);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const KeyLayout dvorak = layoutFile("dvorak");
  const IndexedPng o = app.snap("o.png");
  EXPECT_TRUE(lit(o, dvorak, 0x1F));
  setKeyboardLayout(dvorak);
  EXPECT_EQ(fingerDigit('o'), '1');  // the left ring finger
  expectTypedRight(app.figures(), 'o', 2);
  setKeyboardLayout(usKeyLayout());
}

// Guided shows a dead key's character as its two presses on the hint line.
TEST(MainKeyboards, GuidedShowsADeadKeysTwoSteps) {
  KeyboardCourse app("a^");
  app.writePreferencesFile("guidance = guided\n");
  const std::string kbd = "keyboard " + layouts + "de.kbd\n";
  shell::Run r = app.run(kbd + openLesson + "press 1E\nsnap steps.png\nkey Esc\nwait 300\n"
                         "key y\nwait 300\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const IndexedPng p = app.snap("steps.png");
  int yellow = 0;  // the hint line's ink, in the last 19 rows
  for (int y = p.height - 19; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) yellow += p.at(x, y) == 14;
  EXPECT_GT(yellow, 20);
  char steps[24];
  setKeyboardLayout(layoutFile("de"));
  EXPECT_STREQ(deadKeySteps('^', steps), "^ then Space");
  EXPECT_STREQ(deadKeySteps(0x88, steps), "^ then e");  // e circumflex
  EXPECT_STREQ(deadKeySteps('a', steps), "");
  setKeyboardLayout(usKeyLayout());
}

// Option's sixth item lists "Same as this computer" (naming the layout found) and the layouts;
// the one chosen is kept in QUILLKEY.INI by its file's name, and a US system with the default
// writes no file at all.
TEST(MainKeyboards, TheKeyboardIsAPreference) {
  KeyboardCourse app("oo");
  // Keyboard is the sixth item, after Guidance.
  const std::string openList = "wait 500\nkey Enter\nkey Down x5\nkey Enter\nwait 300\n";
  shell::Run r = app.run(openList + "key Esc\nkey Esc\nkey Esc\nwait 300\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(app.exists("QUILLKEY.INI"));
  // The rows: the computer's, English (US), then by name: Colemak, Dvorak, English (UK).
  r = app.run(openList + "key Down x4\nkey Space\nkey Enter\nkey Esc\nkey Esc\nwait 300\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(shell::readText(app.file("QUILLKEY.INI")), "keyboard = gb\n");
}
