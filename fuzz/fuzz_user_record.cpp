// SPDX-License-Identifier: GPL-3.0-or-later
// "USER.DAT" on arbitrary bytes, through the file reader: the aim never reads below its
// minimum, and a record saves to the bytes it was read from.
#include <cstdlib>
#include <cstring>

#include "data/user_record.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = writeFuzzFile(data, size);
  if (readUserRecord(path.c_str()) != 0) std::abort();
  if (userRecord.aimWpm < minimumAim) std::abort();
  uint8_t bytes[userRecordFileSize];
  encodeUserRecord(userRecord, bytes);
  UserRecord back;
  decodeUserRecord(bytes, userRecordFileSize, back);
  uint8_t again[userRecordFileSize];
  encodeUserRecord(back, again);
  if (std::memcmp(bytes, again, sizeof(bytes)) != 0) std::abort();
  // The bytes after a raised aim are the file's own.
  if (size >= userRecordFileSize && std::memcmp(bytes + 6, data + 6, userRecordFileSize - 6) != 0) {
    std::abort();
  }
  ExerciseCounters counters {static_cast<uint32_t>(size), static_cast<uint16_t>(size * 7),
                             bytes[7], bytes[8]};
  const uint16_t aim = userRecord.aimWpm;
  accumulateExercise(userRecord, back, counters);
  if (userRecord.aimWpm < aim) std::abort();
  return 0;
}
