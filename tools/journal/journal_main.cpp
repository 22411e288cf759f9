// SPDX-License-Identifier: GPL-3.0-or-later
// quillkey-journal: the learner's journal outside the program. `export --csv DIR` writes
// exercises.csv and keys.csv, `import DIR` merges such files in (an exercise already there,
// same identity, is skipped), `summary` prints the totals and the last 7 days.
// `--journal FILE` names the journal; by default it is "JOURNAL.DB" in the learner's folder,
// found as the program finds it; `--learner NAME` takes that learner's of the folder's learners.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/learners.h"
#include "data/figures.h"
#include "data/journal.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: quillkey-journal [--journal FILE | --learner NAME] export --csv DIR\n"
               "       quillkey-journal [--journal FILE | --learner NAME] import DIR\n"
               "       quillkey-journal [--journal FILE | --learner NAME] summary\n");
  return 2;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Opens an existing journal for export and summary: one written by a newer program is read as
// it is, without changing it.
bool openExisting(Journal& j, const std::string& path) {
  if (!exists(path)) {
    std::fprintf(stderr, "quillkey-journal: %s: no journal there\n", path.c_str());
    return false;
  }
  const int16_t rc = openJournal(j, path);
  if (rc == journalNewerError) {
    std::fprintf(stderr, "quillkey-journal: %s was written by a newer Quillkey; read as it is\n",
                 path.c_str());
    return true;
  }
  if (rc != 0) {
    std::fprintf(stderr, "quillkey-journal: %s cannot be read (damaged, or not a journal)\n",
                 path.c_str());
    return false;
  }
  return true;
}

void printTotals(const char* label, const JournalTotals& t) {
  // Hours beyond the clock's two digits are shown whole: the totals of years of typing.
  char time[32];
  std::snprintf(time, sizeof time, "%02llu:%02u:%02u",
                static_cast<unsigned long long>(t.seconds / 3600),
                static_cast<unsigned>(t.seconds % 3600 / 60), static_cast<unsigned>(t.seconds % 60));
  // A day without typing has no accuracy and no speed, not 0 % and 0 WPM.
  char accuracy[8] = "  -", speed[8] = "  -";
  if (t.keys > 0) {
    std::snprintf(accuracy, sizeof accuracy, "%3d", accuracyPercent(t.keys, t.errors));
    std::snprintf(speed, sizeof speed, "%3u", wordsPerMinute(t.keys, t.errors, t.seconds));
  }
  std::printf("%-12s %5d exercises (%d finished)  %s  %7llu keys  %6llu errors  %s %%  %s WPM\n",
              label, t.exercises, t.finished, time, static_cast<unsigned long long>(t.keys),
              static_cast<unsigned long long>(t.errors), accuracy, speed);
}

// The journal of the learner of that name (UTF-8) among the folder's learners, "" after
// saying why there is none.
std::string learnerJournal(const std::string& utf8) {
  std::string name;
  if (!learnerNameFromUtf8(utf8, name) || !tidyLearnerName(name, name)) {
    std::fprintf(stderr,
                 "quillkey-journal: --learner NAME: a name of 1 to %d letters, digits, blanks, "
                 "- or '\n",
                 learnerNameMaxChars);
    return "";
  }
  const std::vector<LearnerEntry> all = listLearners(defaultDataDirectory());
  const LearnerEntry* found = findLearner(all, name);
  if (found == nullptr) {
    std::fprintf(stderr, "quillkey-journal: no learner called %s here\n", utf8.c_str());
    return "";
  }
  const std::string spelt = findFileAnyCase(found->folder, journalFileName);
  return spelt.empty() ? joinPath(found->folder, journalFileName) : spelt;
}

int summary(Journal& j) {
  JournalTotals total;
  std::vector<std::pair<std::string, JournalTotals>> days;
  const int64_t now = static_cast<int64_t>(std::time(nullptr)) * 1000;
  if (journalTotals(j, now, 7, total, days) != 0) {
    std::fprintf(stderr, "quillkey-journal: the journal cannot be read\n");
    return 1;
  }
  printTotals("All", total);
  std::printf("Last 7 days:\n");
  for (const auto& [date, t] : days) printTotals(date.c_str(), t);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path, command, dir, learnerName;
  bool csv = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--journal") {
      if (++i >= argc) return usage();
      path = argv[i];
    } else if (a == "--learner") {
      if (++i >= argc) return usage();
      learnerName = argv[i];
    } else if (a == "--csv") {
      if (++i >= argc) return usage();
      csv = true;
      dir = argv[i];
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.empty()) return usage();
  command = args[0];
  if (!learnerName.empty() && !path.empty()) return usage();
  if (!learnerName.empty() && (path = learnerJournal(learnerName)).empty()) return 1;
  if (path.empty()) path = defaultJournalPath();
  Journal j;
  std::string message;
  if (command == "export" && csv && args.size() == 1) {
    if (!openExisting(j, path)) return 1;
    const int16_t rc = exportJournalCsv(j, dir, message);
    closeJournal(j);
    if (rc != 0) {
      std::fprintf(stderr, "quillkey-journal: %s\n", message.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "import" && !csv && args.size() == 2) {
    const int16_t open = openJournal(j, path);
    if (open != 0) {
      std::fprintf(stderr, "quillkey-journal: %s %s\n", path.c_str(),
                   open == journalNewerError ? "was written by a newer Quillkey: not changed"
                                             : "cannot be opened or written");
      closeJournal(j);
      return 1;
    }
    int added = 0;
    const int16_t rc = importJournalCsv(j, args[1], added, message);
    closeJournal(j);
    if (rc != 0) {
      std::fprintf(stderr, "quillkey-journal: %s (nothing imported)\n", message.c_str());
      return 1;
    }
    std::printf("%d exercises added\n", added);
    return 0;
  }
  if (command == "summary" && !csv && args.size() == 1) {
    if (!openExisting(j, path)) return 1;
    const int status = summary(j);
    closeJournal(j);
    return status;
  }
  return usage();
}
