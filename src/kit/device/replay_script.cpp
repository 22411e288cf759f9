// SPDX-License-Identifier: GPL-3.0-or-later
// The replay script parser (the format is described in replay_script.h).
#include "kit/device/replay_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit_internal.h"

namespace {

// Turns script text into a list of steps in one pass. Each line is split into a verb and its
// arguments, checked, and appended as one step, or as one step per character for typed text. Key
// names and characters are resolved to a scan code, modifiers and a character during parsing, so a
// bad key is reported with its line number. The parser carries the current gap and the time spent
// from line to line and stops at the first error. Reading the file is a separate step that only
// delivers the bytes.
constexpr long maxRepeat = 10000;
// One day, 86400000 ms, for a single wait or gap. The total is limited separately: 24 such waits
// make 2073600000 ms and pass, a 25th goes over replayMaxScriptMs.
constexpr long maxMs = 24L * 3600 * 1000;

struct NamedKey {
  const char* name;
  uint8_t scan;
  uint8_t ch;
};
// The key that types `code` (its scan code is the physical key's).
constexpr NamedKey typing(const char* name, uint16_t code) {
  return {name, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)};
}
constexpr NamedKey namedKeys[] = {
    typing("Esc", kitKeyEscape),   typing("Enter", kitKeyEnter),
    typing("Backspace", kitKeyBackspace), typing("Tab", kitKeyTab),
    typing("Space", kitKeySpace),  typing("Insert", kitKeyInsert),
    typing("Delete", kitKeyDelete), typing("Home", kitKeyHome),
    typing("End", kitKeyEnd),      typing("PageUp", kitKeyPageUp),
    typing("PageDown", kitKeyPageDown), typing("Up", kitKeyUp),
    typing("Down", kitKeyDown),    typing("Left", kitKeyLeft),
    typing("Right", kitKeyRight),
    {"F1", 0x3B, 0},        {"F2", 0x3C, 0},        {"F3", 0x3D, 0},
    {"F4", 0x3E, 0},        {"F5", 0x3F, 0},        {"F6", 0x40, 0},
    {"F7", 0x41, 0},        {"F8", 0x42, 0},        {"F9", 0x43, 0},
    {"F10", 0x44, 0},
};

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t b = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

