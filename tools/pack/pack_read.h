// SPDX-License-Identifier: GPL-3.0-or-later
// Reading libraries through the kit's reader, for list, extract, preview-font and check.
#pragma once

#include <string>
#include <vector>

#include "kit/kit.h"
#include "pack_util.h"

struct MemberInfo {
  std::string stored;  // "INFO    .INI"
  std::string name;    // "INFO.INI"
  uint32_t offset = 0, size = 0;
  uint16_t date = 0, time = 0;
};

// Every directory entry, first to last (a find-next walk with the pattern "*.*"). *code is 0
// when the walk reached the end of the directory, or the kit's code that stopped it early.
std::vector<MemberInfo> listMembers(LibraryHandle* library, int16_t* code);

// The library's handle narrowed to one member: the same open file, with a directory window
// that holds just this entry. The kit's readers, given the pattern memberViewName, find the
// member at once instead of searching the whole directory, and find this entry even where
// an earlier one has the same name.
struct MemberView {
  LibraryHandle handle{};
  uint8_t entry[kitLibraryEntrySize] = {};
  MemberView(const LibraryHandle& library, const MemberInfo& member);
  MemberView(const MemberView&) = delete;
  MemberView& operator=(const MemberView&) = delete;
};
inline constexpr const char* memberViewName = "*.*";

// At most `limit` bytes from the start of the member; false with the kit's code in *code (a
// member that runs past the end of the file is refused before anything is read).
bool readMember(MemberView& view, size_t limit, Bytes& out, int32_t* code);
// The member the kit's search finds for `name`, whole; one larger than `limit` is refused with
// kitErrNoMemory rather than allocated (16 MiB is far above any font, picture or text made
// for the program).
constexpr size_t memberReadLimit = 16u << 20;
bool readMember(LibraryHandle* library, const std::string& name, Bytes& out, int32_t* code,
                size_t limit = memberReadLimit);
std::string kitCodeText(int32_t code);
// Why openLibrary failed on `path`: kitCodeText, or "not a regular file" for a FIFO, a device
// or a directory (which the kit refuses without opening, so that nothing can block).
std::string openFailureText(const std::string& path, int16_t code);
