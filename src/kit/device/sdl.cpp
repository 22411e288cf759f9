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
#include "kit/kit_internal.h"

// ---- the device ------------------------------------------------------------------------------
// Xlib names a type Font, as the kit does; only the socket of the connection is needed here.
#define Font XlibFont
#include <SDL2/SDL_syswm.h>
#undef Font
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

// A window for the mode: its 4:3 picture scaled by the largest whole factor the desktop holds.
void windowSizeFor(int w, int h, int* ww, int* wh) {
  (void)h;  // every mode is shown at 4:3
  int pw = w, ph = w * 3 / 4;
  SDL_Rect usable{0, 0, pw, ph};
  int display = dev.window ? SDL_GetWindowDisplayIndex(dev.window) : 0;
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0)
    usable = SDL_Rect{0, 0, pw, ph};
  int k = 1;
  while ((k + 1) * pw <= usable.w && (k + 1) * ph <= usable.h - 64) ++k;  // room for a title bar
  *ww = k * pw, *wh = k * ph;
}

// Rebuilds the colour table and, when the surface or the frame changed size, the scale maps.
void prepare(SDL_Surface* s, int w, int h, const uint8_t* palette) {
  for (int i = 0; i < 256; ++i)
    dev.colours[i] = SDL_MapRGB(s->format, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  if (w == dev.fbW && h == dev.fbH && s->w == dev.surfW && s->h == dev.surfH) return;
  dev.fbW = w, dev.fbH = h, dev.surfW = s->w, dev.surfH = s->h;
  dev.box = fitBox(s->w, s->h);
  dev.colStart.resize(w + 1);
  dev.rowStart.resize(h + 1);
  dev.colSource.resize(dev.box.w);
  for (int x = 0; x <= w; ++x) dev.colStart[x] = firstShowing(x, dev.box.w, w);
  for (int y = 0; y <= h; ++y) dev.rowStart[y] = firstShowing(y, dev.box.h, h);
  for (int d = 0; d < dev.box.w; ++d) dev.colSource[d] = sourceOf(d, dev.box.w, w);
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

// Converts frame rectangle r into the surface; each frame row is converted once and copied
// to the window rows that repeat it. Returns the window rectangle touched.
SDL_Rect convert(SDL_Surface* s, const uint8_t* pixels, int w, const KitRect& r) {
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
  if (!dev.window) return;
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

void toggleFullscreen() {
  bool on = (SDL_GetWindowFlags(dev.window) & SDL_WINDOW_FULLSCREEN) == 0;
  SDL_SetWindowFullscreen(dev.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  dev.repaintAll = true;
  dev.pumpFirst = true;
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
      break;
    }
    case SDL_TEXTINPUT: postKeys(out, pairText(dev.keys, e.text.text, out, 8)); break;
    case SDL_MOUSEMOTION: postMotion(e.motion.x, e.motion.y); break;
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
  dev.videoReady = true;
  return 0;
}

// Creates the window, or resizes it for a new mode; frames of any size are letterboxed.
int deviceOpen(int width, int height) {
  if (!dev.videoReady || width <= 0 || height <= 0) return kitErrDevice;
  int ww, wh;
  windowSizeFor(width, height, &ww, &wh);
  if (!dev.window) {
    dev.window = SDL_CreateWindow("Quillkey", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww,
                                  wh, SDL_WINDOW_RESIZABLE);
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
    if (SDL_GetWindowWMInfo(dev.window, &info) && info.subsystem == SDL_SYSWM_X11)
      dev.xConnection = ConnectionNumber(info.info.x11.display);
#endif
  } else if ((SDL_GetWindowFlags(dev.window) & SDL_WINDOW_FULLSCREEN) == 0) {
    SDL_SetWindowSize(dev.window, ww, wh);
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
  SDL_StopTextInput();
  SDL_DestroyWindow(dev.window);
  dev.window = nullptr;
  dev.xConnection = -1;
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
  if (!dev.window || !pixels || width <= 0 || height <= 0) return;
  if (dev.awaitingExpose && SDL_GetTicks() - dev.openedAt < exposeWaitMs) {
    dev.repaintAll = true;
    return;
  }
  dev.awaitingExpose = false;
  SDL_Surface* s = SDL_GetWindowSurface(dev.window);
  if (!s || s->w <= 0 || s->h <= 0) return;
  bool all = dev.repaintAll || paletteChanged || width != dev.fbW || height != dev.fbH ||
             s->w != dev.surfW || s->h != dev.surfH || s->format->format != dev.surfFormat;
  constexpr int maxRects = 8;
  KitRect parts[maxRects];
  int n = 0;
  if (all) {
    prepare(s, width, height, palette);
    dev.surfFormat = s->format->format;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    parts[n++] = KitRect{0, 0, width - 1, height - 1};
  } else {
    for (int i = 0; i < count; ++i) {
      const KitRect& d = dirty[i];
      KitRect r{d.x0 < 0 ? 0 : d.x0, d.y0 < 0 ? 0 : d.y0, d.x1 >= width ? width - 1 : d.x1,
                d.y1 >= height ? height - 1 : d.y1};
      if (r.x1 < r.x0 || r.y1 < r.y0) continue;
      if (n == maxRects) {  // more than the kit keeps: the last box takes the rest
        KitRect& l = parts[n - 1];
        l = KitRect{l.x0 < r.x0 ? l.x0 : r.x0, l.y0 < r.y0 ? l.y0 : r.y0,
                    l.x1 > r.x1 ? l.x1 : r.x1, l.y1 > r.y1 ? l.y1 : r.y1};
      } else {
        parts[n++] = r;
      }
    }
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
  } else if (sent > 0) {
    SDL_UpdateWindowSurfaceRects(dev.window, touched, sent);
  }
  dev.repaintAll = false;
  dev.pumpFirst = true;
}

// Waits for the first event only when none is pending, then drains the queue into the kit.
void devicePump(uint32_t timeoutMs) {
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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
      dev.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!dev.audio) {
      dev.audioUnavailable = true;  // asked once; silence from now on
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
  if (!dev.window || dev.modeW <= 0) return;
  if ((SDL_GetWindowFlags(dev.window) & SDL_WINDOW_INPUT_FOCUS) == 0) return;
  int ww, wh;
  SDL_GetWindowSize(dev.window, &ww, &wh);
  Box b = fitBox(ww, wh);
  SDL_WarpMouseInWindow(dev.window, b.x + columnFor(x, b.w, dev.modeW),
                        b.y + columnFor(y, b.h, dev.modeH));
  dev.pumpFirst = true;
}

void deviceShutdown() {
  if (dev.audio) SDL_CloseAudioDevice(dev.audio);
  dev.audio = 0;
  deviceClose();
  if (dev.arrow) SDL_FreeCursor(dev.arrow);
  if (dev.watch) SDL_FreeCursor(dev.watch);
  dev.arrow = dev.watch = nullptr;
  if (dev.videoReady) SDL_Quit();
  dev.videoReady = false;
}

void deviceShowMessage(const char* text) {
  // Works without SDL_Init and without our window; with no display it fails and says nothing.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quillkey", text, nullptr);
}

