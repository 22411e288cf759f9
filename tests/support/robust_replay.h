// SPDX-License-Identifier: GPL-3.0-or-later
// The program end to end on the built content, with a lesson and a practice short enough to
// finish in a few keys: a copy of quillkey-replay in its own folder beside the libraries, and
// an empty working directory for the learner's files.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/journal.h"
#include "data/user_record.h"
#include "support/shell_replay.h"

namespace robust {

using fixtures::Bytes;

// An exercise text: title (25), description (80), picture (12), then the text.
inline Bytes exerciseText(const std::string& title, const std::string& text) {
  Bytes b(117, 0);
  std::memcpy(b.data(), title.data(), std::min<size_t>(title.size(), 24));
  const std::string description = "Short text for the tests";
  std::memcpy(b.data() + 25, description.data(), description.size());
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// Many short words: typed as they stand, the blank at each row's end finishes the row, so a
// script can type across rows and pages without knowing where they break.
inline std::string longRows() {
  std::string text = "fj";
  for (int i = 1; i < 400; ++i) text += " fj";
  return text;
}

// The build's fonts and pictures, one volume, and a lesson "fj jf" and a practice "fj jf".
struct Course : shell::Install {
  Course() {
    namespace fs = std::filesystem;
    for (const char* name : {"EGAVGA.GXL", "XGA.GXL", "FONT.EGA", "FONT.VGA", "FONT.XGA",
                             "PHOTO000.EGA", "PHOTO000.VGA", "PHOTO000.XGA"}) {
      const std::string from = std::string(QK_RUN_DIR) + "/" + name;
      if (fs::exists(from)) fs::copy_file(from, bin + "/" + name, fs::copy_options::overwrite_existing);
    }
    std::vector<fixtures::Member> lesson = {
        {"info.ini", shell::indexMember({"[lesson]", "Home Keys", "Long Rows", "Missing Text", ""})},
        {"les001.txt", exerciseText("Home Keys", "fj jf")},
        {"les002.txt", exerciseText("Long Rows", longRows())}};
    for (int letter = 1; letter <= 26; ++letter) {
      char name[16];
      std::snprintf(name, sizeof name, "CLES%03d.TXT", letter);
      lesson.push_back({name, exerciseText("Reinforcement", "fj jf")});
    }
    fixtures::writeFile(bin + "/LESSON.GXL", fixtures::makeLibrary(lesson));
    fixtures::writeFile(bin + "/PRAC000.GXL",
                        fixtures::makeLibrary({{"info.ini", shell::indexMember({"[practice]", "Walk", ""})},
                                               {"PRAC001.TXT", exerciseText("Walk", "fj jf")}}));
    fixtures::writeFile(bin + "/VOLUME.DAT", shell::catalogue({" First volume"}));
  }

  void secondVolume() {
    fixtures::writeFile(bin + "/VOLUME.DAT", shell::catalogue({" First volume", " Second volume"}));
    fixtures::writeFile(bin + "/PRAC001.GXL",
                        fixtures::makeLibrary({{"info.ini", shell::indexMember({"[practice]", "Other", ""})},
                                               {"PRAC001.TXT", exerciseText("Other", "fj jf")}}));
  }

  UserRecord userFile() const {
    const Bytes b = shell::readBytes(file("USER.DAT"));
    UserRecord u {};
    decodeUserRecord(b.data(), static_cast<int>(b.size()), u);
    return u;
  }

  // Entries of the working directory that are temporary files of a save.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const std::string& name : workFiles())
      if (name.find(".tmp") != std::string::npos) found.push_back(name);
    return found;
  }
};

// A journal in the learner's folder with one exercise of lesson 1, started at New Year 2026,
// and the per-character rows of `tally` when given.
inline void recordLessonOne(const Course& app, uint32_t keys, uint32_t errors, bool finished,
                            const KeyTally* tally) {
  Journal j;
  ASSERT_EQ(openJournal(j, app.file("JOURNAL.DB")), 0);
  JournalExercise e;
  e.started = e.ended = "2026-01-01T10:00:00.000Z";
  e.kind = 1;
  e.member = "les001.txt";
  e.keys = keys;
  e.errors = errors;
  e.finished = finished;
  EXPECT_EQ(recordExercise(j, e, tally), 0);
  closeJournal(j);
}

// quillkey-replay --realtime on the test's script.txt, in the learner's folder, its standard
// output into `out`: the child's id.
inline pid_t startRealtime(const Course& app, const std::string& out) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(app.work.c_str()) != 0) _exit(90);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    execl((app.bin + "/quillkey-replay").c_str(), "quillkey-replay",
          app.dir.file("script.txt").c_str(), "--realtime", static_cast<char*>(nullptr));
    _exit(91);
  }
  return child;
}

struct Guarded {
  int status = -1;    // the exit status, or -1 when it did not end by itself
  std::string out;
  bool ended = false;
};

// The program in real time on `script`, SIGTERM every 0.2 ms from `signalAfterMs` on (never
// when negative); stopped with SIGKILL when it has not ended 10 s after the start.
inline Guarded runGuarded(const Course& app, const std::string& script, int signalAfterMs) {
  fixtures::writeFile(app.dir.file("script.txt"), fixtures::bytesOf(script));
  const std::string out = app.dir.file("out.txt");
  const pid_t child = startRealtime(app, out);
  Guarded g;
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, WNOHANG) == child) {
      g.ended = true;
      break;
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    if (spent > std::chrono::seconds(10)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    if (signalAfterMs >= 0 && spent > std::chrono::milliseconds(signalAfterMs)) kill(child, SIGTERM);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (g.ended && WIFEXITED(status)) g.status = WEXITSTATUS(status);
  g.out = shell::readText(out);
  return g;
}

}  // namespace robust
