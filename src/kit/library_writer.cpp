// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a resource library: the layout the reader in library.cpp reads. A 128-byte header
// (magic 0xCA01, the entry count at 94, every other byte zero), one 26-byte directory entry
// per member in the order given, then the members' bytes back to back. The content tool packs
// every shipped library with it, and the program the learner's own texts.
#include <cstring>
#include <ctime>

#include "kit/kit.h"

namespace {

constexpr size_t headerSize = 128;

void putU16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void putU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void dosDateTime(int64_t mtime, uint16_t* date, uint16_t* time) {
  const time_t t0 = static_cast<time_t>(mtime);
  struct tm t {};
  localtime_r(&t0, &t);
  const int year = t.tm_year + 1900;
  if (year < 1980) {
    *date = (0 << 9) | (1 << 5) | 1;
    *time = 0;
  } else if (year > 2107) {
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
  } else {
    *date = static_cast<uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    *time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  }
}

int16_t buildLibrary(const LibraryMemberSource* members, size_t count,
                     std::vector<uint8_t>& out) {
  if (count > 0xFFFF) return kitErrBadArg;
  uint64_t total = headerSize + static_cast<uint64_t>(kitLibraryEntrySize) * count;
  for (size_t i = 0; i < count; ++i) total += members[i].size;
  if (total > 0xFFFFFFFFull) return kitErrBadArg;
  out.assign(headerSize + kitLibraryEntrySize * count, 0);
  putU16(out, 0, 0xCA01);
  putU16(out, 94, static_cast<uint16_t>(count));
  uint32_t offset = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < count; ++i) {
    const LibraryMemberSource& m = members[i];
    const size_t e = headerSize + kitLibraryEntrySize * i;
    std::memcpy(&out[e + 1], m.stored, 12);
    putU32(out, e + 14, offset);
    putU32(out, e + 18, m.size);
    putU16(out, e + 22, m.date);
    putU16(out, e + 24, m.time);
    offset += m.size;
  }
  out.reserve(offset);
  for (size_t i = 0; i < count; ++i)
    out.insert(out.end(), members[i].bytes, members[i].bytes + members[i].size);
  return 0;
}
