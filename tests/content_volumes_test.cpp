// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the practice volumes' text sources under content/volumes: everything the packer, the
// title reader and the typing loop rely on, so that a careless edit fails here and not on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path volumesRoot = fs::path(QK_SOURCE_DIR) / "content" / "volumes";

constexpr std::size_t maxVolumeTitle = 41;   // the catalogue keeps no more
constexpr std::size_t maxIndexLine = 79;     // info.ini lines are padded to 79
constexpr std::size_t maxTitles = 53;        // size of the title list
constexpr std::size_t maxTitle = 25;
constexpr std::size_t maxDescription = 80;
constexpr std::size_t maxPicture = 12;
constexpr std::size_t minBody = 800;
constexpr std::size_t maxBody = 2900;        // leaves room under the 3,096-byte text buffer

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines without their terminators; a final newline does not make an extra empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The body as the packer builds it: line breaks and runs of blanks become one blank.
std::string joinBody(const std::vector<std::string>& lines, std::size_t first) {
    std::string body;
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::string word;
        while (words >> word) {
            if (!body.empty()) body += ' ';
            body += word;
        }
    }
    return body;
}

bool isPrintable(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 32 && u <= 126;
    });
}

bool isTidy(const std::string& s) {
    return s.find("  ") == std::string::npos && (s.empty() || (s.front() != ' ' && s.back() != ' '));
}

// Member names in the photo table, or an empty set when the table is not there yet.
std::set<std::string> photoMembers(const fs::path& volume, bool& present) {
    std::set<std::string> members;
    fs::path table = volume / "photos" / "photos.tsv";
    present = fs::exists(table);
    if (!present) return members;
    for (const std::string& line : splitLines(readText(table))) {
        if (line.empty() || line[0] == '#') continue;
        members.insert(line.substr(0, line.find('\t')));
    }
    return members;
}

std::vector<std::string> volumeFolders() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(volumesRoot, ec))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VolumeText, FoldersAreNumberedFromZeroAndVolumeZeroIsTheDefault) {
    // Volume n is found through its position in the catalogue, which follows folder order.
    std::vector<std::string> names = volumeFolders();
    ASSERT_GE(names.size(), 2u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%03zu", i);
        EXPECT_EQ(names[i], expected);
    }
    // The catalogue made when none exists carries this title; the library must match it.
    EXPECT_EQ(readText(volumesRoot / "000" / "volume.txt"), " Interesting Places of Singapore\n");
}

class VolumeTextVolume : public ::testing::TestWithParam<std::string> {};

TEST_P(VolumeTextVolume, TitleIndexAndPassagesFitTheirFormats) {
    const fs::path volume = volumesRoot / GetParam();

    std::vector<std::string> volumeLines = splitLines(readText(volume / "volume.txt"));
    ASSERT_EQ(volumeLines.size(), 1u) << "volume.txt holds exactly one line";
    const std::string& volumeTitle = volumeLines[0];
    EXPECT_FALSE(volumeTitle.empty());
    EXPECT_LE(volumeTitle.size(), maxVolumeTitle);
    EXPECT_TRUE(isPrintable(volumeTitle));
    EXPECT_TRUE(volumeTitle.empty() || volumeTitle.back() != ' ') << "trailing blanks are trimmed on reading";

    std::vector<std::string> index = splitLines(readText(volume / "info.ini"));
    ASSERT_FALSE(index.empty());
    EXPECT_EQ(index[0], "[practice]");
    std::vector<std::string> titles(index.begin() + 1, index.end());
    for (const std::string& t : titles) {
        SCOPED_TRACE("info.ini title \"" + t + "\"");
        EXPECT_LE(t.size(), maxIndexLine);
        EXPECT_TRUE(isPrintable(t));
        // The reader ends the section at an empty line, a leading blank or a '['.
        ASSERT_FALSE(t.empty());
        EXPECT_NE(t[0], ' ');
        EXPECT_NE(t[0], '[');
    }
    EXPECT_GE(titles.size(), 20u);
    EXPECT_LE(titles.size(), maxTitles);

    std::set<std::string> onDisk;
    for (const auto& entry : fs::directory_iterator(volume)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("prac", 0) == 0) onDisk.insert(name);
    }
    EXPECT_EQ(onDisk.size(), titles.size()) << "one passage file per index title";

    bool tablePresent = false;
    const std::set<std::string> photos = photoMembers(volume, tablePresent);
    const std::regex pictureName("[A-Z0-9_]{1,8}\\.[A-Z0-9]{1,3}");
    int pictured = 0;

    for (std::size_t n = 1; n <= titles.size(); ++n) {
        char file[32];
        std::snprintf(file, sizeof file, "prac%03zu.txt", n);
        SCOPED_TRACE(GetParam() + "/" + file);
        ASSERT_TRUE(fs::exists(volume / file));
        const std::string text = readText(volume / file);
        const std::vector<std::string> lines = splitLines(text);
        ASSERT_GE(lines.size(), 4u) << "title, description, picture and a body";
        for (const std::string& line : lines) {
            EXPECT_TRUE(isPrintable(line)) << "not plain printable ASCII: " << line;
            EXPECT_EQ(line.find("  "), std::string::npos) << "double blank: " << line;
        }

        const std::string& title = lines[0];
        const std::string& description = lines[1];
        const std::string& picture = lines[2];
        EXPECT_EQ(title, titles[n - 1]) << "the n-th index title belongs to the n-th passage";
        EXPECT_FALSE(title.empty());
        EXPECT_LE(title.size(), maxTitle);
        EXPECT_TRUE(isTidy(title));
        EXPECT_FALSE(description.empty());
        EXPECT_LE(description.size(), maxDescription);
        EXPECT_TRUE(isTidy(description));

        if (!picture.empty()) {
            ++pictured;
            EXPECT_LE(picture.size(), maxPicture);
            EXPECT_TRUE(std::regex_match(picture, pictureName)) << "not an 8.3 upper-case name: " << picture;
            if (tablePresent) {
                EXPECT_EQ(photos.count(picture), 1u) << picture << " is not in photos.tsv";
            }
        }

        const std::string body = joinBody(lines, 3);
        EXPECT_GE(body.size(), minBody);
        EXPECT_LE(body.size(), maxBody);
    }
    // A passage without a photo gets a wider text window than its neighbours.
    EXPECT_EQ(pictured, static_cast<int>(titles.size())) << "every passage has its photo";
}

