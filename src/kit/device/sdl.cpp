// SPDX-License-Identifier: GPL-3.0-or-later
// SDL2 device: a real window, the keyboard, the mouse and a square-wave speaker.
//
// Platform: a Linux desktop through SDL2 (2.0.18 or later), tuned for X11; Wayland through
//   SDL's own backend.
// Presenting: the 8-bit frame is converted through the palette straight into the window
//   surface, nearest-neighbour scaled into a centred 4:3 box (so 640x350 pixels come out
//   taller than wide) with black bars, and only the changed rectangle is converted and sent.
// Limitations: one window; the pointer is the system's arrow or watch cursor and is never
//   drawn into the frame; a press that gives no character on the user's layout (a dead key)
//   gives no keystroke; characters outside ASCII arrive as one refused code.
// Dependencies: SDL2 (video, events, audio) and the kit's device entry points.
#include <SDL2/SDL.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "kit/device/close_signals.h"
#include "kit/device/device.h"
#include "kit/device/sdl_rules.h"
#include "kit/device/window_geometry.h"
#include "kit/kit_internal.h"

// ---- the device ------------------------------------------------------------------------------
// Xlib names a type Font, as the kit does; only the socket of the connection is needed here.
#define Font XlibFont
#include <SDL2/SDL_syswm.h>
#undef Font
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif
#include <dlfcn.h>
#include <poll.h>

namespace {

using namespace sdlrules;

struct SdlDevice {
  bool videoReady = false;
  SDL_Window* window = nullptr;
  int modeW = 0, modeH = 0;      // frame size of the open mode
  int fbW = 0, fbH = 0;          // frame the maps below were made for
  int surfW = 0, surfH = 0;      // window surface they were made for
  uint32_t surfFormat = 0;
  Box box{};                     // in surface pixels
  std::vector<int> colStart, rowStart;  // first box column/row of each frame column/row, +1
  std::vector<int> colSource;           // frame column shown in each box column
  windowgeometry::Taps colTaps, rowTaps;  // a box smaller than the frame: averaged pixels
  uint8_t rgb[256][3] = {};
  std::vector<uint32_t> sums;            // one box row of red, green and blue sums
  uint32_t colours[256] = {};
  bool repaintAll = true;        // new mode, resized, exposed
  bool awaitingExpose = false;   // a new window: its first full paint waits for the exposure
  uint32_t openedAt = 0;
  SDL_Cursor* arrow = nullptr;
  SDL_Cursor* watch = nullptr;   // made the first time the program shows it
  int shownShape = -1, shownVisible = -1;
  bool pointerChanged = true;
  KeyPairing keys;
  int xConnection = -1;          // the X server socket, when the window system is X11
  unsigned long xWindow = 0;     // our window's X id, to tell its errors from others'
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* xDisplay = nullptr;
  // The window surface described to Xlib, for sending changed boxes without waiting (below).
  XImage* xImage = nullptr;
  GC xGc = nullptr;
  void* xImagePixels = nullptr;
#endif
  bool echoDue = false;          // a key came since the last present: that present is its echo
  bool ownFullscreen = false;    // full screen made by the device (no window manager)
  SDL_Rect beforeFullscreen{};
  volatile bool displayLost = false;  // set inside Xlib's handlers; nothing is sent after it
  bool pumpFirst = true;         // an X call may have queued events inside Xlib
  unsigned directWaits = 0;
  SDL_AudioDeviceID audio = 0;
  bool audioUnavailable = false;
  int sampleRate = 0;
  uint32_t toneOffSince = 0;
  std::atomic<uint16_t> toneHz{0};
  uint32_t phase = 0;            // audio thread only
};
SdlDevice dev;

constexpr int toneAmplitude = 2400;        // about -23 dB: a beep, not a blast
constexpr uint32_t audioIdleCloseMs = 3000;  // an open device keeps a thread awake
constexpr uint32_t exposeWaitMs = 250;       // a new window not exposed by then is painted

// Signals (close_signals.h) only raise a flag and wake the wait; the pump turns them into the
// kit's close request.

// Square wave from a 32-bit phase accumulator; silence while the tone is off.
void fillAudio(void*, Uint8* stream, int len) {
  auto* out = reinterpret_cast<int16_t*>(stream);
  int n = len / 2;
  uint16_t hz = dev.toneHz.load(std::memory_order_relaxed);
  if (hz == 0 || dev.sampleRate <= 0) {
    std::memset(stream, 0, static_cast<size_t>(len));
    dev.phase = 0;
    return;
  }
  uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(hz) << 32) / dev.sampleRate);
  for (int i = 0; i < n; ++i) {
    out[i] = dev.phase < 0x80000000u ? toneAmplitude : -toneAmplitude;
    dev.phase += step;
  }
}

// ---- a display that goes away -------------------------------------------------------------
// Xlib ends the process when its connection breaks (the server ends at logout, a client kills
// ours) or when a request names a window another client destroyed. Here both only mark the
// display lost; the pump turns that into a close request, and the program saves and reports.
// Xlib is reached through the library SDL loaded, so the device needs no link of its own.
#if defined(SDL_VIDEO_DRIVER_X11)
// The Xlib that SDL loaded (never loaded here: null when SDL runs on something else).
void* loadedXlib() {
  static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  return xlib;
}

