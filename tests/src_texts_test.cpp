// SPDX-License-Identifier: GPL-3.0-or-later
// The texts the learner reads live in app/texts.def: a string literal in the screens' code
// (ui, keyboard, screens, stats, exercise and main.cpp) holds no words, only names of files
// and members, formats of figures, and punctuation. Each entry of the catalogue is shown by
// some screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Literal {
  int line;
  std::string text;  // as written, escapes and all
};

// The string literals of C++ source, outside comments, character literals and #include lines.
std::vector<Literal> stringLiterals(const std::string& s) {
  std::vector<Literal> found;
  int line = 1;
  bool lineStart = true;  // only blanks so far on this line
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      continue;
    }
    if (lineStart && c == '#') {  // a preprocessor line: skip it whole
      while (i + 1 < s.size() && s[i + 1] != '\n') ++i;
      continue;
    }
    if (c != ' ' && c != '\t') lineStart = false;
    if (s.compare(i, 2, "//") == 0) {
      while (i + 1 < s.size() && s[i + 1] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = s.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? s.size() : end + 1;
      line += static_cast<int>(std::count(s.begin() + i, s.begin() + stop, '\n'));
      i = stop;
    } else if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < s.size() && s[j] != c && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      if (c == '"') found.push_back({line, s.substr(i + 1, j - i - 1)});
      i = j;
    }
  }
  return found;
}

// True when a literal holds words: two letters in a row once the printf and scanf
// conversions are taken out, unless it is the name of a file or member ("les%03d.txt",
// "gx_01.gif"), a name pattern in capitals ("PHOTO%-3.3d") or a command-line option
// ("--learners").
bool holdsWords(const std::string& literal) {
  static const std::regex conversion(
      R"(%[-+ #0*]*[0-9]*(\.[0-9*]+)?(hh|h|ll|l|L|z|j|t)?([diouxXeEfFgGcspn%]|\[[^\]]*\]))");
  static const std::regex fileName(R"([A-Za-z0-9_%*.\-]+\.[A-Za-z%]{1,4})");
  static const std::regex capitalsPattern(R"([A-Z0-9_.\-]*%[-0-9.]*d[A-Z0-9_.\-%s]*)");
  static const std::regex commandOption(R"(--[a-z][a-z-]*)");
  const std::string rest = std::regex_replace(literal, conversion, "");
  bool words = false;
  for (size_t i = 0; i + 1 < rest.size() && !words; ++i)
    words = std::isalpha(static_cast<unsigned char>(rest[i])) &&
            std::isalpha(static_cast<unsigned char>(rest[i + 1]));
  if (!words) return false;
  return !std::regex_match(literal, fileName) && !std::regex_match(literal, capitalsPattern) &&
         !std::regex_match(literal, commandOption);
}

// "src/FILE:LINE: "text"" for every literal of `text` that holds words.
std::vector<std::string> textsOutsideTheCatalogue(const std::string& path,
                                                  const std::string& text) {
  std::vector<std::string> faults;
  for (const Literal& l : stringLiterals(text)) {
    if (holdsWords(l.text))
      faults.push_back("src/" + path + ":" + std::to_string(l.line) + ": \"" + l.text + "\"");
  }
  return faults;
}

std::vector<std::string> screenSources(const fs::path& src) {
  std::vector<std::string> paths = {"main.cpp"};
  for (const char* folder : {"ui", "keyboard", "screens", "stats", "exercise"}) {
    for (const auto& entry : fs::directory_iterator(src / folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
        paths.push_back(fs::relative(entry.path(), src).generic_string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(SrcTexts, ScreensTakeEveryTextFromTheCatalogue) {
  const fs::path src = fs::path(QK_SOURCE_DIR) / "src";
  const std::vector<std::string> paths = screenSources(src);
  ASSERT_GT(paths.size(), 30u) << "src/ not found at " << src;
  std::string faults;
  for (const std::string& path : paths) {
    for (const std::string& f : textsOutsideTheCatalogue(path, readFile(src / path)))
      faults += f + "  (a text the learner reads belongs in src/app/texts.def)\n";
  }
  EXPECT_EQ(faults, "");
}

TEST(SrcTexts, EveryEntryOfTheCatalogueIsUsed) {
  const fs::path src = fs::path(QK_SOURCE_DIR) / "src";
  std::string code;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) code += readFile(entry.path());
  }
  const std::string entries = readFile(src / "app" / "texts.def");
  static const std::regex entry(R"(^QUILLKEY_TEXT\((\w+),)", std::regex::multiline);
  std::set<std::string> names;
  std::string unused;
  for (auto m = std::sregex_iterator(entries.begin(), entries.end(), entry);
       m != std::sregex_iterator(); ++m) {
    const std::string name = (*m)[1];
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    if (code.find("TextId::" + name) == std::string::npos) unused += name + "\n";
  }
  EXPECT_GT(names.size(), 100u);
  EXPECT_EQ(unused, "") << "entries of src/app/texts.def that no screen shows";
}

// The check itself, on lines written for it.
TEST(SrcTexts, FindsWordsAndLetsNamesAndFormatsThrough) {
  struct Case {
    const char* code;
    int faults;
  };
  const Case cases[] = {
      {"drawTextIn(\"Press any key\", 7);", 1},
      {"showHintLine(ctx, \"\");", 0},
      {"romText(\"OK\", x, y, kitWhite);", 1},
      {"snprintf(t, n, \"%d-%d of %d\", a, b, c);", 1},
      {"snprintf(t, n, \"%02u:%02u\", h, m);", 0},
      {"snprintf(t, n, \"%s of typing\", a);", 1},
      {"snprintf(t, n, \"%-16.16s  %3u    %3d%%\", a, b, c);", 0},
      {"snprintf(t, n, \"%4u WPM\", a);", 1},
      {"loadGif(0, &h, \"gx_01.gif\", &image, type);", 0},
      {"setExerciseFile(\"les%-3.3d.txt\", n);", 0},
      {"findLibraryMember(&h, \"*.KBD\", &e, 0);", 0},
      {"snprintf(name, n, \"PHOTO%-3.3d.%s\", v, ext);", 0},
      {"sscanf(m, \"%*1[lL]%*1[eE]%3d\", &n);", 0},
      {"char q = '\"'; drawText(\"Exit\", x, y);", 1},
      {"drawText(\"say \\\"Quillkey\\\"\", x, y);", 1},
      {"// drawText(\"in a comment\", x, y);", 0},
      {"/* \"in a comment\" */ f(\"%c\");", 0},
      {"#include \"ui/menu.h\"", 0},
      {"if (std::strcmp(argv[i], \"--learner\") == 0)", 0},
      {"std::printf(\"--learner NAME\");", 1},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("// a first line\n") + c.code + "\n";
    const std::vector<std::string> faults = textsOutsideTheCatalogue("ui/x.cpp", text);
    ASSERT_EQ(static_cast<int>(faults.size()), c.faults) << c.code;
    if (c.faults > 0) {
      EXPECT_EQ(faults[0].rfind("src/ui/x.cpp:2: ", 0), 0u) << faults[0];
    }
  }
}

}  // namespace
