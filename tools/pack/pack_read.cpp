// SPDX-License-Identifier: GPL-3.0-or-later
// `list` and `extract`, and the library walks that `check` shares.
#include "pack_read.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/device/output_file.h"
#include "pack.h"

// Mode 0 starts the walk and mode 1 continues it from the entry last found, so the handle must not
// be used for another search in between. The count test bounds the loop by the directory's own
// count; leaving through it keeps rc at 0, which is reported like the normal end, kitErrNotFound.
std::vector<MemberInfo> listMembers(LibraryHandle* library, int16_t* code) {
  std::vector<MemberInfo> members;
  LibraryEntry entry{};
  int16_t rc = 0;
  for (int16_t mode = 0; (rc = findLibraryMember(library, "*.*", &entry, mode)) == 0; mode = 1) {
    MemberInfo m;
    // Takes exactly 12 bytes, blanks included, because the padded form is what MemberView later
    // writes back into a directory entry.
    m.stored.assign(entry.name, 12);
    m.name = dosPlainName(m.stored);
    m.offset = entry.offset;
    m.size = entry.size;
    m.date = entry.date;
    m.time = entry.time;
    members.push_back(m);
    if (members.size() > library->count) break;  // a reader that never ends the walk
  }
  *code = rc == kitErrNotFound || rc == 0 ? int16_t{0} : rc;
  return members;
}

// Rebuilds the member's raw directory entry and points the copied handle's cache at it. The cache
// pointer leads into this very object, which is why copying is deleted: a copy would still read
// the first object's entry. The view closes nothing, so the library must stay open while the view
// is in use.
MemberView::MemberView(const LibraryHandle& library, const MemberInfo& member)
    : handle(library) {
  entry[0] = 0;
  std::memcpy(entry + 1, member.stored.data(), 12);
  // A member at file offset 1500 in a library with base 1000 is written as 500.
  const uint32_t offset = member.offset - library.base;  // entries count from the base
  // Both numbers go in low byte first: a size of 0x00012345 becomes 45 23 01 00 at bytes 18 to 21.
  for (int i = 0; i < 4; ++i) {
    entry[14 + i] = static_cast<uint8_t>(offset >> (8 * i));
    entry[18 + i] = static_cast<uint8_t>(member.size >> (8 * i));
  }
  entry[22] = static_cast<uint8_t>(member.date), entry[23] = static_cast<uint8_t>(member.date >> 8);
  entry[24] = static_cast<uint8_t>(member.time), entry[25] = static_cast<uint8_t>(member.time >> 8);
  handle.count = 1;
  handle.cache = entry;
  handle.capacity = 1;
  // The copied handle may stand anywhere in the real directory, so its window and search position
  // are reset to match a directory of one entry.
  handle.firstCached = 0;
  handle.current = 0;
  handle.lastFound = -1;
}

// Cutting the member at `limit` counts as success, and *code is written only on failure. The read
// moves the file position shared with the library's own handle.
bool readMember(MemberView& view, size_t limit, Bytes& out, int32_t* code) {
  // Opening the member checks that it lies inside the file and positions the file at it.
  LibraryEntry entry{};
  int16_t found = openLibraryMember(&view.handle, memberViewName, &entry);
  if (found != 0) {
    *code = found;
    return false;
  }
  // A member of 5000 bytes with a limit of 1024 gives 1024 bytes; a shorter member is read whole.
  const size_t want = std::min<uint64_t>(entry.size, limit);
  out.assign(want, 0);
  if (want > 0 && std::fread(out.data(), 1, want, view.handle.file) != want) {
    *code = kitErrRead;
    return false;
  }
  return true;
}