using IoExitHandler = void (*)(Display*, void*);
using SetIoExitHandler = void (*)(Display*, IoExitHandler, void*);
SetIoExitHandler setIoExitHandler = nullptr;

// Returning from the exit handler leaves the connection marked dead: Xlib sends nothing more.
void keepRunningAfterIoError(Display*, void*) {}

int onXIoError(Display* d) {
  dev.displayLost = true;
  // Also for a connection SDL opened for itself, which the device never sees otherwise.
  if (setIoExitHandler) setIoExitHandler(d, keepRunningAfterIoError, nullptr);
  return 0;
}

int onXError(Display*, XErrorEvent* e) {
  // A request on our window after another client destroyed it; other errors are SDL's own
  // probing (it traps those it expects) and harmless.
  if ((e->error_code == BadWindow || e->error_code == BadDrawable) && dev.xWindow != 0 &&
      e->resourceid == dev.xWindow)
    dev.displayLost = true;
  return 0;
}

// Whether a window manager that follows the desktop conventions runs: the root window names
// a check window, which names itself back.
bool windowManagerRunning() {
  void* xlib = loadedXlib();
  if (!xlib || !dev.xDisplay || dev.displayLost) return true;  // not X: SDL's own way
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  auto internAtom = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
  auto getProperty = reinterpret_cast<GetProperty>(dlsym(xlib, "XGetWindowProperty"));
  auto xFree = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
  if (!internAtom || !getProperty || !xFree) return true;
  const Atom check = internAtom(dev.xDisplay, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  auto named = [&](Window w, Window* out) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = getProperty(dev.xDisplay, w, check, 0, 1, False, XA_WINDOW, &type, &format,
                                &items, &after, &data) == Success &&
                    type == XA_WINDOW && format == 32 && items == 1 && data != nullptr;
    if (ok) *out = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) xFree(data);
    return ok;
  };
  Window wm = 0, self = 0;
  return named(DefaultRootWindow(dev.xDisplay), &wm) && named(wm, &self) && self == wm;
}

void watchX11(Display* d) {
  void* xlib = loadedXlib();
  if (!xlib) return;
  using SetIo = XIOErrorHandler (*)(XIOErrorHandler);
  using SetErr = XErrorHandler (*)(XErrorHandler);
  auto setIo = reinterpret_cast<SetIo>(dlsym(xlib, "XSetIOErrorHandler"));
  auto setErr = reinterpret_cast<SetErr>(dlsym(xlib, "XSetErrorHandler"));
  setIoExitHandler = reinterpret_cast<SetIoExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  if (setIo) setIo(onXIoError);
  if (setErr) setErr(onXError);
  if (setIoExitHandler) setIoExitHandler(d, keepRunningAfterIoError, nullptr);
}

// Changed boxes go to the window by a plain image put from the window surface, not through
// SDL's update, which waits for the X server to answer after every present: an echoed key
// waited once for its echo and again for the panel drawn after it, and a paused exercise
// woke for the answer to each clock tick. Now only a key's echo waits; the rest is flushed.
// The put copies the pixels into the request, so the surface may be drawn on again at once.
// Whole-window paints (a new window, a resize, a palette change) still go through SDL.
struct XlibPut {
  using CreateImage = XImage* (*)(Display*, Visual*, unsigned, int, int, char*, unsigned,
                                  unsigned, int, int);
  using PutImage = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned,
                           unsigned);
  using CreateGc = GC (*)(Display*, Drawable, unsigned long, XGCValues*);
  using FreeGc = int (*)(Display*, GC);
  using Flush = int (*)(Display*);
  using Sync = int (*)(Display*, Bool);
  using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
  using Free = int (*)(void*);
  CreateImage createImage = nullptr;
  PutImage putImage = nullptr;
  CreateGc createGc = nullptr;
  FreeGc freeGc = nullptr;
  Flush flush = nullptr;
  Sync sync = nullptr;
  GetAttributes getAttributes = nullptr;
  Free xFree = nullptr;
  bool loaded = false, usable = false;
};
XlibPut xput;

bool loadXlibPut() {
  if (xput.loaded) return xput.usable;
  xput.loaded = true;
  void* xlib = loadedXlib();
  if (!xlib) return false;
  xput.createImage = reinterpret_cast<XlibPut::CreateImage>(dlsym(xlib, "XCreateImage"));
  xput.putImage = reinterpret_cast<XlibPut::PutImage>(dlsym(xlib, "XPutImage"));
  xput.createGc = reinterpret_cast<XlibPut::CreateGc>(dlsym(xlib, "XCreateGC"));
  xput.freeGc = reinterpret_cast<XlibPut::FreeGc>(dlsym(xlib, "XFreeGC"));
  xput.flush = reinterpret_cast<XlibPut::Flush>(dlsym(xlib, "XFlush"));
  xput.sync = reinterpret_cast<XlibPut::Sync>(dlsym(xlib, "XSync"));
  xput.getAttributes =
      reinterpret_cast<XlibPut::GetAttributes>(dlsym(xlib, "XGetWindowAttributes"));
  xput.xFree = reinterpret_cast<XlibPut::Free>(dlsym(xlib, "XFree"));
  xput.usable = xput.createImage && xput.putImage && xput.createGc && xput.freeGc &&
                xput.flush && xput.sync && xput.getAttributes && xput.xFree;
  return xput.usable;
}

