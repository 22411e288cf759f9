// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/device/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

bool (*outputWaitGivenUp)() = nullptr;

namespace {

// Takes the error number by value, so callers can save errno before a cleanup call changes it.
int16_t failWith(const std::string& path, int err, std::string* error) {
  if (error) *error = path + ": " + std::strerror(err);
  return -1;
}

// A temporary file beside `target`, made with O_EXCL: a name that is already taken (by
// anything, a symbolic link included) is never opened, another one is tried instead.
int createTemp(const std::string& target, std::string* temp) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The name keeps the low 24 bits, and the counter reaches only the top four of them, so tries
    // with the same clock reading still differ until the counter has advanced by 16.
    unsigned long mix = static_cast<unsigned long>(now.tv_nsec) * 2654435761ul ^
                        (static_cast<unsigned long>(++counter) << 20);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld-%06lx", static_cast<long>(getpid()),
                  mix & 0xFFFFFFul);
    *temp = target + suffix;
    int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Only a taken name is worth another try; other errors go back at once with errno set for the
    // caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The descriptor a name such as /dev/stdout or /dev/fd/3 stands for, or -1.
int namedDescriptor(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const size_t n = std::strlen(prefix);
    // Allows one to six digits, so fd cannot overflow. A longer number ends as -1 and is treated
    // as an ordinary path.
    if (path.size() <= n || path.size() > n + 6 || path.compare(0, n, prefix) != 0) continue;
    int fd = 0;
    for (size_t i = n; i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9') return -1;
      fd = fd * 10 + (path[i] - '0');
    }
    return fd;
  }
  return -1;
}

// A FIFO's open waits for a reader, inside the system call, for as long as none comes. It is
// tried without waiting, every 10 ms, so that a program can give up on a close request (a
// signal's handler restarts a blocked open). -1 with ENXIO when given up.
int openForWritingInto(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO) return -1;
    if (outputWaitGivenUp != nullptr && outputWaitGivenUp()) return -1;
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

// Takes over fd: it ends up owned by the stream or is closed here.
int16_t streamOn(int fd, OutputFile* out, std::string* error) {
  out->stream = ::fdopen(fd, "wb");
  if (out->stream != nullptr) return 0;
  int err = errno;
  ::close(fd);
  return failWith(out->path, err, error);
}

}  // namespace

int16_t openOutputFile(const std::string& path, OutputFile* out, std::string* error) {
  *out = OutputFile{};
  out->path = path;
  out->target = path;
  // One of this process's own descriptors: written into as it is (a file the shell opened
  // with >> is appended to, not replaced).
  if (int named = namedDescriptor(path); named >= 0) {
    int fd = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return failWith(path, errno, error);
    return streamOn(fd, out, error);
  }
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return failWith(path, errno, error);
  const bool link = exists && S_ISLNK(st.st_mode);
  if (link) {
    if (::stat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return failWith(path, errno, error);
      if (error) *error = path + ": a symbolic link to nothing (not followed)";
      return -1;
    }
  }
  if (exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    int fd = openForWritingInto(path);
    if (fd < 0 && errno == ENXIO && outputWaitGivenUp != nullptr && outputWaitGivenUp()) {
      if (error) *error = path + ": nobody reads it (given up on a close request)";
      return -1;
    }
    if (fd < 0) return failWith(path, errno, error);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode))) {
      ::close(fd);  // something else took its place meanwhile; it is not ours to write
      if (error) *error = path + ": changed while it was being opened";
      return -1;
    }
    return streamOn(fd, out, error);
  }
  if (exists && S_ISDIR(st.st_mode)) return failWith(path, EISDIR, error);
  if (exists && !S_ISREG(st.st_mode)) {
    if (error)
      *error = path + (S_ISBLK(st.st_mode) ? ": a block device" : ": a socket") +
               ", not written";
    return -1;
  }
  if (link) {
    // Where a link leads, so that the file there is replaced, not the link.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return failWith(path, errno, error);
    out->target = real;
    std::free(real);
  }
  int fd = createTemp(out->target, &out->temp);
  if (fd < 0) {
    out->temp.clear();
    return failWith(path, errno, error);
  }
  out->stream = ::fdopen(fd, "wb");
  if (out->stream == nullptr) {
    int err = errno;
    ::close(fd);
    ::unlink(out->temp.c_str());
    out->temp.clear();
    return failWith(path, err, error);
  }
  return 0;
}

bool writeOutputFile(OutputFile* out, const void* data, size_t size) {
  if (out->stream == nullptr) return false;
  if (out->failure != 0) return false;
  // An empty write succeeds without touching data.
  if (size > 0 && std::fwrite(data, 1, size, out->stream) != size) {
    out->failure = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

int16_t commitOutputFile(OutputFile* out, std::string* error) {
  if (out->stream == nullptr) return failWith(out->path, EBADF, error);
  int err = out->failure;
  // Buffered data may fail only at the flush or the close, so both are checked before the rename.
  // The first error is kept, and the stream is closed in either case.
  if (err == 0 && std::fflush(out->stream) != 0) err = errno;
  if (std::fclose(out->stream) != 0 && err == 0) err = errno;
  out->stream = nullptr;
  if (err == 0 && !out->temp.empty() && std::rename(out->temp.c_str(), out->target.c_str()) != 0)
    err = errno;
  if (err != 0) {
    if (!out->temp.empty()) ::unlink(out->temp.c_str());
    out->temp.clear();
    return failWith(out->path, err, error);
  }
  out->temp.clear();
  return 0;
}

// Does nothing after a commit, which leaves both stream and temp empty. On a direct stream,
// closing still sends out what was buffered.
void discardOutputFile(OutputFile* out) {
  if (out->stream != nullptr) std::fclose(out->stream);
  out->stream = nullptr;
  if (!out->temp.empty()) ::unlink(out->temp.c_str());
  out->temp.clear();
}

int16_t writeWholeOutputFile(const std::string& path, const void* data, size_t size,
                             std::string* error) {
  OutputFile out;
  if (openOutputFile(path, &out, error) != 0) return -1;
  // The result can be ignored: the commit reports the recorded failure and removes the temporary
  // file.
  writeOutputFile(&out, data, size);
  return commitOutputFile(&out, error);
}
