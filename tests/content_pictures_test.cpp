// SPDX-License-Identifier: GPL-3.0-or-later
// The picture sources: the tables that drive the build must name real SVGs at sizes the screens
// can hold, and the hands pictures, rendered and converted the way the build does it, must put
// a fingertip under every finger dot.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

const fs::path contentRoot = fs::path(QK_SOURCE_DIR) / "content";

struct Size {
  int w = 0;
  int h = 0;
};

// "220x165" -> {220, 165}; {0, 0} when the text is not of that form.
Size parseSize(const std::string& text) {
  Size s;
  size_t x = text.find('x');
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return {};
  for (size_t i = 0; i < text.size(); ++i)
    if (i != x && (text[i] < '0' || text[i] > '9')) return {};
  s.w = std::stoi(text.substr(0, x));
  s.h = std::stoi(text.substr(x + 1));
  return s;
}

// Rows of a tab-separated table, '#' comments and blank lines left out.
std::vector<std::vector<std::string>> readTable(const fs::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

struct PictureRow {
  std::string svg;
  Size egavga, xga;
  std::string palette, key;
  std::string dither = "diffuse";  // how its 16-colour render reaches the standard colours
};

std::map<std::string, PictureRow> pictureTable() {
  std::map<std::string, PictureRow> table;
  for (const auto& f : readTable(contentRoot / "pictures" / "pictures.tsv")) {
    EXPECT_TRUE(f.size() == 6u || f.size() == 7u) << "pictures.tsv row for " << (f.empty() ? "?" : f[0]);
    if (f.size() != 6 && f.size() != 7) continue;
    EXPECT_EQ(table.count(f[0]), 0u) << f[0] << " is listed twice";
    table[f[0]] = {f[1], parseSize(f[2]), parseSize(f[3]), f[4], f[5], f.size() == 7 ? f[6] : "diffuse"};
  }
  return table;
}

// Finger-dot offsets in picture pixels, left little finger first.
struct Dot {
  int x, y;
};
const std::vector<Dot> largeLesson = {{23, 22}, {38, 11}, {58, 9},   {75, 15},  {87, 62},
                                      {109, 62}, {121, 16}, {140, 9}, {159, 11}, {175, 22}};
const std::vector<Dot> largePractice = {{23, 23}, {39, 11}, {57, 9},   {75, 15},  {87, 62},
                                        {109, 62}, {121, 15}, {139, 9}, {159, 11}, {175, 23}};
const std::vector<Dot> small = {{14, 14}, {24, 8}, {37, 6}, {49, 9},   {57, 39},
                                {71, 39}, {79, 9}, {90, 6}, {103, 9}, {113, 14}};

struct Indexed {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> pixels;
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
};

// The first image of a GIF file as colour indexes.
bool readGif(const std::string& path, Indexed& out) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  if (ok) {
    const SavedImage& img = gif->SavedImages[0];
    out.w = img.ImageDesc.Width;
    out.h = img.ImageDesc.Height;
    out.pixels.assign(img.RasterBits, img.RasterBits + size_t(out.w) * size_t(out.h));
  }
  DGifCloseFile(gif, &error);
  return ok;
}

// Renders a picture source the way the build does: rsvg-convert at the table's size, then the
// packer's 16-colour conversion.
bool renderPicture(const fs::path& svg, Size size, const std::string& paletteArgs,
                   const fixtures::TempDir& dir, Indexed& out) {
  const std::string png = dir.file(svg.stem().string() + ".png");
  const std::string gif = dir.file(svg.stem().string() + ".gif");
  const std::string render = "rsvg-convert -w " + std::to_string(size.w) + " -h " +
                             std::to_string(size.h) + " '" + svg.string() + "' -o '" + png + "'";
  if (std::system(render.c_str()) != 0) {
    ADD_FAILURE() << "rsvg-convert failed: " << render;
    return false;
  }
  const std::string pack =
      std::string("'") + QK_PACK_PATH + "' picture '" + png + "' '" + gif + "' " + paletteArgs;
  if (std::system(pack.c_str()) != 0) {
    ADD_FAILURE() << "quillkey-pack failed: " << pack;
    return false;
  }
  if (!readGif(gif, out)) {
    ADD_FAILURE() << "cannot read " << gif;
    return false;
  }
  return true;
}

