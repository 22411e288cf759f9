// SPDX-License-Identifier: GPL-3.0-or-later
// Checks on the lesson course sources in content/lessons: things a reader of
// the texts cannot easily see, such as a lesson that uses a key before it is
// taught or a body that would not fit the exercise buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kTitleMax = 25;
constexpr size_t kDescriptionMax = 80;
constexpr size_t kBodyMax = 2979;  // 117-byte header + body + NUL must fit 3,096 bytes
constexpr size_t kLessonBodyMin = 400;
constexpr size_t kReinforcementBodyMin = 600;
constexpr int kReinforcementLetterMin = 60;
constexpr int kNewKeyMin = 50;       // each new character, in the lesson that brings it: a margin over 40
constexpr int kShiftCapitalsMin = 40;  // capitals in the lesson that brings the Shift keys

// The course's key order: the characters each lesson adds. Review and text lessons add none.
// `shift` marks the lesson that brings the Shift keys: from then on the capital of every
// letter taught so far, and of every later letter, is allowed. A new lesson file needs a row
// here, so the order stays checked.
struct LessonKeys {
    int lesson;
    const char* newKeys;
    bool shift = false;
};
constexpr LessonKeys kKeyOrder[] = {
    {1, "fj"},   {2, "dk"},   {3, "sl"},   {4, "a;"},    {5, "ei"},   {6, "tn"},
    {7, "oh"},   {8, "ru"},   {9, ""},     {10, "gm"},   {11, "c,"},  {12, "wy"},
    {13, "pb"},  {14, "v."},  {15, "xq"},  {16, "z/"},   {17, ""},    {18, "", true},
    {19, "'\""}, {20, "12345"}, {21, "67890"}, {22, "?!"}, {23, ":-"}, {24, "()"},
    {25, "@#"},  {26, "$%"},  {27, "&*"},  {28, "+="},   {29, "<>"},  {30, "[]"},
    {31, "{}"},  {32, "\\|"}, {33, "^_"},  {34, "`~"},   {35, ""},    {36, ""},
    {37, ""},    {38, ""},    {39, ""},
};

// Lowercase letters and symbols a lesson may use: what the rows up to and including it add.
std::set<char> keysTaughtBy(int lesson) {
    std::set<char> keys = {' '};
    for (const LessonKeys& step : kKeyOrder) {
        if (step.lesson > lesson) break;
        keys.insert(step.newKeys, step.newKeys + std::strlen(step.newKeys));
    }
    return keys;
}

int lessonTeaching(char key) {
    for (const LessonKeys& step : kKeyOrder)
        if (std::strchr(step.newKeys, key)) return step.lesson;
    return 0;
}

int shiftLesson() {
    for (const LessonKeys& step : kKeyOrder)
        if (step.shift) return step.lesson;
    return 0;
}

