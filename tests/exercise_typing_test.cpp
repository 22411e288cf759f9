// SPDX-License-Identifier: GPL-3.0-or-later
// The typing rules of one line over scripted keys, and the page layout of every text of the
// course in every display mode.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/context.h"
#include "data/user_record.h"
#include "exercise/exercise_internal.h"
#include "kit/device/device.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

// Runs the exercise code without a person at the keyboard: key codes are queued, typeLine consumes
// them, and the tests read back its result, the counters, the letter tallies, the tick count and
// the screen pixels. The display, appContext, exerciseCounters, the preferences, the key queue and
// the selected font are all shared state, so the fixture sets up the display, context and font
// before each test and empties the queue afterwards. The course test goes on to read the real
// libraries and repeats one sequence for each combination: set the mode, compute the text window,
// select a font, then lay out the pages. That order matters, because checkPages is handed only the
// context and measures with whatever font is selected.
struct TypingTest : ::testing::Test {
  Font rom{};
  void SetUp() override {
    ASSERT_EQ(setDisplayType(40), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    setViewport(0, 0, getMaxX(), getMaxY());
    setWorld(0, 0, 1024, 768);
    setWorldMode(1);
    AppContext& ctx = appContext;
    const int16_t world[4] = {0, 0, 1024, 768};
    std::memcpy(ctx.world, world, sizeof world);
    const int16_t window[4] = {40, 450, 984, 748};
    std::memcpy(ctx.window, window, sizeof window);
    ctx.maxX = getMaxX();
    ctx.maxY = getMaxY();
    ctx.romFontSize = kitRom8x16;
    ctx.mousePresent = 0;
    setTextWindow(40, 450, 984, 748);
    ASSERT_EQ(makeRomFont(0, kitRom8x16, &rom), 0);
    selectFont(&rom);
    setTextAlign(1, 8);
    forgetShownState();
  }
  // GoogleTest calls this even when an assertion in SetUp has failed, so rom may still be in its
  // empty initial state here. Keys left in the queue would otherwise be read by the next test.
  void TearDown() override {
    while (kitPendingKeys() > 0) readKey();
    freeFont(&rom);
    setGraphicsMode(0);
  }
};

struct Case {
  const char* name;
  uint8_t drill;
  // In the table, 1 goes with a text of one line and 2 with a last line. Typing "ab" correctly
  // returns 0 at once at position 2, but at position 1 the call keeps waiting and takes the
  // Escape.
  int16_t linePosition;
  const char* expected;
  std::vector<uint16_t> keys;  // an Escape follows them, for a line that does not end
  int16_t result;
  uint32_t keyCount, errorCount;
  char tallyLetter;  // the one letter with a tally, or 0 for none
  uint32_t tally;
  int beeps;
};

constexpr uint16_t esc = kitKeyEscape, enter = kitKeyEnter, bs = kitKeyBackspace, sp = kitKeySpace;
// Sets 0x1000 above the character byte, so 'a' (0x61) becomes 0x1061. The inner cast stops a
// signed char from extending its sign: 0x84 gives 0x1084 and not 0xFF84.
constexpr uint16_t k(char c) { return static_cast<uint16_t>(0x1000 | static_cast<uint8_t>(c)); }

}  // namespace

