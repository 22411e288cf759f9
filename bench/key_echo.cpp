// quillkey-key-echo: a window that prints every keystroke it reads as "scan char" in hex, one
// a line, and ends on a close. The desktop probe types into it to check that the window
// device turns real key presses (Shift included) into the right keystrokes.
#include <cstdio>

#include "kit/device/device.h"
#include "kit/kit.h"

int main(int argc, char** argv) {
  if (deviceInit(argc, argv) != 0) return 1;
  if (setDisplayType(37) != 0 || setGraphicsMode(1) != 0) return 1;
  clearDisplay(1, 0);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    uint16_t code = readKey();
    if (code == 0 && isCloseRequested()) break;
    std::printf("%02x %02x\n", code >> 8, code & 0xFF);
    std::fflush(stdout);
  }
  setGraphicsMode(0);
  deviceShutdown();
  return 0;
}
