// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a file whatever the case of its name on disk: one rule for the library reader and
// for the application's own files.
#pragma once

#include <string>

// The path of `name` in folder `dir` ("" or "." for the working directory) as it is spelt on
// disk. The spelling the program writes (upper case) comes first, then the name exactly as
// given, then any other entry equal to it ignoring case (the lowest in byte order, so the
// choice does not depend on the folder's order). Empty when there is none.
std::string findFileAnyCase(const std::string& dir, const char* name);
// `name` in folder `dir`, "" meaning the working directory.
std::string joinPath(const std::string& dir, const char* name);