TEST_F(TypingTest, CountingRules) {
  // In the first row x, a and b count as three keys, x is one error tallied under the expected A,
  // and its refusal costs one beep. Normal mode accepts the wrong letter silently and judges the
  // line when it ends, which is why x, Backspace, a, b gives three keys but no error.
  const Case cases[] = {
      {"drill: a wrong key is an error on the expected letter, the cursor stays", 1, 1, "ab",
       {k('x'), k('a'), k('b'), enter}, 0, 3, 1, 'A', 1, 1},
      {"drill: Backspace is an error, not a key", 1, 1, "ab", {k('a'), bs, k('b'), enter}, 0, 2,
       1, 'B', 1, 1},
      {"drill: an arrow is an error", 1, 1, "ab", {k('a'), kitKeyLeft, k('b'), enter}, 0, 2, 1,
       'B', 1, 1},
      {"drill: a mistyped non-letter is an error with no tally", 1, 1, "1a",
       {k('x'), k('1'), k('a'), enter}, 0, 3, 1, 0, 0, 1},
      {"drill: Enter before the line is full is an error", 1, 1, "ab",
       {k('a'), enter, k('b'), enter}, 0, 2, 1, 'B', 1, 1},
      {"normal: a correction with Backspace leaves no error", 0, 1, "ab",
       {k('x'), bs, k('a'), k('b'), enter}, 0, 3, 0, 0, 0, 0},
      {"normal: a full line with a wrong letter ends on Enter", 0, 1, "ab",
       {k('a'), k('x'), enter}, 0, 2, 1, 'B', 1, 0},
      {"normal: ... or on Space, which counts as a key", 0, 1, "ab", {k('a'), k('x'), sp}, 0,
       3, 1, 'B', 1, 0},
      {"normal: Enter before the line is full only beeps", 0, 1, "ab",
       {k('a'), enter, k('b'), enter}, 0, 2, 0, 0, 0, 1},
      {"normal: Backspace at the start of the line removes nothing", 0, 1, "ab",
       {k('a'), kitKeyHome, bs, kitKeyEnd, k('b'), enter}, 0, 2, 0, 0, 0, 0},
      {"normal: insert mode puts a letter before the cursor", 0, 1, "abc",
       {k('a'), k('c'), kitKeyLeft, kitKeyInsert, k('b'), enter}, 0, 3, 0, 0, 0, 0},
      {"normal: Delete removes the letter under the cursor", 0, 1, "ab",
       {k('a'), k('x'), kitKeyLeft, kitKeyDelete, k('b'), enter}, 0, 3, 0, 0, 0, 0},
      {"the last line ends the moment it is typed right", 0, 2, "ab", {k('a'), k('b')}, 0, 2, 0,
       0, 0, 0},
      {"a text of one line does not end by itself", 0, 1, "ab", {k('a'), k('b')}, esc, 2, 0, 0,
       0, 0},
      {"Escape leaves at once: no comparison, nothing tallied", 0, 1, "ab", {k('x'), esc},
       esc, 1, 0, 0, 0, 0},
      {"a full line takes no more characters", 0, 1, "a", {k('a'), k('b'), k('c'), enter}, 0,
       3, 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    preferences().typeMode = c.drill;
    for (uint16_t key : c.keys) kitPostKeystroke(key);
    // Guarantees that typeLine returns even when the scripted keys do not finish the line. When
    // they do, this Escape stays queued, and the drain at the end of the loop keeps it out of the
    // next row.
    kitPostKeystroke(esc);
    UserRecord tallies{};
    // Rows at position 1 depend on typeLine starting the counters from zero itself, since they
    // expect exact totals after earlier rows have counted. A later line adds to what is there, so
    // its row needs the reset here.
    if (c.linePosition != 1) exerciseCounters = ExerciseCounters{};
    const uint32_t before = deviceTicks();
    const int16_t rc = typeLine(0, 16, static_cast<int16_t>(std::strlen(c.expected)),
                                kindPractice, c.linePosition, 944, c.expected, appContext,
                                tallies);
    EXPECT_EQ(rc, c.result);
    // The match is exact, so nothing else in typeLine may advance the ticks: two refused keys must
    // give 40, and a row without beeps must give 0.
    EXPECT_EQ(deviceTicks() - before, 20u * c.beeps) << "each refused key beeps for 20 ms";
    EXPECT_EQ(exerciseCounters.keyCount, c.keyCount);
    EXPECT_EQ(exerciseCounters.errorCount, c.errorCount);
    for (int i = 0; i < 26; ++i)
      EXPECT_EQ(tallies.letterErrors[i], 'A' + i == c.tallyLetter ? c.tally : 0u)
          << static_cast<char>('A' + i);
    while (kitPendingKeys() > 0) readKey();
  }
}

// Checks both edges of the printable ASCII range: 31 is just below the space (32) and 127 just
// above '~' (126). From the upper half, 0x84 and the top value 0xFF are accepted.
TEST_F(TypingTest, AcceptedCharacters) {
  EXPECT_EQ(isAcceptedChar(' '), 1);
  EXPECT_EQ(isAcceptedChar('~'), 1);
  EXPECT_EQ(isAcceptedChar('!'), 1);
  EXPECT_EQ(isAcceptedChar(31), 0);
  EXPECT_EQ(isAcceptedChar(127), 0);
  EXPECT_EQ(isAcceptedChar(0x84), 1);  // a umlaut, code page 437
  EXPECT_EQ(isAcceptedChar(0xFF), 1);
  EXPECT_EQ(isAcceptedChar('\t'), 0);
}

// Normal mode draws what is typed in cells under the text: right letters white, wrong red.
TEST_F(TypingTest, NormalModeEchoColours) {
  preferences().typeMode = 0;
  for (uint16_t key : {k('a'), k('x'), esc}) kitPostKeystroke(key);
  UserRecord tallies{};
  ASSERT_EQ(typeLine(0, 16, 2, kindPractice, 1, 944, "ab", appContext, tallies), esc);
  // Counts the pixels of one colour in an 8 by 16 cell, the size of the ROM font, 16 pixels below
  // the top of the text window. Offset 0 is the cell of the first letter and 8 that of the second.
  // Escape ends the line before any comparison, so the colours must have been drawn as the keys
  // came in.
  auto inkIn = [](int x0, uint8_t colour) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        n += kitScreen.pixels[(worldToDisplayY(450) + 16 + y) * kitScreen.width +
                              worldToDisplayX(40) + x0 + x] == colour;
    return n;
  };
  EXPECT_GT(inkIn(0, 15), 0);
  EXPECT_EQ(inkIn(0, 4), 0);
  EXPECT_GT(inkIn(8, 4), 0);
}

