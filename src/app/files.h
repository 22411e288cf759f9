// Finding and replacing the program's files: names are matched whatever their case on disk,
// resources are looked up in a fixed order of folders, and the learner's files are replaced
// atomically so that a failed or interrupted save leaves the old file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The path of `name` in folder `dir` ("" or "." for the working directory) as it is spelt on
// disk: the exact name when it exists, else the first entry equal to it ignoring case. Empty
// when there is none.
std::string findFileAnyCase(const std::string& dir, const char* name);
// A library (or "VOLUME.DAT"): the working directory, then the executable's folder, then
// ../share/quillkey beside it. Empty when none has it.
std::string findResourceFile(const char* name);
// The folder where the learner's files (settings, "USER.DAT") live; "" is the working
// directory.
const std::string& dataDirectory();

// Writes `size` bytes to a temporary file in the folder of the file found for `name` (or of
// `dir`), flushes and fsyncs it, renames it over the old file (the one found whatever its
// case, so no second file differing only in case appears), then fsyncs the folder. 0, or a
// negative errno on failure, after which the old file is whole and no temporary file is left.
int writeFileAtomic(const std::string& dir, const char* name, const void* bytes, size_t size);