// Unlike the view overload, this one never returns part of a member as success.
bool readMember(LibraryHandle* library, const std::string& name, Bytes& out, int32_t* code,
                size_t limit) {
  LibraryEntry entry{};
  int16_t found = openLibraryMember(library, name.c_str(), &entry);
  if (found != 0) {
    *code = found;
    return false;
  }
  // Must come before the allocation, since the size is whatever the directory claims. A size equal
  // to the limit is accepted.
  if (entry.size > limit) {
    *code = kitErrNoMemory;
    return false;
  }
  out.assign(entry.size, 0);
  if (entry.size > 0 && std::fread(out.data(), 1, entry.size, library->file) != entry.size) {
    *code = kitErrRead;
    return false;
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

namespace {

// Every entry of the directory as stored, read one by one: the kit's walk finds only names
// that fit the "*.*" pattern, and list must show all of them. *code as for listMembers.
std::vector<MemberInfo> directoryEntries(LibraryHandle* library, int16_t* code) {
  std::vector<MemberInfo> members;
  *code = 0;
  for (uint32_t i = 0; i < library->count; ++i) {
    uint8_t raw[kitLibraryEntrySize];
    const uint64_t at = uint64_t{library->base} + libraryHeaderSize + uint64_t{i} * sizeof raw;
    if (fseeko(library->file, static_cast<off_t>(at), SEEK_SET) != 0 ||
        std::fread(raw, 1, sizeof raw, library->file) != sizeof raw) {
      *code = kitErrRead;
      break;
    }
    MemberInfo m;
    m.stored.assign(reinterpret_cast<const char*>(raw + 1), 12);
    m.name = dosPlainName(m.stored);
    m.offset = static_cast<uint32_t>(raw[14] | raw[15] << 8 | raw[16] << 16 |
                                     static_cast<uint32_t>(raw[17]) << 24) + library->base;
    m.size = static_cast<uint32_t>(raw[18] | raw[19] << 8 | raw[20] << 16 |
                                   static_cast<uint32_t>(raw[21]) << 24);
    members.push_back(m);
  }
  return members;
}

// The name list shows: the plain name when the stored one is a plain 8.3 name, else the 12
// stored bytes in quotes with every unprintable byte as \xNN.
std::string listedName(const MemberInfo& m) {
  std::string canonical, error;
  if (dosStoredName(m.name, canonical, error) && canonical == m.stored) return m.name;
  return quoted(m.stored);
}

}  // namespace

int packList(int argc, char** argv) {
  if (argc != 1) return packFail("usage: list LIB");
  const std::string path = argv[0];
  LibraryHandle lib{};
  int16_t rc = openLibrary(1, path.c_str(), &lib, nullptr, 0);
  if (rc != 0) return packFail(path + ": " + openFailureText(path, rc));
  std::vector<MemberInfo> members = directoryEntries(&lib, &rc);
  off_t fileSize = -1;
  if (fseeko(lib.file, 0, SEEK_END) == 0) fileSize = ftello(lib.file);
  closeLibrary(&lib);
  const MemberInfo* beyond = nullptr;
  for (const MemberInfo& m : members) {
    std::printf("%-12s %10u %10u\n", listedName(m).c_str(), m.offset, m.size);
    if (beyond == nullptr && fileSize >= 0 &&
        uint64_t{m.offset} + m.size > static_cast<uint64_t>(fileSize))
      beyond = &m;
  }
  std::fflush(stdout);
  if (rc != 0) {
    return packFail(path + ": the directory after entry " + std::to_string(members.size()) +
                    ": " + kitCodeText(rc));
  }
  if (beyond != nullptr) {
    return packFail(path + ": " + listedName(*beyond) + ": its data lies past the end of the " +
                    "file (" + std::to_string(beyond->offset) + " + " +
                    std::to_string(beyond->size) + " > " + std::to_string(fileSize) + ")");
  }
  return 0;
}

std::string openFailureText(const std::string& path, int16_t code) {
  struct stat st {};
  if (code == kitErrOpen && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return "not a regular file (-1)";
  return kitCodeText(code);
}

namespace {

// The name a member is extracted under when no OUT is given: only a plain 8.3 name as the
// library's directory stores it, so that no stored name can reach outside the folder.
bool plainFileName(const std::string& stored, std::string& name) {
  // The name must survive a round trip. "INFO    .INI" gives "INFO.INI" and comes back the same,
  // but "info    .ini" comes back in upper case and is refused. A slash is refused by
  // dosStoredName itself.
  std::string canonical, error;
  name = dosPlainName(stored);
  return dosStoredName(name, canonical, error) && canonical == stored;
}

}  // namespace

int packExtract(int argc, char** argv) {
  if (argc != 2 && argc != 3) return packFail("usage: extract LIB MEMBER [OUT]");
  const std::string libPath = argv[0], member = argv[1];
  LibraryHandle lib{};
  int16_t rc = openLibrary(1, libPath.c_str(), &lib, nullptr, 0);
  if (rc != 0) return packFail(libPath + ": " + openFailureText(libPath, rc));
  auto fail = [&](const std::string& message) {
    closeLibrary(&lib);
    return packFail(message);
  };
  LibraryEntry entry{};
  rc = openLibraryMember(&lib, member.c_str(), &entry);
  if (rc == kitErrNotFound) return fail(libPath + ": no member " + shownName(member) + " (-14)");
  if (rc != 0) return fail(libPath + ": " + shownName(member) + ": " + kitCodeText(rc));
  std::string out;
  if (argc == 3) {
    out = argv[2];
  } else if (!plainFileName(std::string(entry.name, 12), out)) {
    return fail(libPath + ": the member's stored name " + quoted(std::string(entry.name, 12)) +
                " is not a plain 8.3 name; give OUT");
  }
  // Copied a piece at a time: a member is never held whole, however large it says it is.
  OutputFile file;
  std::string error;
  if (openOutputFile(out, &file, &error) != 0) return fail(error);
  uint8_t chunk[65536];
  for (uint32_t left = entry.size; left > 0;) {
    size_t n = std::min<size_t>(left, sizeof chunk);
    if (std::fread(chunk, 1, n, lib.file) != n) {
      discardOutputFile(&file);
      return fail(libPath + ": " + shownName(member) + ": " + kitCodeText(kitErrRead));
    }
    if (!writeOutputFile(&file, chunk, n)) break;  // the commit reports why
    left -= static_cast<uint32_t>(n);
  }
  closeLibrary(&lib);
  if (commitOutputFile(&file, &error) != 0) return packFail(error);
  return 0;
}
