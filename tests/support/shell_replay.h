// SPDX-License-Identifier: GPL-3.0-or-later
// The program end to end, as a learner runs it: a copy of quillkey-replay in its own folder
// with small libraries made here beside it, and an empty working directory for the learner's
// files. Nothing of the build's own content is seen, so what the program writes is what it
// made itself.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/settings.h"
#include "kit/device/png_writer.h"
#include "kit/kit.h"
#include "support/child.h"
#include "support/fixtures.h"

namespace shell {

using fixtures::Bytes;

inline Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string readText(const std::string& path) {
  Bytes b = readBytes(path);
  return std::string(b.begin(), b.end());
}

// The first 16 entries: the standard colours, so pictures draw in known indexes.
inline std::vector<uint8_t> standardPalette() {
  return std::vector<uint8_t>(kitStandardPalette, kitStandardPalette + 16 * 3);
}

// A picture of one colour with a frame of another (the frame is what is keyed out of the
// title picture).
inline Bytes framedPicture(int w, int h, uint8_t frame, uint8_t inside) {
  fixtures::GifSpec g;
  g.screenW = g.imageW = w;
  g.screenH = g.imageH = h;
  g.palette = standardPalette();
  g.indexes.assign(static_cast<size_t>(w) * h, inside);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) g.indexes[y * w + x] = frame;
  return fixtures::makeGif(g);
}

// A font of solid cells for the printable characters.
inline Bytes blockFont() {
  fixtures::GftSpec f;
  f.first = 32;
  f.last = 126;
  f.height = 10;
  f.ascent = 8;
  f.descent = 2;
  f.nominalWidth = 6;
  f.widths.assign(95, 6);
  return fixtures::makeGft(f);
}

// An "info.ini" member: lines of 79 characters padded with blanks and a line end.
inline Bytes indexMember(const std::vector<std::string>& lines) {
  std::string text;
  for (std::string line : lines) {
    line.resize(79, ' ');
    text += line + "\r\n";
  }
  return fixtures::bytesOf(text);
}

