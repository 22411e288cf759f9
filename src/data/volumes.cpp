// SPDX-License-Identifier: GPL-3.0-or-later
// The volume catalogue: record k of "VOLUME.DAT" is the title of volume k.
#include "data/volumes.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/error_report.h"
#include "app/files.h"
#include "app/instance_lock.h"
#include "kit/input_file.h"
#include "data/title_index.h"

VolumeEntry volumes[volumeTableSize];

namespace {

const char defaultTitle[] = " Interesting Places of Singapore";

void clearTable(VolumeEntry* table) {
  for (int i = 0; i < volumeTableSize; ++i) table[i] = VolumeEntry {};
}

// Writes the default catalogue as `name` in `dir` and puts it into the table.
int16_t createDefaultCatalogue(const std::string& dir, const char* name, VolumeEntry* table) {
  clearTable(table);
  setDefaultCatalogue(table);
  if (learnerFolderReadOnly) return 0;  // said once at start-up: nothing is saved
  uint8_t record[volumeEntryFileSize];
  encodeVolumeEntry(table[0], record);
  if (writeFileAtomic(dir, name, record, sizeof(record)) != 0) {
    reportError(moduleData, __LINE__, -6003);
    return -1;
  }
  return 0;
}

}  // namespace

void setDefaultCatalogue(VolumeEntry* table) {
  table[0] = VolumeEntry {};
  std::memcpy(table[0].title, defaultTitle, sizeof(defaultTitle));
}

void encodeVolumeEntry(const VolumeEntry& entry, uint8_t out[volumeEntryFileSize]) {
  std::memcpy(out, entry.title, sizeof(entry.title));
  out[81] = static_cast<uint8_t>(entry.spare);
  out[82] = static_cast<uint8_t>(entry.spare >> 8);
}

void decodeVolumeCatalogue(const uint8_t* bytes, size_t size, VolumeEntry* table) {
  clearTable(table);
  for (int i = 0; i < volumeTableSize; ++i) {
    const size_t at = static_cast<size_t>(i) * volumeEntryFileSize;
    if (at >= size) break;
    uint8_t record[volumeEntryFileSize] = {};
    const size_t n = size - at < sizeof(record) ? size - at : sizeof(record);
    std::memcpy(record, bytes + at, n);
    std::memcpy(table[i].title, record, sizeof(table[i].title));
    table[i].spare = static_cast<uint16_t>(record[81] | record[82] << 8);
    table[i].title[41] = '\0';  // a title shows at most 41 characters
    trimTrailingBlanks(table[i].title);
  }
}

int16_t countVolumes(const VolumeEntry* table) {
  int16_t n = 0;
  while (n < volumeTableSize && table[n].title[0] != '\0') ++n;
  return n;
}

int16_t readVolumeCatalogue(const char* fileName, VolumeEntry* table) {
  clearTable(table);
  const char* name = baseNameOf(fileName);
  // The program writes only into the learner's folder: a catalogue is made or mended there,
  // never beside the executable or in the share folder.
  const std::string learner = dataFolderOf(fileName);
  std::string path = findFileAnyCase(learner, name);
  // The build puts the catalogue beside the libraries; one is made only when there is none.
  if (path.empty() && folderOf(fileName).empty()) path = findResourceFile(name);
  if (path.empty()) return createDefaultCatalogue(learner, name, table);

  std::FILE* f = openInputStream(path.c_str());
  if (f == nullptr) {
    reportError(moduleData, __LINE__, -6003);
    return -1;
  }
  struct stat st;
  if (::fstat(fileno(f), &st) == 0 && st.st_size < volumeEntryFileSize) {
    // Not even one record: the file is replaced when it is the learner's, else the default
    // catalogue is used as it is.
    std::fclose(f);
    if (folderOf(path.c_str()) == learner) return createDefaultCatalogue(learner, name, table);
    setDefaultCatalogue(table);
    return 0;
  }
  uint8_t bytes[volumeTableSize * volumeEntryFileSize];
  const size_t n = std::fread(bytes, 1, sizeof(bytes), f);
  std::fclose(f);
  decodeVolumeCatalogue(bytes, n, table);
  // A catalogue without a first title lists no volume, and no menu could work from it: take the
  // default one, but leave the file as the learner has it.
  if (countVolumes(table) == 0) {
    clearTable(table);
    setDefaultCatalogue(table);
  }
  return 0;
}