// A value that comes back shorter (the speed from four digits to two, a count that restarts)
// leaves nothing of the longer one: the panel looks as if it had been drawn fresh.
TEST_F(TypingTest, PanelValueDrawnShorterClearsTheOldWidth) {
  struct Step {
    uint32_t elapsed, keys, errors;
  };
  // The key count shrinks from six digits to two and the error count from four to one, so each of
  // them would leave stray digits if the old width were not cleared.
  const Step longer{1, 123456, 4321}, shorter{30, 12, 3};  // seven-digit speed, then 2
  // Each run starts from a cleared display and forgotten panel values, and nothing is cleared
  // between its steps. The steps are therefore the only difference between two runs. The pixels
  // are returned as a copy because the next run draws over the same screen.
  auto panelAfter = [](std::initializer_list<Step> steps) {
    clearDisplay(1, 0);
    forgetPanelValues();
    for (const Step& s : steps) {
      exerciseCounters = ExerciseCounters{};
      exerciseCounters.elapsed = s.elapsed;
      exerciseCounters.keyCount = s.keys;
      exerciseCounters.errorCount = s.errors;
      updateStatusPanel(0, appContext);
    }
    return std::vector<uint8_t>(kitScreen.pixels,
                                kitScreen.pixels + kitScreen.width * kitScreen.height);
  };
  const std::vector<uint8_t> fresh = panelAfter({shorter});
  const std::vector<uint8_t> after = panelAfter({longer, shorter});
  int differing = 0;
  for (size_t i = 0; i < fresh.size(); ++i) differing += fresh[i] != after[i];
  EXPECT_EQ(differing, 0);
  // The counters are global, so the made-up values must not reach a later test.
  exerciseCounters = ExerciseCounters{};
}

