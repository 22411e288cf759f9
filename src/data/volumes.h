// SPDX-License-Identifier: GPL-3.0-or-later
// The volume catalogue ("VOLUME.DAT"): the titles of the practice volumes, record k naming
// volume k.
#pragma once

#include <cstddef>
#include <cstdint>

struct VolumeEntry {
  char title[81];  // at most 41 characters after reading, trailing blanks removed
  uint16_t spare;  // 0 when the program writes the file; never read
};
constexpr int volumeEntryFileSize = 83;
constexpr int volumeTableSize = 53;

// The volume table of the run.
extern VolumeEntry volumes[volumeTableSize];

// 0 when the table is filled, -1 after a reported failure (-6003, module tp20; also a file
// there that is not a regular file). A name without a folder is looked up in the learner's
// folder (dataDirectory()), then where the libraries are (findResourceFile). When it is found
// nowhere the one-volume default catalogue is created in the learner's folder; a file shorter
// than one record is replaced by it there, and elsewhere (beside the executable, the share
// folder) only used in its place; a file whose first title is empty (no volume) gives the
// default table and is left as it is. Nothing is written when the folder is read-only.
int16_t readVolumeCatalogue(const char* fileName, VolumeEntry* table);
// The table from a catalogue's bytes: record k fills entry k (53 at most), a last record cut
// short fills the start of its entry; each title keeps at most 41 characters, trailing blanks
// removed. Pure: the reader's rule, on bytes.
void decodeVolumeCatalogue(const uint8_t* bytes, size_t size, VolumeEntry* table);
// The table of the default catalogue, and its one 83-byte record as the file holds it.
void setDefaultCatalogue(VolumeEntry* table);
void encodeVolumeEntry(const VolumeEntry& entry, uint8_t out[volumeEntryFileSize]);
// Volumes before the first empty title.
int16_t countVolumes(const VolumeEntry* table);
