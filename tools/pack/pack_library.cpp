// `library`: packs files into a resource library. The layout: a 128-byte header (magic 0xCA01,
// the entry count at 94, every other byte zero), one 26-byte directory entry per member in the
// order given, then the members' bytes back to back.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

#include "pack.h"
#include "pack_util.h"

namespace {

constexpr size_t headerSize = libraryHeaderSize;
constexpr size_t entrySize = libraryEntrySize;

// DOS packs a local date as (year - 1980) << 9 | month << 5 | day and a time as
// hour << 11 | minute << 5 | seconds / 2; dates outside 1980..2107 are clamped to the range.
void dosDateTime(time_t mtime, uint16_t& date, uint16_t& time) {
  struct tm t {};
  localtime_r(&mtime, &t);
  int year = t.tm_year + 1900;
  if (year < 1980) {
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
    return;
  }
  if (year > 2107) {
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

}  // namespace

int packLibrary(int argc, char** argv) {
  if (argc < 2) return packFail("usage: library OUT FILE...");
  const std::string out = argv[0];
  const size_t count = static_cast<size_t>(argc - 1);
  if (count > 0xFFFF) return packFail("library: more than 65535 members");

  struct Member {
    std::string stored;
    Bytes bytes;
    uint16_t date, time;
  };
  std::vector<Member> members;
  std::set<std::string> seen;
  std::string error;
  // Every input is looked at before any is read: one larger than a member can be (the
  // library's 32-bit offsets leave 4 GiB less the directory), or all of them together, is
  // refused with its size instead of filling the memory first.
  const uint64_t room = 0xFFFFFFFFull - (headerSize + entrySize * count);
  uint64_t total = 0;
  std::vector<struct stat> stats;
  std::vector<std::string> stored;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    std::string name;
    if (!dosStoredName(baseName(path), name, error)) return packFail(path + ": " + error);
    if (!seen.insert(name).second)
      return packFail(path + ": a member named " + dosPlainName(name) + " is already listed");
    stored.push_back(name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return packFail(path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return packFail(path + ": not a regular file");
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > room)
      return packFail(path + ": " + std::to_string(size) + " bytes, more than a library member " +
                      "can hold (" + std::to_string(room) + ")");
    total += size;
    stats.push_back(st);
  }
  if (total > room) return packFail(out + ": the library would pass 4 GiB");
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    Member m;
    m.stored = stored[static_cast<size_t>(i - 1)];
    if (!readWholeFile(path, m.bytes, error)) return packFail(error);
    dosDateTime(stats[static_cast<size_t>(i - 1)].st_mtime, m.date, m.time);
    members.push_back(std::move(m));
  }

  total = headerSize + entrySize * count;
  for (const Member& m : members) total += m.bytes.size();
  // An input that grew after it was looked at.
  if (total > 0xFFFFFFFFull) return packFail(out + ": the library would pass 4 GiB");

  Bytes lib(headerSize + entrySize * count, 0);
  putU16(lib, 0, 0xCA01);
  putU16(lib, 94, static_cast<uint16_t>(count));
  uint32_t offset = static_cast<uint32_t>(lib.size());
  for (size_t i = 0; i < count; ++i) {
    const Member& m = members[i];
    size_t e = headerSize + entrySize * i;
    std::memcpy(&lib[e + 1], m.stored.data(), 12);
    putU32(lib, e + 14, offset);
    putU32(lib, e + 18, static_cast<uint32_t>(m.bytes.size()));
    putU16(lib, e + 22, m.date);
    putU16(lib, e + 24, m.time);
    offset += static_cast<uint32_t>(m.bytes.size());
  }
  lib.reserve(offset);
  for (const Member& m : members) lib.insert(lib.end(), m.bytes.begin(), m.bytes.end());
  if (!writeFileAtomic(out, lib, error)) return packFail(error);
  return 0;
}