TEST(Pictures, TableNamesTheFiveSourcesAtSizesTheScreensHold) {
  const auto table = pictureTable();
  std::set<std::string> members;
  for (const auto& [member, row] : table) {
    members.insert(member);
    SCOPED_TRACE(member);
    EXPECT_TRUE(fs::is_regular_file(contentRoot / "pictures" / row.svg)) << row.svg;
    EXPECT_GT(row.egavga.w, 0);
    EXPECT_GT(row.xga.w, 0);
    EXPECT_TRUE(row.palette == "16" || row.palette == "256") << row.palette;
    // The title picture alone is keyed; keying anything else would punch holes in it.
    EXPECT_EQ(row.key, member == "gx_03.gif" ? "1" : "0");
    // EGAVGA serves 640x350 too; XGA serves 640x480 as its smallest mode.
    EXPECT_LE(row.egavga.w, 640);
    EXPECT_LE(row.egavga.h, 350);
    EXPECT_LE(row.xga.w, 640);
    EXPECT_LE(row.xga.h, 480);
  }
  EXPECT_EQ(members, (std::set<std::string>{"gx_01.gif", "gx_02.gif", "gx_03.gif", "gx_04.gif",
                                            "gx_05.gif"}));
  if (members.size() != 5) return;

  // The introduction leaves room below it for its notice at 640x350.
  EXPECT_LE(table.at("gx_01.gif").egavga.h, 260);
  // Shown while another picture's palette is active: only the standard colours are safe.
  for (const char* m : {"gx_02.gif", "gx_04.gif", "gx_05.gif"}) EXPECT_EQ(table.at(m).palette, "16") << m;
  // The finger dots are placed in picture pixels, so the hands keep one size everywhere.
  const PictureRow& s = table.at("gx_04.gif");
  const PictureRow& l = table.at("gx_05.gif");
  EXPECT_EQ(s.egavga.w, 129);
  EXPECT_LE(s.egavga.h, 100);
  EXPECT_EQ(l.egavga.w, 198);
  EXPECT_LE(l.egavga.h, 150);
  EXPECT_TRUE(s.egavga.w == s.xga.w && s.egavga.h == s.xga.h);
  EXPECT_TRUE(l.egavga.w == l.xga.w && l.egavga.h == l.xga.h);
}

TEST(Pictures, PhotoTablesListEveryPhotoOfBothVolumes) {
  const std::map<std::string, std::set<std::string>> expected = {
      {"000",
       {"RIVER.GIF", "MARINA.GIF", "MERLION.GIF", "GARDENS.GIF", "SUPERTRE.GIF", "SHOPHOUS.GIF",
        "TEMPLE.GIF", "HAWKER.GIF", "LITINDIA.GIF", "MOSQUE.GIF", "RAFFLES.GIF", "SENTOSA.GIF",
        "UBIN.GIF", "ZOO.GIF", "BUKITTIM.GIF", "FORTCANN.GIF", "CHANGI.GIF", "MUSEUM.GIF",
        "ESPLANAD.GIF", "JOOCHIAT.GIF"}},
      {"001",
       {"SUN.GIF", "MERCURY.GIF", "VENUS.GIF", "EARTH.GIF", "MOON.GIF", "MARS.GIF", "ASTEROID.GIF",
        "JUPITER.GIF", "SATURN.GIF", "URANUS.GIF", "NEPTUNE.GIF", "COMET.GIF", "PLUTO.GIF",
        "ECLIPSE.GIF", "METEORS.GIF", "TIDES.GIF", "SEASONS.GIF", "KUIPER.GIF", "NIGHTSKY.GIF",
        "PROBES.GIF"}}};
  for (const auto& [volume, names] : expected) {
    SCOPED_TRACE("volume " + volume);
    const fs::path dir = contentRoot / "volumes" / volume / "photos";
    std::set<std::string> members;
    for (const auto& f : readTable(dir / "photos.tsv")) {
      ASSERT_TRUE(f.size() == 5u || f.size() == 6u) << (f.empty() ? "?" : f[0]);
      SCOPED_TRACE(f[0]);
      EXPECT_TRUE(members.insert(f[0]).second) << "listed twice";
      EXPECT_TRUE(fs::is_regular_file(dir / f[1])) << f[1];
      for (int col = 2; col <= 4; ++col) {
        const Size sz = parseSize(f[size_t(col)]);
        EXPECT_GT(sz.h, 0) << f[size_t(col)];
        EXPECT_GT(sz.w, 0);  // how large is checked against the screen layout with the passages
      }
      if (f.size() == 6u) {
        EXPECT_TRUE(f[5] == "ordered" || f[5] == "none" || f[5] == "diffuse") << f[5];
      }
    }
    EXPECT_EQ(members, names);
  }
}

