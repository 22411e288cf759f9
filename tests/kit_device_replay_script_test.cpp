// SPDX-License-Identifier: GPL-3.0-or-later
// The replay script parser.
#include <gtest/gtest.h>

#include "kit/device/replay_script.h"
#include "kit/kit.h"

namespace {

// A refused script fails through EXPECT, which does not stop the test, so callers check the size
// with ASSERT before they index into the steps.
std::vector<ReplayStep> parse(const std::string& text) {
  std::vector<ReplayStep> steps;
  std::string error;
  EXPECT_EQ(parseReplayScript(text, &steps, &error), 0) << error;
  return steps;
}

TEST(ReplayScript, ParsesEveryCommand) {
  // Nineteen lines give 17 steps, since the comment and the blank line give none but still count
  // as lines. The text also covers leading spaces, a carriage return before the newline, a last
  // line without one, and # both as a key name and as the start of a comment.
  auto steps = parse(
      "# a comment\n"
      "\n"
      "wait 250\n"
      "  gap 40   # trailing comment\n"
      "key a\n"
      "key A x3\n"
      "key Enter\n"
      "key F10\n"
      "key Ctrl+c\n"
      "key Shift+Tab\n"
      "key Shift+1\n"
      "key #\n"
      "move 512 384\n"
      "click 1024 0\n"
      "click 10 20 right\r\n"
      "snap out.png\n"
      "close\n"
      "wheel -3\n"
      "wheel 100");
  ASSERT_EQ(steps.size(), 17u);
  EXPECT_EQ(steps[0].op, ReplayOp::Wait);
  EXPECT_EQ(steps[0].ms, 250u);
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[1].op, ReplayOp::Gap);
  EXPECT_EQ(steps[1].ms, 40u);

  // ch is 0 for a key without a character, as F10, and for Ctrl+c. A character that needs Shift
  // brings the modifier itself: '#' becomes scan code 0x04, the 3 key, with kitModShift.
  struct {
    int index;
    uint8_t scan;
    uint16_t mods;
    uint8_t ch;
  } keys[] = {
      {2, 0x1E, 0, 'a'},           {3, 0x1E, kitModShift, 'A'}, {4, 0x1C, 0, 0x0D},
      {5, 0x44, 0, 0},             {6, 0x2E, kitModCtrl, 0},    {7, 0x0F, kitModShift, 0x09},
      {8, 0x02, kitModShift, '!'}, {9, 0x04, kitModShift, '#'},
  };
  for (const auto& k : keys) {
    const ReplayStep& s = steps[k.index];
    EXPECT_EQ(s.op, ReplayOp::Key) << k.index;
    EXPECT_EQ(s.pcScan, k.scan) << k.index;
    EXPECT_EQ(s.mods, k.mods) << k.index;
    EXPECT_EQ(s.ch, k.ch) << k.index;
    EXPECT_EQ(s.repeat, k.index == 3 ? 3u : 1u) << k.index;
  }
  EXPECT_EQ(steps[10].op, ReplayOp::Move);
  EXPECT_EQ(steps[10].x, 512);
  EXPECT_EQ(steps[10].y, 384);
  EXPECT_EQ(steps[11].op, ReplayOp::Click);
  EXPECT_EQ(steps[11].button, 0);
  EXPECT_EQ(steps[12].button, 1);
  EXPECT_EQ(steps[12].y, 20);
  EXPECT_EQ(steps[13].op, ReplayOp::Snap);
  EXPECT_EQ(steps[13].file, "out.png");
  EXPECT_EQ(steps[14].op, ReplayOp::Close);
  EXPECT_EQ(steps[14].line, 17);
  EXPECT_EQ(steps[15].op, ReplayOp::Wheel);
  EXPECT_EQ(steps[15].steps, -3);
  EXPECT_EQ(steps[16].steps, 100);
}

