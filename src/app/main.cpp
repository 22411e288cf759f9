// Entry point of both programs: quillkey (SDL window) and quillkey-replay (scripted, headless).
// For now it runs the kit demo; the tutor's own main loop will take its place.
#include "app/demo.h"
#include "kit/device/device.h"

int main(int argc, char** argv) {
  if (deviceInit(argc, argv) != 0) return 1;
  int status = runDemo();
  deviceShutdown();
  return status;
}