namespace {

// Owns an open library from construction to the end of its scope. Pass it by reference only: a
// copy would hold the same handle, and both destructors would close it.
struct Library {
  LibraryHandle handle{};
  explicit Library(const std::string& name) {
    openLibrary(1, (std::string(QK_RUN_DIR) + "/" + name).c_str(), &handle, nullptr, 0);
  }
  ~Library() { closeLibrary(&handle); }
  bool has(const std::string& member) {
    LibraryEntry e{};
    return findLibraryMember(&handle, member.c_str(), &e, -1) == 0;
  }
  // Gives an empty string for a member that is not there. The size is passed as 16 bits, so a
  // member has to be smaller than 64 KB to be read whole.
  std::string read(const std::string& member) {
    LibraryEntry e{};
    if (findLibraryMember(&handle, member.c_str(), &e, -1) != 0) return "";
    std::string text(e.size, '\0');
    readLibraryMember(&handle, member.c_str(), 0, static_cast<uint16_t>(e.size), text.data());
    return text;
  }
};

struct Text {
  std::string name, member;
  int16_t kind;
  int16_t photoW;  // world units at the mode being checked; 0 for none
};

// Walks a text page by page as the text loop does and checks that every row is one typed
// line that fits, and that a page ends exactly with its last row.
void checkPages(const std::string& member, const AppContext& ctx, bool drawRows) {
  const PageArea a = pageArea(ctx);
  // Positions in a text are 16-bit signed, so a member may not exceed 32767 bytes.
  const int16_t size = static_cast<int16_t>(member.size());
  // Comes first because no choice of line breaks can make a row fit if one word alone is wider
  // than the layout.
  ASSERT_EQ(findTooWideWord(member.c_str(), exerciseHeaderSize, size, a.layoutW), -1)
      << "a word does not fit the window";
  static PageLayout page;
  std::string joined;
  int16_t pos = exerciseHeaderSize;
  int pages = 0;
  // The limit of 200 pages bounds the loop; a text cut short by it fails the final comparison with
  // the member.
  while (pos < size && pages < 200) {
    layoutPage(member.c_str(), pos, size, a.layoutW, a.windowH, a.rowSpacing, page);
    ASSERT_GT(page.rowCount, 0);
    ASSERT_LE(page.rowCount * a.rowSpacing, a.windowH);
    int16_t pageChars = 0;
    for (int16_t r = 0; r < page.rowCount; ++r) {
      const TextRow& row = page.rows[r];
      // Rows must follow each other with exactly one character between them, the space at the
      // break. A row of 30 characters at position 200 means that the next one starts at 231.
      ASSERT_EQ(row.start, pos);
      ASSERT_GT(row.length, 0);
      // Also protects the copy below: chunk has room for maxTypedLine characters and a terminator,
      // and a failed assertion returns before textPrefix runs.
      ASSERT_LE(row.length, maxTypedLine);
      ASSERT_LE(measureRun(member.c_str() + row.start, row.length), a.layoutW);
      if (drawRows) {
        // The kit's wrapper shows the row as one piece: what is shown is what is typed.
        char chunk[maxTypedLine + 1];
        textPrefix(member.c_str() + row.start, row.length, chunk);
        int16_t x = 0, y = static_cast<int16_t>(r * a.rowSpacing), first = 0, placed = 0;
        ASSERT_EQ(drawWrappedText(chunk, &x, &y, &first, &placed, a.rowSpacing), 0);
        ASSERT_EQ(first, row.length);
      }
      if (!joined.empty()) joined += ' ';
      joined.append(member, static_cast<size_t>(row.start), static_cast<size_t>(row.length));
      pos = static_cast<int16_t>(pos + row.length + 1);
      // Each row counts its break as well. With rows of 30 and 25 characters the sum is 31 and
      // then 57, so the capacity must lie above 31 and not above 57, or the page would end too
      // early or too late.
      pageChars = static_cast<int16_t>(pageChars + row.length + 1);
      // The page is cleared only after its last row.
      ASSERT_EQ(pageChars >= page.capacity, r == page.rowCount - 1);
    }
    ++pages;
  }
  // Rebuilding the text with single spaces shows that no character was lost, repeated or swallowed
  // at a row or page break.
  EXPECT_EQ(joined, member.substr(exerciseHeaderSize));
}

}  // namespace

