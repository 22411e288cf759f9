// SPDX-License-Identifier: GPL-3.0-or-later
// The last day and the speed of a learner, for the list of learners.
#include "data/learner_summary.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "app/files.h"
#include "app/texts.h"
#include "data/journal.h"
#include "data/user_record.h"
#include "kit/input_file.h"

// Reads a learner's speed and last day from the files in their folder and lays them out as one
// line of columns. The speed comes from the user record; the day comes from the journal, or from
// the record's modification time when the journal gives none. Missing files leave the defaults,
// which the line shows as dashes.
LearnerSummary summariseLearner(const std::string& folder) {
  LearnerSummary s;
  const std::string record = findFileAnyCase(folder, "USER.DAT");
  UserRecord r{};
  if (std::FILE* f = record.empty() ? nullptr : openInputStream(record.c_str())) {
    uint8_t bytes[userRecordFileSize];
    const size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    decodeUserRecord(bytes, static_cast<int>(n), r);
    s.speedWpm = r.averageWpm;
  }
  const std::string path = findFileAnyCase(folder, journalFileName);
  Journal j;
  std::vector<JournalDay> days;
  if (!path.empty() && openJournalAs(j, path, JournalAccess::readOnly) != journalError) {
    if (journalDays(j, 1, days) == 0 && !days.empty()) s.lastDay = days.back().date;
    closeJournal(j);
  }
  struct stat st {};
  // r starts zeroed, so a missing record, or one with no time typed, gives no day here.
  if (s.lastDay.empty() && r.totalSeconds > 0 && ::stat(record.c_str(), &st) == 0) {
    const std::time_t t = st.st_mtime;
    std::tm local{};
    char day[16];
    if (localtime_r(&t, &local) != nullptr &&
        std::strftime(day, sizeof day, "%Y-%m-%d", &local) > 0)
      s.lastDay = day;
  }
  return s;
}

std::string learnerListLine(const std::string& name, const LearnerSummary& s) {
  char line[81];
  char speed[16] = "-";
  // A known day with speed 0 still prints the figure; the dash needs both to be missing.
  if (!s.lastDay.empty() || s.speedWpm > 0)
    std::snprintf(speed, sizeof speed, textOf(TextId::learnerSpeed), s.speedWpm);
  // A name over 24 bytes is not cut to its column but pushes the others right; the whole line
  // stops at 80 bytes.
  std::snprintf(line, sizeof line, "%-24s  %-10s  %7s", name.c_str(),
                s.lastDay.empty() ? "-" : s.lastDay.c_str(), speed);
  return line;
}