// Each dot (radius 4) must lie wholly on the hand: no pixel of it on the blue background.
TEST(Pictures, EveryFingerDotSitsOnAFingertip) {
  const auto table = pictureTable();
  ASSERT_EQ(table.count("gx_04.gif") + table.count("gx_05.gif"), 2u);
  const fixtures::TempDir dir;
  struct Case {
    const char* member;
    std::vector<std::vector<Dot>> columns;
  } cases[] = {{"gx_04.gif", {small}}, {"gx_05.gif", {largeLesson, largePractice}}};
  const int radius = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const PictureRow& row = table.at(c.member);
    Indexed img;
    ASSERT_TRUE(renderPicture(contentRoot / "pictures" / row.svg, row.egavga,
                              "--palette 16 --dither " + row.dither, dir, img));
    ASSERT_EQ(img.w, row.egavga.w);
    ASSERT_EQ(img.h, row.egavga.h);
    // The picture stands on the blue exercise screen; its corners show that blue.
    ASSERT_EQ(img.at(0, 0), 1);
    for (const auto& column : c.columns) {
      for (size_t finger = 0; finger < column.size(); ++finger) {
        const Dot d = column[finger];
        int onBackground = 0;
        for (int y = d.y - radius; y <= d.y + radius; ++y)
          for (int x = d.x - radius; x <= d.x + radius; ++x) {
            if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) > radius * radius) continue;
            if (x < 0 || y < 0 || x >= img.w || y >= img.h || img.at(x, y) == 1) ++onBackground;
          }
        EXPECT_EQ(onBackground, 0) << "finger " << finger << " at (" << d.x << ", " << d.y << ")";
      }
    }
  }
}

// In 16 colours the hands are two clean shapes on the blue: no pixel of either hand is red, the
// colour of the lit finger dot, so a knuckle mark cannot pass for it, and no speck of ink lies
// apart from the two hands (as between the fingers, where dithering would scatter pixels).
TEST(Pictures, HandsAreTwoCleanShapesWithoutTheLitDotsColour) {
  const auto table = pictureTable();
  const fixtures::TempDir dir;
  for (const char* member : {"gx_04.gif", "gx_05.gif"}) {
    SCOPED_TRACE(member);
    ASSERT_EQ(table.count(member), 1u);
    const PictureRow& row = table.at(member);
    Indexed img;
    ASSERT_TRUE(renderPicture(contentRoot / "pictures" / row.svg, row.egavga,
                              "--palette 16 --dither " + row.dither, dir, img));
    const int litDot = 4;
    int red = 0;
    for (uint8_t p : img.pixels) red += p == litDot;
    EXPECT_EQ(red, 0) << "pixels in the lit finger dot's red";
    // 8-connected shapes of everything that is not the blue background.
    std::vector<int> label(img.pixels.size(), -1);
    std::vector<int> sizes;
    for (int y0 = 0; y0 < img.h; ++y0)
      for (int x0 = 0; x0 < img.w; ++x0) {
        if (img.at(x0, y0) == 1 || label[size_t(y0) * size_t(img.w) + size_t(x0)] >= 0) continue;
        const int id = static_cast<int>(sizes.size());
        sizes.push_back(0);
        std::vector<std::pair<int, int>> todo = {{x0, y0}};
        label[size_t(y0) * size_t(img.w) + size_t(x0)] = id;
        while (!todo.empty()) {
          auto [x, y] = todo.back();
          todo.pop_back();
          ++sizes[size_t(id)];
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = x + dx, ny = y + dy;
              if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h || img.at(nx, ny) == 1) continue;
              int& l = label[size_t(ny) * size_t(img.w) + size_t(nx)];
              if (l < 0) {
                l = id;
                todo.push_back({nx, ny});
              }
            }
        }
      }
    EXPECT_EQ(sizes.size(), 2u) << "shapes apart from the two hands";
  }
}

// The title picture's background must come out as the key colour, and nothing inside it may.
TEST(Pictures, TitlePictureIsTransparentOnlyAroundItsArtwork) {
  const auto table = pictureTable();
  ASSERT_EQ(table.count("gx_03.gif"), 1u);
  const PictureRow& row = table.at("gx_03.gif");
  const fixtures::TempDir dir;
  Indexed img;
  ASSERT_TRUE(renderPicture(contentRoot / "pictures" / row.svg, row.egavga, "--palette 16 --key 1", dir, img));
  ASSERT_GT(img.w, 0);
  EXPECT_EQ(img.at(0, img.h - 1), 1) << "lower left corner should be see-through";
  EXPECT_EQ(img.at(img.w - 1, img.h - 1), 1) << "lower right corner should be see-through";
  // The middle of the plaque holds the name: solid, never the key colour.
  int keyed = 0;
  for (int y = img.h * 2 / 5; y < img.h * 3 / 5; ++y)
    for (int x = img.w / 4; x < img.w / 2; ++x) keyed += img.at(x, y) == 1;
  EXPECT_EQ(keyed, 0);
}

}  // namespace