TEST_F(TypingTest, EveryTextOfTheCourseLaysOutInEveryMode) {
  std::vector<Text> texts;
  {
    Library lessons("LESSON.GXL");
    // Lesson numbers must run without a gap, as the first missing one ends the search. The other
    // two loops skip missing numbers and go on.
    for (int i = 1; i < 200; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "les%03d.txt", i);
      if (!lessons.has(name)) break;
      texts.push_back({name, lessons.read(name), kindLesson, 0});
    }
    for (int i = 1; i <= 26; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "CLES%03d.TXT", i);
      if (lessons.has(name)) texts.push_back({name, lessons.read(name), kindLesson, 0});
    }
  }
  // Without these minimum counts a library that yields no texts would let the test pass with
  // nothing checked.
  ASSERT_GT(texts.size(), 50u);
  const size_t lessonCount = texts.size();
  for (int volume : {0, 1}) {
    char lib[16];
    std::snprintf(lib, sizeof lib, "PRAC%03d.GXL", volume);
    Library practices(lib);
    for (int i = 1; i < 60; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "PRAC%03d.TXT", i);
      if (!practices.has(name)) continue;
      const std::string m = practices.read(name);
      // The last field carries the volume number here, not a width. It later selects PHOTO000 or
      // PHOTO001, and the real width is worked out anew for each display mode.
      texts.push_back({std::string(lib) + " " + name, m, kindPractice, static_cast<int16_t>(volume)});
    }
  }
  ASSERT_GT(texts.size(), lessonCount + 20);

  // The names come from FONT.VGA alone but are also loaded from the EGA and XGA font libraries, so
  // every library used must contain the same members.
  std::vector<std::string> typingFonts;
  {
    Library fonts("FONT.VGA");
    for (int i = 8; i < 40; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "FONT%03d.GFT", i);
      if (fonts.has(name)) typingFonts.push_back(name);
    }
  }
  ASSERT_FALSE(typingFonts.empty());

  AppContext& ctx = appContext;
  for (int16_t type : {int16_t{5}, int16_t{7}, int16_t{38}, int16_t{37}, int16_t{39}, int16_t{40}}) {
    ASSERT_EQ(setDisplayType(type), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    setViewport(0, 0, getMaxX(), getMaxY());
    setWorld(0, 0, 1024, 768);
    ctx.maxX = getMaxX();
    ctx.maxY = getMaxY();
    const int16_t cls = getPaletteType(type);
    // The maxima are the highest coordinates, not sizes: 640 by 480 gives 639 and 479 and is not
    // big, while 800 by 600 gives 799 and 599 and is. The latter also reaches the 599 limit for
    // gx_05.gif.
    const bool big = ctx.maxX > 640 || ctx.maxY > 480;
    const std::string fontLib = cls == 3 ? "FONT.EGA" : (cls == 5 && big ? "FONT.XGA" : "FONT.VGA");
    const std::string ext = cls == 3 ? ".EGA" : (cls == 4 ? ".VGA" : ".XGA");
    Library display(cls == 5 ? "XGA.GXL" : "EGAVGA.GXL");
    int16_t hw = 0, hh = 0;
    ASSERT_EQ(readGifInfo(&display.handle, ctx.maxY >= 599 ? "gx_05.gif" : "gx_04.gif", &hw, &hh), 0);
    // The picture height is in display pixels, while the text window is computed in world units.
    // With 480 rows for 768 units, 100 pixels become about 160.
    hh = displayToWorldY(hh);
    Library photos0("PHOTO000" + ext), photos1("PHOTO001" + ext);
    Library fonts(fontLib);
    for (const Text& t : texts) {
      int16_t photoW = 0;
      if (t.kind != kindLesson) {
        char picture[13];
        // The picture name is taken from byte 105 of the text, at most 12 characters plus the
        // terminator. A name that starts with a space or is empty, or a picture that cannot be
        // read, leaves the width at 0.
        std::snprintf(picture, sizeof picture, "%.12s", t.member.c_str() + 105);
        int16_t pw = 0, ph = 0;
        Library& photos = t.photoW == 0 ? photos0 : photos1;
        if (picture[0] != '\0' && picture[0] != ' ' &&
            readGifInfo(&photos.handle, picture, &pw, &ph) == 0)
          photoW = displayToWorldX(pw);
      }
      const int16_t kinds[] = {t.kind, kindTest};
      for (int16_t kind : kinds) {
        // A practice text is laid out both as practice and as test, a lesson only as a lesson.
        if (kind == kindTest && t.kind == kindLesson) continue;
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
          // Must be set before the window and pages are worked out, as none of those calls takes
          // the mode as an argument.
          preferences().typeMode = mode;
          exerciseTextWindow(kind, hh, photoW, ctx, ctx.window);
          setTextWindow(worldToDisplayX(ctx.window[0]), worldToDisplayY(ctx.window[1]),
                        worldToDisplayX(ctx.window[2]), worldToDisplayY(ctx.window[3]));
          // Normal mode is checked with the ROM font alone. Drill mode adds the library fonts,
          // with index 0 for the ROM font and f - 1 for the others.
          const size_t fontCount = mode == 0 ? 1 : typingFonts.size() + 1;
          for (size_t f = 0; f < fontCount; ++f) {
            Font font{};
            if (f == 0)
              ASSERT_EQ(makeRomFont(0, type == 5 ? kitRom8x14 : kitRom8x16, &font), 0);
            else
              ASSERT_EQ(loadLibraryFont(0, &fonts.handle, typingFonts[f - 1].c_str(), &font), 0);
            selectFont(&font);
            SCOPED_TRACE(t.name + " mode " + std::to_string(type) + " kind " +
                         std::to_string(kind) + (mode ? " drill " : " normal ") +
                         (f == 0 ? "ROM" : typingFonts[f - 1]));
            // Rows are drawn only with the ROM font and the first library font; the rest go
            // through the measuring checks alone.
            checkPages(t.member, ctx, f <= 1);
            freeFont(&font);
            // A failed assertion in checkPages returns only from that function, so the loops have
            // to be stopped here. The font has already been freed by then.
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
  // The font selected last was a loop local and has been freed, so the selection goes back to the
  // fixture's own.
  selectFont(&rom);
}
