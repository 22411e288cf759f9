// SPDX-License-Identifier: GPL-3.0-or-later
// The volume catalogue on arbitrary bytes: whatever the file, the table holds short titles
// without trailing blanks, and the volumes are the titles before the first empty one.
#include <cstdlib>
#include <cstring>

#include "data/volumes.h"
#include "fuzz_input.h"

namespace {

void check(const VolumeEntry* table) {
  const int16_t n = countVolumes(table);
  if (n < 0 || n > volumeTableSize) std::abort();
  for (int i = 0; i < volumeTableSize; ++i) {
    const size_t len = strnlen(table[i].title, sizeof(table[i].title));
    if (len > 41 || (len > 0 && table[i].title[len - 1] == ' ')) std::abort();
    if (i < n && len == 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VolumeEntry table[volumeTableSize];
  decodeVolumeCatalogue(data, size, table);
  check(table);
  // The file reader too, as far as it only reads (a file under one record would be replaced).
  if (size >= volumeEntryFileSize) {
    const std::string& path = writeFuzzFile(data, size);
    if (readVolumeCatalogue(path.c_str(), table) != 0) std::abort();
    check(table);
    if (countVolumes(table) == 0) std::abort();  // no volume reads as the default catalogue
  }
  return 0;
}
