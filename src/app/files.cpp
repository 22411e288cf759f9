// SPDX-License-Identifier: GPL-3.0-or-later
// File lookup whatever the case on disk, resource folders, and atomic replacement.
#include "app/files.h"

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kit/notices.h"

namespace {

int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t systemWrite(int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemClose(int fd) { return ::close(fd); }
int systemRename(const char* from, const char* to) { return ::rename(from, to); }
int systemUnlink(const char* path) { return ::unlink(path); }

int systemFsyncDir(const char* dir) {
  int fd = ::open(dir[0] != '\0' ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc = ::fsync(fd);
  int saved = errno;
  ::close(fd);
  errno = saved;
  return rc;
}

// The folder of the running program, "" when /proc does not tell.
std::string executableFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "";
  buf[n] = '\0';
  char* slash = std::strrchr(buf, '/');
  if (slash == nullptr) return "";
  if (slash == buf) return "/";
  *slash = '\0';
  return buf;
}

// Writes all of `size` bytes; a write that makes no progress counts as an I/O error so that
// a device which keeps taking nothing cannot hold the save for ever.
int writeAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = fileOps.write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (n == 0) return -EIO;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

unsigned temporaryCounter = 0;

// The process id in a temporary name of ours for `name` (".NAME.PID.N.tmp"), or 0.
long temporaryOwner(const char* entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(entry + prefix.size(), &end, 10);
  if (end == entry + prefix.size() || *end != '.' || pid <= 0) return 0;
  const char* counter = end + 1;
  std::strtoul(counter, &end, 10);
  if (end == counter || std::strcmp(end, ".tmp") != 0) return 0;
  return pid;
}

// Temporary files that a save cut short by a crash or power cut left behind: those of a
// process that no longer runs, or our own (one save at a time, so none is in use). A save
// of another live process in this folder is left alone.
void removeStaleTemporaries(const std::string& dir, const char* name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d)) {
    const long pid = temporaryOwner(e->d_name, name);
    if (pid == 0) continue;
    if (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
      fileOps.unlink(joinPath(dir, e->d_name).c_str());
  }
  ::closedir(d);
}

}  // namespace

const FileOps systemFileOps = {systemOpen,   systemWrite,  systemFsync,   systemClose,
                               systemRename, systemUnlink, systemFsyncDir};
FileOps fileOps = systemFileOps;

std::string folderOf(const char* fileName) {
  const char* slash = std::strrchr(fileName, '/');
  if (slash == nullptr) return "";
  if (slash == fileName) return "/";
  return std::string(fileName, static_cast<size_t>(slash - fileName));
}

std::string dataFolderOf(const char* fileName) {
  std::string dir = folderOf(fileName);
  return dir.empty() ? dataDirectory() : dir;
}

const char* baseNameOf(const char* fileName) {
  const char* slash = std::strrchr(fileName, '/');
  return slash == nullptr ? fileName : slash + 1;
}

std::string findResourceFile(const char* name) {
  // A learner's own folder under learners/ holds only what was made for them (the library of
  // their own texts), never something another learner's could stand in for.
  if (dataDirectory() != defaultDataDirectory()) {
    const std::string own = findFileAnyCase(dataDirectory(), name);
    if (!own.empty()) return own;
  }
  std::string found = findFileAnyCase("", name);
  if (!found.empty()) return found;
  const std::string exeDir = executableFolder();
  if (!exeDir.empty()) found = findFileAnyCase(exeDir, name);
  if (found.empty() && !exeDir.empty())
    found = findFileAnyCase(joinPath(exeDir, "../share/quillkey"), name);
  // Last, the learner's folder, where the library of their own texts is written.
  if (found.empty() && !dataDirectory().empty()) found = findFileAnyCase(dataDirectory(), name);
  return found;
}

// Started from the applications menu (the desktop entry sets QUILLKEY_LAUNCHER=desktop), the
// working directory is wherever the desktop happens to be, so the learner's files go to
// $XDG_DATA_HOME/quillkey (~/.local/share/quillkey when unset), created on the first start.
// From a terminal they stay in the working directory, where the learner expects them.
bool fellBack = false;

