#include "pack_util.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int packFail(const std::string& message) {
  std::fprintf(stderr, "quillkey-pack: %s\n", message.c_str());
  return 1;
}

bool readWholeFile(const std::string& path, Bytes& out, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  out.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    error = path + ": read error";
    return false;
  }
  return true;
}

std::string tempNameBeside(const std::string& path) {
  return path + ".tmp" + std::to_string(static_cast<long>(getpid()));
}

bool commitTempFile(const std::string& temp, const std::string& path, std::string& error) {
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

void discardTempFile(const std::string& temp) { std::remove(temp.c_str()); }

bool writeFileAtomic(const std::string& path, const Bytes& bytes, std::string& error) {
  std::string temp = tempNameBeside(path);
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    error = path + ": write error";
    discardTempFile(temp);
    return false;
  }
  return commitTempFile(temp, path, error);
}

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

static bool dosNameChar(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

bool dosStoredName(const std::string& name, std::string& stored, std::string& error) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) {
    error = "\"" + name + "\" is not an 8.3 name";
    return false;
  }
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
  stored = upper.substr(0, base.size());
  stored.resize(8, ' ');
  stored += '.';
  stored += upper.substr(base.size() + 1);
  stored.resize(12, ' ');
  return true;
}

std::string dosPlainName(const std::string& stored) {
  std::string base = stored.substr(0, 8);
  std::string ext = stored.size() > 9 ? stored.substr(9, 3) : "";
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

bool isUpperDosName(const std::string& name) {
  std::string stored, error;
  if (!dosStoredName(name, stored, error)) return false;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

void putU16(Bytes& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void putU32(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t getU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::vector<std::string> splitLines(const Bytes& text) {
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t b : text) {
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

std::string describeBadChar(const std::string& line, size_t& at) {
  auto b = static_cast<uint8_t>(line[at]);
  if (b >= 32 && b <= 126) {
    ++at;
    return "";
  }
  char text[64];
  if (b == '\t') {
    ++at;
    return "a tab";
  }
  if (b < 32 || b == 127) {
    ++at;
    std::snprintf(text, sizeof text, "control character 0x%02X", b);
    return text;
  }
  // Name the code point of a UTF-8 sequence, so that an author finds the curly quote or dash.
  int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
  uint32_t cp = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  bool valid = extra > 0;
  for (int i = 1; valid && i <= extra; ++i) {
    if (at + i >= line.size()) {
      valid = false;
      break;
    }
    auto c = static_cast<uint8_t>(line[at + i]);
    if ((c & 0xC0) != 0x80) valid = false;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (valid) {
    at += 1 + extra;
    std::snprintf(text, sizeof text, "character U+%04X (not printable ASCII)", cp);
  } else {
    ++at;
    std::snprintf(text, sizeof text, "byte 0x%02X (not printable ASCII)", b);
  }
  return text;
}

bool parseInt(const std::string& text, long minimum, long maximum, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < minimum || v > maximum) return false;
  value = v;
  return true;
}
