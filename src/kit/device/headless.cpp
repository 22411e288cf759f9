// Headless device: no window; a virtual clock. (Scripted input and snapshots follow.)
#include "kit/device/device.h"
#include "kit/kit_internal.h"

namespace {
struct Headless {
  uint32_t now = 0;
  long presents = 0;
};
Headless dev;
}  // namespace

int deviceInit(int, char**) { return 0; }
int deviceOpen(int, int) { return 0; }
void deviceClose() {}
void devicePresent(const uint8_t*, int, int, const uint8_t*, const KitRect&, bool) {
  ++dev.presents;
}
void devicePump(uint32_t timeoutMs) { dev.now += timeoutMs; }
uint32_t deviceTicks() { return dev.now; }
void deviceTone(uint16_t) {}
void devicePointerChanged() {}
void deviceWarpPointer(int x, int y) { kitPostMouseMotion(x, y); }
void deviceShutdown() {}
