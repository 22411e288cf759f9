// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics kit: display modes, an 8-bit framebuffer with a 256-entry palette, world
// coordinates, pen and shapes, ROM-font text, bitmap fonts, off-screen images, GIF pictures,
// resource libraries, effects, keys, mouse, timer and tone.
//
// Everything here is portable; the only code that touches the outside world lives behind
// kit/device/device.h and is linked in once per program (SDL window or headless replay).
//
// Conventions
// - Every operation that can fail returns a 16-bit result: 0, or one of the negative codes
//   below. Bad arguments never write outside the framebuffer or an image.
// - Shapes take world units while world mode is on (setWorldMode 1), display pixels otherwise.
//   Text positions of bitmap fonts, image copies and mouse positions are always display pixels.
// - Palette entries are 8-bit red, green, blue (0..255), 768 bytes for 256 entries.
// - Rectangles given as corners are inclusive: (x0, y0) to (x1, y1) covers both corners.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Coordinates are 16-bit; sums of them are worked out in int and narrowed back here.
inline int16_t s16(int v) { return static_cast<int16_t>(v); }

// ---- result codes ------------------------------------------------------------------------
// Library codes (resource library reader)
constexpr int16_t kitErrOpen = -1;           // file or member cannot be opened
constexpr int16_t kitErrRead = -3;           // read or seek error
constexpr int16_t kitErrNotLibrary = -12;    // bad handle kind, wrong magic, no "MZ"
constexpr int16_t kitErrNotFound = -14;      // member not found
constexpr int16_t kitErrClose = -33;         // close failed
constexpr int16_t kitErrBeyondMember = -35;  // read offset beyond the member's end
constexpr int16_t kitErrDirIndex = -999;     // directory index beyond the count
// General kit codes
constexpr int16_t kitErrBadArg = -20;        // an argument is out of range
constexpr int16_t kitErrDisplayType = -21;   // display type not supported
constexpr int16_t kitErrNoGraphics = -22;    // the call needs graphics mode
constexpr int16_t kitErrBadImage = -23;      // image record not valid
constexpr int16_t kitErrDevice = -24;        // the window or device could not be opened
constexpr int16_t kitErrGif = -25;           // GIF data broken, too large, or not a GIF
constexpr int16_t kitErrNoMemory = -26;      // allocation failed
constexpr int16_t kitErrTextWindow = -27;    // text window negative or reversed
// Font codes
constexpr int16_t kitErrBadFont = -1000;     // member is not a valid font
constexpr int16_t kitErrNoFont = -1001;      // no valid current font / record not a font
constexpr int16_t kitErrCharRange = -1002;   // character outside the font
constexpr int16_t kitErrRotation = -1003;    // rotation request that cannot be met
constexpr int16_t kitErrTextLength = -1005;  // text too long for wrapping

// ---- display ---------------------------------------------------------------------------
// The 26 supported display types (see verifyDisplayType) map to these framebuffers:
//   1024x768x256: 40 26 28 29 30 35     800x600x256: 39 13 27 21 25 34
//   640x480x256:  37 12 17 20 24 33     800x600x16:  38 10 14 18 22 31
//   640x480x16:   7                     640x350x16:  5
int16_t queryVesa();                       // 0: a VESA BIOS answers (always here)
int16_t selectChipset(int16_t chipset);
int16_t verifyDisplayType(int16_t type);   // 0 for a supported type, else kitErrDisplayType
int16_t setDisplayType(int16_t type);      // chooses the mode used by setGraphicsMode(1)
int16_t getDisplayType();
int16_t setGraphicsMode(int16_t mode);     // 1: open the framebuffer (window), 0: back to text
                                           // kitErrDevice / kitErrNoMemory when 1 cannot open
