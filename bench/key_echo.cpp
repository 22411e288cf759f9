// SPDX-License-Identifier: GPL-3.0-or-later
// quillkey-key-echo: a window that fills the next 8x16 cell of a text row for every keystroke
// it reads and prints the keystroke as "scan char" in hex, one a line (not with --quiet); it
// ends on a close. The desktop probe types into it to check that the window device turns
// real key presses (Shift included) into the right keystrokes, and times its echo: the kit's
// own floor, with no screen of the program around it.
#include <cstdio>
#include <cstring>

#include "kit/device/device.h"
#include "kit/kit.h"

int main(int argc, char** argv) {
  bool quiet = argc > 1 && std::strcmp(argv[1], "--quiet") == 0;
  if (deviceInit(1, argv) != 0) return 1;
  if (setDisplayType(37) != 0 || setGraphicsMode(1) != 0) return 1;
  clearDisplay(7, 0);
  setFillStyle(0, 1, 0);
  if (!quiet) {
    std::printf("ready\n");
    std::fflush(stdout);
  }
  int cell = 0;
  for (;;) {
    uint16_t code = readKey();
    if (code == 0 && isCloseRequested()) break;
    const int columns = 70, x = 40 + (cell % columns) * 8;
    setFillStyle(0, (cell / columns) % 2 == 0 ? 1 : 15, 0);
    drawRect(static_cast<int16_t>(x), 390, static_cast<int16_t>(x + 7), 405, 2);
    ++cell;
    if (!quiet) {
      std::printf("%02x %02x\n", code >> 8, code & 0xFF);
      std::fflush(stdout);
    }
  }
  setGraphicsMode(0);
  deviceShutdown();
  return 0;
}
