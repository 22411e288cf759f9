// The single-instance lock: flock on a file that is removed at exit.
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/error_report.h"
#include "app/files.h"

const char* const instanceLockName = "QUILLKEY.LCK";

namespace {

int lockFd = -1;
std::string lockPath;

}  // namespace

int16_t lockInstance(const std::string& dir) {
  if (lockFd >= 0) return 0;
  const std::string path = joinPath(dir, instanceLockName);
  // The holder removes the file as it leaves; a file opened just before that is no longer
  // the one in the folder, so the lock is taken again on the file that is.
  for (int attempt = 0; attempt < 10; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      return held ? 1 : 0;
    }
    struct stat opened, named;
    if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      lockFd = fd;
      lockPath = path;
      return 0;
    }
    ::close(fd);
  }
  return 0;
}

void unlockInstance() {
  if (lockFd < 0) return;
  // Removed while still locked, so no other instance can hold a lock on this file name.
  ::unlink(lockPath.c_str());
  ::close(lockFd);
  lockFd = -1;
  lockPath.clear();
}

int16_t claimLearnerFiles() {
  if (lockInstance(dataDirectory()) == 0) return 0;
  reportError(moduleProgram, __LINE__, -6004);
  return -1;
}