int16_t isGraphicsMode();                  // 1 in graphics mode, 0 in text mode
// Shows text in a system message box when the device has one (the window device); for a
// message that must reach a user with no terminal. Always 0.
int16_t showSystemMessage(const char* text);
int16_t setBlitOption(int16_t option);
int16_t getActivePage();                   // always 0: one page
int16_t getPaletteType(int16_t type);      // 3 EGA, 4 16-colour VGA, 5 256 colours; or < 0
// rgb holds `count` entries for first..first+count-1; entries beyond the mode's colours are
// left out.
int16_t setDisplayPalette(const uint8_t* rgb, int16_t first = 0, int16_t count = 256);
int16_t getDisplayPalette(uint8_t* rgb);   // 768 bytes out
int16_t clearDisplay(int16_t colour, int16_t page);
int16_t getMaxX();                         // highest pixel column (639 at 640x480)
int16_t getMaxY();
int16_t getMaxColour();                    // 15 or 255
int16_t setAspect(int16_t percent);        // pixel aspect for circles (100 square, 137 EGA)
// The standard 16 colours the kit starts with in entries 0..15, and their names.
extern const uint8_t kitStandardPalette[16 * 3];
enum KitColour : int16_t {
  kitBlack = 0, kitBlue = 1, kitGreen = 2, kitCyan = 3, kitRed = 4, kitMagenta = 5,
  kitBrown = 6, kitLightGrey = 7, kitDarkGrey = 8, kitLightBlue = 9, kitLightGreen = 10,
  kitLightCyan = 11, kitLightRed = 12, kitLightMagenta = 13, kitYellow = 14, kitWhite = 15,
};

// ---- world coordinates -----------------------------------------------------------------
// Rounding rule: conversions scale by the pixel count of the viewport (x1 - x0 + 1) over the
// world extent (x1 - x0) and round to the nearest whole unit, halves upward. So at 640 pixels
// across a 1024-unit world, displayToWorldX(320) = 512 and worldToDisplayX(1024) = 640.
int16_t setViewport(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
int16_t getViewport(int16_t* x0, int16_t* y0, int16_t* x1, int16_t* y1);
int16_t setWorld(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
int16_t getWorld(int16_t* x0, int16_t* y0, int16_t* x1, int16_t* y1);
int16_t setWorldMode(int16_t on);
int16_t getWorldMode();
int16_t setWorldInvertY(int16_t on);       // 1: y grows upwards
int16_t worldToDisplayX(int16_t wx);
int16_t worldToDisplayY(int16_t wy);
int16_t displayToWorldX(int16_t px);
int16_t displayToWorldY(int16_t py);

// ---- pen -------------------------------------------------------------------------------
constexpr int16_t kitReplace = 0;
constexpr int16_t kitXor = 3;
int16_t setColour(int16_t colour);
int16_t getColour();
int16_t setBackColour(int16_t colour);
int16_t getBackColour();
int16_t setWriteMode(int16_t mode);        // 0 replace, 3 exclusive-or
int16_t getWriteMode();
// Patterns (8x8, aligned to the screen): 0 solid, 1 horizontal lines, 2 vertical lines,
// 3 rising and 4 falling diagonals, 5 grid, 6 half tone, 7 sparse dots. Opaque styles paint the
// pattern's gaps in the back colour; transparent ones leave them alone.
int16_t setFillStyle(int16_t pattern, int16_t colour, int16_t transparent);  // pattern 0 solid
int16_t getFillStyle(int16_t* pattern, int16_t* colour, int16_t* transparent);

// ---- shapes (world units in world mode) --------------------------------------------------
// Styles: 1 outline in the pen colour, 2 filled with the fill style, 3 both. In exclusive-or
// mode every pixel of a shape is written exactly once per style part, so a filled rectangle
// followed by its outline inverts the inside and leaves the border as it was.
int16_t moveTo(int16_t x, int16_t y);
int16_t getPosition(int16_t* x, int16_t* y);
int16_t drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1);  // leaves the pen at x1, y1
int16_t drawRect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t style);
int16_t drawFramedRect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t style,
                       int16_t topLeft, int16_t bottomRight);
int16_t drawFramedSquare(int16_t x, int16_t y, int16_t side, int16_t style, int16_t topLeft,
                         int16_t bottomRight);
// A black one-pixel ring, then `width` pixel rings light at the top and left and dark at the
// bottom and right (swapped when pressed), the inside filled with the fill style.
int16_t drawBevelBox(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t light,
                     int16_t dark, int16_t width, int16_t pressed);
int16_t drawCircle(int16_t x, int16_t y, int16_t radius, int16_t style);
int16_t drawPolygon(int16_t count, const int16_t* xy, int16_t style);  // count (x, y) pairs
int16_t floodFill(int16_t x, int16_t y, int16_t borderColour);  // fills with the fill style

