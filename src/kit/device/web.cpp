// SPDX-License-Identifier: GPL-3.0-or-later
// Browser device: a <canvas> in a page, the page's keyboard and mouse, a Web Audio square tone,
// the learner's folder in the browser's storage.
//
// Platform: a browser, built with Emscripten against its HTML5 API and Asyncify;
//   web/quillkey-web.js is the JavaScript half (canvas, audio, storage, waiting) and
//   web/index.html the page (the one-tab lock, the learner's folder, closing).
// Presenting: each changed box is converted through the palette into RGBA and put on the
//   canvas with putImageData; the canvas has the mode's size and is scaled to the page in a
//   centred 4:3 box (the window device's rule) with sharp pixels.
// Waiting: a wait with nothing pending returns to the browser (Asyncify) until an event or its
//   timeout, so the page runs nothing between events; there is no animation-frame loop.
// Time: the clock stands still while the page is hidden (another tab): the learner is away,
//   as in a pause, and Guided shows its pause cover on the return.
// Limitations: the pointer cannot be moved by the program (browsers forbid it); the tone
//   sounds only after the learner's first key or click; the window's close is the page's
//   pagehide (closing or reloading the tab).
// Dependencies: Emscripten's HTML5 API, the JavaScript library above, the kit's device
//   entry points.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "kit/device/device.h"
#include "kit/device/web_keys.h"
#include "kit/kit_internal.h"

// The JavaScript half (web/quillkey-web.js).
extern "C" {
void qk_web_open(int width, int height);
void qk_web_close();
void qk_web_put(const uint8_t* rgba, int x, int y, int width, int height);
void qk_web_wait(int ms);  // -1: until an event; 0: only lets the page run
void qk_web_wake();
void qk_web_tone(int hertz);
void qk_web_cursor(int shape, int visible);
void qk_web_store();
void qk_web_log(const char* line);
void qk_web_message(const char* text);
void qk_web_fullscreen();
void qk_web_ended();
void qk_web_canvas_box(double* box);  // left, top, width, height in CSS pixels
// The canvas in the page; copyX, copyY > 0: shown smoothly from a copy at those factors.
void qk_web_layout(int x, int y, int width, int height, int copyX, int copyY);
int qk_web_page_width();
int qk_web_page_height();
int qk_web_key_char(const char* code);  // the layout map's character of a key, 0 when none
}

