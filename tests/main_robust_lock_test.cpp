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
  // Until its lock is taken: then the file cannot be locked from here.
  for (int i = 0; i < 500; ++i) {
    const int fd = open(app.file(instanceLockName).c_str(), O_RDONLY);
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
  EXPECT_EQ(inChild(false), 1);
  close(fd);
  EXPECT_EQ(inChild(true), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file(instanceLockName)));
  // A folder where no lock file can be made does not stop the program.
  EXPECT_EQ(inChild(false), 0);
  fixtures::TempDir other;
  const std::string missing = other.file("no/such/folder");
  const pid_t child = fork();
  if (child == 0) _exit(lockInstance(missing));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
