// SPDX-License-Identifier: GPL-3.0-or-later
#include "pack_util.h"

#include "kit/layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/device/output_file.h"

// Carries bytes between disk, memory and messages for the pack commands. Whole-file reads go
// through the bounded reader, and finished bytes go to the shared output-file writer; failures
// come back as false with the reason in the caller's error string, which a command can pass on as
// its one-line message and exit code. Names from a library are turned into plain or escaped text
// before they are shown, and numbers are stored low byte first whatever the host's byte order. No
// state is kept between calls.
int packFail(const std::string& message) {
  std::fprintf(stderr, "quillkey-pack: %s\n", message.c_str());
  return 1;
}

bool readWholeFile(const std::string& path, Bytes& out, std::string& error) {
  uint64_t size = 0;
  return readFileHead(path, SIZE_MAX, out, &size, error);
}

bool readFileHead(const std::string& path, size_t limit, Bytes& out, uint64_t* size,
                  std::string& error) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // A failed fstat counts as not regular, so the size then falls back to the bytes read.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  uint8_t chunk[65536];
  // With a limit of 0 nothing is read, yet a regular file still reports its length.
  while (out.size() < limit) {
    ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - out.size()));
    // A signal can interrupt the read before any data arrives; that is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close, which may overwrite errno.
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  ::close(fd);
  *size = regular ? std::max(static_cast<uint64_t>(st.st_size), uint64_t{out.size()})
                  : uint64_t{out.size()};
  return true;
}

bool writeFileAtomic(const std::string& path, const Bytes& bytes, std::string& error) {
  return writeWholeOutputFile(path, bytes.data(), bytes.size(), &error) == 0;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    // Unsigned, so that byte 0xE9 prints as \xE9 and is not sign-extended where char is signed.
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string shownName(const std::string& name) {
  bool plain = !name.empty();
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c > 0x7E || c == '"' || c == '\\') plain = false;
  }
  return plain ? name : quoted(name);
}

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Index 8, the dot's place, is skipped: the base is bytes 0 to 7 and the extension 9 to 11. A
// blank extension drops the dot too.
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
  // Checks the name as given, not the converted form.
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

// Overwrites in place without growing the vector, so at + 1 must already be inside it. 0x1234 is
// stored as 34 12.
void putU16(Bytes& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void putU32(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t getU32(const uint8_t* p) {
  // Widened before shifting, so a top byte of 0x80 or more never reaches the sign bit of an int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Needs at < line.size(). Every path moves `at` forward, so a caller's loop over the line ends.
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
    // Each continuation byte adds six bits: E2 80 99 goes 0x2, 0x80, 0x2019 and is reported as
    // U+2019.
    cp = (cp << 6) | (c & 0x3F);
  }
  if (valid) {
    at += 1 + extra;
    std::snprintf(text, sizeof text, "character U+%04X (not printable ASCII)", cp);
  } else {
    // Only the lead byte is passed, so the next call judges the following byte by itself.
    ++at;
    std::snprintf(text, sizeof text, "byte 0x%02X (not printable ASCII)", b);
  }
  return text;
}

bool parseInt(const std::string& text, long minimum, long maximum, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old error would look like a bad
  // number.
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  // Trailing text such as "12x" is refused, both bounds are allowed, and `value` is left unchanged
  // on failure.
  if (errno != 0 || *end != '\0' || v < minimum || v > maximum) return false;
  value = v;
  return true;
}
