// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance lock: flock on the learner's folder, and on a lock file in it that is
// removed at exit.
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/error_report.h"
#include "app/files.h"

const char* const instanceLockName = "QUILLKEY.LCK";
bool learnerFolderReadOnly = false;

namespace {

int folderFd = -1;
int lockFd = -1;  // the lock file, when this process holds it

int lockExclusive(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

void release() {
  if (lockFd >= 0) ::close(lockFd);
  if (folderFd >= 0) ::close(folderFd);
  lockFd = folderFd = -1;
}

}  // namespace

int16_t lockInstance(const std::string& dir) {
  if (folderFd >= 0) return lockHeld;
  folderFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return lockUnavailable;
  if (lockExclusive(folderFd) != 0) {
    const bool taken = errno == EWOULDBLOCK;
    release();
    return taken ? lockTaken : lockUnavailable;
  }
  if (::faccessat(folderFd, ".", W_OK, AT_EACCESS) != 0) return lockReadOnly;
  // The lock file beside it, for a program that knows only that one. Never through a link
  // (a link could lead out of the folder), never anything but a regular file; when it cannot
  // be had the folder's lock still holds.
  const int fd = ::openat(folderFd, instanceLockName,
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (lockExclusive(fd) == 0) {
      lockFd = fd;
      return lockHeld;
    }
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    if (taken) {
      release();
      return lockTaken;
    }
  } else if (fd >= 0) {
    ::close(fd);
  }
  return lockHeld;
}

int lockFolder(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return folderLockUnavailable;
  if (lockExclusive(fd) == 0) return fd;
  const bool taken = errno == EWOULDBLOCK;
  ::close(fd);
  return taken ? folderLockTaken : folderLockUnavailable;
}

void unlockFolder(int fd) {
  if (fd >= 0) ::close(fd);
}

void unlockInstance() {
  if (folderFd < 0) return;
  // Removed while still locked, so no other instance can hold a lock on this file name; only
  // when the name is still the file this process locked.
  struct stat opened {}, named {};
  if (lockFd >= 0 && ::fstat(lockFd, &opened) == 0 &&
      ::fstatat(folderFd, instanceLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
    ::unlinkat(folderFd, instanceLockName, 0);
  release();
}

int16_t claimLearnerFiles() {
  // Said once, and the run goes on: the files are still kept, only not where they belong.
  static bool toldFallBack = false;  // a switch of learner claims again
  if (dataDirectoryFellBack() && !toldFallBack) {
    toldFallBack = true;
    reportError(moduleProgram, __LINE__, -6007);
  }
  switch (lockInstance(dataDirectory())) {
    case lockHeld:
      return 0;
    case lockReadOnly:
      // The learner may still type; the box says once that this run keeps nothing.
      learnerFolderReadOnly = true;
      reportError(moduleProgram, __LINE__, -6006);
      return 0;
    case lockTaken:
      reportError(moduleProgram, __LINE__, -6004);
      return -1;
    default:
      reportError(moduleProgram, __LINE__, -6005);
      return -1;
  }
}