std::string chooseDataDirectory() {
  const char* launcher = std::getenv("QUILLKEY_LAUNCHER");
  if (launcher == nullptr || std::strcmp(launcher, "desktop") != 0) return "";
  fellBack = true;  // until the folder is there
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return "";
    base = joinPath(home, ".local/share");
  }
  // Each missing level is made in turn, as mkdir -p would.
  const std::string folder = joinPath(base, "quillkey");
  for (size_t at = 1; at != std::string::npos; at = folder.find('/', at + 1)) {
    ::mkdir(folder.substr(0, at).c_str(), 0755);
  }
  ::mkdir(folder.c_str(), 0755);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  fellBack = false;
  return folder;
}

const std::string& defaultDataDirectory() {
  static const std::string folder = chooseDataDirectory();
  return folder;
}

bool dataDirectoryFellBack() {
  defaultDataDirectory();
  return fellBack;
}

namespace {

bool learnerFolderSet = false;
std::string learnerFolder;

}  // namespace

const std::string& dataDirectory() {
  return learnerFolderSet ? learnerFolder : defaultDataDirectory();
}

void setDataDirectory(const std::string& folder) {
  learnerFolder = folder;
  learnerFolderSet = true;
}

int AtomicFile::begin(const std::string& dir, const char* name) {
  abandon();
  rc = 0;
  // The file the readers take is the one replaced, in the spelling it has on disk; a
  // symbolic link is followed, so the file it leads to is replaced and the link stays (one
  // that leads nowhere is replaced itself: no file is made outside the folder).
  const std::string old = findFileAnyCase(dir, name);
  target = old.empty() ? joinPath(dir, name) : old;
  struct stat st;
  if (!old.empty() && ::lstat(old.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(old.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  folder = folderOf(target.c_str());
  const std::string base = baseNameOf(target.c_str());
  removeStaleTemporaries(folder, base.c_str());

  // The new file keeps the permissions of the one it replaces (the umask may only narrow them).
  mode_t mode = 0666;
  if (!old.empty() && ::stat(old.c_str(), &st) == 0) mode = st.st_mode & 0777;

  // A hidden name of our own in the same folder, so the rename cannot cross file systems;
  // O_EXCL refuses a name that is already taken, and the next one is tried.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = joinPath(folder, ("." + base + "." + std::to_string(::getpid()) + "." +
                             std::to_string(temporaryCounter++) + ".tmp")
                                .c_str());
    fd = fileOps.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return rc = -errno;
  }
  if (fd < 0) return rc = -EEXIST;
  return 0;
}

int AtomicFile::append(const void* bytes, size_t size) {
  if (rc == 0 && fd < 0) rc = -EBADF;
  if (rc == 0) rc = writeAll(fd, static_cast<const uint8_t*>(bytes), size);
  return rc;
}

int AtomicFile::commit() {
  if (fd < 0) return rc != 0 ? rc : -EBADF;
  if (rc == 0 && fileOps.fsync(fd) != 0) rc = -errno;
  // close reports the last delayed write errors of some file systems: its failure counts.
  if (fileOps.close(fd) != 0 && rc == 0) rc = -errno;
  fd = -1;
  if (rc == 0 && fileOps.rename(temp.c_str(), target.c_str()) != 0) rc = -errno;
  if (rc != 0) {
    fileOps.unlink(temp.c_str());
    temp.clear();
    return rc;
  }
  temp.clear();
  // Other spellings of the name stay: the program never read them, so they are not its own.
  const int synced = fileOps.fsyncDir(folder.c_str()) != 0 ? -errno : 0;
  kitFilesSaved();  // the new file is in place either way
  return synced;
}

void AtomicFile::abandon() {
  if (fd >= 0) {
    fileOps.close(fd);
    fd = -1;
  }
  if (!temp.empty()) fileOps.unlink(temp.c_str());
  temp.clear();
}

int writeFileAtomic(const std::string& dir, const char* name, const void* bytes, size_t size) {
  AtomicFile file;
  if (const int rc = file.begin(dir, name); rc != 0) return rc;
  file.append(bytes, size);
  return file.commit();
}