// Forgets the image header (the pixels are SDL's); the GC stays with the window.
void dropXImage() {
  if (dev.xImage) {
    dev.xImage->data = nullptr;
    xput.xFree(dev.xImage);
  }
  dev.xImage = nullptr;
  dev.xImagePixels = nullptr;
}

// The window surface as an XImage, made again when SDL gives a new surface (after a resize).
bool describeSurface(SDL_Surface* s) {
  if (!dev.xDisplay || dev.displayLost || !loadXlibPut()) return false;
  if (dev.xImage && dev.xImagePixels == s->pixels && dev.xImage->width == s->w &&
      dev.xImage->height == s->h && dev.xImage->bytes_per_line == s->pitch)
    return true;
  dropXImage();
  XWindowAttributes a{};
  if (!xput.getAttributes(dev.xDisplay, dev.xWindow, &a) || !a.visual) return false;
  const int bits = s->format->BitsPerPixel;
  if (bits != 32 || a.depth != 24) return false;  // others keep SDL's own path
  if (!dev.xGc) dev.xGc = xput.createGc(dev.xDisplay, dev.xWindow, 0, nullptr);
  if (!dev.xGc) return false;
  dev.xImage = xput.createImage(dev.xDisplay, a.visual, static_cast<unsigned>(a.depth), ZPixmap,
                                0, static_cast<char*>(s->pixels), static_cast<unsigned>(s->w),
                                static_cast<unsigned>(s->h), 32, s->pitch);
  dev.xImagePixels = s->pixels;
  if (!dev.xImage) return false;
  dev.xImage->byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;  // ours
  return true;
}

// Sends the boxes; false when this path cannot, so SDL's takes over. The first present after
// a key (its echo) waits until the server has drawn it, as SDL's would; what follows in the
// same pass (the panel, the finger dots) and a clock tick go without waiting.
bool putRects(SDL_Surface* s, const SDL_Rect* rects, int n) {
  if (!describeSurface(s)) return false;
  for (int i = 0; i < n; ++i) {
    const SDL_Rect& r = rects[i];
    xput.putImage(dev.xDisplay, dev.xWindow, dev.xGc, dev.xImage, r.x, r.y, r.x, r.y,
                  static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
  }
  if (dev.echoDue) {
    xput.sync(dev.xDisplay, False);
    dev.echoDue = false;
  } else {
    xput.flush(dev.xDisplay);
  }
  return true;
}

void forgetXPut() {
  dropXImage();
  if (dev.xGc && dev.xDisplay && !dev.displayLost) xput.freeGc(dev.xDisplay, dev.xGc);
  dev.xGc = nullptr;
}
#else
bool windowManagerRunning() { return true; }
bool putRects(SDL_Surface*, const SDL_Rect*, int) { return false; }
void forgetXPut() {}
#endif

// Where the window for the mode goes and its size: its 4:3 picture at the largest whole factor
// the usable area holds with a frame around it, or smaller when 1:1 does not fit.
windowgeometry::Area windowFor(int w) {
  const int pw = w, ph = w * 3 / 4;  // every mode is shown at 4:3
  SDL_Rect usable{0, 0, pw, ph + windowgeometry::frameAbove + windowgeometry::frameBelow};
  int display = dev.window ? SDL_GetWindowDisplayIndex(dev.window) : 0;
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0)
    usable = SDL_Rect{0, 0, pw, ph + windowgeometry::frameAbove + windowgeometry::frameBelow};
  return windowgeometry::placeWindow(pw, ph, {usable.x, usable.y, usable.w, usable.h});
}

// Rebuilds the colour table and, when the surface or the frame changed size, the scale maps.
void prepare(SDL_Surface* s, int w, int h, const uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    dev.colours[i] = SDL_MapRGB(s->format, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    for (int c = 0; c < 3; ++c) dev.rgb[i][c] = palette[3 * i + c];
  }
  if (w == dev.fbW && h == dev.fbH && s->w == dev.surfW && s->h == dev.surfH) return;
  dev.fbW = w, dev.fbH = h, dev.surfW = s->w, dev.surfH = s->h;
  dev.box = fitBox(s->w, s->h);
  dev.colStart.resize(w + 1);
  dev.rowStart.resize(h + 1);
  dev.colSource.resize(dev.box.w);
  for (int x = 0; x <= w; ++x) dev.colStart[x] = firstShowing(x, dev.box.w, w);
  for (int y = 0; y <= h; ++y) dev.rowStart[y] = firstShowing(y, dev.box.h, h);
  for (int d = 0; d < dev.box.w; ++d) dev.colSource[d] = sourceOf(d, dev.box.w, w);
  dev.colTaps = windowgeometry::makeTaps(dev.box.w, w);
  dev.rowTaps = windowgeometry::makeTaps(dev.box.h, h);
  dev.sums.assign(static_cast<size_t>(dev.box.w) * 3, 0);
}