// The calendar line: UTC, checked against the real calendar (leap days included).
TEST(ReplayScript, DateLinesSetTheCalendar) {
  // The last case is twelve hours before 2001 began at 978,307,200,000 ms, so 43,200,000 less; it
  // comes out a day short if 2000 is not taken as a leap year.
  const struct {
    const char* line;
    int64_t epochMs;
  } cases[] = {
      {"date 1970-01-01 00:00", 0},
      {"date 2026-03-01 09:30", 1772357400000},
      {"date 2024-02-29 23:59", 1709251140000},
      {"date 2000-12-31 12:00", 978264000000},
  };
  for (const auto& c : cases) {
    const auto steps = parse(c.line);
    ASSERT_EQ(steps.size(), 1u) << c.line;
    EXPECT_EQ(steps[0].op, ReplayOp::Date) << c.line;
    EXPECT_EQ(steps[0].epochMs, c.epochMs) << c.line;
  }
}

// A repeat stays one step however large it is: a small script cannot take memory by the
// gigabyte.
TEST(ReplayScript, RepeatsStayOneStep) {
  // With no gap, the 20 million presses add nothing to the script's time, so its limit cannot
  // refuse them. The gap line is a step too, hence 2001.
  std::string text = "gap 0\n";
  for (int i = 0; i < 2000; ++i) text += "key Down x10000\n";
  auto steps = parse(text);
  ASSERT_EQ(steps.size(), 2001u);
  EXPECT_EQ(steps[1].repeat, 10000u);
  EXPECT_EQ(steps[2000].repeat, 10000u);
  EXPECT_EQ(steps[2000].pcScan, 0x50);
}

// The device's clock is 32-bit milliseconds: a script whose own time (waits, a gap after each
// key and click, the hold of a click, a snapshot at its longest) passes half of it is refused
// at the line where it does, instead of wrapping the clock.
TEST(ReplayScript, ScriptTimeIsBounded) {
  const std::string day = "wait 86400000\n";
  std::string dayz;
  for (int i = 0; i < 24; ++i) dayz += day;
  const uint32_t left = replayMaxScriptMs - 24u * 86400000u;  // 73,883,647 ms
  const struct {
    std::string text;
    int badLine;  // 0: accepted
  } cases[] = {
      {dayz + "wait " + std::to_string(left) + "\n", 0},
      {dayz + "wait " + std::to_string(left) + "\nwait 1\n", 26},
      {dayz + day, 25},
      {"gap 86400000\nkey a x25\n", 2},
      {dayz + "gap 1000\nwait " + std::to_string(left - 1050) + "\nclick 1 1\n", 0},
      {dayz + "gap 1000\nwait " + std::to_string(left - 1049) + "\nclick 1 1\n", 27},
      {dayz + "wait " + std::to_string(left - replaySnapGiveUpMs) + "\nsnap a.png\n", 0},
      {dayz + "wait " + std::to_string(left - replaySnapGiveUpMs + 1) + "\nsnap a.png\n", 26},
      {"gap 86400000\n" + std::string("type ") + std::string(25, 'a') + "\n", 2},
  };
  for (const auto& c : cases) {
    std::vector<ReplayStep> steps;
    std::string error;
    int16_t rc = parseReplayScript(c.text, &steps, &error);
    if (c.badLine == 0) {
      EXPECT_EQ(rc, 0) << error;
    } else {
      EXPECT_EQ(rc, -1) << c.text;
      // rfind from position 0 can match only at the start, so this checks a prefix: the line
      // number and the first words.
      EXPECT_EQ(error.rfind(std::to_string(c.badLine) + ": the script's waits", 0), 0u) << error;
    }
  }
}

// A line is one step whatever its length (a step per character cost about 80 bytes each),
// and its presses give the characters in turn.
TEST(ReplayScript, TypeTypesTheRestOfTheLineAsWritten) {
  // The rest of the line is taken as it stands: # starts no comment here, and the space at the end
  // is the fourteenth press.
  auto steps = parse("type Hi, you # too \n");
  ASSERT_EQ(steps.size(), 1u);
  ASSERT_EQ(steps[0].op, ReplayOp::Key);
  ASSERT_EQ(steps[0].repeat, 14u);
  std::string typed;
  // replayKeyPress works out press i from the one stored step; the presses are kept to check their
  // scan codes and modifiers below.
  std::vector<ReplayStep> keys(steps[0].repeat);
  for (uint32_t i = 0; i < steps[0].repeat; ++i) {
    replayKeyPress(steps[0], i, &keys[i]);
    typed += static_cast<char>(keys[i].ch);
  }
  EXPECT_EQ(typed, "Hi, you # too ");
  EXPECT_EQ(keys[0].mods, kitModShift);  // H
  EXPECT_EQ(keys[2].pcScan, 0x33);       // ,
  EXPECT_EQ(keys[3].pcScan, 0x39);       // space
  EXPECT_EQ(keys[4].mods, 0);            // y
  EXPECT_EQ(parse("type " + std::string(100000, 'a') + "\n").size(), 1u);
}

