// `list` and `extract`, and the library walks that `check` shares.
#include "pack_read.h"

#include <cstdio>

#include "pack.h"

std::vector<MemberInfo> listMembers(LibraryHandle* library) {
  std::vector<MemberInfo> members;
  LibraryEntry entry{};
  for (int16_t mode = 0; findLibraryMember(library, "*.*", &entry, mode) == 0; mode = 1) {
    MemberInfo m;
    m.stored.assign(entry.name, 12);
    m.name = dosPlainName(m.stored);
    m.offset = entry.offset;
    m.size = entry.size;
    members.push_back(m);
    if (members.size() > library->count) break;  // a reader that never ends the walk
  }
  return members;
}

bool readMember(LibraryHandle* library, const std::string& name, Bytes& out, int32_t* code) {
  // Opening the member checks that it lies inside the file, so a damaged size field is
  // refused before it decides how much to allocate.
  LibraryEntry entry{};
  int16_t found = openLibraryMember(library, name.c_str(), &entry);
  if (found != 0) {
    *code = found;
    return false;
  }
  out.assign(entry.size, 0);
  uint32_t at = 0;
  while (at < entry.size) {
    uint32_t left = entry.size - at;
    uint16_t chunk = static_cast<uint16_t>(left > 0xFFFF ? 0xFFFF : left);
    int32_t n = readLibraryMember(library, name.c_str(), at, chunk, &out[at]);
    if (n <= 0) {
      *code = n < 0 ? n : kitErrRead;
      return false;
    }
    at += static_cast<uint32_t>(n);
  }
  return true;
}

std::string kitCodeText(int32_t code) {
  switch (code) {
    case kitErrOpen: return "cannot be opened (-1)";
    case kitErrRead: return "read error (-3)";
    case kitErrNotLibrary: return "not a library (-12)";
    case kitErrNotFound: return "not found (-14)";
    case kitErrBeyondMember: return "read beyond the member (-35)";
    case kitErrGif: return "not a readable GIF (-25)";
    case kitErrNoMemory: return "out of memory (-26)";
    case kitErrBadFont: return "not a valid font (-1000)";
    default: return "error " + std::to_string(code);
  }
}

int packList(int argc, char** argv) {
  if (argc != 1) return packFail("usage: list LIB");
  LibraryHandle lib;
  int16_t rc = openLibrary(1, argv[0], &lib, nullptr, 0);
  if (rc != 0) return packFail(std::string(argv[0]) + ": " + kitCodeText(rc));
  std::vector<MemberInfo> members = listMembers(&lib);
  closeLibrary(&lib);
  for (const MemberInfo& m : members)
    std::printf("%-12s %10u %10u\n", m.name.c_str(), m.offset, m.size);
  return 0;
}

int packExtract(int argc, char** argv) {
  if (argc != 2 && argc != 3) return packFail("usage: extract LIB MEMBER [OUT]");
  LibraryHandle lib;
  int16_t rc = openLibrary(1, argv[0], &lib, nullptr, 0);
  if (rc != 0) return packFail(std::string(argv[0]) + ": " + kitCodeText(rc));
  Bytes bytes;
  int32_t code = 0;
  LibraryEntry entry{};
  bool found = findLibraryMember(&lib, argv[1], &entry, 0) == 0;
  bool ok = found && readMember(&lib, argv[1], bytes, &code);
  closeLibrary(&lib);
  if (!found) return packFail(std::string(argv[0]) + ": no member " + argv[1]);
  if (!ok) return packFail(std::string(argv[0]) + ": " + argv[1] + ": " + kitCodeText(code));
  std::string out = argc == 3 ? argv[2] : dosPlainName(std::string(entry.name, 12));
  std::string error;
  if (!writeFileAtomic(out, bytes, error)) return packFail(error);
  return 0;
}