// Stores one pixel in a 2- or 3-byte surface (the rare ones; 4 bytes has its own loop).
void storePixel(uint8_t* p, int bpp, uint32_t v) {
  if (bpp == 2) {
    uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(p, &s, 2);
  } else if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
    p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF;
  } else {
    p[0] = (v >> 16) & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = v & 0xFF;
  }
}

// Converts frame rectangle r into a box smaller than the frame (on either axis): each box
// pixel is the average of the frame pixels it covers, so thin strokes of letters stay.
// Returns the window rectangle touched: every box pixel that a pixel of r reaches.
SDL_Rect convertAveraged(SDL_Surface* s, const uint8_t* pixels, int w, const KitRect& r) {
  const windowgeometry::Taps& cols = dev.colTaps;
  const windowgeometry::Taps& rows = dev.rowTaps;
  const int dx0 = cols.lo[r.x0], dx1 = cols.hi[r.x1], dy0 = rows.lo[r.y0], dy1 = rows.hi[r.y1];
  SDL_Rect out{dev.box.x + dx0, dev.box.y + dy0, dx1 - dx0 + 1, dy1 - dy0 + 1};
  if (out.w <= 0 || out.h <= 0) return out;
  const SDL_PixelFormat* f = s->format;
  const int bpp = f->BytesPerPixel;
  constexpr int shift = 16;  // two weights of 1/256 each
  static_assert(windowgeometry::weightOne == 1 << (shift / 2), "weights are 1/256");
  uint32_t* sums = dev.sums.data();
  for (int dy = dy0; dy <= dy1; ++dy) {
    std::memset(sums, 0, static_cast<size_t>(out.w) * 3 * sizeof(uint32_t));
    for (int ky = 0; ky < rows.count[dy]; ++ky) {
      const uint32_t wy = rows.weights[rows.offset[dy] + ky];
      const uint8_t* src = pixels + static_cast<size_t>(rows.first[dy] + ky) * w;
      uint32_t* acc = sums;
      for (int dx = dx0; dx <= dx1; ++dx, acc += 3) {
        const uint8_t* p = src + cols.first[dx];
        const uint16_t* wx = cols.weights.data() + cols.offset[dx];
        for (int kx = 0; kx < cols.count[dx]; ++kx) {
          const uint32_t weight = wy * wx[kx];
          const uint8_t* c = dev.rgb[p[kx]];
          acc[0] += weight * c[0], acc[1] += weight * c[1], acc[2] += weight * c[2];
        }
      }
    }
    uint8_t* o = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(dev.box.y + dy) * s->pitch +
                 static_cast<size_t>(out.x) * bpp;
    const uint32_t* acc = sums;
    for (int dx = dx0; dx <= dx1; ++dx, acc += 3, o += bpp) {
      const auto r8 = static_cast<Uint8>(acc[0] >> shift), g8 = static_cast<Uint8>(acc[1] >> shift),
                 b8 = static_cast<Uint8>(acc[2] >> shift);
      if (bpp == 4) {
        const uint32_t v = static_cast<uint32_t>(r8) << f->Rshift | static_cast<uint32_t>(g8) << f->Gshift |
                           static_cast<uint32_t>(b8) << f->Bshift | f->Amask;
        std::memcpy(o, &v, 4);
      } else {
        storePixel(o, bpp, SDL_MapRGB(f, r8, g8, b8));
      }
    }
  }
  return out;
}

// Converts frame rectangle r into the surface; each frame row is converted once and copied
// to the window rows that repeat it. Returns the window rectangle touched.
SDL_Rect convert(SDL_Surface* s, const uint8_t* pixels, int w, const KitRect& r) {
  if (dev.colTaps.filtered || dev.rowTaps.filtered) return convertAveraged(s, pixels, w, r);
  int bpp = s->format->BytesPerPixel;
  int dx0 = dev.colStart[r.x0], dx1 = dev.colStart[r.x1 + 1];
  int dy0 = dev.rowStart[r.y0], dy1 = dev.rowStart[r.y1 + 1];
  SDL_Rect out{dev.box.x + dx0, dev.box.y + dy0, dx1 - dx0, dy1 - dy0};
  if (out.w <= 0 || out.h <= 0) return out;
  auto* base = static_cast<uint8_t*>(s->pixels);
  size_t bytes = static_cast<size_t>(out.w) * bpp;
  for (int y = r.y0; y <= r.y1; ++y) {
    int rows = dev.rowStart[y + 1] - dev.rowStart[y];
    if (rows <= 0) continue;  // a smaller window skips some frame rows
    const uint8_t* src = pixels + static_cast<size_t>(y) * w;
    uint8_t* line = base + static_cast<size_t>(dev.box.y + dev.rowStart[y]) * s->pitch +
                    static_cast<size_t>(out.x) * bpp;
    const int* col = dev.colSource.data();
    if (bpp == 4) {
      auto* o = reinterpret_cast<uint32_t*>(line);
      for (int d = dx0; d < dx1; ++d) *o++ = dev.colours[src[col[d]]];
    } else {
      uint8_t* o = line;
      for (int d = dx0; d < dx1; ++d, o += bpp) storePixel(o, bpp, dev.colours[src[col[d]]]);
    }
    for (int k = 1; k < rows; ++k)
      std::memcpy(line + static_cast<size_t>(k) * s->pitch, line, bytes);
  }
  return out;
}

