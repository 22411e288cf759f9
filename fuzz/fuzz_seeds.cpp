// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small seed corpus for one fuzz target into a folder: fuzz_seeds TARGET FOLDER.
#include <cstdio>
#include <string>

#include "support/fixtures.h"

using fixtures::Bytes;

namespace {

// Adding the character code flips the pattern between neighbouring codes: at 0, 0 code 65 has ink
// and code 66 has none.
bool checker(int c, int x, int y) { return ((c + x + y) & 1) != 0; }

// The remainder keeps each index inside a palette of that many colours, and a step of 7 reaches
// all of them for 4 or 32: with 4 the run is 0, 3, 2, 1.
Bytes ramp(int w, int h, int colours) {
  Bytes b(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>((i * 7) % colours);
  return b;
}

// Needs n of at least 2, as n - 1 divides. For n = 4 the first bytes of the triples are 0, 85, 170
// and 255.
Bytes greys(int n) {
  Bytes p;
  for (int i = 0; i < n; ++i) p.insert(p.end(), {uint8_t(i * 255 / (n - 1)), uint8_t(i), 0});
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds library|font|gif|settings|user_record|volumes|title_index|journal_csv|replay FOLDER\n");
    return 2;
  }
  const std::string target = argv[1], dir = argv[2];
  int n = 0;
  // Holds n by reference, so successive calls write seed0, seed1 and so on; a rerun overwrites the
  // same names.
  auto put = [&](const Bytes& b) { fixtures::writeFile(dir + "/seed" + std::to_string(n++), b); };
  if (target == "library") {
    std::vector<fixtures::Member> m;
    const char* names[] = {"info.ini", "les001.txt", "font001.gft", "gx_01.gif", "readme"};
    for (int i = 0; i < 5; ++i) m.push_back({names[i], fixtures::bytesOf(std::string(20 + i, 'a' + i))});
    Bytes lib = fixtures::makeLibrary(m);
    put(lib);
    put(fixtures::makeLibrary({}));
    // The MZ header must agree with the 520 bytes: 2 pages of 512 with 8 bytes used in the last is
    // 512 + 8, so the image ends exactly where the library is appended.
    Bytes exe(520, 0);
    exe[0] = 'M', exe[1] = 'Z', exe[2] = 8, exe[4] = 2;
    exe.insert(exe.end(), lib.begin(), lib.end());
    put(exe);
  } else if (target == "font") {
    fixtures::GftSpec s;
    put(fixtures::makeGft(s));
    s.first = 32, s.last = 126, s.height = 9, s.ascent = 7, s.descent = 2, s.nominalWidth = 6;
    // One width for each code from 32 to 126, which is 95; the space then gets width 0 as an edge
    // case.
    s.widths.assign(95, 5);
    s.widths[0] = 0;
    s.ink = checker;
    put(fixtures::makeGft(s));
    // Only the range and widths change here; the height, ascent and checkered ink carry over from
    // the font before.
    s.first = 0, s.last = 255, s.widths.assign(256, 9);
    put(fixtures::makeGft(s));
  } else if (target == "gif") {
    fixtures::GifSpec g;
    g.palette = greys(4);
    g.indexes = ramp(4, 4, 4);
    put(fixtures::makeGif(g));
    // The frame is smaller than the screen and offset, yet still fits: 2 + 9 = 11 of 13 across, 1
    // + 10 = 11 of 11 down.
    g.screenW = 13, g.screenH = 11, g.imageW = 9, g.imageH = 10, g.left = 2, g.top = 1;
    g.interlaced = true;
    g.palette = greys(32);
    g.indexes = ramp(9, 10, 32);
    put(fixtures::makeGif(g));
    g.localMap = true, g.interlaced = false, g.background = 3;
    put(fixtures::makeGif(g));
  } else if (target == "settings") {
    // Three single bytes and four name fields of 13: 3 + 4 * 13 = 55.
    Bytes b(55, 0);
    b[0] = 37, b[1] = 1, b[2] = 1;
    const char* names[] = {"FONT011.GFT", "            ", "PRAC000.GXL", "PHOTO000"};
    for (int f = 0; f < 4; ++f) {
      // Each character is stored with 0x80 added, so F (0x46) becomes 0xC6; the rest of the field
      // stays zero.
      for (size_t i = 0; names[f][i] != '\0'; ++i) b[3 + 13 * f + i] = uint8_t(names[f][i] + 0x80);
    }
    put(b);
    b[3] = 0, b[1] = 7;
    put(b);
  } else if (target == "user_record") {
    Bytes b(124, 0);
    b[0] = 'U', b[1] = 'S', b[2] = 'R', b[4] = 15;
    for (size_t i = 6; i < 124; i += 4) b[i] = uint8_t(i);
    put(b);
    // Cut short inside the record, to seed the path for truncated input.
    b.resize(10);
    put(b);
  } else if (target == "volumes") {
    Bytes b(83 * 3, 0);
    const char* titles[] = {" Interesting Places", "Second volume   ", "Third"};
    // At most 80 characters and a terminator go into each 83-byte record, so its last two bytes
    // stay zero.
    for (int r = 0; r < 3; ++r) std::snprintf(reinterpret_cast<char*>(&b[83 * r]), 81, "%s", titles[r]);
    put(b);
    b.resize(83 * 2 + 20);
    put(b);
  } else if (target == "title_index") {
    std::string text;
    for (const char* line : {"; notes", "[lesson]", "Home Row", "Upper Row", "", "[practice]",
                             "Passage one", " indented"}) {
      std::string l = line;
      // Lines have a fixed width: 79 padded characters and CR LF make 81 bytes.
      l.resize(79, ' ');
      text += l + "\r\n";
    }
    put(fixtures::bytesOf(text));
    // Three whole lines and 5 bytes of the fourth, so the text stops after "Upper".
    put(fixtures::bytesOf(text.substr(0, 81 * 3 + 5)));
  } else if (target == "journal_csv") {
    const std::string exercises =
        "started,ended,kind,member,title,volume,type_mode,typing_font,seconds,keys,errors,"
        "speed_wpm,accuracy,aim_before,aim_after,finished\r\n"
        "2026-03-01T09:30:00.000Z,2026-03-01T09:31:00.000Z,1,les001.txt,\"Home, \"\"Row\"\"\",0,1,"
        "FONT012.GFT,60,300,6,28,97,15,30,1\r\n"
        "2026-03-02T09:30:00.000Z,2026-03-02T09:31:00.000Z,2,PRAC001.TXT,Walk,3,0,,50,200,2,30,98,30,32,0\r\n";
    const std::string keys =
        "started,member,char,code,expected,errors,ms_total,ms_count,typed_instead\r\n"
        "2026-03-01T09:30:00.000Z,les001.txt,\",\",44,12,3,1800,9,46:3\r\n"
        "2026-03-01T09:30:00.000Z,les001.txt,a,97,40,2,7000,38,120:1 115:1\r\n";
    // The NUL is where the target splits its input into two files; it is built by count because a
    // "\0" literal would append nothing. The next seed has no NUL, so its keys file is empty.
    put(fixtures::bytesOf(exercises + std::string(1, '\0') + keys));
    put(fixtures::bytesOf(exercises));
  } else if (target == "replay") {
    put(fixtures::bytesOf("# a comment\n\nwait 250\n  gap 40   # trailing\nkey a\nkey A x3\n"
                          "key Ctrl+c\nkey Shift+Tab\nkey #\nkey F10 x2\nmove 512 384\n"
                          "click 1024 0\nclick 10 20 right\r\nsnap out.png\nclose"));
    put(fixtures::bytesOf("type Hi, you # too \nkey Alt+Shift+Ctrl+Enter\nwait 86400000\n"));
    put(fixtures::bytesOf("gap 86400000\nkey Down x10000\nkey Space x24\nsnap a.png\n"));
  } else {
    std::fprintf(stderr, "unknown target %s\n", target.c_str());
    return 2;
  }
  return 0;
}
