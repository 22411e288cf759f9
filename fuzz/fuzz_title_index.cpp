// SPDX-License-Identifier: GPL-3.0-or-later
// The title index on arbitrary bytes: straight from memory, and as the "info.ini" member of a
// library read through the kit. Titles are short, terminated and never empty before the last.
#include <cstdlib>
#include <cstring>

#include "data/title_index.h"
#include "fuzz_input.h"

namespace {

// Reads one fuzz input as a title section by two routes and aborts if they disagree. readMemory
// and readMember have the same callback shape, so readTitleSection runs unchanged over a plain
// buffer or a library member. After each read from memory, check tests the filled list against its
// count; the library's "[lesson]" list is then compared with the one from memory.
struct Memory {
  const uint8_t* data;
  size_t size;
};

int32_t readMemory(void* source, uint32_t offset, uint16_t count, void* buffer) {
  const Memory& m = *static_cast<Memory*>(source);
  // Testing this first keeps the subtraction below from wrapping. An offset equal to the size
  // passes and reads 0 bytes; with size 10, offset 8 and count 5, n is 2.
  if (offset > m.size) return kitErrBeyondMember;
  const size_t n = m.size - offset < count ? m.size - offset : count;
  std::memcpy(buffer, m.data + offset, n);
  return static_cast<int32_t>(n);
}

int32_t readMember(void* source, uint32_t offset, uint16_t count, void* buffer) {
  return readLibraryMember(static_cast<LibraryHandle*>(source), "info.ini", offset, count, buffer);
}

void check(const TitleList& list) {
  const int16_t n = countTitles(list);
  for (int i = 0; i < titleListSize; ++i) {
    const size_t len = strnlen(list.titles[i], sizeof(list.titles[i]));
    if (len > 79) std::abort();
    if (i < n && (len == 0 || list.titles[i][0] == ' ' || list.titles[i][0] == '[')) std::abort();
    if (i >= n && len != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Memory memory {data, size};
  TitleList lessons, fromLibrary;
  if (readTitleSection(readMemory, &memory, "[lesson]", lessons) != 0) std::abort();
  check(lessons);
  TitleList practices;
  readTitleSection(readMemory, &memory, "[practice]", practices);
  check(practices);

  const std::string& path = writeFuzzLibrary("INFO    .INI", data, size);
  LibraryHandle handle{};
  uint8_t cache[64];
  if (openLibrary(1, path.c_str(), &handle, cache, sizeof(cache)) != 0) std::abort();
  if (readTitleSection(readMember, &handle, "[lesson]", fromLibrary) != 0) std::abort();
  closeLibrary(&handle);
  // The whole structure is compared, so bytes behind a title's terminator must match as well.
  if (std::memcmp(&lessons, &fromLibrary, sizeof(lessons)) != 0) std::abort();
  return 0;
}