// Shape and showing take effect at once (an hourglass must appear before a long load);
// hiding waits for the next pump, so a hide-draw-show around each drawing never blinks.
void applyPointer(bool allowHide) {
  if (!dev.window || dev.displayLost) return;
  KitPointer p = kitPointer();
  if (p.shape != dev.shownShape) {
    if (p.shape == 8 && !dev.watch) dev.watch = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    SDL_Cursor* c = p.shape == 8 ? dev.watch : dev.arrow;
    if (c) SDL_SetCursor(c);
    dev.shownShape = p.shape;
    dev.pumpFirst = true;
  }
  int visible = p.visible ? 1 : 0;
  if (visible != dev.shownVisible && (visible || allowHide)) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    dev.shownVisible = visible;
    dev.pumpFirst = true;
  }
  dev.pointerChanged = visible != dev.shownVisible;
}

// Window coordinates to frame pixels through the letterbox (window units, not surface
// pixels, which differ on scaled displays).
void postMotion(int wx, int wy) {
  if (!dev.window || dev.modeW <= 0) return;
  int ww, wh;
  SDL_GetWindowSize(dev.window, &ww, &wh);
  Box b = fitBox(ww, wh);
  kitPostMouseMotion(sourceOf(wx - b.x, b.w, dev.modeW), sourceOf(wy - b.y, b.h, dev.modeH));
}

void postKeys(const KeyOut* out, int n) {
  for (int i = 0; i < n; ++i) kitPostKey(out[i].scan, out[i].mods, out[i].ch);
}

// Full screen through the window manager; with none running (a bare X server, a kiosk), the
// request would go unanswered while SDL drew for the screen's size into the unchanged window,
// so the window itself is made borderless and as large as the screen, and put back after.
void toggleFullscreen() {
  if (dev.ownFullscreen) {
    const SDL_Rect& r = dev.beforeFullscreen;
    SDL_SetWindowBordered(dev.window, SDL_TRUE);
    SDL_SetWindowSize(dev.window, r.w, r.h);
    SDL_SetWindowPosition(dev.window, r.x, r.y);
    dev.ownFullscreen = false;
  } else if ((SDL_GetWindowFlags(dev.window) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(dev.window, 0);
  } else if (windowManagerRunning()) {
    SDL_SetWindowFullscreen(dev.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_Rect& r = dev.beforeFullscreen;
    SDL_GetWindowPosition(dev.window, &r.x, &r.y);
    SDL_GetWindowSize(dev.window, &r.w, &r.h);
    SDL_Rect screen{0, 0, r.w, r.h};
    const int display = SDL_GetWindowDisplayIndex(dev.window);
    SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen);
    SDL_SetWindowBordered(dev.window, SDL_FALSE);
    SDL_SetWindowPosition(dev.window, screen.x, screen.y);
    SDL_SetWindowSize(dev.window, screen.w, screen.h);
    dev.ownFullscreen = true;
  }
  dev.repaintAll = true;
  dev.pumpFirst = true;
}

// Posted once: the program closes as for a window close, then reports the loss.
void noteDisplayLost() {
  static bool posted = false;
  dev.xConnection = -1;
  if (posted) return;
  posted = true;
  kitPostDisplayLost();
}

// One SDL event into the kit.
void handleEvent(const SDL_Event& e) {
  KeyOut out[8];
  switch (e.type) {
    case SDL_QUIT: kitPostClose(); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: kitPostClose(); break;
        // Showing a window also exposes it: the exposure alone repaints, once per batch.
        case SDL_WINDOWEVENT_SIZE_CHANGED: case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          dev.repaintAll = true;
          dev.awaitingExpose = false;
          break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      bool altEnter = (k.mod & KMOD_ALT) &&
                      (k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER);
      if (k.scancode == SDL_SCANCODE_F11 || altEnter) {  // the window's own keys
        if (!e.key.repeat && dev.window) toggleFullscreen();
        break;
      }
      postKeys(out, pairKeyDown(dev.keys, k.scancode, k.mod, k.sym, SDL_GetTicks(), out));
      dev.echoDue = true;
      break;
    }
    case SDL_TEXTINPUT:
      postKeys(out, pairText(dev.keys, e.text.text, out, 8));
      dev.echoDue = true;
      break;
    case SDL_MOUSEMOTION: postMotion(e.motion.x, e.motion.y); break;
    case SDL_MOUSEWHEEL: {
      // Turned towards the user is down a list, unless the system flips the direction.
      const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y;
      if (steps != 0) kitPostMouseWheel(steps);
      break;
    }
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: {
      int b = e.button.button;
      int button = b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : -1;
      if (button < 0) break;
      postMotion(e.button.x, e.button.y);
      kitPostMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    default: break;
  }
}

// Waits for the window system. On X11 an idle wait is a bare poll() of the server socket:
// SDL's own wait pumps several times per call, which at 125 idle polls a second costs most
// of a percent of a core. SDL waits instead when Xlib may hold events already read (after
// our own X calls), while a key waits for its text, and every eighth time, for the input
// method's messages, which come by another socket.
//
// Long waits sleep in poll() on the server socket and the signal pipe (limitWait says when).
void waitForEvents(uint32_t timeoutMs) {
  uint32_t audioDue = 0;
  if (dev.audio) {
    uint32_t off = SDL_GetTicks() - dev.toneOffSince;
    audioDue = dev.toneHz.load() != 0 || off >= audioIdleCloseMs ? kitIdleMaxMs
                                                                 : audioIdleCloseMs - off + 1;
  }
  const sdlrules::WaitLimit limit =
      sdlrules::limitWait(timeoutMs, dev.keys.pending, audioDue, dev.xConnection >= 0,
                         dev.awaitingExpose, exposeWaitMs, kitIdleMaxMs);
  timeoutMs = limit.ms;
  if (limit.onSocket) {
    // Pumped first, so that it does not sleep on an event Xlib has already read from the
    // socket; at rest this happens once per event and costs nothing.
    SDL_PumpEvents();
    dev.pumpFirst = false;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd p[2] = {{dev.xConnection, POLLIN, 0}, {closeSignalFd(), POLLIN, 0}};
    const int ms = timeoutMs == kitWaitForever ? -1 : static_cast<int>(timeoutMs);
    if (poll(p, closeSignalFd() >= 0 ? 2 : 1, ms) > 0 && (p[0].revents & POLLIN)) SDL_PumpEvents();
    return;
  }
  bool direct = dev.xConnection >= 0 && !dev.pumpFirst && !dev.keys.pending &&
                ++dev.directWaits % 8 != 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  if (!direct) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
    dev.pumpFirst = false;
    return;
  }
  pollfd p[2] = {{dev.xConnection, POLLIN, 0}, {closeSignalFd(), POLLIN, 0}};
  if (poll(p, closeSignalFd() >= 0 ? 2 : 1, static_cast<int>(timeoutMs)) > 0 &&
      (p[0].revents & POLLIN))
    SDL_PumpEvents();
}

}  // namespace