// ---- ROM-font text (code page 437, 8 pixels wide) ----------------------------------------
constexpr int16_t kitRom8x14 = 2;
constexpr int16_t kitRom8x8 = 3;
constexpr int16_t kitRom8x16 = 6;
int16_t setRomFont(int16_t size, int16_t transparent);
int16_t getRomFont(int16_t* size, int16_t* transparent);
int16_t setTextJustify(int16_t horizontal, int16_t vertical);  // 1 left/top, 2 centre, 4 right/bottom
int16_t getTextJustify(int16_t* horizontal, int16_t* vertical);
int16_t drawRomText(const char* text);     // at the pen, pen colour; back colour when opaque;
                                           // the pen does not move
// Glyph rows of character ch in the 8-pixel-wide ROM set of the given height (8, 14 or 16):
// one byte per row, most significant bit leftmost. nullptr for another height.
const uint8_t* romGlyph(int16_t height, uint8_t ch);

// ---- off-screen images (display pixels) ------------------------------------------------
constexpr uint16_t kitImageMagic = 0xCA20;
constexpr int16_t kitImageOneBit = 6;      // display type argument for one-bit images
struct KitImage {
  uint16_t magic;     // kitImageMagic while valid
  int16_t type;       // display type it was made for, or kitImageOneBit
  int16_t width;
  int16_t height;
  int32_t stride;     // bytes per row
  uint8_t* pixels;    // colour indexes, or one bit per pixel (MSB leftmost) for one-bit images
};
int16_t createImage(int16_t memKind, KitImage* image, int16_t displayType, int16_t width,
                    int16_t height);       // pixels cleared to 0
int16_t destroyImage(KitImage* image);
// Copies the screen rectangle into the image at (ix, iy); clipped to both.
int16_t copyScreenToImage(KitImage* image, int16_t ix, int16_t iy, int16_t x0, int16_t y0,
                          int16_t x1, int16_t y1, int16_t page);
// Copies the image from (sx, sy) into the screen rectangle; the rectangle is an upper bound:
// what is copied is clipped to the image, the rectangle and the framebuffer. Honours the
// write mode (replace or exclusive-or). A one-bit image paints its set bits in the pen colour
// and the others in the back colour.
int16_t copyImageToScreen(const KitImage* image, int16_t sx, int16_t sy, int16_t x0, int16_t y0,
                          int16_t x1, int16_t y1, int16_t page);

// ---- effects ---------------------------------------------------------------------------
constexpr int16_t kitFadeOut = 1000;
constexpr int16_t kitFadeIn = 1001;
struct KitEffectImage {
  uint16_t magic;     // kitImageMagic while valid
  int16_t width;
  int16_t height;
  int16_t keyColour;  // pixels of this colour are transparent when shown
  uint8_t* pixels;
};
int16_t setEffect(int16_t effect);                     // 7: slide wipe
int16_t setEffectGrain(int16_t gx, int16_t gy, int16_t step);
int16_t getEffectGrain(int16_t* gx, int16_t* gy, int16_t* step);
int16_t setEffectDelay(int16_t delay, int16_t extra);
int16_t clearWithEffect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t colour,
                        int16_t direction);            // pixels; plays over a fraction of a second
// Effect 7 wipes in bands of the grain (times its step): direction 1 left to right, 2 top to
// bottom, 3 right to left, 4 bottom to top. Other effects clear at once.
int16_t setKeyColour(int16_t colour);
int16_t createEffectImage(const KitImage* source, KitEffectImage* out);
int16_t showEffectImage(const KitEffectImage* image, int16_t x, int16_t y, int16_t page);
int16_t destroyEffectImage(KitEffectImage* image);
// Fades entries first..first+count-1 from the palette to black (kitFadeOut) or from black to
// the palette (kitFadeIn); the display palette ends exactly at black or at `rgb` (laid out as
// for setDisplayPalette). Step 1 takes about 0.4 s; a larger step is faster.
int16_t fadePalette(const uint8_t* rgb, int16_t first, int16_t count, int16_t step,
                    int16_t direction);

