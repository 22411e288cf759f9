// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's statistics file and the rule that adds one exercise to it.
#include "data/user_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/error_report.h"
#include "app/files.h"
#include "data/figures.h"
#include "kit/input_file.h"

UserRecord userRecord;
ExerciseCounters exerciseCounters;
bool userRecordReadable = true;

namespace {

void put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
  put16(at, static_cast<uint16_t>(v));
  put16(at + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t get32(const uint8_t* at) { return get16(at) | static_cast<uint32_t>(get16(at + 2)) << 16; }

}  // namespace

void encodeUserRecord(const UserRecord& record, uint8_t out[userRecordFileSize]) {
  std::memcpy(out, record.tag, 4);
  put16(out + 4, record.aimWpm);
  for (int i = 0; i < 26; ++i) put32(out + 6 + 4 * i, record.letterErrors[i]);
  put16(out + 110, static_cast<uint16_t>(record.averageWpm));
  put32(out + 112, record.totalSeconds);
  put32(out + 116, record.totalKeys);
  put32(out + 120, record.totalErrors);
}

void decodeUserRecord(const uint8_t* bytes, int count, UserRecord& record) {
  uint8_t in[userRecordFileSize] = {};
  if (count > userRecordFileSize) count = userRecordFileSize;
  if (count > 0) std::memcpy(in, bytes, static_cast<size_t>(count));
  std::memcpy(record.tag, in, 4);
  record.aimWpm = get16(in + 4);
  for (int i = 0; i < 26; ++i) record.letterErrors[i] = get32(in + 6 + 4 * i);
  record.averageWpm = static_cast<int16_t>(get16(in + 110));
  record.totalSeconds = get32(in + 112);
  record.totalKeys = get32(in + 116);
  record.totalErrors = get32(in + 120);
}

int16_t readUserRecord(const char* fileName) {
  userRecordReadable = true;
  decodeUserRecord(nullptr, 0, userRecord);
  const std::string dir = dataFolderOf(fileName);
  const std::string path = findFileAnyCase(dir, baseNameOf(fileName));
  std::FILE* f = path.empty() ? nullptr : openInputStream(path.c_str());
  if (f == nullptr && (path.empty() || errno == ENOENT)) {
    userRecord.aimWpm = minimumAim;  // no file yet: a first start
    return 0;
  }
  // A file that is there but cannot be read (no permission, a directory, a FIFO) keeps its
  // figures: said at once, so the learner can put it right before a run's results are lost.
  uint8_t bytes[userRecordFileSize];
  size_t n = 0;
  if (f != nullptr) {
    n = std::fread(bytes, 1, sizeof(bytes), f);
    if (std::ferror(f)) userRecordReadable = false;
    std::fclose(f);
  }
  if (f == nullptr || !userRecordReadable) {
    userRecordReadable = false;
    userRecord.aimWpm = minimumAim;
    reportError(moduleData, __LINE__, -6003);
    return -1;
  }
  // A short file fills the start of the record; the tag is not checked.
  decodeUserRecord(bytes, static_cast<int>(n), userRecord);
  if (userRecord.aimWpm < minimumAim) userRecord.aimWpm = minimumAim;
  return 0;
}

int16_t writeUserRecord(const char* fileName) {
  std::memcpy(userRecord.tag, "USR", 4);
  if (writeUserRecordQuietly(fileName, userRecord) != 0) {
    reportError(moduleData, __LINE__, -6003);
    return -1;
  }
  return 0;
}

int writeUserRecordQuietly(const char* fileName, const UserRecord& record) {
  UserRecord tagged = record;
  std::memcpy(tagged.tag, "USR", 4);
  uint8_t bytes[userRecordFileSize];
  encodeUserRecord(tagged, bytes);
  return writeFileAtomic(dataFolderOf(fileName), baseNameOf(fileName), bytes, sizeof(bytes));
}

void accumulateExercise(UserRecord& record, const UserRecord& tallies,
                        const ExerciseCounters& counters) {
  for (int i = 0; i < 26; ++i) record.letterErrors[i] += tallies.letterErrors[i];
  record.totalSeconds += counters.elapsed;
  record.totalKeys += counters.keyCount;
  record.totalErrors += counters.errorCount;
  if (record.totalKeys > record.totalErrors && record.totalSeconds != 0) {
    const uint16_t wpm = wordsPerMinute(record.totalKeys, record.totalErrors, record.totalSeconds);
    // A figure beyond the signed field stays at its top rather than wrapping to a negative
    // average.
    record.averageWpm = static_cast<int16_t>(wpm > 32767 ? 32767 : wpm);
  }
  // The aim only grows: a speed at the top of the field keeps it there instead of wrapping.
  if (counters.speedWpm > record.aimWpm) {
    record.aimWpm =
        counters.speedWpm > 65533 ? uint16_t{65535} : static_cast<uint16_t>(counters.speedWpm + 2);
  }
}