// The compose table the input method loads at start-up: only the sequences that give a
// character the program can show. The system's table for a UTF-8 locale has thousands of
// entries, and parsing it was half of the start-up's work; what it adds beyond these are
// characters outside ASCII, which the program refuses anyway. Dead keys of layouts such as
// US International still type their quote, accent or tilde followed by a space or twice.
constexpr const char* asciiCompose =
    "<dead_grave> <space> : \"`\"\n"
    "<dead_grave> <dead_grave> : \"`\"\n"
    "<dead_acute> <space> : \"'\"\n"
    "<dead_acute> <dead_acute> : \"'\"\n"
    "<dead_circumflex> <space> : \"^\"\n"
    "<dead_circumflex> <dead_circumflex> : \"^\"\n"
    "<dead_tilde> <space> : \"~\"\n"
    "<dead_tilde> <dead_tilde> : \"~\"\n"
    "<dead_diaeresis> <space> : \"\\\"\"\n"
    "<dead_diaeresis> <dead_diaeresis> : \"\\\"\"\n";

// A compose table of the user's own (XCOMPOSEFILE, ~/.XCompose) is left alone.
void useAsciiComposeTable() {
  if (std::getenv("XCOMPOSEFILE") != nullptr) return;
  const char* home = std::getenv("HOME");
  if (home != nullptr && access((std::string(home) + "/.XCompose").c_str(), F_OK) == 0) return;
  int fd = memfd_create("quillkey-compose", MFD_CLOEXEC);
  if (fd < 0) return;
  size_t n = std::strlen(asciiCompose);
  if (write(fd, asciiCompose, n) != static_cast<ssize_t>(n)) {
    close(fd);
    return;
  }
  // Kept open: the input method may be opened again with the window.
  setenv("XCOMPOSEFILE", ("/proc/self/fd/" + std::to_string(fd)).c_str(), 1);
}

