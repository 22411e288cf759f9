// SPDX-License-Identifier: GPL-3.0-or-later
// One instance per folder of learner's files: a second start says so and writes nothing; a
// lock left by a killed instance does not hold the next start back.
#include <fcntl.h>
#include <sys/file.h>

#include "app/instance_lock.h"
#include "support/robust_replay.h"

namespace {

using robust::Course;

// The first instance, in real time, waiting in the menu until it is signalled.
pid_t startHolder(const Course& app) {
  fixtures::writeFile(app.dir.file("hold.txt"), fixtures::bytesOf("wait 600000\n"));
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(app.work.c_str()) != 0) _exit(90);
    execl((app.bin + "/quillkey-replay").c_str(), "quillkey-replay",
          app.dir.file("hold.txt").c_str(), "--realtime", static_cast<char*>(nullptr));
    _exit(91);
  }
  // Until its lock is taken: then the folder cannot be locked from here.
  for (int i = 0; i < 500; ++i) {
    const int fd = open(app.work.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
      close(fd);
      if (held) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return child;
}

int endWith(pid_t child, int sig) {
  kill(child, sig);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

Settings quiet() {
  Settings s = shell::defaults();
  s.showIntro = 0;
  return s;
}

}  // namespace

TEST(RobustLock, ASecondInstanceSaysSoAndWritesNothing) {
  Course app;
  app.writeSettingsFile(quiet());
  const fixtures::Bytes settings = shell::readBytes(app.file("KEYRIX.DAT"));
  const pid_t first = startHolder(app);
  ASSERT_GT(first, 0);
  const std::vector<std::string> before = app.workFiles();
  EXPECT_EQ(before, (std::vector<std::string>{"KEYRIX.DAT", instanceLockName}));

  // The second start: an error box, a key, the end.
  shell::Run second = app.run("wait 500\nsnap box.png\nkey Enter\n");
  EXPECT_EQ(second.status, 1) << second.out << second.err;
  const std::string box = shell::errorBoxText(app.snap("box.png"));
  EXPECT_EQ(box.rfind("Error -6004 [tp10:", 0), 0u) << box;
  EXPECT_EQ(app.workFiles(), before);
  EXPECT_EQ(shell::readBytes(app.file("KEYRIX.DAT")), settings);

  // The first one still saves at its end, and leaves no lock file.
  const int status = endWith(first, SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(app.workFiles(), (std::vector<std::string>{"KEYRIX.DAT", "USER.DAT"}));
}

TEST(RobustLock, ALockLeftByAKilledInstanceDoesNotBlock) {
  Course app;
  app.writeSettingsFile(quiet());
  const pid_t first = startHolder(app);
  ASSERT_GT(first, 0);
  const int status = endWith(first, SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(app.exists(instanceLockName));  // the file stays; its lock went with the process

  shell::Run next = app.run("wait 500\nkey Esc\n");
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_TRUE(app.exists("USER.DAT"));
  EXPECT_FALSE(app.exists(instanceLockName));
}

// The lock as another process sees it: held while a lock is on the file, free again after,
// and its file gone once given back.
TEST(RobustLock, TakenHeldAndGivenBack) {
  fixtures::TempDir dir;
  auto inChild = [&](bool unlock) {
    const pid_t child = fork();
    if (child == 0) {
      const int16_t rc = lockInstance(dir.path);
      if (unlock) unlockInstance();
      _exit(rc);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WEXITSTATUS(status);
  };
  const int fd = open(dir.file(instanceLockName).c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(inChild(false), lockTaken);
  close(fd);
  EXPECT_EQ(inChild(true), lockHeld);
  EXPECT_FALSE(std::filesystem::exists(dir.file(instanceLockName)));
  EXPECT_EQ(inChild(false), lockHeld);
  // The folder itself is locked: with the lock file gone, or a directory in its place, a
  // lock on the folder still stops the next one.
  const int folder = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);
  EXPECT_EQ(inChild(false), lockTaken);
  close(folder);
  // A folder that cannot be opened cannot be locked: that is said, not run past.
  fixtures::TempDir other;
  const std::string missing = other.file("no/such/folder");
  const pid_t child = fork();
  if (child == 0) _exit(lockInstance(missing) == lockUnavailable ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The lock cannot be taken away from a running instance: its file removed, replaced by a
// directory or by a link while the first instance runs, a second start is still refused.
TEST(RobustLock, TheLockFileRemovedOrReplacedUnderARunningInstance) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    void (*attack)(const std::string& lock);
  } attacks[] = {
      {"removed", [](const std::string& lock) { fs::remove(lock); }},
      {"a directory in its place",
       [](const std::string& lock) {
         fs::remove(lock);
         fs::create_directory(lock);
       }},
      {"a link in its place",
       [](const std::string& lock) {
         fs::remove(lock);
         fs::create_symlink("/nonexistent/elsewhere.lck", lock);
       }},
  };
  for (const auto& a : attacks) {
    SCOPED_TRACE(a.what);
    Course app;
    app.writeSettingsFile(quiet());
    const pid_t first = startHolder(app);
    ASSERT_GT(first, 0);
    a.attack(app.file(instanceLockName));
    shell::Run second = app.run("wait 500\nsnap box.png\nkey Enter\n");
    EXPECT_EQ(second.status, 1) << second.out << second.err;
    const std::string box = shell::errorBoxText(app.snap("box.png"));
    EXPECT_EQ(box.rfind("Error -6004 [tp10:", 0), 0u) << box;
    EXPECT_FALSE(app.exists("USER.DAT"));
    const int status = endWith(first, SIGTERM);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(app.exists("USER.DAT"));
  }
}

// What is at the lock file's name before the start: a link that leads out of the folder is
// not followed (nothing is made where it points), a directory does not stop the start; the
// folder's lock holds in both cases and neither is removed at the end.
TEST(RobustLock, ALinkOrADirectoryAtTheLockNameIsNotFollowed) {
  namespace fs = std::filesystem;
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "link" : "directory");
    Course app;
    app.writeSettingsFile(quiet());
    const std::string outside = app.dir.file("outside.lck");
    if (link)
      fs::create_symlink(outside, app.file(instanceLockName));
    else
      fs::create_directory(app.file(instanceLockName));
    shell::Run r = app.run("wait 500\nkey Esc\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(app.exists("USER.DAT"));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(app.file(instanceLockName)) ||
                fs::is_directory(app.file(instanceLockName)));
  }
}