// ---- time and random -------------------------------------------------------------------
// Waiting: a program that waits for input in a polled loop and neither draws nor reads the
// clock is taken to be at rest after a few polls, and then sleeps until an event comes (no
// wake-ups at all). A program that reads the clock wakes at least every 100 ms, unless it
// says with setWakeTime when it next needs to run.
int16_t initTimer(int16_t mode);           // 1 restarts the millisecond timer
uint32_t readTimer();                      // milliseconds since the last restart
// Moves the last restart ms later, so that readTimer leaves out a time the clock stood still
// (a paused exercise). Always 0.
int16_t holdTimer(uint32_t ms);
// The date and time: milliseconds since 1970-01-01 00:00 UTC, as the device's calendar says.
int64_t readCalendarMs();
// Both delays end early when a close is pending (isCloseRequested) or arrives: 1 then, 0 when
// the whole time has passed. delayMs also ends early with 1 on an Escape in the queue while
// setEscapeAbortsDelay(1) is in force; the Escape stays queued.
int16_t delayMs(uint32_t ms);
int16_t setEscapeAbortsDelay(int16_t on);  // returns the previous setting
int16_t waitMs(uint32_t ms);               // Escape does not end it; a close does
// Until readTimer() reaches timerMs, the program's input polls with nothing pending wait at
// most until then (an event still ends them at once), however often the program reads the
// clock: a loop that shows a clock once a second sets the next second and wakes once a
// second instead of ten times. A time that has passed clears it; a new call replaces it.
// Always 0.
int16_t setWakeTime(uint32_t timerMs);
int16_t seedRandom(uint16_t seed);
uint16_t randomBelow(uint16_t n);          // 0..n-1; 0 when n is 0

// ---- keyboard --------------------------------------------------------------------------
struct KeyLayout;
// The layout the kit types by itself from the physical keys (practising one keyboard on
// another); nullptr, the start, takes the characters the window system gives. The layout
// must stay valid while it is set.
void setTypingLayout(const KeyLayout* layout);
// The character (a code point) the system's own layout gives a physical key without a
// modifier, by its PC scan code; 0 when unknown or a dead key.
uint32_t getSystemKeyChar(uint8_t pcScan);
// Keystroke codes are scan code x 256 + character, as the PC BIOS gave them.
constexpr uint16_t kitModShift = 1;
constexpr uint16_t kitModCtrl = 2;
constexpr uint16_t kitModAlt = 4;
constexpr uint16_t kitModAltGr = 8;  // the right Alt as AltGr: a layer of characters, not Alt
// The keystrokes the program tells apart by name.
constexpr uint16_t kitKeyEnter = 0x1C0D;
constexpr uint16_t kitKeyEscape = 0x011B;
constexpr uint16_t kitKeyBackspace = 0x0E08;
constexpr uint16_t kitKeyTab = 0x0F09;
constexpr uint16_t kitKeySpace = 0x3920;
constexpr uint16_t kitKeyUp = 0x4800;
constexpr uint16_t kitKeyDown = 0x5000;
constexpr uint16_t kitKeyLeft = 0x4B00;
constexpr uint16_t kitKeyRight = 0x4D00;
constexpr uint16_t kitKeyHome = 0x4700;
constexpr uint16_t kitKeyEnd = 0x4F00;
constexpr uint16_t kitKeyPageUp = 0x4900;
constexpr uint16_t kitKeyPageDown = 0x5100;
constexpr uint16_t kitKeyInsert = 0x5200;
constexpr uint16_t kitKeyDelete = 0x5300;
constexpr uint16_t kitKeyF1 = 0x3B00;
constexpr uint16_t kitKeyF2 = 0x3C00;
// Pure mapping from a physical key (PC set-1 scan code), modifiers and the character the
// user's layout produced (0 when none) to the BIOS keystroke code; 0 for a key that gives none.
uint16_t biosKeystroke(uint8_t pcScan, uint16_t mods, uint8_t layoutChar);
int16_t isKeyWaiting();                    // 1 when a keystroke waits; presents, pumps events
// Waits for and removes the next keystroke. While a close is pending and no keystroke is
// queued it returns 0 at once (keys typed before the close are still read first).
uint16_t readKey();
uint16_t readKeyEcho();                    // readKey; the character is echoed in text mode only
// The next keystroke already queued, left there; 0 when none. Never presents, pumps or waits:
// a delay sees Escape without taking it, and an error box drops only a key already typed.
uint16_t peekKey();
// Shows what has been drawn so far at once, without reading input or waiting: an echo goes
// out before the rest of the pass is drawn. Always 0.
int16_t presentFrame();
int16_t isCloseRequested();                // 1 after the window was closed or a signal came
// While the learner types an exercise (running 1): the keystroke that pauses it, 0 where none
// does. A device whose program can be left without a close (a page in a hidden tab) posts it
// when the learner comes back, and keeps its host's shortcuts from the keys meanwhile.
// Returns the pause key set before.
uint16_t setTypingExercise(int16_t running, uint16_t pauseKey);
int16_t isDisplayLost();                   // 1 after the window or its display went away

