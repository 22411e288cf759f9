// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the quillkey-pack commands: one-line errors, whole-file reads, output
// files that appear only when complete, 8.3 member names and little-endian fields (the text
// rules the program shares, data/course/course_text.h, with them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/course/course_text.h"

using Bytes = std::vector<uint8_t>;

// A library: this header, then one directory entry per member, then the members' bytes.
inline constexpr size_t libraryHeaderSize = 128;
inline constexpr size_t libraryEntrySize = 26;

// Prints "quillkey-pack: <message>" on stderr and returns 1, the exit code of a failed command.
int packFail(const std::string& message);

bool readWholeFile(const std::string& path, Bytes& out, std::string& error);
// At most `limit` bytes from the start of a file; *size is how long the file is (for a pipe or
// a device, the bytes read).
bool readFileHead(const std::string& path, size_t limit, Bytes& out, uint64_t* size,
                  std::string& error);

// Writes through an exclusively created temporary file beside the target and renames it into
// place, so that a failed or interrupted run never leaves a partial file under the real name
// (the rules for links, pipes and devices are those of kit/device/output_file.h).
bool writeFileAtomic(const std::string& path, const Bytes& bytes, std::string& error);

std::string baseName(const std::string& path);

// Text from a file or a library in double quotes, anything but printable ASCII (and the quote
// and backslash) as \xNN, so that an empty or blank name shows and no stray byte reaches the
// terminal.
std::string quoted(const std::string& text);
// A member or file name as a message shows it: as it is when it is printable ASCII with no
// blank or quote in it, quoted otherwise (an empty name shows as "").
std::string shownName(const std::string& name);

// The stored form back as a plain name: "INFO    .INI" -> "INFO.INI".
std::string dosPlainName(const std::string& stored);
// True when `name` is already an upper-case 8.3 name ("MERLION.GIF").
bool isUpperDosName(const std::string& name);

void putU16(Bytes& out, size_t at, uint16_t value);
void putU32(Bytes& out, size_t at, uint32_t value);
uint16_t getU16(const uint8_t* p);
uint32_t getU32(const uint8_t* p);

// Why a character is refused in content text (tab, control code, byte above 126 with its
// UTF-8 code point when it decodes), or empty when it is printable ASCII. `at` is advanced past
// the whole UTF-8 sequence.
std::string describeBadChar(const std::string& line, size_t& at);

bool parseInt(const std::string& text, long minimum, long maximum, long& value);
