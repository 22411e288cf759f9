// SPDX-License-Identifier: GPL-3.0-or-later
// The layers of src/ as the design notes draw them, checked on every `#include "..."`: a file
// may include its own layer and the layers below it, never one above. The kit and its devices
// are one layer linked as a pair; between them the portable kit sees only the device contract
// and a device only the kit's two headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first; folders of one rank may include each other.
const std::map<std::string, int>& layerRanks() {
  static const std::map<std::string, int> ranks = {
      {"kit/device", 0}, {"kit", 0},     {"app", 1},   {"data", 2},     {"ui", 3},
      {"keyboard", 3},   {"screens", 3}, {"stats", 4}, {"exercise", 5}, {"main", 6},
  };
  return ranks;
}

const char* const layerOrder =
    "kit = kit/device < app < data < ui = keyboard = screens < stats < exercise < main";

// The layer of a path relative to src/: its folder, kit/device for the devices, main for the
// one file at the top. Empty when the path is in no layer.
std::string layerOf(const std::string& path) {
  if (path.rfind("kit/device/", 0) == 0) return "kit/device";
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return path == "main.cpp" ? "main" : "";
  const std::string folder = path.substr(0, slash);
  return layerRanks().count(folder) != 0 ? folder : "";
}

// What a device may see of the kit, and the kit of its devices.
bool crossesKitAndDevice(const std::string& from, const std::string& included) {
  const std::string to = layerOf(included);
  if (from == "kit" && to == "kit/device") return included != "kit/device/device.h";
  if (from == "kit/device" && to == "kit")
    return included != "kit/kit.h" && included != "kit/kit_internal.h";
  return false;
}

// Every include of `text` (the file at `path`, relative to src/) that points upwards, as
// "src/PATH:LINE: ..." lines.
std::vector<std::string> upwardIncludes(const std::string& path, const std::string& text) {
  std::vector<std::string> faults;
  const std::string from = layerOf(path);
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 10, "#include \"") != 0) continue;
    const size_t open = line.find('"', at);
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) continue;
    std::string included = line.substr(open + 1, close - open - 1);
    // A bare name is a neighbour in the same folder.
    if (included.find('/') == std::string::npos) {
      const size_t slash = path.rfind('/');
      included = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + included;
    }
    const std::string where = "src/" + path + ":" + std::to_string(number) + ": ";
    const std::string to = layerOf(included);
    if (from.empty() || to.empty()) {
      faults.push_back(where + "\"" + included + "\" is in no layer of src/");
    } else if (layerRanks().at(to) > layerRanks().at(from)) {
      faults.push_back(where + from + " includes " + included + ", a layer above it (" +
                       layerOrder + ")");
    } else if (crossesKitAndDevice(from, included)) {
      faults.push_back(where + from + " includes " + included +
                       ": the kit sees only kit/device/device.h of its devices, a device "
                       "only kit/kit.h and kit/kit_internal.h");
    }
  }
  return faults;
}

TEST(SrcLayers, NoIncludePointsUpwards) {
  const fs::path src = fs::path(QK_SOURCE_DIR) / "src";
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
      paths.push_back(fs::relative(entry.path(), src).generic_string());
  }
  std::sort(paths.begin(), paths.end());
  ASSERT_GT(paths.size(), 50u) << "src/ not found at " << src;
  std::string faults;
  for (const std::string& path : paths) {
    std::ifstream in(src / path);
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& f : upwardIncludes(path, text.str())) faults += f + "\n";
  }
  EXPECT_EQ(faults, "");
}

// The check itself, on lines written for it.
TEST(SrcLayers, NamesFileAndLineOfEachUpwardInclude) {
  struct Case {
    const char* path;
    const char* line;
    bool upward;
  };
  const Case cases[] = {
      {"app/display.cpp", "#include \"ui/input.h\"", true},
      {"app/display.cpp", "#include \"kit/kit.h\"", false},
      {"data/settings.cpp", "#include \"app/files.h\"", false},
      {"stats/results.cpp", "#include \"exercise/exercise.h\"", true},
      {"exercise/exercise.cpp", "#include \"stats/performance.h\"", false},
      {"ui/menu.cpp", "#include \"keyboard/keyboard.h\"", false},
      {"keyboard/keyboard.cpp", "  #include \"screens/picture.h\"", false},
      {"main.cpp", "#include \"exercise/exercise.h\"", false},
      {"kit/text.cpp", "#include \"app/context.h\"", true},
      {"kit/display.cpp", "#include \"kit/device/device.h\"", false},
      {"kit/display.cpp", "#include \"kit/device/headless.h\"", true},
      {"kit/device/sdl.cpp", "#include \"kit/kit_internal.h\"", false},
      {"kit/device/sdl.cpp", "#include \"kit/text.h\"", true},
      {"kit/device/sdl.cpp", "#include \"app/files.h\"", true},
      {"ui/lists.cpp", "#include \"lists.h\"", false},
      {"app/files.cpp", "#include \"tools/pack/pack.h\"", true},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("// a comment\n") + c.line + "\n";
    const std::vector<std::string> faults = upwardIncludes(c.path, text);
    ASSERT_EQ(faults.size(), c.upward ? 1u : 0u) << c.path << ": " << c.line;
    if (c.upward) {
      EXPECT_EQ(faults[0].rfind("src/" + std::string(c.path) + ":2: ", 0), 0u) << faults[0];
    }
  }
}

}  // namespace