const fs::path& lessonDir() {
    static const fs::path dir = fs::path(QK_SOURCE_DIR) / "content" / "lessons";
    return dir;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ExerciseSource {
    bool found = false;
    bool printable = true;  // every byte is a line feed or 32..126
    std::string title, description, picture, body;
};

// Reads a source the way the packer builds a member: three header lines, then
// a body whose line breaks and runs of blanks become single blanks.
ExerciseSource readExercise(const fs::path& path) {
    ExerciseSource src;
    if (!fs::is_regular_file(path)) return src;
    src.found = true;
    const std::string raw = readWhole(path);
    for (unsigned char c : raw)
        if (c != '\n' && (c < 32 || c > 126)) src.printable = false;

    std::vector<std::string> lines;
    std::istringstream in(raw);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(std::max<size_t>(lines.size(), 3));
    src.title = lines[0];
    src.description = lines[1];
    src.picture = lines[2];
    for (size_t i = 3; i < lines.size(); ++i) {
        for (char c : lines[i]) {
            if (c == ' ' && (src.body.empty() || src.body.back() == ' ')) continue;
            src.body += c;
        }
        if (!src.body.empty() && src.body.back() != ' ') src.body += ' ';
    }
    while (!src.body.empty() && src.body.back() == ' ') src.body.pop_back();
    return src;
}

void expectHeader(const ExerciseSource& src) {
    EXPECT_FALSE(src.title.empty());
    EXPECT_LE(src.title.size(), kTitleMax) << src.title;
    EXPECT_FALSE(src.description.empty());
    EXPECT_LE(src.description.size(), kDescriptionMax) << src.description;
    EXPECT_EQ(src.picture, "") << "lessons show the keyboard, not a picture";
    EXPECT_TRUE(src.printable) << "only printable ASCII and line breaks";
}

std::string lessonName(const char* prefix, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d.txt", prefix, n);
    return name;
}

std::vector<std::string> indexTitles() {
    std::istringstream in(readWhole(lessonDir() / "info.ini"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[lesson]");
    std::vector<std::string> titles;
    while (std::getline(in, line) && !line.empty()) titles.push_back(line);
    return titles;
}

TEST(Course, LessonsUseOnlyTheKeysTaughtSoFar) {
    int lessonFiles = 0;
    for (const auto& entry : fs::directory_iterator(lessonDir())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("les", 0) == 0 && entry.path().extension() == ".txt") ++lessonFiles;
    }
    ASSERT_EQ(lessonFiles, static_cast<int>(std::size(kKeyOrder)))
        << "every lesson file needs its row in the key order";

    const std::vector<std::string> titles = indexTitles();
    EXPECT_EQ(titles.size(), std::size(kKeyOrder)) << "info.ini lists one title per lesson";

    bool shiftTaught = false;
    for (const LessonKeys& step : kKeyOrder) {
        const std::string name = lessonName("les", step.lesson);
        SCOPED_TRACE(name);
        ASSERT_EQ(step.lesson, static_cast<int>(&step - kKeyOrder) + 1) << "key order out of sequence";
        const ExerciseSource src = readExercise(lessonDir() / name);
        ASSERT_TRUE(src.found);
        expectHeader(src);
        EXPECT_GE(src.body.size(), kLessonBodyMin);
        EXPECT_LE(src.body.size(), kBodyMax);
        if (static_cast<size_t>(step.lesson) <= titles.size()) {
            EXPECT_EQ(titles[step.lesson - 1], src.title) << "info.ini title";
        }

        shiftTaught = shiftTaught || step.shift;
        const std::set<char> taught = keysTaughtBy(step.lesson);
        std::string untaught;
        for (char c : src.body) {
            const bool capital = std::isupper(static_cast<unsigned char>(c));
            const bool ok = capital ? shiftTaught && taught.count(static_cast<char>(std::tolower(c)))
                                    : taught.count(c) > 0;
            if (!ok && untaught.find(c) == std::string::npos) untaught += c;
        }
        EXPECT_EQ(untaught, "") << "keys used before they are taught";
        for (const char* k = step.newKeys; *k; ++k)
            EXPECT_GE(std::count(src.body.begin(), src.body.end(), *k), kNewKeyMin)
                << "new key '" << *k << "' is hardly drilled";
        if (step.shift) {
            EXPECT_GE(std::count_if(src.body.begin(), src.body.end(),
                                    [](char c) { return std::isupper(static_cast<unsigned char>(c)); }),
                      kShiftCapitalsMin)
                << "the Shift keys are hardly drilled";
        }

        // Once capitals can be typed, a sentence after a full stop, question or exclamation
        // mark starts with one; quotations that go on after "!" or "?" end with a quote first.
        if (shiftTaught) {
            for (size_t i = 0; i + 2 < src.body.size(); ++i) {
                if (std::strchr(".?!", src.body[i]) && src.body[i + 1] == ' ') {
                    EXPECT_FALSE(std::islower(static_cast<unsigned char>(src.body[i + 2])))
                        << "sentence without its capital: ..." << src.body.substr(i > 30 ? i - 30 : 0, 50);
                }
            }
        }
    }
}

// What a learner meets first: the letters of most short words early, the full stop before
// sentences, the rare letters last, and in the end every key of the on-screen keyboard.
TEST(Course, KeyOrderLetsWordsStartSoon) {
    for (char c : std::string("etaoinshr")) {
        SCOPED_TRACE(std::string("letter ") + c);
        EXPECT_GE(lessonTeaching(c), 1);
        EXPECT_LE(lessonTeaching(c), 10);
    }
    ASSERT_GT(shiftLesson(), 0);
    EXPECT_LT(lessonTeaching('.'), shiftLesson()) << "the full stop comes before the first sentences";
    int lastOtherLetter = 0;
    for (char c = 'a'; c <= 'z'; ++c)
        if (!std::strchr("qzx", c)) lastOtherLetter = std::max(lastOtherLetter, lessonTeaching(c));
    for (char c : std::string("qzx"))
        EXPECT_GT(lessonTeaching(c), lastOtherLetter) << c << " comes after the common letters";
    EXPECT_LT(lastOtherLetter, shiftLesson()) << "every letter comes before the Shift keys";

    // Every character of the on-screen keyboard: 32..126, capitals through Shift.
    const std::set<char> taught = keysTaughtBy(static_cast<int>(std::size(kKeyOrder)));
    for (int c = 32; c <= 126; ++c) {
        if (std::isupper(c)) continue;
        EXPECT_TRUE(taught.count(static_cast<char>(c))) << "no lesson teaches '" << static_cast<char>(c) << "'";
    }
}

// The course writes British English (US words and letter forms included) and avoids words that
// read as rude or odd elsewhere.
TEST(Course, OneSpellingAndNothingRude) {
    static const char* const kAvoid[] = {
        "color", "favor", "honor", "humor", "neighbor", "flavor", "center", "theater", "cozy",
        "pajama", "gray", "jewelry", " mom ", " mom,", " mom.", "cookie", "candy", "sidewalk",
        "realize", "organize", "rubber boots", "a rubber", "cuts the cheese", "knob", "fanny",
        "wind mill", "dcec", "truck", "tuxedo", "velvet vest", "an annex", "the annex",
        "sunny yard", "on weekends", "dear sir:", "half-past", "box canyon",
    };
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(lessonDir()))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    for (const auto& vol : fs::directory_iterator(lessonDir().parent_path() / "volumes"))
        if (vol.is_directory())
            for (const auto& entry : fs::directory_iterator(vol.path()))
                if (entry.path().extension() == ".txt") files.push_back(entry.path());
    ASSERT_GT(files.size(), 60u);
    for (const fs::path& file : files) {
        std::string text = " " + readWhole(file) + " ";
        for (char& c : text) c = c == '\n' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* word : kAvoid)
            EXPECT_EQ(text.find(word), std::string::npos) << file.filename() << ": \"" << word << "\"";
    }
}

TEST(Course, EveryLetterHasItsReinforcementLesson) {
    for (int n = 1; n <= 26; ++n) {
        const char letter = static_cast<char>('A' + n - 1);
        const std::string name = lessonName("cles", n);
        SCOPED_TRACE(name);
        const ExerciseSource src = readExercise(lessonDir() / name);
        ASSERT_TRUE(src.found);
        expectHeader(src);
        const std::string label = std::string("Letter ") + letter;
        EXPECT_NE(src.title.find(label), std::string::npos) << src.title;
        EXPECT_NE(src.description.find(label), std::string::npos) << src.description;
        EXPECT_GE(src.body.size(), kReinforcementBodyMin);
        EXPECT_LE(src.body.size(), kBodyMax);
        const auto hits = std::count_if(src.body.begin(), src.body.end(), [&](char c) {
            return std::toupper(static_cast<unsigned char>(c)) == letter;
        });
        EXPECT_GE(hits, kReinforcementLetterMin);
    }
}

}  // namespace
