// SPDX-License-Identifier: GPL-3.0-or-later
// What can be at the names of the learner's files and the libraries when the program starts:
// a FIFO (which would block the open for ever), a directory, a link, a catalogue too short,
// a learner's folder that cannot be made. Each ends cleanly with its error, or runs and writes
// only where the learner's files belong.
#include <fcntl.h>
#include <sys/stat.h>

#include <regex>

#include "support/robust_replay.h"

namespace {

using robust::Course;
namespace fs = std::filesystem;

Settings quiet() {
  Settings s = shell::defaults();
  s.showIntro = 0;
  return s;
}

}  // namespace

// A FIFO at the name of each file the program reads at start or at the menu: the program
// neither waits on it nor takes it for a file; it reports the file's error and ends with 1,
// and a close request (a storm of SIGTERM) ends it just as well.
TEST(RobustStartFiles, AFifoAtAnyNameIsRefusedNeverWaitedOn) {
  const char* names[] = {"KEYRIX.DAT", "QUILLKEY.INI", "USER.DAT", "VOLUME.DAT",
                         "LESSON.GXL", "FONT.VGA",     "XGA.GXL",  "PRAC000.GXL"};
  for (const char* name : names) {
    for (const int signalAfter : {-1, 300}) {
      SCOPED_TRACE(std::string(name) + (signalAfter < 0 ? "" : ", SIGTERM"));
      Course app;
      app.writeSettingsFile(quiet());
      fs::remove(app.file(name));
      ASSERT_EQ(mkfifo(app.file(name).c_str(), 0644), 0);
      // Error boxes take a key; the menu, if it comes, is left.
      const robust::Guarded g = robust::runGuarded(
          app, "wait 500\nkey Enter\nwait 300\nkey Enter\nwait 300\nkey Esc\nwait 300\nkey Esc\n",
          signalAfter);
      ASSERT_TRUE(g.ended) << "still waiting after 10 s";
      if (signalAfter < 0) {
        EXPECT_EQ(g.status, 1);
        // The data files are read before the screen changes: their error is a printed line.
        if (std::string(name) == "KEYRIX.DAT" || std::string(name) == "QUILLKEY.INI" ||
            std::string(name) == "USER.DAT") {
          EXPECT_TRUE(std::regex_search(g.out, std::regex("Error -600[13] \\[tp20:[0-9]+\\]")))
              << g.out;
        }
      } else {
        EXPECT_TRUE(g.status == 0 || g.status == 1) << g.status;
      }
      struct stat st {};
      ASSERT_EQ(lstat(app.file(name).c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));  // never replaced either
      EXPECT_FALSE(app.exists("QUILLKEY.LCK"));
    }
  }
}

