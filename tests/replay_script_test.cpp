// The replay script parser.
#include <gtest/gtest.h>

#include "kit/device/replay_script.h"
#include "kit/kit.h"

namespace {

std::vector<ReplayStep> parse(const std::string& text) {
  std::vector<ReplayStep> steps;
  std::string error;
  EXPECT_EQ(parseReplayScript(text, &steps, &error), 0) << error;
  return steps;
}

TEST(ReplayScript, ParsesEveryCommand) {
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
      "close");
  ASSERT_EQ(steps.size(), 17u);
  EXPECT_EQ(steps[0].op, ReplayOp::Wait);
  EXPECT_EQ(steps[0].ms, 250u);
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[1].op, ReplayOp::Gap);
  EXPECT_EQ(steps[1].ms, 40u);

  struct {
    int index;
    uint8_t scan;
    uint16_t mods;
    uint8_t ch;
  } keys[] = {
      {2, 0x1E, 0, 'a'},           {3, 0x1E, kitModShift, 'A'}, {5, 0x1E, kitModShift, 'A'},
      {6, 0x1C, 0, 0x0D},          {7, 0x44, 0, 0},             {8, 0x2E, kitModCtrl, 0},
      {9, 0x0F, kitModShift, 0x09}, {10, 0x02, kitModShift, '!'}, {11, 0x04, kitModShift, '#'},
  };
  for (const auto& k : keys) {
    const ReplayStep& s = steps[k.index];
    EXPECT_EQ(s.op, ReplayOp::Key) << k.index;
    EXPECT_EQ(s.pcScan, k.scan) << k.index;
    EXPECT_EQ(s.mods, k.mods) << k.index;
    EXPECT_EQ(s.ch, k.ch) << k.index;
  }
  EXPECT_EQ(steps[12].op, ReplayOp::Move);
  EXPECT_EQ(steps[12].x, 512);
  EXPECT_EQ(steps[12].y, 384);
  EXPECT_EQ(steps[13].op, ReplayOp::Click);
  EXPECT_EQ(steps[13].button, 0);
  EXPECT_EQ(steps[14].button, 1);
  EXPECT_EQ(steps[14].y, 20);
  EXPECT_EQ(steps[15].op, ReplayOp::Snap);
  EXPECT_EQ(steps[15].file, "out.png");
  EXPECT_EQ(steps[16].op, ReplayOp::Close);
  EXPECT_EQ(steps[16].line, 17);
}

TEST(ReplayScript, TypeTypesTheRestOfTheLineAsWritten) {
  auto steps = parse("type Hi, you # too \n");
  std::string typed;
  for (const ReplayStep& s : steps) {
    ASSERT_EQ(s.op, ReplayOp::Key);
    typed += static_cast<char>(s.ch);
  }
  EXPECT_EQ(typed, "Hi, you # too ");
  EXPECT_EQ(steps[0].mods, kitModShift);  // H
  EXPECT_EQ(steps[2].pcScan, 0x33);       // ,
  EXPECT_EQ(steps[3].pcScan, 0x39);       // space
}

TEST(ReplayScript, BadLinesNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"wait\n", "1: wait needs"},
      {"wait -5\n", "1: wait needs"},
      {"wait 10ms\n", "1: wait needs"},
      {"\n\ngap x\n", "3: gap needs"},
      {"key\n", "1: key needs"},
      {"key Foo\n", "1: unknown key \"Foo\""},
      {"key a x0\n", "1: key needs"},
      {"key a b\n", "1: key needs"},
      {"key \xC3\xA9\n", "1: unknown key"},
      {"type\n", "1: type needs"},
      {"type caf\xC3\xA9\n", "1: type can only"},
      {"move 1025 0\n", "1: move needs"},
      {"move 10\n", "1: move needs"},
      {"click 1 2 middle\n", "1: click needs"},
      {"snap\n", "1: snap needs"},
      {"snap out.gif\n", "1: snap needs"},
      {"close now\n", "1: close takes"},
      {"wait 1\njump 3\n", "2: unknown command \"jump\""},
  };
  for (const auto& c : cases) {
    std::vector<ReplayStep> steps;
    std::string error;
    EXPECT_EQ(parseReplayScript(c.text, &steps, &error), -1) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
}

TEST(ReplayScript, WorldUnitsToPixels) {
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
