// SPDX-License-Identifier: GPL-3.0-or-later
// The generated courses, one per keyboard and language of content/words/courses.tsv, as the
// build made them: every character of a lesson can be typed with the keys taught by it or
// before it, every key of the layout is taught, each new key is typed at least 50 times in
// its lesson, no word of the leave-out list shows anywhere, the German course's word lessons
// hold German words only and teach the umlauts and sharp s, and the same inputs give the
// same library, made by quillkey-pack or in memory by the program (the browser's page).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/context.h"
#include "data/course/course_maker.h"
#include "data/courses.h"
#include "keyboard/keyboard.h"
#include "kit/layout.h"
#include "support/fixtures.h"

namespace {

const std::string source = std::string(QK_SOURCE_DIR) + "/content/";
const std::string run = std::string(QK_RUN_DIR) + "/";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

std::string cp437(const std::string& utf8) {
  std::string out;
  const auto* b = reinterpret_cast<const uint8_t*>(utf8.data());
  for (size_t at = 0; at < utf8.size();)
    out += static_cast<char>(cp437FromUnicode(nextUtf8(b, utf8.size(), at)));
  return out;
}

struct Course {
  std::string name, layout, language, native;  // native: the language of the keyboard's table row
};

// The courses the build makes: each keyboard's in its language, and one in English.
std::vector<Course> courses() {
  std::vector<Course> out;
  for (const std::string& line : lines(readAll(source + "words/courses.tsv"))) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, '\t');
    std::vector<std::string> languages = {f[1]};
    if (f[1] != "en") languages.push_back("en");
    for (const std::string& lang : languages) {
      std::string name = "C" + f[0].substr(0, 5) + lang;
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out.push_back({name, f[0], lang, f[1]});
    }
  }
  return out;
}

struct LeftOut {
  std::set<std::string> words;
  std::vector<std::string> stems;
  explicit LeftOut(const std::string& lang) {
    for (const std::string& line : lines(readAll(source + "words/" + lang + "-left-out.lst"))) {
      if (line.empty() || line[0] == '#') continue;
      if (line.back() == '*')
        stems.push_back(lower(cp437(line.substr(0, line.size() - 1))));
      else
        words.insert(lower(cp437(line)));
    }
  }
  static std::string lower(std::string w) {
    for (char& c : w) c = static_cast<char>(cp437Lower(static_cast<uint8_t>(c)));
    return w;
  }
  bool has(const std::string& word) const {
    const std::string w = lower(word);
    if (words.count(w)) return true;
    for (const std::string& s : stems)
      if (w.rfind(s, 0) == 0) return true;
    return false;
  }
};

// The runs of letters of a text: its words, whatever marks stand around them.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (cp437IsLetter(static_cast<uint8_t>(c)))
      out.back() += c;
    else if (!out.back().empty())
      out.emplace_back();
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

using Press = std::pair<uint8_t, uint8_t>;  // scan code, layer

// A character of the keys file ("x", or "^*" for a dead key) as the press that types it.
Press pressOf(const KeyLayout& l, const std::string& entry) {
  const bool dead = entry.size() > 1 && entry.back() == '*';
  const std::string ch = dead ? entry.substr(0, entry.size() - 1) : entry;
  const auto* b = reinterpret_cast<const uint8_t*>(ch.data());
  size_t at = 0;
  const uint32_t cp = nextUtf8(b, ch.size(), at);
  for (int i = 0; i < l.count; ++i)
    for (uint8_t layer = 0; layer < layoutLayers; ++layer) {
      const LayoutKey& k = l.keys[i];
      if (dead ? k.dead[layer] == cp : k.dead[layer] == 0 && k.ch[layer] == cp437FromUnicode(cp))
        return {k.scan, layer};
    }
  return {0, 0};
}

}  // namespace

