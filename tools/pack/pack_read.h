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
};

// Every directory entry, first to last (a find-next walk with the pattern "*.*").
std::vector<MemberInfo> listMembers(LibraryHandle* library);
// The whole member; false with the kit's code in *code.
bool readMember(LibraryHandle* library, const std::string& name, Bytes& out, int32_t* code);
std::string kitCodeText(int32_t code);
