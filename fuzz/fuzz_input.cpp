// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The process id keeps fuzzers running side by side off each other's file; within one process the
// name is reused, so each write replaces the last input.
const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/quillkey-fuzz-" +
           std::to_string(getpid()) + ".GXL";
  }();
  return path;
}

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// Mode wb empties the file first, so a short input carries no tail of a longer one.
const std::string& writeBytes(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
  const std::string& path = scratchPath();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (na > 0) std::fwrite(a, 1, na, f);
  if (nb > 0) std::fwrite(b, 1, nb, f);
  std::fclose(f);
  return path;
}

}  // namespace

const std::string& writeFuzzFile(const uint8_t* data, size_t size) {
  return writeBytes(data, size, nullptr, 0);
}

const std::string& writeFuzzLibrary(const char* memberName, const uint8_t* data, size_t size) {
  // A header of 128 bytes and one directory entry of 26: the member's bytes begin at 154, the
  // offset stored below.
  uint8_t head[128 + 26] = {};
  put16(head, 0xCA01);
  put16(head + 94, 1);
  char stored[13];
  // Pads the name with spaces to 12; the terminator in the thirteenth byte is not copied.
  std::snprintf(stored, sizeof(stored), "%-12s", memberName);
  std::memcpy(head + 129, stored, 12);
  put32(head + 128 + 14, sizeof(head));
  put32(head + 128 + 18, static_cast<uint32_t>(size));
  return writeBytes(head, sizeof(head), data, size);
}
