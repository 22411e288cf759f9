// SPDX-License-Identifier: GPL-3.0-or-later
// Output files of the tools (snapshots, built libraries, extracted members). The bytes appear
// under the name whole or not at all, through a temporary file that is created exclusively
// beside the file replaced, so nothing planted under a predictable name can redirect them.
// What the name is decides how it is written:
//   - nothing yet, or a regular file: the temporary file is renamed over it at the end;
//   - a symbolic link: followed; the file it leads to is replaced that way and the link stays;
//   - a FIFO or a character device (a pipe, a terminal, /dev/null): written straight into,
//     since there is no file to replace;
//   - /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N: written into that descriptor of
//     this process, whatever it is open on (so "> file" and ">> file" work as in a shell);
//   - a directory, a block device, a socket, or a link that leads nowhere: refused.
// Every error message is "NAME: the system's reason".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct OutputFile {
  std::FILE* stream = nullptr;
  std::string path;    // the name given, for messages
  std::string target;  // the file that is replaced (where a link leads)
  std::string temp;    // the temporary file beside it; empty when written straight into
  int failure = 0;     // errno of the first write that failed
};

int16_t openOutputFile(const std::string& path, OutputFile* out, std::string* error);
// Asked while an open waits for a FIFO's reader: true gives the wait up (the open fails with
// "nobody reads it"). None by default: a tool waits until a reader comes or a signal ends it.
extern bool (*outputWaitGivenUp)();
// False once any write has failed (the reason is kept for commitOutputFile).
bool writeOutputFile(OutputFile* out, const void* data, size_t size);
// Flushes and closes, then renames the temporary file into place; on any failure removes it.
int16_t commitOutputFile(OutputFile* out, std::string* error);
// Closes and removes the temporary file; what was under the name stays as it was.
void discardOutputFile(OutputFile* out);

// The whole of `size` bytes as one output file.
int16_t writeWholeOutputFile(const std::string& path, const void* data, size_t size,
                             std::string* error);