TEST(ReplayScript, BadLinesNameTheirLine) {
  // error is how the message must begin. Bytes outside printable ASCII come back as \xNN, and so
  // do a quote and a backslash inside a quoted name, so the name cannot seem to end early. A name
  // of 60 characters is cut to 40 and three dots. The case with a zero byte gives its length, 9,
  // as the string would otherwise stop at that byte.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"wait\n", "1: wait needs"},
      {"wait -5\n", "1: wait needs"},
      {"wait 10ms\n", "1: wait needs"},
      {"\n\ngap x\n", "3: gap needs"},
      {"key\n", "1: key needs"},
      {"key Foo\n", "1: unknown key \"Foo\""},
      {"key a x0\n", "1: key needs"},
      {"key a b\n", "1: key needs"},
      {"key \xC3\xA9\n", "1: unknown key \"\\xC3\\xA9\""},
      {"key \x1B[2J\x07\n", "1: unknown key \"\\x1B[2J\\x07\""},
      {"key Ctrl+\"\\\n", "1: unknown key \"Ctrl+\\x22\\x5C\""},
      {"type\n", "1: type needs"},
      {"type caf\xC3\xA9\n", "1: type can only type printable US-keyboard characters, not \"\\xC3\""},
      {"type a\tb\n", "1: type can only type printable US-keyboard characters, not \"\\x09\""},
      {"move 1025 0\n", "1: move needs"},
      {"move 10\n", "1: move needs"},
      {"click 1 2 middle\n", "1: click needs"},
      {"wheel 0\n", "1: wheel needs"},
      {"wheel -101\n", "1: wheel needs"},
      {"wheel 2 3\n", "1: wheel needs"},
      {"wheel +2\n", "1: wheel needs"},
      {"snap\n", "1: snap needs"},
      {"snap out.gif\n", "1: snap needs"},
      {"close now\n", "1: close takes"},
      {"date 2026-03-01\n", "1: date needs"},
      {"date 2026-02-29 09:30\n", "1: date needs"},
      {"date 2026-13-01 09:30\n", "1: date needs"},
      {"date 2026-03-01 24:00\n", "1: date needs"},
      {"date 1969-12-31 23:59\n", "1: date needs"},
      {"date 2026-3-1 09:30\n", "1: date needs"},
      {"wait 1\njump 3\n", "2: unknown command \"jump\""},
      {std::string("\x9B" "31m\0" "x 1\n", 9), "1: unknown command \"\\x9B31m\\x00x\""},
      {std::string(60, 'z') + "\n", "1: unknown command \"" + std::string(40, 'z') + "...\""},
  };
  for (const auto& c : cases) {
    std::vector<ReplayStep> steps;
    std::string error;
    EXPECT_EQ(parseReplayScript(c.text, &steps, &error), -1) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    // A raw byte above 0x7E fails whether char is signed or not: it is either negative or too
    // large.
    for (char ch : error) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << error;
  }
}

TEST(ReplayScript, WorldUnitsToPixels) {
  // Results round to the nearest pixel: 1 * 640 / 1024 is 0.625 and gives 1, while 100 * 800 /
  // 1024 is 78.125 and gives 78. The far edge maps to the size itself, one past the last pixel,
  // and a size of 0 gives 0.
  const struct {
    int v, size, world, px;
  } cases[] = {
      {0, 640, 1024, 0},     {512, 640, 1024, 320}, {1024, 640, 1024, 640},
      {1, 640, 1024, 1},     {384, 350, 768, 175},  {100, 800, 1024, 78},
      {767, 768, 768, 767},  {5, 0, 1024, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(replayToPixels(c.v, c.size, c.world), c.px) << c.v;
}

}  // namespace