// Signal handlers and the video subsystem; the arguments are the headless device's business.
//
// Only what the program uses is started: no session bus (SDL would connect to one for input
// methods and screen-saver inhibition, and without one libdbus forks a launcher), no
// screen-saver inhibition (the learner types, which keeps the screen awake anyway).
int deviceInit(int, char**) {
  installCloseSignals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  useAsciiComposeTable();
  // The window surface itself (X shared memory), not a GL texture behind it: no GL start-up,
  // far less memory, and a dirty rectangle goes straight to the screen.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "quillkey: no window system: %s\n", SDL_GetError());
    return kitErrDevice;
  }
  // With no display to reach, SDL falls through to a driver that draws nowhere: the program
  // would run unseen, holding the learner's files, until killed. Those drivers only when asked.
  if (!realVideoDriver(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"))) {
    std::fprintf(stderr, "quillkey: no window system: no display could be opened (DISPLAY=%s)\n",
                 std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
    SDL_Quit();
    return kitErrDevice;
  }
  dev.videoReady = true;
  return 0;
}

// Creates the window, or resizes it for a new mode; frames of any size are letterboxed.
int deviceOpen(int width, int height) {
  if (!dev.videoReady || width <= 0 || height <= 0) return kitErrDevice;
  const windowgeometry::Area place = windowFor(width);
  if (!dev.window) {
    dev.window = SDL_CreateWindow("Quillkey", place.x, place.y, place.w, place.h,
                                  SDL_WINDOW_RESIZABLE);
    if (!dev.window) {
      std::fprintf(stderr, "quillkey: cannot open a window: %s\n", SDL_GetError());
      return kitErrDevice;
    }
    SDL_SetWindowMinimumSize(dev.window, 160, 120);
    if (!dev.arrow) dev.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    dev.shownShape = dev.shownVisible = -1;
    dev.awaitingExpose = true;
    dev.openedAt = SDL_GetTicks();
    SDL_StartTextInput();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    dev.xConnection = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (SDL_GetWindowWMInfo(dev.window, &info) && info.subsystem == SDL_SYSWM_X11) {
      dev.xConnection = ConnectionNumber(info.info.x11.display);
      dev.xWindow = info.info.x11.window;
      dev.xDisplay = info.info.x11.display;
      watchX11(info.info.x11.display);
    }
#endif
  } else if ((SDL_GetWindowFlags(dev.window) & SDL_WINDOW_FULLSCREEN) == 0 && !dev.ownFullscreen) {
    SDL_SetWindowSize(dev.window, place.w, place.h);
    SDL_SetWindowPosition(dev.window, place.x, place.y);
  }
  dev.modeW = width, dev.modeH = height;
  dev.fbW = dev.fbH = 0;
  dev.repaintAll = true;
  dev.pumpFirst = true;
  applyPointer(true);
  return 0;
}

// Back to "text mode": the window goes; the pointer and the keys go with it.
void deviceClose() {
  if (!dev.window) return;
  forgetXPut();
  if (!dev.displayLost) {  // a lost display takes its window with it
    SDL_StopTextInput();
    SDL_DestroyWindow(dev.window);
  }
  dev.window = nullptr;
  dev.xConnection = -1;
  dev.xWindow = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  dev.xDisplay = nullptr;
#endif
  dev.ownFullscreen = false;
  dev.modeW = dev.modeH = dev.fbW = dev.fbH = dev.surfW = dev.surfH = 0;
  dev.keys = KeyPairing{};
}

// Converts the changed part (all of it after a palette change, resize or exposure) and
// sends just that rectangle to the screen.
//
// A new window is painted in full once it is exposed (the exposure would repaint it again),
// unless the exposure is slow to come (exposeWaitMs).
void devicePresent(const uint8_t* pixels, int width, int height, const uint8_t* palette,
                   const KitRect* dirty, int count, bool paletteChanged) {
  if (!dev.window || dev.displayLost || !pixels || width <= 0 || height <= 0) return;
  if (dev.awaitingExpose && SDL_GetTicks() - dev.openedAt < exposeWaitMs) {
    dev.repaintAll = true;
    return;
  }
  dev.awaitingExpose = false;
  SDL_Surface* s = SDL_GetWindowSurface(dev.window);
  if (!s || s->w <= 0 || s->h <= 0) return;
  bool all = dev.repaintAll || paletteChanged || width != dev.fbW || height != dev.fbH ||
             s->w != dev.surfW || s->h != dev.surfH || s->format->format != dev.surfFormat;
  constexpr int maxRects = sdlrules::maxPresentBoxes;
  KitRect parts[maxRects];
  int n = 0;
  if (all) {
    prepare(s, width, height, palette);
    dev.surfFormat = s->format->format;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    parts[n++] = KitRect{0, 0, width - 1, height - 1};
  } else {
    n = sdlrules::clipBoxes(dirty, count, width, height, parts, maxRects);
    if (n == 0) return;
  }
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  SDL_Rect touched[maxRects];
  int sent = 0;
  for (int i = 0; i < n; ++i) {
    SDL_Rect t = convert(s, pixels, width, parts[i]);
    if (t.w > 0 && t.h > 0) touched[sent++] = t;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (all) {
    SDL_UpdateWindowSurface(dev.window);
  } else if (sent > 0 && !putRects(s, touched, sent)) {
    SDL_UpdateWindowSurfaceRects(dev.window, touched, sent);
  }
  dev.repaintAll = false;
  dev.pumpFirst = true;
}

// Waits for the first event only when none is pending, then drains the queue into the kit.
void devicePump(uint32_t timeoutMs) {
  if (dev.displayLost) {  // nothing more comes from it; the close request is posted
    noteDisplayLost();
    return;
  }
  // A hide put off by the last drawing takes effect before a wait that may last.
  if (dev.pointerChanged) applyPointer(true);
  // One pump per call: SDL_PollEvent would pump the window system again for every event.
  if (timeoutMs > 0 && !closeSignalPending()) {
    waitForEvents(timeoutMs);
  } else {
    SDL_PumpEvents();
    dev.pumpFirst = false;
  }
  SDL_Event batch[16];
  int n;
  while ((n = SDL_PeepEvents(batch, 16, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    for (int i = 0; i < n; ++i) handleEvent(batch[i]);
  KeyOut out[1];
  postKeys(out, pairExpire(dev.keys, SDL_GetTicks(), out));
  if (closeSignalPending()) {
    clearCloseSignal();
    kitPostClose();
  }
  if (dev.displayLost) {
    noteDisplayLost();
    return;
  }
  if (dev.pointerChanged) applyPointer(true);
  // An exposed or resized window is repainted from the frame as it stands.
  if (dev.repaintAll && dev.window && kitScreen.pixels)
    devicePresent(kitScreen.pixels, kitScreen.width, kitScreen.height, kitScreen.palette,
                  nullptr, 0, true);
  bool quiet = dev.toneHz.load() == 0 && SDL_GetTicks() - dev.toneOffSince > audioIdleCloseMs;
  if (dev.audio && quiet) {
    SDL_CloseAudioDevice(dev.audio);
    dev.audio = 0;
  }
}

uint32_t deviceTicks() { return static_cast<uint32_t>(SDL_GetTicks64()); }

namespace {

// ALSA prints a page of its own errors on standard error when the machine has no sound card
// (SDL tries it after the sound servers). Its library is loaded first here and told to keep
// them to itself; SDL then loads the same library. Nothing happens where there is no ALSA.
void alsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}

void quietenAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(alsaSaysNothing);
  // Kept loaded: SDL's own handle to it would otherwise load it afresh, without the handler.
}

}  // namespace

int64_t deviceCalendarMs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Opens the audio device on the first tone; without one the tone is silence.
void deviceTone(uint16_t hertz) {
  if (hertz == 0) {
    if (dev.toneHz.exchange(0) != 0) dev.toneOffSince = SDL_GetTicks();
    return;
  }
  if (!dev.audio && !dev.audioUnavailable) {
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // about 12 ms: a 20 ms beep still sounds as one
    want.callback = fillAudio;
    quietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
      dev.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!dev.audio) {
      dev.audioUnavailable = true;  // asked once; silence from now on
      std::fprintf(stderr, "quillkey: no sound device, the beeps are silent\n");
      return;
    }
    dev.sampleRate = have.freq;
    SDL_PauseAudioDevice(dev.audio, 0);
  }
  if (dev.audio) dev.toneHz.store(hertz);
}

// The kit's pointer state changed: the shape and showing now, hiding at the next pump.
void devicePointerChanged() {
  dev.pointerChanged = true;
  applyPointer(false);
}

// Puts the real pointer on frame pixel (x, y), only while the window has the focus.
void deviceWarpPointer(int x, int y) {
  if (!dev.window || dev.displayLost || dev.modeW <= 0) return;
  if ((SDL_GetWindowFlags(dev.window) & SDL_WINDOW_INPUT_FOCUS) == 0) return;
  int ww, wh;
  SDL_GetWindowSize(dev.window, &ww, &wh);
  Box b = fitBox(ww, wh);
  SDL_WarpMouseInWindow(dev.window, b.x + columnFor(x, b.w, dev.modeW),
                        b.y + columnFor(y, b.h, dev.modeH));
  dev.pumpFirst = true;
}

// The keymap SDL reports for the physical key: a dead key or a key without a character of its
// own comes as a scan-code keycode, which names no character.
uint32_t deviceKeyChar(uint8_t pcScan) {
  if (pcScan == 0) return 0;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const SDL_Scancode code = static_cast<SDL_Scancode>(sc);
    if (!isTypingKey(code) || pcScanCode(code) != pcScan) continue;
    const SDL_Keycode key = SDL_GetKeyFromScancode(code);
    return (key & SDLK_SCANCODE_MASK) != 0 || key < 0x20 ? 0 : static_cast<uint32_t>(key);
  }
  return 0;
}

void deviceShutdown() {
  if (dev.audio) SDL_CloseAudioDevice(dev.audio);
  dev.audio = 0;
  deviceClose();
  if (dev.arrow && !dev.displayLost) SDL_FreeCursor(dev.arrow);
  if (dev.watch && !dev.displayLost) SDL_FreeCursor(dev.watch);
  dev.arrow = dev.watch = nullptr;
  // After a lost display, closing it would only talk to a connection that is gone.
  if (dev.videoReady && !dev.displayLost) SDL_Quit();
  dev.videoReady = false;
}

void deviceShowMessage(const char* text) {
  // Works without SDL_Init and without our window; with no display it fails and says nothing.
  // A display that went away was most likely closed on purpose: no box waits for a click.
  if (dev.displayLost) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quillkey", text, nullptr);
}

// The desktop keeps no log beside the error box, and saves straight into the learner's folder.
void deviceLogError(const char*) {}
void deviceFilesSaved() {}

