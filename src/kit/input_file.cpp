// SPDX-License-Identifier: GPL-3.0-or-later
// Non-blocking, regular-only opens for reading.
#include "kit/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int openInputFile(const char* path) {
  // O_NOCTTY keeps a terminal here from becoming the controlling one before the type check refuses
  // it.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  int err = 0;
  // Checking the descriptor rather than the path means the file tested is the one later read, even
  // if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) {
    ::close(fd);
    // Set after close, which may itself change errno.
    errno = err;
    return -1;
  }
  return fd;
}

std::FILE* openInputStream(const char* path) {
  const int fd = openInputFile(path);
  if (fd < 0) return nullptr;
  // On success the stream owns the descriptor; on failure it must still be closed here.
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

bool readInputText(const char* path, size_t limit, std::string& out) {
  out.clear();
  const int fd = openInputFile(path);
  if (fd < 0) return false;
  char buffer[4096];
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    // Tested before appending, so out never outgrows limit: with limit 10, 8 bytes held and 3
    // read, 11 is refused, while exactly 10 passes.
    if (out.size() + static_cast<size_t>(n) > limit) {
      err = EFBIG;
      break;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (err != 0) {
    out.clear();
    errno = err;
    return false;
  }
  return true;
}

const char* inputFileReason(int err) {
  return err == EISDIR || err == EINVAL ? "not a regular file" : std::strerror(err);
}
