// SPDX-License-Identifier: GPL-3.0-or-later
// The replay script: what a scripted user does, line by line.
//
//   wait MS             nothing happens for MS milliseconds
//   gap MS              the pause after every key or click from here on (150 at the start)
//   key NAME [xN]       one key, or N presses of it: a printable character as itself (a, A,
//                       !), or Esc Enter Backspace Tab Space Insert Delete Home End PageUp
//                       PageDown Up Down Left Right F1..F10; Shift+, Ctrl+, Alt+ may prefix it
//   type TEXT           every character of the rest of the line, one key each (one step)
//   move X Y            the pointer to world position X, Y (0..1024 x 0..768)
//   click X Y [right]   move there, press, release 50 ms later
//   wheel N             turn the mouse wheel N steps (positive towards the user, down a list)
//   snap FILE.png       the screen as the program shows it, once it has read what came before
//   close               the user closes the window
//   date YYYY-MM-DD HH:MM  the calendar (UTC) reads this from here on, going on with the clock
//   keyboard FILE.kbd   the system's keyboard from here on, a layout file: its keymap is what
//                       the program finds, and every key pressed gives its character (dead
//                       keys composed, as a window system does)
//   press [Shift+][AltGr+]SCAN [xN]  the physical key of a PC scan code (hexadecimal), with
//                       the character the system's keyboard gives it
//   # ...               a comment; blank lines are ignored
//
// Parsing is pure: text in, steps out, so every rule can be checked without a program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ReplayOp { Wait, Gap, Key, Move, Click, Wheel, Snap, Close, Date, Keyboard };

struct ReplayStep {
  ReplayOp op = ReplayOp::Wait;
  int line = 0;          // source line, for messages
  uint32_t ms = 0;       // Wait, Gap
  uint32_t repeat = 1;   // Key: presses of it (of `text`: one per character), each followed by the gap
  uint8_t pcScan = 0;    // Key: the physical key,
  uint16_t mods = 0;     //   the modifiers held,
  uint8_t ch = 0;        //   and the character the US layout gives (0 for none)
  int x = 0, y = 0;      // Move, Click: world units
  int button = 0;        // Click: 0 left, 1 right
  int steps = 0;         // Wheel
  std::string file;      // Snap, Keyboard
  bool physical = false; // Key from `press`: the character comes from the system's keyboard
  int64_t epochMs = 0;   // Date: milliseconds since 1970-01-01 00:00 UTC
  std::string text;      // Key from `type`: the characters, typed in turn (the key fields
                         // give the first)
};

constexpr uint32_t replayDefaultGapMs = 150;
// The calendar of a replay before any `date` line: 2026-01-01 00:00 UTC, so that the files a
// run writes are the same every time.
constexpr int64_t replayDefaultEpochMs = 1767225600000;
constexpr uint32_t replayClickHoldMs = 50;
constexpr int replayWorldWidth = 1024, replayWorldHeight = 768;
// A snapshot waits for the program to settle, but never longer than this.
constexpr uint32_t replaySnapGiveUpMs = 10000;
// The longest a script may run in its own time: its waits, its gaps, its clicks and its
// snapshots at their longest. Half the 32-bit millisecond clock, so that the program's own
// delays on top of it cannot wrap the clock either.
constexpr uint32_t replayMaxScriptMs = 0x7FFFFFFFu;

// Parses a whole script. `key ... xN` comes out as one Key step with `repeat` N; `type` as
// one Key step with its text and a `repeat` of one per character. On a bad line returns -1 and sets *error to "LINE: what is
// wrong" (steps up to there are kept); bytes of the script quoted in it are escaped.
int16_t parseReplayScript(const std::string& text, std::vector<ReplayStep>* steps,
                          std::string* error);

// Reads a script file whole. -1 with *error ("cannot read the script PATH: why") when it
// cannot be opened, is a directory, or a read fails.
int16_t readReplayScript(const std::string& path, std::string* text, std::string* error);

// The key of press number `press` (from 0) of a Key step: pcScan, mods and ch of *key set.
void replayKeyPress(const ReplayStep& step, uint32_t press, ReplayStep* key);

// World units of the script to framebuffer pixels of a mode: round(v * size / world size).
int replayToPixels(int v, int size, int worldSize);
