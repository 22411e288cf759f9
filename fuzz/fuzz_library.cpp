// SPDX-License-Identifier: GPL-3.0-or-later
// The library reader on arbitrary files: open (as a library and as an executable with one
// appended), walk the directory with find-next, read members whole and in ranges.
#include <cstring>

#include "fuzz_input.h"
#include "kit/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = writeFuzzFile(data, size);
  for (int16_t kind : {int16_t{1}, int16_t{2}}) {
    LibraryHandle handle{};
    uint8_t cache[64];
    uint16_t cacheSize = size > 0 && (data[0] & 1) ? 0 : sizeof(cache);
    if (openLibrary(kind, path.c_str(), &handle, cache, cacheSize) != 0) continue;
    LibraryEntry entry {};
    int16_t rc = findLibraryMember(&handle, "*.*", &entry, 0);
    for (int n = 0; rc == 0 && n < 64; ++n) {
      char name[13];
      std::memcpy(name, entry.name, 13);
      for (char& c : name) {
        if (c == ' ') c = '?';
      }
      uint8_t buf[512];
      readLibraryMember(&handle, name, 0, sizeof(buf), buf);
      readLibraryMember(&handle, name, entry.size > 10 ? entry.size - 10 : 0, 79, buf);
      readLibraryMember(&handle, name, entry.size + 1, 1, buf);
      LibraryEntry member {};
      if (openLibraryMember(&handle, name, &member) == 0) std::fgetc(handle.file);
      rc = findLibraryMember(&handle, nullptr, &entry, 1);
    }
    findLibraryMember(&handle, "font?.gf*", &entry, 0);
    closeLibrary(&handle);
  }
  return 0;
}