namespace {

using sdlrules::KeyOut;

struct WebDevice {
  int modeW = 0, modeH = 0;
  bool open = false;
  bool repaintAll = true;
  bool arrived = false;     // an event came since the last pump
  bool closing = false;     // no wait returns to the browser any more: the save runs through
  double lastYield = 0;
  uint32_t colours[256] = {};
  std::vector<uint32_t> rgba;
  sdlrules::KeyPairing keys;
  int shownShape = -1, shownVisible = -1;
  double wheelPixels = 0;   // turned but not yet a whole step (touchpads send small deltas)
  double hiddenSince = -1;  // the page was hidden then (-1: it is visible)
  double hiddenMs = 0;      // the time the page has been hidden, which the clock leaves out
};
WebDevice dev;

// Long work without a wait still lets the page run this often, so it never freezes.
constexpr double yieldEveryMs = 50;

void arrived() {
  dev.arrived = true;
  qk_web_wake();
}

// The character each physical key gave without modifiers: the keyboard's own word on its
// layout, where the browser has no layout map.
uint32_t learnedKeyChars[128] = {};
void learnKeyChar(const EmscriptenKeyboardEvent* e) {
  if (e->shiftKey || e->ctrlKey || e->altKey || e->metaKey || !webkeys::isCharacter(e->key)) return;
  const uint8_t scan = sdlrules::pcScanCode(webkeys::scancodeOf(e->code));
  size_t at = 0;
  const uint32_t c =
      nextUtf8(reinterpret_cast<const uint8_t*>(e->key), std::strlen(e->key), at);
  if (scan != 0 && scan < 128 && c >= 0x20) learnedKeyChars[scan] = c;
}

// Cmd (Meta) with a key is the system's or the browser's shortcut, never a keystroke.
bool isSystemShortcut(const EmscriptenKeyboardEvent* e) { return e->metaKey; }

// While an exercise is typed, the browser's find (Ctrl+F), address bar (Ctrl+L) and bookmark
// (Ctrl+D) would take the learner out of it: the press stays the program's.
bool keptFromBrowserWhileTyping(const EmscriptenKeyboardEvent* e) {
  if (!kitTyping().running || !e->ctrlKey || e->altKey) return false;
  return std::strcmp(e->code, "KeyF") == 0 || std::strcmp(e->code, "KeyL") == 0 ||
         std::strcmp(e->code, "KeyD") == 0;
}

// Tab moves between the page's buttons while no exercise is typed (no screen of the program
// reads it; an exercise refuses it with its beep).
bool tabIsThePage(const EmscriptenKeyboardEvent* e) {
  return !kitTyping().running && std::strcmp(e->code, "Tab") == 0;
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
  if (isSystemShortcut(e) || tabIsThePage(e)) return EM_FALSE;
  learnKeyChar(e);
  const bool altEnter = e->altKey && (std::strcmp(e->code, "Enter") == 0 ||
                                      std::strcmp(e->code, "NumpadEnter") == 0);
  if (std::strcmp(e->code, "F11") == 0 || altEnter) {  // the page's own keys
    if (!e->repeat) qk_web_fullscreen();
    return EM_TRUE;
  }
  KeyOut out[2];
  const int n = webkeys::keyDown(dev.keys, e->code, e->key, e->shiftKey, e->ctrlKey,
                                 e->altKey, out);
  for (int i = 0; i < n; ++i) kitPostKey(out[i].scan, out[i].mods, out[i].ch);
  if (n > 0) arrived();
  return keptFromBrowserWhileTyping(e) || webkeys::preventsDefault(e->code, e->ctrlKey, e->metaKey)
             ? EM_TRUE
             : EM_FALSE;
}

// Page coordinates to frame pixels through the letterbox the canvas is drawn in.
void postMotion(double clientX, double clientY) {
  if (!dev.open) return;
  double box[4];
  qk_web_canvas_box(box);
  const int w = static_cast<int>(std::lround(box[2])), h = static_cast<int>(std::lround(box[3]));
  if (w <= 0 || h <= 0) return;
  kitPostMouseMotion(
      sdlrules::sourceOf(static_cast<int>(std::floor(clientX - box[0])), w, dev.modeW),
      sdlrules::sourceOf(static_cast<int>(std::floor(clientY - box[1])), h, dev.modeH));
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (!dev.open) return EM_FALSE;
  postMotion(e->clientX, e->clientY);
  if (type != EMSCRIPTEN_EVENT_MOUSEMOVE) {
    const int button = e->button == 0 ? 0 : e->button == 2 ? 1 : -1;
    if (button >= 0) kitPostMouseButton(button, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
  }
  arrived();
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

// The wheel in steps of a mouse's notch (100 pixels, 3 lines), positive towards the user:
// down a list, as the window device reads it.
EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void*) {
  if (!dev.open) return EM_FALSE;
  const double perUnit = e->deltaMode == DOM_DELTA_LINE   ? 100.0 / 3
                         : e->deltaMode == DOM_DELTA_PAGE ? 100
                                                          : 1;
  dev.wheelPixels += e->deltaY * perUnit;
  const int steps = static_cast<int>(dev.wheelPixels / 100);
  if (steps != 0) {
    dev.wheelPixels -= steps * 100.0;
    kitPostMouseWheel(steps);
    arrived();
  }
  return EM_TRUE;
}

// The canvas in the centred 4:3 box of the page, as the window device fills its window, at a
// whole scale factor where one nearly fills it.
void layout() {
  const sdlrules::Box b = sdlrules::fitBox(qk_web_page_width(), qk_web_page_height());
  const sdlrules::Scaled s = sdlrules::sharpScale(b, dev.modeW, dev.modeH);
  qk_web_layout(s.box.x, s.box.y, s.box.w, s.box.h, s.copyX, s.copyY);
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
  layout();
  arrived();
  return EM_FALSE;
}

// Hidden: the clock stops. Back: Guided's exercise is paused as by its own key, so the learner
// finds the cover and starts again when ready.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  const double now = emscripten_get_now();
  if (e->hidden && dev.hiddenSince < 0) {
    dev.hiddenSince = now;
  } else if (!e->hidden && dev.hiddenSince >= 0) {
    dev.hiddenMs += now - dev.hiddenSince;
    dev.hiddenSince = -1;
    if (const uint16_t pause = kitTyping().pauseKey) kitPostKeystroke(pause);
    arrived();
  }
  return EM_FALSE;
}

void applyPointer() {
  const KitPointer p = kitPointer();
  const int visible = p.visible ? 1 : 0;
  if (p.shape == dev.shownShape && visible == dev.shownVisible) return;
  dev.shownShape = p.shape, dev.shownVisible = visible;
  qk_web_cursor(p.shape, visible);
}

}  // namespace

// The page's close (pagehide) and the one-tab lock's loss, from the JavaScript half.
extern "C" EMSCRIPTEN_KEEPALIVE void qk_web_close_request() {
  dev.closing = true;
  kitPostClose();
  arrived();
}

int deviceInit(int, char**) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, onKeyDown);
  emscripten_set_mousedown_callback("#screen", nullptr, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(window, nullptr, EM_TRUE, onMouse);
  emscripten_set_mousemove_callback(window, nullptr, EM_TRUE, onMouse);
  emscripten_set_wheel_callback("#screen", nullptr, EM_TRUE, onWheel);
  emscripten_set_resize_callback(window, nullptr, EM_FALSE, onResize);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                           [](int, const EmscriptenFullscreenChangeEvent*,
                                              void*) -> EM_BOOL {
                                             layout();
                                             return EM_FALSE;
                                           });
  EmscriptenVisibilityChangeEvent shown{};
  if (emscripten_get_visibility_status(&shown) == EMSCRIPTEN_RESULT_SUCCESS && shown.hidden)
    dev.hiddenSince = emscripten_get_now();  // opened in a tab behind
  dev.lastYield = emscripten_get_now();
  return 0;
}