// The Practice screen of every mode that reads a photo library: the photo stands at the right
// from the text window's top, which lies 170 world units plus the hands picture below the top;
// the window runs from x 40 to 60 units left of the photo and down to 20 units above the foot.
// The photo must end on the screen, and the window must hold 4 rows of the Normal-mode layout
// (three ROM-font rows per text line) and 40 characters of the 8-pixel ROM font. A Test's
// window starts higher (240), so the Practice is the tighter one.
TEST_P(VolumeTextVolume, PhotosFitEveryModeOfTheirLibrary) {
    struct Mode {
        const char* name;
        int column;  // 2 EGA, 3 VGA, 4 XGA in photos.tsv
        int width, height, handsHeight, romHeight;
    };
    const Mode modes[] = {
        {"640x350x16", 2, 640, 350, 91, 14},   {"640x480x16", 3, 640, 480, 91, 16},
        {"800x600x16", 3, 800, 600, 140, 16},  {"640x480x256", 4, 640, 480, 91, 16},
        {"800x600x256", 4, 800, 600, 140, 16}, {"1024x768x256", 4, 1024, 768, 140, 16},
    };
    const fs::path table = volumesRoot / GetParam() / "photos" / "photos.tsv";
    ASSERT_TRUE(fs::exists(table));
    int rows = 0;
    for (const std::string& line : splitLines(readText(table))) {
        if (line.empty() || line[0] == '#') continue;
        ++rows;
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        ASSERT_GE(fields.size(), 5u) << line;
        for (const Mode& m : modes) {
            SCOPED_TRACE(fields[0] + " at " + m.name);
            int pw = 0, ph = 0;
            ASSERT_EQ(std::sscanf(fields[m.column].c_str(), "%dx%d", &pw, &ph), 2) << fields[m.column];
            // World units per pixel are 1024 / width across and 768 / height down.
            const double top = 170 + m.handsHeight * 768.0 / m.height;
            EXPECT_LE(top + ph * 768.0 / m.height, 768.0) << "the photo runs off the screen";
            const double windowPixels = (1024 - 40 - 60 - pw * 1024.0 / m.width) * m.width / 1024.0;
            EXPECT_GE(windowPixels, 40 * 8) << "fewer than 40 characters a row";
            const double windowRows = (748 - top) * m.height / 768.0 / (3 * m.romHeight);
            EXPECT_GE(windowRows, 4.0) << "fewer than 4 rows";
            // The photos keep the 4:3 shape of their drawings on the screen.
            const double shown = (pw * 1024.0 / m.width) / (ph * 768.0 / m.height);
            EXPECT_NEAR(shown, 4.0 / 3.0, 0.05);
        }
    }
    EXPECT_GT(rows, 0);
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeTextVolume, ::testing::ValuesIn(volumeFolders()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return "v" + info.param; });

}  // namespace
