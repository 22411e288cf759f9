// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the files the programs read (settings, statistics, catalogue, libraries, tool
// inputs). A FIFO or a device at such a name would block the open, and with it the program,
// for ever (a signal's handler restarts the open), so the open never waits and only a regular
// file is taken; a symbolic link is followed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The descriptor (blocking again, close-on-exec), or -1 with errno set: EISDIR for a
// directory, EINVAL for anything else that is not a regular file.
int openInputFile(const char* path);
// The same as a "rb" stream; nullptr with errno set.
std::FILE* openInputStream(const char* path);
// A small text file whole (settings lines, a name): true with its bytes in `out`; false with
// errno set, EFBIG when it holds more than `limit` bytes.
bool readInputText(const char* path, size_t limit, std::string& out);
// A reason for a message: "not a regular file" for the two refusals, else the system's.
const char* inputFileReason(int err);