// A catalogue of the given titles, 83 bytes a record.
inline Bytes catalogue(const std::vector<std::string>& titles) {
  Bytes out;
  for (const std::string& t : titles) {
    Bytes record(83, 0);
    std::memcpy(record.data(), t.data(), std::min<size_t>(t.size(), 80));
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

using Run = support::ChildRun;

// The pictures and fonts of the display and font libraries. Tile: `tileWidth` x 30 pixels of
// green (2) framed in cyan (3); title: 100 x 40 of yellow (14) framed in blue (1), the keyed
// colour; introduction picture: 80 x 60 of red (4) in its own palette (white made 10, 20, 30).
struct PictureSet {
  int tileWidth = 60;
  bool tile = true, title = true, intro = true;
};
inline std::vector<uint8_t> introPalette() {
  std::vector<uint8_t> p = standardPalette();
  p[15 * 3] = 10, p[15 * 3 + 1] = 20, p[15 * 3 + 2] = 30;
  return p;
}
inline void writeScreenLibraries(const std::string& folder, const PictureSet& set = {}) {
  std::vector<fixtures::Member> pictures;
  if (set.intro) {
    fixtures::GifSpec g;
    g.screenW = g.imageW = 80;
    g.screenH = g.imageH = 60;
    g.palette = introPalette();
    g.indexes.assign(80 * 60, 4);
    pictures.push_back({"gx_01.gif", fixtures::makeGif(g)});
  }
  if (set.tile) pictures.push_back({"gx_02.gif", framedPicture(set.tileWidth, 30, 3, 2)});
  if (set.title) pictures.push_back({"gx_03.gif", framedPicture(100, 40, 1, 14)});
  const Bytes library = fixtures::makeLibrary(pictures);
  fixtures::writeFile(folder + "/EGAVGA.GXL", library);
  fixtures::writeFile(folder + "/XGA.GXL", library);
  const Bytes fonts = fixtures::makeLibrary({{"font001.gft", blockFont()},
                                             {"font003.gft", blockFont()}});
  for (const char* name : {"FONT.EGA", "FONT.VGA", "FONT.XGA"})
    fixtures::writeFile(folder + "/" + name, fonts);
}

struct Install {
  fixtures::TempDir dir;
  std::string bin, work;

  Install() {
    bin = dir.file("bin");
    work = dir.file("work");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(work);
    std::filesystem::copy_file(QK_REPLAY_PATH, bin + "/quillkey-replay");
    std::filesystem::permissions(bin + "/quillkey-replay", std::filesystem::perms::owner_all);
    writeScreenLibraries(bin);
    fixtures::writeFile(bin + "/LESSON.GXL",
                        fixtures::makeLibrary({{"info.ini", indexMember({"[lesson]", "Home Row",
                                                                         "Upper Row", ""})}}));
    addPracticeLibrary(0, {"Harbour Walk", "Night Market", "Garden City"});
  }

  void addPracticeLibrary(int volume, const std::vector<std::string>& titles) {
    std::vector<std::string> lines = {"[practice]"};
    lines.insert(lines.end(), titles.begin(), titles.end());
    lines.push_back("");
    char name[16];
    std::snprintf(name, sizeof name, "PRAC%03d.GXL", volume);
    fixtures::writeFile(bin + "/" + name,
                        fixtures::makeLibrary({{"info.ini", indexMember(lines)}}));
  }

  std::string file(const std::string& name) const { return work + "/" + name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
  std::vector<std::string> workFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(work))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  void writeSettingsFile(const Settings& s) const {
    uint8_t bytes[sizeof(Settings)];
    encodeSettings(s, bytes);
    fixtures::writeFile(file("KEYRIX.DAT"), Bytes(bytes, bytes + sizeof bytes));
  }
  // QUILLKEY.INI, the settings beyond the specified record ("guidance = guided\n").
  void writePreferencesFile(const std::string& text) const {
    fixtures::writeFile(file("QUILLKEY.INI"), fixtures::bytesOf(text));
  }
  Settings readSettingsFile() const {
    Bytes b = readBytes(file("KEYRIX.DAT"));
    Settings s {};
    EXPECT_EQ(decodeSettings(b.data(), b.size(), s), 0);
    return s;
  }

  // Runs the program in the working directory on `script`. The command line is kept in
  // commandFile(); `wrap`, when given, is run instead and must run that file itself (as a
  // private mount namespace does).
  std::string commandFile() const { return dir.file("command.sh"); }
  // More of the command line after the script, as shell words ("--learner 'Ann'").
  std::string options;
  // Snapshots ("snap NAME.png") go to the test's folder, not among the learner's files.
  Run run(const std::string& script, const std::string& wrap = "") const {
    std::string placed;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
      placed += (line.rfind("snap ", 0) == 0 ? "snap " + dir.file(line.substr(5)) : line) + "\n";
    fixtures::writeFile(dir.file("script.txt"), fixtures::bytesOf(placed));
    fixtures::writeFile(commandFile(),
                        fixtures::bytesOf("cd '" + work + "' && exec '" + bin +
                                          "/quillkey-replay' '" + dir.file("script.txt") +
                                          "'" + (options.empty() ? "" : " " + options) + "\n"));
    return support::runCommand(wrap.empty() ? "sh '" + commandFile() + "'" : wrap);
  }

  IndexedPng snap(const std::string& name) const {
    IndexedPng png;
    std::string error;
    EXPECT_EQ(readIndexedPng(dir.file(name), &png, &error), 0) << name << ": " << error;
    return png;
  }
  std::string snapPath(const std::string& name) const { return dir.file(name); }
};

// A settings record as the program's first start writes it, changed as the test needs.
inline Settings defaults() {
  Settings s {};
  setDefaultSettings(s);
  return s;
}

// Pixels that differ in the world rectangle x0..x1, y0..y1 of two snapshots of one mode (the
// wall behind the menus is laid at random, so whole screens are not compared).
inline size_t differentPixels(const IndexedPng& a, const IndexedPng& b, int x0, int y0, int x1, int y1) {
  if (a.pixels.size() != b.pixels.size()) return SIZE_MAX;
  size_t n = 0;
  for (int y = y0 * a.height / 768; y < y1 * a.height / 768; ++y)
    for (int x = x0 * a.width / 1024; x < x1 * a.width / 1024; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

inline uint8_t atWorld(const IndexedPng& p, int wx, int wy) {
  return p.at(wx * p.width / 1024, wy * p.height / 768);
}

// The text of the ROM-font line drawn in `ink` in the pixel rectangle x0..x1, y0..y1 of a
// snapshot, read back glyph by glyph (8 x 14 or 8 x 16 cells, whichever the mode uses): ""
// when none fits.
inline std::string readRomLine(const IndexedPng& p, int x0, int y0, int x1, int y1, uint8_t ink) {
  const int16_t heights[] = {16, 14};
  const char alphabet[] =
      " -0123456789[]:,./\"()abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int16_t h : heights) {
    for (int top = y0; top + h <= y1; ++top) {
      for (int left = x0; left < x0 + 8; ++left) {
        std::string text;
        bool allMatched = true;
        for (int cx = left; cx + 8 <= x1; cx += 8) {
          char found = 0;
          for (const char* c = alphabet; *c && !found; ++c) {
            const uint8_t* rows = romGlyph(h, static_cast<uint8_t>(*c));
            bool same = true;
            for (int y = 0; y < h && same; ++y)
              for (int x = 0; x < 8 && same; ++x)
                same = ((rows[y] >> (7 - x)) & 1) == (p.at(cx + x, top + y) == ink);
            if (same) found = *c;
          }
          if (!found) {
            allMatched = false;
            break;
          }
          text += found;
        }
        if (!allMatched) continue;
        const size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
        if (a != std::string::npos) return text.substr(a, b - a + 1);
      }
    }
  }
  return "";
}

// The message of the error box in a snapshot (the box spans the bottom band of the screen).
inline std::string errorBoxText(const IndexedPng& p) {
  const int x0 = 10 * p.width / 1024 + 5, x1 = 1014 * p.width / 1024 - 5;
  const int y0 = 678 * p.height / 768 + 5, y1 = 758 * p.height / 768 - 5;
  return readRomLine(p, x0, y0, x1, y1, 8);
}

}  // namespace shell