// A "USER.DAT" or either settings file that is there but cannot be read is said on standard output
// at the start, and the program ends with 1 having written nothing.
TEST(RobustStartFiles, AFileThatCannotBeReadEndsTheStartWritingNothing) {
  for (const char* name : {"USER.DAT", "KEYRIX.DAT", "QUILLKEY.INI"}) {
    SCOPED_TRACE(name);
    Course app;
    if (std::string(name) != "KEYRIX.DAT") app.writeSettingsFile(quiet());
    fs::create_directory(app.file(name));
    const std::vector<std::string> before = app.workFiles();
    shell::Run r = app.run("wait 500\nkey Esc\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string code = std::string(name) == "USER.DAT" ? "-6003" : "-6001";
    EXPECT_TRUE(std::regex_match(r.out, std::regex("Error " + code + " \\[tp20:[0-9]+\\]\n")))
        << r.out;
    EXPECT_EQ(app.workFiles(), before);
    EXPECT_TRUE(fs::is_directory(app.file(name)));
  }
}

// A learner's file reached through a symbolic link: the file it leads to is replaced, the
// link stays.
TEST(RobustStartFiles, LinkedFilesAreSavedWhereTheyLead) {
  Course app;
  fs::create_directory(app.dir.file("kept"));
  uint8_t bytes[sizeof(Settings)];
  encodeSettings(quiet(), bytes);
  fixtures::writeFile(app.dir.file("kept/prefs.bin"), fixtures::Bytes(bytes, bytes + sizeof bytes));
  fixtures::writeFile(app.dir.file("kept/stats.bin"), fixtures::Bytes(124, 0));
  fs::create_symlink(app.dir.file("kept/prefs.bin"), app.file("KEYRIX.DAT"));
  fs::create_symlink(app.dir.file("kept/stats.bin"), app.file("USER.DAT"));
  shell::Run r = app.run("wait 500\nkey Esc\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::is_symlink(app.file("KEYRIX.DAT")));
  EXPECT_TRUE(fs::is_symlink(app.file("USER.DAT")));
  const fixtures::Bytes stats = shell::readBytes(app.dir.file("kept/stats.bin"));
  ASSERT_EQ(stats.size(), 124u);
  EXPECT_EQ(std::string(stats.begin(), stats.begin() + 3), "USR");  // written by the save
}

// The program writes only into the learner's folder: a catalogue too short beside the
// executable is used as the default, not rewritten; started from the desktop, a catalogue
// found nowhere is made in the learner's folder, not in the working directory.
TEST(RobustStartFiles, TheCatalogueIsWrittenOnlyInTheLearnersFolder) {
  {
    Course app;
    app.writeSettingsFile(quiet());
    fixtures::writeFile(app.bin + "/VOLUME.DAT", fixtures::bytesOf("short"));
    shell::Run r = app.run("wait 500\nkey Esc\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(shell::readText(app.bin + "/VOLUME.DAT"), "short");
    EXPECT_EQ(app.workFiles(), (std::vector<std::string>{"KEYRIX.DAT", "USER.DAT"}));
  }
  Course app;
  fs::remove(app.bin + "/VOLUME.DAT");
  const std::string xdg = app.dir.file("xdg");
  shell::Run r = app.run("wait 500\nkey Esc\n", "QUILLKEY_LAUNCHER=desktop XDG_DATA_HOME='" + xdg +
                                                    "' sh '" + app.commandFile() + "'");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(xdg + "/quillkey/VOLUME.DAT"));
  EXPECT_TRUE(fs::exists(xdg + "/quillkey/USER.DAT"));
  EXPECT_EQ(app.workFiles(), std::vector<std::string>{});
}

// Started from the desktop where the learner's folder cannot be made: said once, in the
// program's own form, and the files are kept in the working directory.
TEST(RobustStartFiles, ADesktopFolderThatCannotBeMadeIsSaidOnce) {
  Course app;
  const std::string blocked = app.dir.file("not-a-folder");
  fixtures::writeFile(blocked, fixtures::bytesOf("a file where the folder would go"));
  shell::Run r = app.run("snap notice.png\nkey Enter\nwait 500\nkey Esc\n",
                         "QUILLKEY_LAUNCHER=desktop XDG_DATA_HOME='" + blocked + "' sh '" +
                             app.commandFile() + "'");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(std::regex_match(shell::errorBoxText(app.snap("notice.png")),
                               std::regex("Error -6007 \\[tp10:[0-9]+\\]")));
  EXPECT_TRUE(app.exists("USER.DAT"));
  EXPECT_TRUE(app.exists("KEYRIX.DAT"));
}

// With a text in TEXTS, what stands at the name of its library: a FIFO (the open would wait for
// ever), a link to /dev/zero (read for ever), a folder. The program starts, runs and ends
// by itself each time; the first two are replaced by the library, the folder is said and left.
TEST(RobustStartFiles, WhatStandsAtTheOwnTextsLibrarysNameNeverStopsTheStart) {
  for (const char* what : {"fifo", "link to /dev/zero", "folder"}) {
    SCOPED_TRACE(what);
    Course app;
    app.writeSettingsFile(quiet());
    fs::create_directories(app.file("TEXTS"));
    fixtures::writeFile(app.file("TEXTS/notes.txt"), fixtures::bytesOf("Something to type."));
    const std::string library = app.file("PRAC001.GXL");
    const std::string kind = what;
    const int made = kind == "fifo"     ? mkfifo(library.c_str(), 0644)
                     : kind == "folder" ? mkdir(library.c_str(), 0755)
                                        : symlink("/dev/zero", library.c_str());
    ASSERT_EQ(made, 0);
    const robust::Guarded g = robust::runGuarded(app, "wait 500\nclose\n", -1);
    ASSERT_TRUE(g.ended) << "still running after 10 s";
    EXPECT_EQ(g.status, 0) << g.out;
    struct stat st {};
    ASSERT_EQ(lstat(library.c_str(), &st), 0);
    EXPECT_TRUE(kind == "folder" ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
    EXPECT_FALSE(app.exists("QUILLKEY.LCK"));
  }
}
