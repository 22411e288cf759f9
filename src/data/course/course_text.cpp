// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/course/course_text.h"

#include <cstring>

#include "kit/layout.h"

namespace {

// Serves both byte vectors and strings. A CR is dropped only at the end of a line; one elsewhere
// stays in the text.
template <typename Text>
std::vector<std::string> linesOf(const Text& text) {
  std::vector<std::string> lines;
  std::string line;
  for (auto b : text) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool dosNameChar(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  // strchr also finds the terminating NUL of its list, so a NUL in the name has to be refused
  // apart.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

}  // namespace

std::vector<std::string> splitLines(const std::vector<uint8_t>& text) { return linesOf(text); }
std::vector<std::string> splitLines(const std::string& text) { return linesOf(text); }

bool utf8ToCp437(const std::string& text, std::string& out) {
  out.clear();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // No step here: nextUtf8 moves `at` past each character it reads.
  for (size_t at = 0; at < text.size();) {
    const uint8_t byte = cp437FromUnicode(nextUtf8(bytes, text.size(), at));
    // On failure `out` keeps the characters converted so far.
    if (byte == 0) return false;
    out += static_cast<char>(byte);
  }
  return true;
}

bool dosStoredName(const std::string& name, std::string& stored, std::string& error) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  // The size test alone would let "A.B.C" through, as its ext "B.C" has three characters; the
  // search for a second dot refuses it.
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) {
    error = "\"" + name + "\" is not an 8.3 name";
    return false;
  }
  // The dot is added even without an extension, so it sits at base.size() for the loop and the
  // substr below.
  std::string upper = base + "." + ext;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (size_t i = 0; i < upper.size(); ++i) {
    if (i == base.size()) continue;  // the dot
    if (!dosNameChar(upper[i])) {
      error = "\"" + name + "\" holds a character not allowed in a DOS name";
      return false;
    }
  }
  // `stored` is written only once all checks have passed; "readme" becomes "README  .   ".
  stored = upper.substr(0, base.size());
  stored.resize(8, ' ');
  stored += '.';
  stored += upper.substr(base.size() + 1);
  stored.resize(12, ' ');
  return true;
}
