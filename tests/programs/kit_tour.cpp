// SPDX-License-Identifier: GPL-3.0-or-later
// quillkey-tour-replay: a small tour of the kit on its own, kept beside the program for the
// replay device's tests: a screen of bevel boxes, ROM text, circles, a polygon and the
// palette, a line that echoes typed keys, the last click, Tab to step through display types,
// Esc or closing the window to leave.
#include <cstdio>
#include <cstring>

#include "kit/device/device.h"
#include "kit/kit.h"

namespace {

// The display types Tab steps through, in order.
constexpr int16_t demoDisplayTypes[] = {37, 7, 5, 39, 40, 38};

constexpr int typeCount = sizeof demoDisplayTypes / sizeof demoDisplayTypes[0];
constexpr int echoCapacity = 60;

struct Demo {
  int typeIndex = 0;
  char echo[echoCapacity + 1] = {};
  uint16_t lastKey = 0;
  int clicks = 0;
  int16_t clickX = 0, clickY = 0;
};

// Entries 16..255 of a 256-colour mode: six hue ramps of 40 shades, so the strip shows them.
void setDemoPalette() {
  if (getMaxColour() < 255) return;
  uint8_t rgb[240 * 3];
  for (int i = 0; i < 240; ++i) {
    int hue = i / 40, level = i % 40;
    int up = level * 255 / 39, down = 255 - up;
    int r = 0, g = 0, b = 0;
    switch (hue) {
      case 0: r = 255, g = up; break;
      case 1: r = down, g = 255; break;
      case 2: g = 255, b = up; break;
      case 3: g = down, b = 255; break;
      case 4: r = up, b = 255; break;
      default: r = 255, b = down; break;
    }
    rgb[i * 3] = static_cast<uint8_t>(r);
    rgb[i * 3 + 1] = static_cast<uint8_t>(g);
    rgb[i * 3 + 2] = static_cast<uint8_t>(b);
  }
  setDisplayPalette(rgb, 16, 240);
}

void text(int16_t x, int16_t y, int16_t size, int16_t colour, const char* s) {
  setRomFont(size, 1);
  setColour(colour);
  moveTo(x, y);
  drawRomText(s);
}

void panel(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t fill, int16_t pressed) {
  setFillStyle(0, fill, 0);
  drawBevelBox(x0, y0, x1, y1, 15, 8, 2, pressed);
}

void drawEcho(const Demo& d) {
  panel(40, 600, 984, 660, 0, 1);
  setTextJustify(1, 2);
  char line[echoCapacity + 8];
  std::snprintf(line, sizeof line, "> %s_", d.echo);
  text(60, 630, kitRom8x16, 14, line);
  setTextJustify(1, 1);
}

void drawStatus(const Demo& d) {
  panel(40, 672, 984, 744, 7, 0);
  char line[96];
  int16_t type = demoDisplayTypes[d.typeIndex];
  std::snprintf(line, sizeof line, "Display type %d: %dx%d, %d colours", type, getMaxX() + 1,
                getMaxY() + 1, getMaxColour() + 1);
  setTextJustify(1, 2);
  text(60, 692, kitRom8x14, 0, line);
  if (d.clicks > 0)
    std::snprintf(line, sizeof line, "Last key %04X   clicks %d, last at %d, %d", d.lastKey,
                  d.clicks, d.clickX, d.clickY);
  else
    std::snprintf(line, sizeof line, "Last key %04X   Tab: next display type   Esc: quit",
                  d.lastKey);
  text(60, 722, kitRom8x14, 1, line);
  setTextJustify(1, 1);
}

void drawPaletteStrip() {
  // In pixels, so every entry gets a whole column whatever the mode.
  int colours = getMaxColour() + 1;
  int left = worldToDisplayX(60), right = worldToDisplayX(964);
  int top = worldToDisplayY(520), bottom = worldToDisplayY(572);
  setWorldMode(0);
  for (int i = 0; i < colours; ++i) {
    int x0 = left + (right - left) * i / colours;
    int x1 = left + (right - left) * (i + 1) / colours - 1;
    setFillStyle(0, static_cast<int16_t>(i), 0);
    drawRect(static_cast<int16_t>(x0), static_cast<int16_t>(top), static_cast<int16_t>(x1),
             static_cast<int16_t>(bottom), 2);
  }
  setWorldMode(1);
}

void drawScreen(const Demo& d) {
  clearDisplay(1, 0);
  setDemoPalette();

  panel(20, 20, 1004, 100, 7, 0);
  setTextJustify(2, 2);
  text(512, 48, kitRom8x16, 1, "Quillkey");
  text(512, 76, kitRom8x8, 8, "a tour of the kit while the tutor is being built");
  setTextJustify(1, 1);

  // The three ROM sizes.
  panel(40, 130, 480, 320, 7, 0);
  text(64, 150, kitRom8x8, 0, "ROM 8x8:  The quick brown fox");
  text(64, 190, kitRom8x14, 0, "ROM 8x14: jumps over the lazy");
  text(64, 240, kitRom8x16, 0, "ROM 8x16: dog. 0123456789");
  text(64, 290, kitRom8x16, 4, "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");

  // Shapes.
  panel(520, 130, 984, 480, 0, 1);
  setColour(15);
  setFillStyle(0, 4, 0);
  drawCircle(620, 230, 70, 3);
  setFillStyle(0, 2, 0);
  drawCircle(620, 230, 35, 3);
  setColour(11);
  drawCircle(620, 390, 60, 1);
  drawCircle(620, 390, 40, 1);
  drawCircle(620, 390, 20, 1);
  const int16_t star[] = {850, 160, 878, 245, 964, 245, 894, 295, 920, 380,
                          850, 328, 780, 380, 806, 295, 736, 245, 822, 245};
  setColour(15);
  setFillStyle(0, 14, 0);
  drawPolygon(10, star, 3);
  setColour(10);
  drawLine(720, 440, 964, 400);
  drawLine(720, 400, 964, 440);

  panel(40, 350, 480, 480, 9, 0);
  setTextJustify(2, 2);
  text(260, 395, kitRom8x16, 15, "Type anything:");
  text(260, 435, kitRom8x14, 15, "it shows below");
  setTextJustify(1, 1);

  panel(40, 500, 984, 588, 8, 1);
  drawPaletteStrip();
  drawEcho(d);
  drawStatus(d);
}

int16_t openType(Demo& d) {
  int16_t result = setDisplayType(demoDisplayTypes[d.typeIndex]);
  if (result == 0) result = setGraphicsMode(1);
  if (result != 0) return result;
  // EGA pixels are taller than wide: circles need the aspect to stay round.
  setAspect(demoDisplayTypes[d.typeIndex] == 5 ? 137 : 100);
  setViewport(0, 0, getMaxX(), getMaxY());
  setWorld(0, 0, 1024, 768);
  setWorldMode(1);
  drawScreen(d);
  return 0;
}

void takeKey(Demo& d, uint16_t code) {
  d.lastKey = code;
  uint8_t ch = static_cast<uint8_t>(code & 0xFF);
  size_t n = std::strlen(d.echo);
  if (code == kitKeyBackspace) {
    if (n > 0) d.echo[n - 1] = 0;
  } else if (code == kitKeyEnter) {
    d.echo[0] = 0;
  } else if (ch >= 0x20 && ch < 0x7F) {
    // A full line scrolls left, so the newest characters stay in view.
    if (n == echoCapacity) std::memmove(d.echo, d.echo + 1, n--);
    d.echo[n] = static_cast<char>(ch);
    d.echo[n + 1] = 0;
  }
  drawEcho(d);
  drawStatus(d);
}

// Runs until Esc or a close request; 0, or 1 when no display type could be opened.
int runDemo() {
  Demo d;
  initMouse();
  if (openType(d) != 0) {
    std::fprintf(stderr, "quillkey: display type %d could not be opened\n",
                 demoDisplayTypes[d.typeIndex]);
    return 1;
  }
  setMouseVisible(1);
  showMouseCursor(1);

  while (!isCloseRequested()) {
    if (isKeyWaiting()) {
      uint16_t code = readKey();
      if (code == kitKeyEscape) break;
      if (code == kitKeyTab) {
        d.lastKey = code;
        d.typeIndex = (d.typeIndex + 1) % typeCount;
        if (openType(d) != 0) break;
        continue;
      }
      takeKey(d, code);
    }
    int16_t count = 0, x = 0, y = 0;
    if (getButtonPresses(1, &count, &x, &y) == 0 && count > 0) {
      d.clicks += count;
      d.clickX = x;
      d.clickY = y;
      drawStatus(d);
    }
  }
  stopMouse();
  setGraphicsMode(0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (deviceInit(argc, argv) != 0) return 1;
  const int status = runDemo();
  deviceShutdown();
  return status;
}
