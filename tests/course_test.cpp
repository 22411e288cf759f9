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
// Occurrences of the lesson's letter, capital and small counted together.
constexpr int kReinforcementLetterMin = 60;
// Occurrences of each newly taught character, with capital and small letters counted apart.
constexpr int kNewKeyMin = 3;

// The course's key order: the keys each lesson adds. Review and text lessons
// add none. A new lesson file needs a row here, so the order stays checked.
struct LessonKeys {
    // Counted from 1 and equal to the row's position plus one; the course test stops at a row out
    // of sequence.
    int lesson;
    // Each character is one key, matched exactly, so "a" in lesson 4 does not teach "A", which
    // waits for lesson 19. An empty string adds nothing.
    const char* newKeys;
};
constexpr LessonKeys kKeyOrder[] = {
    {1, "fj"},   {2, "dk"},  {3, "sl"},  {4, "a;"},  {5, ""},    {6, "gh"},  {7, "ei"},
    {8, "ru"},   {9, "ty"},  {10, ""},   {11, "wo"}, {12, "qp"}, {13, "c,"}, {14, "vm"},
    {15, "x."},  {16, "z/"}, {17, "bn"}, {18, ""},   {19, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {20, "12345"}, {21, "67890"}, {22, "'\"?!:-"}, {23, "()@#$%&*+="},
    {24, ""},    {25, ""},   {26, ""},   {27, ""},   {28, ""},
};

const fs::path& lessonDir() {
    static const fs::path dir = fs::path(QK_SOURCE_DIR) / "content" / "lessons";
    return dir;
}

// Binary mode keeps carriage returns, so the printable check sees them on every platform. A file
// that cannot be opened reads as empty text.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// When found is false the other fields keep their defaults, printable included, so callers assert
// found first.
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
    // The unsigned type matters: as a signed char, a byte above 127 would be negative. A carriage
    // return (13) or a tab (9) also clears the flag.
    for (unsigned char c : raw)
        if (c != '\n' && (c < 32 || c > 126)) src.printable = false;

    std::vector<std::string> lines;
    std::istringstream in(raw);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A file with fewer than three lines is padded with empty ones, so the header reads below stay
    // in range and a missing title shows up as an empty one.
    lines.resize(std::max<size_t>(lines.size(), 3));
    src.title = lines[0];
    src.description = lines[1];
    src.picture = lines[2];
    for (size_t i = 3; i < lines.size(); ++i) {
        for (char c : lines[i]) {
            if (c == ' ' && (src.body.empty() || src.body.back() == ' ')) continue;
            src.body += c;
        }
        // The line break becomes a blank unless one is already there, so "ff jj " followed by "fj"
        // gives "ff jj fj", and an empty line adds nothing. The blank left after the last line is
        // dropped below, so the size limits measure text only.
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

// The number is padded to three digits: "les" and 7 give "les007.txt".
std::string lessonName(const char* prefix, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d.txt", prefix, n);
    return name;
}

// Titles run to the first empty line or the end of the file, and lesson n has its title at index n
// - 1. A wrong section line is reported, but reading goes on.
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
        // The prefix must stand at the very start, so the "cles" reinforcement files are not
        // counted.
        if (name.rfind("les", 0) == 0 && entry.path().extension() == ".txt") ++lessonFiles;
    }
    // Equal counts, together with the found check on each row below, leave no room for a lesson
    // file without a row.
    ASSERT_EQ(lessonFiles, static_cast<int>(std::size(kKeyOrder)))
        << "every lesson file needs its row in the key order";

    const std::vector<std::string> titles = indexTitles();
    EXPECT_EQ(titles.size(), std::size(kKeyOrder)) << "info.ini lists one title per lesson";

    // The blank is known from the start, since every body separates its words with it.
    std::set<char> taught = {' '};
    for (const LessonKeys& step : kKeyOrder) {
        const std::string name = lessonName("les", step.lesson);
        SCOPED_TRACE(name);
        // The row's index comes from its address, so the loop must take each row by reference and
        // not as a copy.
        ASSERT_EQ(step.lesson, static_cast<int>(&step - kKeyOrder) + 1) << "key order out of sequence";
        const ExerciseSource src = readExercise(lessonDir() / name);
        ASSERT_TRUE(src.found);
        expectHeader(src);
        EXPECT_GE(src.body.size(), kLessonBodyMin);
        EXPECT_LE(src.body.size(), kBodyMax);
        // A short title list has only been reported above, not stopped, so the index needs this
        // guard.
        if (static_cast<size_t>(step.lesson) <= titles.size()) {
            EXPECT_EQ(titles[step.lesson - 1], src.title) << "info.ini title";
        }

        // The new keys join the set before the body is checked, because a lesson may use its own
        // keys. The set carries over to all later lessons.
        taught.insert(step.newKeys, step.newKeys + std::strlen(step.newKeys));
        // Holds each offending character once, so the failure message stays short.
        std::string untaught;
        for (char c : src.body)
            if (!taught.count(c) && untaught.find(c) == std::string::npos) untaught += c;
        EXPECT_EQ(untaught, "") << "keys used before they are taught";
        for (const char* k = step.newKeys; *k; ++k)
            EXPECT_GE(std::count(src.body.begin(), src.body.end(), *k), kNewKeyMin)
                << "new key '" << *k << "' is hardly drilled";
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
        // The cast is needed because toupper is undefined for negative values other than EOF. For
        // n = 1, both "a" and "A" count towards the 60.
        const auto hits = std::count_if(src.body.begin(), src.body.end(), [&](char c) {
            return std::toupper(static_cast<unsigned char>(c)) == letter;
        });
        EXPECT_GE(hits, kReinforcementLetterMin);
    }
}

}  // namespace