// ---- mouse (display pixels) ------------------------------------------------------------
int16_t initMouse();                       // 0 when a mouse is present
int16_t setMouseVisible(int16_t on);
int16_t showMouseCursor(int16_t on);       // nested: every hide (0) needs a show (1)
// Buttons held: bit 0 left, bit 1 right. Presents, pumps events and, when nothing is pending,
// waits one idle poll (so a loop watching the buttons sleeps; a program at rest, see
// "Waiting" above, sleeps there until the next event). getMousePosition and isKeyWaiting
// (with no key queued) wait the same way.
int16_t getMouseButtons();
// The buttons held as the last poll left them (bit 0 left, bit 1 right), without presenting,
// pumping or waiting: for a loop that has just read a key and must echo it at once. A press
// shows here once any poll (a key or mouse query, a delay) has delivered it.
int16_t peekMouseButtons();
// Presses of `button` (1 left, 2 right) counted on release since the last call, and the
// position of the last one.
int16_t getButtonPresses(int16_t button, int16_t* count, int16_t* x, int16_t* y);
// The wheel steps turned since the last call (positive towards the user), then forgotten.
int16_t readMouseWheel();
int16_t getMousePosition(int16_t* x, int16_t* y);  // clamped to the mouse bounds
int16_t setMousePosition(int16_t x, int16_t y);
int16_t setMouseBounds(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
int16_t setMouseCursor(int16_t shape, int16_t colour);  // 0 arrow, 8 hourglass
int16_t setEventCapture(int16_t on);
int16_t clearEvents();
int16_t stopMouse();

// ---- speaker ---------------------------------------------------------------------------
int16_t startTone(uint16_t hertz);         // never blocks; silence without an audio device
int16_t stopTone();

// ---- resource libraries ----------------------------------------------------------------
constexpr int16_t kitLibraryEntrySize = 26;
struct LibraryEntry {
  char name[13];      // the 12-character stored name ("INFO    .INI"), NUL added
  uint32_t offset;    // absolute file offset of the first byte
  uint32_t size;
  uint16_t date;      // DOS date and time
  uint16_t time;
};
// A handle is open only after a successful openLibrary: one that was never opened (zeroed,
// as `LibraryHandle h{}` or a zeroed record holding one, leaves it) or was closed is refused
// by every call with kitErrNotLibrary. openLibrary on a handle that is still open closes its
// file first. Kind 0 (plain files of the working directory, each file a member) must be
// asked for with openLibrary(0, ...).
constexpr uint32_t kitLibraryOpenMagic = 0x4B4C4942u;
struct LibraryHandle {
  uint32_t magic;     // kitLibraryOpenMagic while open
  int16_t kind;       // 0 plain files, 1 library file, 2 library appended to an executable; -1 closed
  char fileName[65];
  std::FILE* file;
  uint16_t count;
  uint32_t base;
  int32_t firstCached;
  int32_t current;
  int32_t capacity;   // entries the cache holds
  uint8_t* cache;
  int32_t lastFound;
  char pattern[12];
  uint8_t internalCache[6 * kitLibraryEntrySize];
};
int16_t openLibrary(int16_t kind, const char* fileName, LibraryHandle* handle, uint8_t* cache,
                    uint16_t cacheSize);
int16_t closeLibrary(LibraryHandle* handle);
int16_t findLibraryMember(LibraryHandle* handle, const char* name, LibraryEntry* entry,
                          int16_t mode);
// Positions the library file at the member's first byte for sequential reads (through
// handle->file) without disturbing find-next; fills entry.
int16_t openLibraryMember(LibraryHandle* handle, const char* name, LibraryEntry* entry);
// Bytes read (0..count), or a negative code.
int32_t readLibraryMember(LibraryHandle* handle, const char* name, uint32_t offset,
                          uint16_t count, void* buffer);

// Writing a library (the content tool's packer and the learner's own texts). A member: its
// 12-character stored name ("INFO    .INI"), its bytes, its DOS date and time.
struct LibraryMemberSource {
  char stored[12];
  const uint8_t* bytes;
  uint32_t size;
  uint16_t date, time;
};
// The whole library file in out: 0, or kitErrBadArg for more than 65535 members or a file
// that would pass 4 GiB.
int16_t buildLibrary(const LibraryMemberSource* members, size_t count, std::vector<uint8_t>& out);
// The 12-character stored name of an 8.3 name, as the reader matches it ("info.ini" ->
// "INFO    .INI").
void libraryStoredName(const char* name, char out[12]);
// A file time (seconds since 1970) as DOS packs a local date ((year - 1980) << 9 | month << 5
// | day) and time (hour << 11 | minute << 5 | seconds / 2); clamped to 1980..2107.
void dosDateTime(int64_t mtime, uint16_t* date, uint16_t* time);

// ---- bitmap fonts ----------------------------------------------------------------------
constexpr uint16_t kitFontMagic = 0xCA10;
constexpr int16_t kitFaceBold = 0x01;
constexpr int16_t kitFaceUnderline = 0x04;
constexpr int16_t kitFaceFixed = 0x10;
constexpr int16_t kitFaceTransparent = 0x20;
struct Font {
  uint16_t magic;     // kitFontMagic while valid
  int16_t kind;       // 0 file font, 1 built from the ROM characters
  int16_t first, last, height, ascent, descent, nominalWidth;
  int32_t stripWidth;
  int16_t alignH, alignV, foreground, background, rotation, face, writeMode;
  int16_t underlineOffset, fixedAdvance, spacing;
  KitImage glyphs;    // one-bit strip, each glyph on a byte boundary
  int32_t* positions; // 257 entries
  int16_t* widths;    // 256 entries
};
int16_t loadLibraryFont(int16_t memKind, LibraryHandle* library, const char* member, Font* font);
int16_t makeRomFont(int16_t memKind, int16_t size, Font* font);
// A copy of an upright font drawn turned by rotation quarter turns counter-clockwise
// (1..3), with parts of its
// own. out may be source itself: its old parts are then freed once the copy is made (on a
// failure source is left as it was).
int16_t makeRotatedFont(const Font* source, int16_t rotation, int16_t memKind, Font* out);
int16_t freeFont(Font* font);
int16_t selectFont(Font* font);
int16_t setTextColour(int16_t foreground, int16_t background);
int16_t setTextAlign(int16_t horizontal, int16_t vertical);  // h 1/2/4; v 8 top 4 mid 2 base 1 bottom
int16_t setTextFace(int16_t bits);
int16_t setTextWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t getTextWindow(int16_t* x1, int16_t* y1, int16_t* x2, int16_t* y2);
int16_t drawText(const char* text, int16_t x, int16_t y);
int16_t drawChar(uint8_t ch, int16_t x, int16_t y);
int16_t measureText(const char* text);
int16_t measureChar(uint8_t ch);
int16_t fontHeight();
int16_t drawWrappedText(const char* text, int16_t* x, int16_t* y, int16_t* firstLineLength,
                        int16_t* charsPlaced, int16_t lineSpacing);

// ---- GIF pictures ----------------------------------------------------------------------
constexpr int16_t kitGifMaxSide = 2048;
int16_t readGifInfo(LibraryHandle* library, const char* member, int16_t* width, int16_t* height);
// The palette prepared for the display type: 16-colour types take the picture's first 16
// entries, 256-colour types all 256; the rest of the 768 bytes is zero.
int16_t readGifPalette(LibraryHandle* library, const char* member, uint8_t* rgb,
                       int16_t displayType);
int16_t loadGif(int16_t memKind, LibraryHandle* library, const char* member, KitImage* image,
                int16_t displayType);
int16_t freePicture(KitImage* image);
