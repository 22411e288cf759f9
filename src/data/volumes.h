// The volume catalogue ("VOLUME.DAT"): the titles of the practice volumes, record k naming
// volume k.
#pragma once

#include <cstdint>

struct VolumeEntry {
  char title[81];  // at most 41 characters after reading, trailing blanks removed
  uint16_t spare;  // 0 when the program writes the file; never read
};
constexpr int volumeEntryFileSize = 83;
constexpr int volumeTableSize = 53;

// The volume table of the run.
extern VolumeEntry volumes[volumeTableSize];

// 0 when the table is filled, -1 after a reported failure (-6003, module tp20). Creates the
// one-volume default catalogue when there is none.
int16_t readVolumeCatalogue(const char* fileName, VolumeEntry* table);
// Volumes before the first empty title.
int16_t countVolumes(const VolumeEntry* table);
