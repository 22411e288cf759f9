// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz input as a file, since the readers open libraries by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes to this process's scratch file and returns its path.
const std::string& writeFuzzFile(const uint8_t* data, size_t size);

// A one-member library around the bytes, written to the scratch file.
const std::string& writeFuzzLibrary(const char* memberName, const uint8_t* data, size_t size);