int deviceOpen(int width, int height) {
  if (width <= 0 || height <= 0) return kitErrDevice;
  dev.modeW = width, dev.modeH = height;
  dev.open = true;
  dev.repaintAll = true;
  dev.shownShape = dev.shownVisible = -1;
  qk_web_open(width, height);
  layout();
  applyPointer();
  return 0;
}

void deviceClose() {
  if (!dev.open) return;
  dev.open = false;
  dev.keys = sdlrules::KeyPairing{};
  qk_web_close();
}

// Converts the changed boxes (everything after a palette change or a new mode) and puts each
// on the canvas.
void devicePresent(const uint8_t* pixels, int width, int height, const uint8_t* palette,
                   const KitRect* dirty, int count, bool paletteChanged) {
  if (!dev.open || !pixels || width <= 0 || height <= 0) return;
  const bool all = dev.repaintAll || paletteChanged || width != dev.modeW || height != dev.modeH;
  constexpr int maxRects = sdlrules::maxPresentBoxes;
  KitRect parts[maxRects];
  int n = 0;
  if (all) {
    if (width != dev.modeW || height != dev.modeH) deviceOpen(width, height);
    for (int i = 0; i < 256; ++i)  // RGBA bytes in memory order
      dev.colours[i] = 0xFF000000u | static_cast<uint32_t>(palette[3 * i + 2]) << 16 |
                       static_cast<uint32_t>(palette[3 * i + 1]) << 8 | palette[3 * i];
    parts[n++] = KitRect{0, 0, width - 1, height - 1};
  } else {
    n = sdlrules::clipBoxes(dirty, count, width, height, parts, maxRects);
  }
  for (int i = 0; i < n; ++i) {
    const KitRect& r = parts[i];
    const int w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
    dev.rgba.resize(static_cast<size_t>(w) * h);
    uint32_t* out = dev.rgba.data();
    for (int y = r.y0; y <= r.y1; ++y) {
      const uint8_t* row = pixels + static_cast<size_t>(y) * width;
      for (int x = r.x0; x <= r.x1; ++x) *out++ = dev.colours[row[x]];
    }
    qk_web_put(reinterpret_cast<const uint8_t*>(dev.rgba.data()), r.x0, r.y0, w, h);
  }
  dev.repaintAll = false;
}

// Events reach the kit as they come (the page calls in while the program waits); a pump with
// nothing new waits in the browser for the next one or for the timeout.
void devicePump(uint32_t timeoutMs) {
  applyPointer();
  const double now = emscripten_get_now();
  if (dev.closing) {
    // Closing: the program runs on to its save without giving the page back, since the page
    // may be going away.
  } else if (timeoutMs > 0 && !dev.arrived) {
    qk_web_wait(timeoutMs == kitWaitForever ? -1 : static_cast<int>(timeoutMs));
    dev.lastYield = emscripten_get_now();
  } else if (now - dev.lastYield >= yieldEveryMs) {
    qk_web_wait(0);
    dev.lastYield = emscripten_get_now();
  }
  dev.arrived = false;
  applyPointer();
  if (dev.repaintAll && dev.open && kitScreen.pixels)
    devicePresent(kitScreen.pixels, kitScreen.width, kitScreen.height, kitScreen.palette,
                  nullptr, 0, true);
}

int64_t deviceCalendarMs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

uint32_t deviceTicks() {
  const double now = emscripten_get_now();
  const double away = dev.hiddenMs + (dev.hiddenSince >= 0 ? now - dev.hiddenSince : 0);
  return static_cast<uint32_t>(static_cast<uint64_t>(now - away));
}

void deviceTone(uint16_t hertz) { qk_web_tone(hertz); }

void devicePointerChanged() { applyPointer(); }

void deviceWarpPointer(int, int) {}  // a page cannot move the pointer

// The system's keyboard as the page learns it: what a key typed without modifiers gave, else
// the browser's layout map, else the US keyboard's character.
uint32_t deviceKeyChar(uint8_t pcScan) {
  if (pcScan < 128 && learnedKeyChars[pcScan] != 0) return learnedKeyChars[pcScan];
  if (const char* code = webkeys::codeOfScan(pcScan)) {
    if (const int c = qk_web_key_char(code)) return static_cast<uint32_t>(c);
  }
  const LayoutKey* k = layoutKey(usKeyLayout(), pcScan);
  return k != nullptr ? unicodeFromCp437(k->ch[layerPlain]) : 0;
}

void deviceShutdown() {
  deviceTone(0);
  deviceClose();
  qk_web_ended();
}

void deviceShowMessage(const char* text) { qk_web_message(text); }

void deviceLogError(const char* line) { qk_web_log(line); }

void deviceFilesSaved() { qk_web_store(); }