// A whole decimal number in [lo, hi].
bool number(const std::string& s, long lo, long hi, long* out) {
  // Nine digits at most, so strtol cannot overflow even a 32-bit long. Leading zeros count towards
  // the nine; signs fail the digit test.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A character typed on the US layout: its key and whether Shift goes with it.
bool printableKey(uint8_t c, ReplayStep* step) {
  uint8_t scan;
  bool shift;
  // The range is tested first, so control bytes and bytes above 0x7E never reach the layout
  // lookup.
  if (c < 0x20 || c > 0x7E || !kitUsLayoutKey(c, &scan, &shift)) return false;
  step->pcScan = scan;
  // Overwrites the modifiers, so keyByName has to add its prefixes afterwards.
  step->mods = shift ? kitModShift : 0;
  step->ch = c;
  return true;
}

// Peels modifier prefixes off the front in whatever order they come, then looks up what is left as
// one character or a named key. "Ctrl+Shift+a" collects both modifiers and leaves "a"; a bare
// "Shift+" is not peeled and fails as an unknown name.
bool keyByName(std::string name, ReplayStep* step) {
  uint16_t mods = 0;
  for (;;) {
    // "Shift++" is Shift with the plus key, so a prefix needs something after it.
    if (name.size() > 6 && name.compare(0, 6, "Shift+") == 0) {
      mods |= kitModShift, name.erase(0, 6);
    } else if (name.size() > 5 && name.compare(0, 5, "Ctrl+") == 0) {
      mods |= kitModCtrl, name.erase(0, 5);
    } else if (name.size() > 4 && name.compare(0, 4, "Alt+") == 0) {
      mods |= kitModAlt, name.erase(0, 4);
    } else {
      break;
    }
  }
  bool found = false;
  if (name.size() == 1) {
    found = printableKey(static_cast<uint8_t>(name[0]), step);
  } else {
    for (const NamedKey& k : namedKeys) {
      if (name == k.name) {
        step->pcScan = k.scan;
        step->ch = k.ch;
        step->mods = 0;
        found = true;
        break;
      }
    }
  }
  if (!found) return false;
  // Added to what the character itself needs: "Ctrl+A" ends up with Ctrl and Shift, because A is a
  // shifted key.
  step->mods |= mods;
  if (mods & (kitModCtrl | kitModAlt)) {
    // Tested before Shift, so Ctrl+Shift+a has no character either. With Shift alone, keys whose
    // code is below 0x20, such as Tab and Enter, keep the one from the table.
    step->ch = 0;  // those combinations type no character
  } else if ((mods & kitModShift) && step->ch >= 0x20) {
    // Shift+a types what the key gives with Shift on the US layout: A.
    step->ch = static_cast<uint8_t>(biosKeystroke(step->pcScan, kitModShift, 0) & 0xFF);
  }
  return true;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// "YYYY-MM-DD" and "HH:MM" of a real date from 1970 on, as milliseconds since the epoch.
bool parseDateTime(const std::string& date, const std::string& time, int64_t* epochMs) {
  auto digits = [](const std::string& s, size_t from, size_t n, int* out) {
    int v = 0;
    for (size_t i = from; i < from + n; ++i) {
      if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 5 ||
      time[2] != ':' || !digits(date, 0, 4, &y) || !digits(date, 5, 2, &mo) ||
      !digits(date, 8, 2, &d) || !digits(time, 0, 2, &h) || !digits(time, 3, 2, &mi))
    return false;
  static const int monthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59)
    return false;
  *epochMs = ((daysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000;
  return true;
}

std::string at(int line, const std::string& what) { return std::to_string(line) + ": " + what; }

// Script text in a message, in quotes: anything but printable ASCII as \xNN, so that a stray
// byte cannot reach the terminal; a long word is cut.
std::string quoted(const std::string& s) {
  // Counts bytes of the script, not of the output, where an escaped byte takes four characters.
  // Exactly 40 bytes are shown without the dots.
  constexpr size_t shown = 40;
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == shown) {
      out += "...";
      break;
    }
    auto c = static_cast<unsigned char>(s[i]);
    // The quote and the backslash are escaped too, so the closing quote and a \x sequence cannot
    // be confused with script text.
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// One line of a script, split: its verb, and either its words (a word starting with # ends
// them, except the key name of `key #`) or, for `type`, the rest of the line as written after
// the one separator following the verb.
struct ScriptLine {
  std::string verb;
  std::vector<std::string> args;
  std::string rest;
};

// False for a blank line and a comment.
bool splitLine(std::string raw, ScriptLine* out) {
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  const std::string body = trim(raw);
  if (body.empty() || body[0] == '#') return false;
  const size_t cut = body.find_first_of(" \t");
  *out = ScriptLine{};
  out->verb = body.substr(0, cut);
  if (cut == std::string::npos) return true;
  const std::string after = raw.substr(raw.find(out->verb) + out->verb.size());
  if (out->verb == "type") {
    out->rest = after.substr(1);
    return true;
  }
  for (const std::string& w : words(after)) {
    if (w[0] == '#' && !(out->verb == "key" && out->args.empty())) break;
    out->args.push_back(w);
  }
  return true;
}

// What the lines so far leave for the next: the gap after each key, and the script's own time
// at its longest.
struct ParseState {
  uint32_t gap = replayDefaultGapMs;
  uint64_t spent = 0;
};

// Each verb fills its step (and the state) from its line: "" or what is wrong with the line.
using VerbParser = std::string (*)(const ScriptLine&, ParseState&, ReplayStep&);

std::string parseWaitOrGap(const ScriptLine& l, ParseState& state, ReplayStep& step) {
  long ms = 0;
  if (l.args.size() != 1 || !number(l.args[0], 0, maxMs, &ms))
    return l.verb + " needs one number of milliseconds";
  step.op = l.verb == "wait" ? ReplayOp::Wait : ReplayOp::Gap;
  step.ms = static_cast<uint32_t>(ms);
  if (step.op == ReplayOp::Wait)
    state.spent += step.ms;
  else
    state.gap = step.ms;
  return "";
}

std::string parseKey(const ScriptLine& l, ParseState& state, ReplayStep& step) {
  std::vector<std::string> args = l.args;
  long repeat = 1;
  if (args.size() == 2 && args[1].size() > 1 && args[1][0] == 'x' &&
      number(args[1].substr(1), 1, maxRepeat, &repeat)) {
    args.pop_back();
  }
  if (args.size() != 1) return "key needs one key name, optionally followed by xN";
  if (!keyByName(args[0], &step)) return "unknown key " + quoted(args[0]);
  step.op = ReplayOp::Key;
  step.repeat = static_cast<uint32_t>(repeat);
  state.spent += static_cast<uint64_t>(state.gap) * step.repeat;
  return "";
}

std::string parseType(const ScriptLine& l, ParseState& state, ReplayStep& step) {
  const std::string& text = l.rest;
  if (text.empty()) return "type needs some text";
  // One step for the whole line, its keys worked out as they are pressed: a step per
  // character would cost a hundred times the script's size.
  for (size_t i = 0; i < text.size(); ++i) {
    ReplayStep k;
    if (!printableKey(static_cast<uint8_t>(text[i]), &k))
      return "type can only type printable US-keyboard characters, not " +
             quoted(text.substr(i, 1));
  }
  step.op = ReplayOp::Key;
  step.text = text;
  step.repeat = static_cast<uint32_t>(text.size());
  replayKeyPress(step, 0, &step);
  state.spent += static_cast<uint64_t>(state.gap) * text.size();
  return "";
}

std::string parseMoveOrClick(const ScriptLine& l, ParseState& state, ReplayStep& step) {
  const std::vector<std::string>& args = l.args;
  const bool click = l.verb == "click";
  const bool right = click && args.size() == 3 && args[2] == "right";
  const bool left = click && args.size() == 3 && args[2] == "left";
  long x = 0, y = 0;
  if ((args.size() != 2 && !right && !left) || !number(args[0], 0, replayWorldWidth, &x) ||
      !number(args[1], 0, replayWorldHeight, &y))
    return l.verb + " needs X (0..1024) and Y (0..768)" +
           (click ? std::string(", optionally right") : "");
  step.op = click ? ReplayOp::Click : ReplayOp::Move;
  step.x = static_cast<int>(x);
  step.y = static_cast<int>(y);
  step.button = right ? 1 : 0;
  if (click) state.spent += replayClickHoldMs + state.gap;
  return "";
}

std::string parseWheel(const ScriptLine& l, ParseState& state, ReplayStep& step) {
  const std::vector<std::string>& args = l.args;
  const bool down = args.size() == 1 && !args[0].empty() && args[0][0] != '-';
  long n = 0;
  if (args.size() != 1 || !number(down ? args[0] : args[0].substr(1), 1, 100, &n))
    return "wheel needs a number of steps, -100..100 and not 0";
  step.op = ReplayOp::Wheel;
  step.steps = static_cast<int>(down ? n : -n);
  state.spent += state.gap;
  return "";
}

std::string parseSnap(const ScriptLine& l, ParseState& state, ReplayStep& step) {
  const std::vector<std::string>& args = l.args;
  if (args.size() != 1 || args[0].size() < 5 ||
      args[0].compare(args[0].size() - 4, 4, ".png") != 0)
    return "snap needs one file name ending in .png";
  step.op = ReplayOp::Snap;
  step.file = args[0];
  state.spent += replaySnapGiveUpMs;
  return "";
}

std::string parseDate(const ScriptLine& l, ParseState&, ReplayStep& step) {
  if (l.args.size() != 2 || !parseDateTime(l.args[0], l.args[1], &step.epochMs))
    return "date needs a date and a time, YYYY-MM-DD HH:MM (UTC)";
  step.op = ReplayOp::Date;
  return "";
}

// A physical key by its scan code: [Shift+][AltGr+]SCAN [xN].
std::string parsePress(const ScriptLine& l, ParseState& state, ReplayStep& step) {
  std::vector<std::string> args = l.args;
  long repeat = 1;
  if (args.size() == 2 && args[1].size() > 1 && args[1][0] == 'x' &&
      number(args[1].substr(1), 1, maxRepeat, &repeat)) {
    args.pop_back();
  }
  std::string name = args.size() == 1 ? args[0] : "";
  uint16_t mods = 0;
  for (bool more = true; more;) {
    more = false;
    if (name.compare(0, 6, "Shift+") == 0) mods |= kitModShift, name.erase(0, 6), more = true;
    if (name.compare(0, 6, "AltGr+") == 0) mods |= kitModAltGr, name.erase(0, 6), more = true;
  }
  char* end = nullptr;
  const unsigned long scan = name.empty() ? 0 : std::strtoul(name.c_str(), &end, 16);
  if (args.size() != 1 || name.empty() || *end != '\0' || scan == 0 || scan > 0x58)
    return "press needs a scan code (hexadecimal), optionally Shift+ AltGr+ before it and xN "
           "after it";
  step.op = ReplayOp::Key;
  step.physical = true;
  step.pcScan = static_cast<uint8_t>(scan);
  step.mods = mods;
  step.repeat = static_cast<uint32_t>(repeat);
  state.spent += static_cast<uint64_t>(state.gap) * step.repeat;
  return "";
}

std::string parseKeyboard(const ScriptLine& l, ParseState&, ReplayStep& step) {
  if (l.args.size() != 1) return "keyboard needs the path of a layout file";
  step.op = ReplayOp::Keyboard;
  step.file = l.args[0];
  return "";
}

std::string parseClose(const ScriptLine& l, ParseState&, ReplayStep& step) {
  if (!l.args.empty()) return "close takes no arguments";
  step.op = ReplayOp::Close;
  return "";
}

struct Verb {
  const char* name;
  VerbParser parse;
};
const Verb verbs[] = {
    {"wait", parseWaitOrGap}, {"gap", parseWaitOrGap},     {"key", parseKey},
    {"type", parseType},      {"move", parseMoveOrClick}, {"click", parseMoveOrClick},
    {"wheel", parseWheel},    {"snap", parseSnap},         {"date", parseDate},
    {"close", parseClose},    {"press", parsePress},       {"keyboard", parseKeyboard},
};

// One line into its step: "" or what is wrong with it.
std::string parseLine(const ScriptLine& l, ParseState& state, ReplayStep& step) {
  for (const Verb& v : verbs)
    if (l.verb == v.name) return v.parse(l, state, step);
  return "unknown command " + quoted(l.verb);
}

}  // namespace

void replayKeyPress(const ReplayStep& step, uint32_t press, ReplayStep* key) {
  if (step.text.empty()) {
    key->pcScan = step.pcScan, key->mods = step.mods, key->ch = step.ch;
    key->physical = step.physical;
    return;
  }
  printableKey(static_cast<uint8_t>(step.text[press % step.text.size()]), key);
}

int replayToPixels(int v, int size, int worldSize) {
  if (worldSize <= 0) return 0;
  // Widened before multiplying so that the product cannot overflow int. Adding half the divisor
  // rounds: 1 of 1024 on 640 pixels is (640 + 512) / 1024 = 1. The far edge, 1024, gives 640, one
  // past the last column.
  long long p = static_cast<long long>(v) * size;
  return static_cast<int>((p + worldSize / 2) / worldSize);
}

int16_t parseReplayScript(const std::string& text, std::vector<ReplayStep>* steps,
                          std::string* error) {
  ParseState state;
  size_t pos = 0;
  for (int line = 1; pos <= text.size(); ++line) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string raw = text.substr(pos, end - pos);
    pos = end + 1;
    ScriptLine l;
    if (!splitLine(raw, &l)) continue;
    ReplayStep step;
    step.line = line;
    const std::string wrong = parseLine(l, state, step);
    if (!wrong.empty()) {
      *error = at(line, wrong);
      return -1;
    }
    steps->push_back(step);
    // The device keeps time in 32-bit milliseconds; a script longer than its share of them is
    // refused rather than left to wrap the clock.
    if (state.spent > replayMaxScriptMs) {
      *error = at(line, "the script's waits, gaps, clicks and snapshots pass " +
                            std::to_string(replayMaxScriptMs) + " ms (about 24 days) here");
      return -1;
    }
  }
  return 0;
}

// Collects the bytes until read returns 0, so short reads are fine and the size need not be known.
// If the open fails *text is untouched; if a read fails it holds what came before.
int16_t readReplayScript(const std::string& path, std::string* text, std::string* error) {
  auto failed = [&](int err) {
    *error = "cannot read the script " + path + ": " + std::strerror(err);
    return int16_t{-1};
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  text->clear();
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before it got data, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {  // a directory gives EISDIR here
      // Saved first because close may change errno.
      int err = errno;
      ::close(fd);
      return failed(err);
    }
    if (n == 0) break;
    text->append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}
