// quillkey-replay on hostile scripts: a script it cannot read, and repeats that the device
// carries out press by press from one step.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "kit/device/device.h"
#include "kit/kit.h"

namespace {

using fixtures::TempDir;

struct ToolRun {
  int status = -1;
  std::string err;
};

ToolRun replayOn(const TempDir& dir, const std::string& scriptArg) {
  std::string cmd = "cd '" + dir.path + "' && '" QK_REPLAY_PATH "' '" + scriptArg +
                    "' >/dev/null 2>stderr.txt";
  int raw = std::system(cmd.c_str());
  ToolRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(dir.file("stderr.txt"));
  std::stringstream s;
  s << in.rdbuf();
  r.err = s.str();
  return r;
}

// A script that cannot be read is not an empty script: the run ends with status 2 and the
// system's reason, before any screen is drawn.
TEST(ToolsReplay, AnUnreadableScriptEndsWithStatusTwo) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
  const struct {
    const char* arg;
    const char* message;
  } cases[] = {
      {"folder", "quillkey-replay: cannot read the script folder: Is a directory\n"},
      {"missing.txt", "quillkey-replay: cannot read the script missing.txt: No such file or "
                      "directory\n"},
  };
  for (const auto& c : cases) {
    ToolRun r = replayOn(dir, c.arg);
    EXPECT_EQ(r.status, 2) << c.arg;
    EXPECT_EQ(r.err, c.message);
  }
}

void childRepeatsArePressedOneGapApart(const TempDir& dir) {
  std::string path = dir.file("child.txt");
  std::ofstream(path, std::ios::binary) << "gap 40\nkey a x3\nkey Down x2\ngap 0\nkey b\n";
  std::string arg0 = "quillkey-replay";
  char* argv[] = {arg0.data(), path.data(), nullptr};
  CHILD_CHECK(deviceInit(2, argv) == 0);
  CHILD_CHECK(setDisplayType(37) == 0 && setGraphicsMode(1) == 0);
  initTimer(1);
  const struct {
    uint16_t key;
    uint32_t at;
  } expected[] = {{0x1E61, 0}, {0x1E61, 40}, {0x1E61, 80}, {0x5000, 120}, {0x5000, 160},
                  {0x3062, 200}};
  for (const auto& e : expected) {
    CHILD_CHECK(readKey() == e.key);
    CHILD_CHECK(readTimer() == e.at);
  }
  // Then the script is over: the window closes, with no key left.
  while (!isCloseRequested()) isKeyWaiting();
  CHILD_CHECK(readTimer() == 200);
  CHILD_CHECK(!isKeyWaiting());
  std::exit(0);
}

TEST(ToolsReplay, RepeatsArePressedOneGapApart) {
  TempDir dir;
  EXPECT_EXIT(childRepeatsArePressedOneGapApart(dir), testing::ExitedWithCode(0), "");
}

}  // namespace