TEST(ContentCourses, EveryLessonTypesOnlyTaughtKeysAndTeachesTheWholeLayout) {
  const std::vector<Course> all = courses();
  ASSERT_GE(all.size(), 15u);
  for (const Course& course : all) {
    SCOPED_TRACE(course.name);
    const std::string kbd = readAll(source + "keyboards/" + course.layout + ".kbd");
    static KeyLayout layout;
    char error[128] = {};
    ASSERT_EQ(parseKeyLayout(kbd.data(), kbd.size(), &layout, error, sizeof error), 0) << error;
    const std::string library = run + course.name + ".GXL";
    const LeftOut leftOut(course.language);
    std::set<Press> taught;
    for (const std::string& row :
         lines(readAll(run + "content-work/COURSE/" + course.name + "/keys.txt"))) {
      const std::vector<std::string> f = split(row, '\t');
      ASSERT_EQ(f.size(), 3u) << row;
      SCOPED_TRACE(f[0]);
      std::vector<Press> fresh;
      if (!f[2].empty())
        for (const std::string& entry : split(f[2], ' ')) {
          const Press p = pressOf(layout, entry);
          ASSERT_NE(p.first, 0) << entry;
          EXPECT_TRUE(taught.insert(p).second) << entry << " taught twice";
          fresh.push_back(p);
        }
      std::string member;
      ASSERT_TRUE(fixtures::readLibraryFile(library, f[0], member));
      ASSERT_GT(member.size(), 117u);
      const std::string body = member.substr(117);
      std::map<Press, int> count;
      for (char c : body) {
        if (c == ' ') continue;
        KeyPress presses[2];
        const int n = layoutPresses(layout, static_cast<uint8_t>(c), presses);
        ASSERT_GT(n, 0) << "the layout cannot type " << int(static_cast<uint8_t>(c));
        for (int i = 0; i < n; ++i) {
          if (presses[i].key == nullptr) continue;  // the Space bar
          const Press p{presses[i].key->scan, presses[i].layer};
          ASSERT_TRUE(taught.count(p)) << "'" << c << "' before its key is taught";
          ++count[p];
        }
      }
      // Each new key at least 50 times; a Shift lesson's capitals 50 times together.
      int capitals = 0;
      for (const Press& p : fresh) {
        if (f[1] == "shift") {
          capitals += count[p];
        } else {
          EXPECT_GE(count[p], 50) << std::hex << int(p.first) << " layer " << int(p.second);
        }
      }
      if (f[1] == "shift") {
        EXPECT_GE(capitals, 50);
      }
      for (const std::string& w : wordsOf(body)) EXPECT_FALSE(leftOut.has(w)) << w;
    }
    // Every character of every layer, and every dead key, has its lesson.
    for (int i = 0; i < layout.count; ++i)
      for (uint8_t layer = 0; layer < layoutLayers; ++layer) {
        const LayoutKey& k = layout.keys[i];
        if (k.dead[layer] != 0 || k.ch[layer] > 32) {
          EXPECT_TRUE(taught.count({k.scan, layer}))
              << std::hex << int(k.scan) << " layer " << int(layer);
        }
      }
    // The reinforcement lessons and the Weak keys words leave out the same words.
    for (int n = 1; n <= 26; ++n) {
      std::string member;
      char name[16];
      std::snprintf(name, sizeof name, "CLES%03d.TXT", n);
      ASSERT_TRUE(fixtures::readLibraryFile(library, name, member)) << name;
      for (const std::string& w : wordsOf(member.substr(117))) {
        EXPECT_FALSE(leftOut.has(w)) << name << " " << w;
      }
    }
    std::string list;
    ASSERT_TRUE(fixtures::readLibraryFile(library, "WORDS.LST", list));
    for (const std::string& line : lines(list)) {
      if (line.size() > 3) {
        EXPECT_FALSE(leftOut.has(line.substr(3))) << line;
      }
    }
  }
}

// From the first letter lesson after the home row on, every word of the German course is a
// word of the German table (the groups of a key alone aside), and the umlauts and the sharp s
// each have their lesson, with words.
TEST(ContentCourses, TheGermanCourseTypesGermanWordsAndItsOwnLetters) {
  std::set<std::string> german;
  for (const std::string& w : lines(readAll(source + "words/de.txt"))) german.insert(cp437(w));
  const std::string library = run + "CDEDE.GXL";
  std::set<uint8_t> taught;
  int wordLessons = 0;
  for (const std::string& row : lines(readAll(run + "content-work/COURSE/CDEDE/keys.txt"))) {
    const std::vector<std::string> f = split(row, '\t');
    if (f[1] == "shift") break;
    for (const std::string& entry : split(f[2], ' '))
      taught.insert(static_cast<uint8_t>(cp437(entry)[0]));
    if (f[1] == "home") continue;
    ++wordLessons;
    std::string member;
    ASSERT_TRUE(fixtures::readLibraryFile(library, f[0], member));
    std::istringstream tokens(member.substr(117));
    for (std::string t; tokens >> t;) {
      if (t.find_first_not_of(t[0]) == std::string::npos) continue;  // "üüü"
      EXPECT_TRUE(german.count(t)) << f[0] << ": " << t;
    }
  }
  EXPECT_GE(wordLessons, 10);
  for (uint8_t ch : {0x84, 0x94, 0x81, 0xE1}) EXPECT_TRUE(taught.count(ch)) << int(ch);
}

