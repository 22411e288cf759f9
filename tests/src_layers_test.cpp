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

// The file an include line names, resolved against src/: "" when the line includes nothing.
// Every spelling counts: blanks around '#' and after "include", quotes or angle brackets,
// "./" and "../" (from the including file's folder) and ".." inside a path; a bare name is a
// neighbour in the same folder. A name through a macro cannot be checked: "?".
std::string includedFile(const std::string& path, const std::string& line, bool& angled) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos) return "?";
  const char open = line[at];
  if (open != '"' && open != '<') return "?";
  angled = open == '<';
  const size_t close = line.find(angled ? '>' : '"', at + 1);
  if (close == std::string::npos) return "?";
  std::string name = line.substr(at + 1, close - at - 1);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (!angled && (name.find('/') == std::string::npos || name.rfind("./", 0) == 0 ||
                  name.rfind("../", 0) == 0))
    name = folder + name;
  return fs::path(name).lexically_normal().generic_string();
}

// Every include of `text` (the file at `path`, relative to src/) that points upwards, as
// "src/PATH:LINE: ..." lines.
std::vector<std::string> upwardIncludes(const std::string& path, const std::string& text) {
  std::vector<std::string> faults;
  const std::string from = layerOf(path);
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    bool angled = false;
    const std::string included = includedFile(path, line, angled);
    if (included.empty()) continue;
    const std::string where = "src/" + path + ":" + std::to_string(number) + ": ";
    if (included == "?") {
      faults.push_back(where + "an include this check cannot read");
      continue;
    }
    const std::string to = layerOf(included);
    // <...> is also the system's and the libraries' headers: only a name in src/ counts.
    if (angled && to.empty()) continue;
    if (from.empty() || to.empty()) {
      faults.push_back(where + "\"" + included + "\" is in no layer of src/");
    } else if (layerRanks().at(to) > layerRanks().at(from)) {
      faults.push_back(where + from + " includes " + included + ", a layer above it (" +
                       layerOrder + ")");
    } else if (crossesKitAndDevice(from, included)) {
      faults.push_back(where + from + " includes " + included +
                       ": the kit sees only kit/device/device.h of its devices, a device "
                       "only kit/kit.h and kit/kit_internal.h");
    } else if (to == "kit/device" && from != "kit" && from != "kit/device" && from != "main") {
      faults.push_back(where + from + " includes " + included +
                       ": above the kit only main.cpp talks to the device; the others go "
                       "through the kit");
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
      // Every spelling of an include is read.
      {"data/settings.cpp", "#include <ui/menu.h>", true},
      {"data/settings.cpp", "# include \"ui/menu.h\"", true},
      {"data/settings.cpp", "#  include   \"ui/menu.h\"", true},
      {"data/settings.cpp", "#include\"ui/menu.h\"", true},
      {"data/settings.cpp", "#include \"data/../ui/menu.h\"", true},
      {"data/settings.cpp", "#include \"../ui/menu.h\"", true},
      {"data/settings.cpp", "#include \"./../ui/menu.h\"", true},
      {"data/settings.cpp", "#include \"../../src/ui/menu.h\"", true},
      {"data/settings.cpp", "#include QK_HEADER", true},
      {"data/settings.cpp", "#include <cstdio>", false},
      {"data/settings.cpp", "#include <SDL.h>", false},
      {"data/settings.cpp", "#include \"../app/files.h\"", false},
      {"data/settings.cpp", "// #include \"ui/menu.h\"", false},
      // Above the kit only main.cpp calls the device itself.
      {"app/files.cpp", "#include \"kit/device/device.h\"", true},
      {"main.cpp", "#include \"kit/device/device.h\"", false},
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
