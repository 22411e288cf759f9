// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and replacing the program's files: names are matched whatever their case on disk,
// resources are looked up in a fixed order of folders, and the learner's files are replaced
// atomically so that a failed or interrupted save leaves the old file whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/file_case.h"

// A library (or "VOLUME.DAT"): the working directory, then the executable's folder, then
// ../share/quillkey beside it, then the learner's folder (the library of their own texts).
// Empty when none has it.
std::string findResourceFile(const char* name);
// The folder a start opens the learner in: "" (the working directory), or
// $XDG_DATA_HOME/quillkey when the desktop entry started the program
// (QUILLKEY_LAUNCHER=desktop), made on first use. It holds one learner's files, or learners/
// with a folder for each (app/learners.h).
const std::string& defaultDataDirectory();
// True when the desktop entry started the program but that folder could not be made: the
// files are then kept in the working directory, and the start says so.
bool dataDirectoryFellBack();
// The folder of the learner in use (data/learner.h opens one and sets it here):
// defaultDataDirectory() until then. Everything that places the learner's files asks here.
const std::string& dataDirectory();
void setDataDirectory(const std::string& folder);

// The folder part of a file name ("" when it has none) and the name after it.
std::string folderOf(const char* fileName);
const char* baseNameOf(const char* fileName);
// Where a learner's file of this name lives: its own folder when it names one, else
// dataDirectory().
std::string dataFolderOf(const char* fileName);

// Writes `size` bytes to a temporary file (created exclusively) beside the file
// findFileAnyCase(dir, name) gives (`dir`/`name` when there is none; where a symbolic link
// leads when it is one), fsyncs it, renames it over that file, then fsyncs the folder. Other
// spellings of `name` are left alone. 0, or a negative errno. On a
// failure before the rename the old file is whole and the temporary file is gone; a failure
// of the folder's fsync comes after the rename, so the new file is then already in place.
int writeFileAtomic(const std::string& dir, const char* name, const void* bytes, size_t size);

// The same written in pieces, for a file too large to hold in memory: begin, append as often as
// needed, then commit (each 0 or a negative errno; the first failure sticks and commit returns
// it). A file not committed is abandoned: its temporary file goes and the old file stays.
struct AtomicFile {
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { abandon(); }
  int begin(const std::string& dir, const char* name);
  int append(const void* bytes, size_t size);
  int commit();
  void abandon();

 private:
  int fd = -1;
  int rc = 0;
  std::string temp, target, folder;
};

// The system calls of writeFileAtomic, replaceable so that tests can make each step fail.
// Each returns what the system call returns (-1 with errno set on failure).
struct FileOps {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* bytes, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*fsyncDir)(const char* dir);  // "" is the working directory
};
// The real calls.
extern const FileOps systemFileOps;
// The calls writeFileAtomic makes; systemFileOps unless a test has replaced them.
extern FileOps fileOps;