// The generator gives the same bytes for the same inputs.
TEST(ContentCourses, TheSameInputsGiveTheSameLibrary) {
  fixtures::TempDir dir;
  const std::string command = std::string(QK_PACK_PATH) + " course " + source +
                              "keyboards/fr.kbd fr " + source + "words/fr.txt " + source +
                              "words/wording.tsv " + dir.file("C.GXL") + " --leave-out " + source +
                              "words/fr-left-out.lst";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readAll(dir.file("C.GXL")), readAll(run + "CFRFR.GXL"));
}

// Made in memory from the same texts, a course is the build's file byte for byte.
TEST(ContentCourses, MadeInMemoryAsTheBuildMadeThem) {
  struct Case {
    const char* layout;
    const char* language;
    const char* library;
  };
  const Case cases[] = {{"de", "de", "CDEDE.GXL"},    {"de", "en", "CDEEN.GXL"},
                        {"dvorak", "en", "CDVORAEN.GXL"}, {"fr", "fr", "CFRFR.GXL"},
                        {"es", "es", "CESES.GXL"},    {"ch", "en", "CCHEN.GXL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    const std::string kbd = readAll(source + "keyboards/" + c.layout + ".kbd");
    KeyLayout layout;
    char message[160];
    ASSERT_EQ(parseKeyLayout(kbd.data(), kbd.size(), &layout, message, sizeof message), 0);
    CourseInputs in;
    in.language = c.language;
    in.words = readAll(source + "words/" + c.language + ".txt");
    in.wording = readAll(source + "words/wording.tsv");
    in.leaveOut = readAll(source + "words/" + c.language + "-left-out.lst");
    MadeCourse made;
    std::string error;
    ASSERT_TRUE(makeCourse(layout, in, made, error)) << error;
    const std::string built = readAll(run + c.library);
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(std::string(made.library.begin(), made.library.end()) == built)
        << made.library.size() << " bytes made, " << built.size() << " built";
  }
}

// A folder of the program's that holds the word tables and lacks the course asked for (the
// browser's page) gets it made there, the same as quillkey-pack makes it; without the tables,
// or with one of them missing, nothing is written and the hand-written course stands in.
TEST(ContentCourses, AFolderWithTheWordTablesGetsTheCourseItLacks) {
  // A keyboard of its own id, so that no course of the build's folder answers for it.
  std::string kbd = readAll(source + "keyboards/de.kbd");
  kbd.replace(kbd.find("id = de"), 7, "id = qk");
  KeyLayout layout;
  char message[160];
  ASSERT_EQ(parseKeyLayout(kbd.data(), kbd.size(), &layout, message, sizeof message), 0);
  fixtures::TempDir packed;
  fixtures::writeFile(packed.file("qk.kbd"), fixtures::bytesOf(kbd));
  const std::string command = std::string(QK_PACK_PATH) + " course " + packed.file("qk.kbd") +
                              " en " + source + "words/en.txt " + source + "words/wording.tsv " +
                              packed.file("C.GXL") + " --leave-out " + source +
                              "words/en-left-out.lst";
  ASSERT_EQ(std::system(command.c_str()), 0);

  struct Case {
    std::vector<std::string> tables;  // the files of words/, none: no folder
    const char* odd;  // a table that is something else: "fifo:NAME", "zero:NAME", "dangling:NAME"
    const char* library;
  };
  const Case cases[] = {
      {{"wording.tsv", "en.txt", "en-left-out.lst", "de.txt"}, "", "CQKEN.GXL"},
      {{}, "", "LESSON.GXL"},
      {{"wording.tsv", "en-left-out.lst"}, "", "LESSON.GXL"},
      // Each read by the input-file rule: the start neither waits nor fills memory.
      {{"en.txt", "en-left-out.lst"}, "fifo:wording.tsv", "LESSON.GXL"},
      {{"wording.tsv", "en-left-out.lst"}, "zero:en.txt", "LESSON.GXL"},
      {{"wording.tsv", "en.txt"}, "dangling:en-left-out.lst", "LESSON.GXL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tables.size()) + " " + c.odd);
    fixtures::TempDir dir;
    if (!c.tables.empty()) {
      ASSERT_EQ(mkdir(dir.file("words").c_str(), 0755), 0);
    }
    for (const std::string& t : c.tables)
      fixtures::writeFile(dir.file("words/" + t), fixtures::bytesOf(readAll(source + "words/" + t)));
    const std::string odd = c.odd;
    if (!odd.empty()) {
      const std::string kind = odd.substr(0, odd.find(':'));
      const std::string at = dir.file("words/" + odd.substr(odd.find(':') + 1));
      if (kind == "fifo") {
        ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
      }
      if (kind == "zero") {
        ASSERT_EQ(symlink("/dev/zero", at.c_str()), 0);
      }
      if (kind == "dangling") {
        ASSERT_EQ(symlink(dir.file("nowhere").c_str(), at.c_str()), 0);
      }
    }
    char oldDir[PATH_MAX];
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    AppContext ctx{};
    const bool changed = useKeyboardCourse(ctx, layout, true);
    ASSERT_EQ(chdir(oldDir), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(std::string(ctx.libLesson.fileName), c.library);
    const std::string made = readAll(dir.file("CQKEN.GXL"));
    if (std::string(c.library) == "CQKEN.GXL")
      EXPECT_TRUE(made == readAll(packed.file("C.GXL"))) << made.size() << " bytes made";
    else
      EXPECT_EQ(made, "");
  }
}

// The program picks each course by the rule the build names them by, in the language of the
// table: every library the build makes is the one the program asks for.
TEST(ContentCourses, TheProgramChoosesTheCoursesTheBuildMakes) {
  for (const Course& course : courses()) {
    SCOPED_TRACE(course.name);
    char out[13];
    auto exists = [](const char* name) { return !readAll(run + name).empty(); };
    EXPECT_EQ(std::string(layoutLanguage(course.layout.c_str())), course.native);
    // The US and UK keyboards keep the hand-written course; their generated one is asked for.
    const bool asked =
        course.language != course.native || course.layout == "us" || course.layout == "gb";
    EXPECT_EQ(std::string(courseLibrary(course.layout.c_str(), asked, exists, out)),
              course.name + ".GXL");
  }
}

// On the UK keyboard the course's lesson for @ drills it, says where it is, and the keyboard
// lights Shift and the apostrophe key for it (the 2 key stays dark).
TEST(ContentCourses, TheUkLessonForAtLightsShiftAndTheApostropheKey) {
  std::string member;
  ASSERT_TRUE(fixtures::readLibraryFile(run + "LESSONGB.GXL", "LES025.TXT", member));
  EXPECT_NE(member.find("apostrophe key"), std::string::npos);
  EXPECT_GE(std::count(member.begin() + 117, member.end(), '@'), 50);
  const std::string kbd = readAll(source + "keyboards/gb.kbd");
  static KeyLayout gb;
  char error[128] = {};
  ASSERT_EQ(parseKeyLayout(kbd.data(), kbd.size(), &gb, error, sizeof error), 0) << error;
  setKeyboardLayout(gb);
  uint8_t wanted[keyboardMaxKeys] = {};
  keysForChar('@', wanted);
  EXPECT_EQ(wanted[keyOfScan(0x28)], 1);  // the ' key
  EXPECT_EQ(wanted[keyOfKind(keyLeftShift)], 1);
  EXPECT_EQ(wanted[keyOfScan(0x03)], 0);  // the 2 key
  // The pound sign has its lesson there too, on Shift and 3.
  ASSERT_TRUE(fixtures::readLibraryFile(run + "LESSONGB.GXL", "LES026.TXT", member));
  EXPECT_GE(std::count(member.begin() + 117, member.end(), '\x9c'), 50);
  setKeyboardLayout(usKeyLayout());
}
