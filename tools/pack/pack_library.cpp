// SPDX-License-Identifier: GPL-3.0-or-later
// `library`: packs files into a resource library with the kit's writer (the layout is
// described there, beside the reader).
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "kit/kit.h"
#include "pack.h"
#include "pack_util.h"

namespace {

constexpr size_t headerSize = libraryHeaderSize;
constexpr size_t entrySize = libraryEntrySize;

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
    dosDateTime(stats[static_cast<size_t>(i - 1)].st_mtime, &m.date, &m.time);
    members.push_back(std::move(m));
  }

  total = headerSize + entrySize * count;
  for (const Member& m : members) total += m.bytes.size();
  // An input that grew after it was looked at.
  if (total > 0xFFFFFFFFull) return packFail(out + ": the library would pass 4 GiB");

  std::vector<LibraryMemberSource> sources(count);
  for (size_t i = 0; i < count; ++i) {
    const Member& m = members[i];
    std::memcpy(sources[i].stored, m.stored.data(), 12);
    sources[i].bytes = m.bytes.data();
    sources[i].size = static_cast<uint32_t>(m.bytes.size());
    sources[i].date = m.date;
    sources[i].time = m.time;
  }
  Bytes lib;
  if (buildLibrary(sources.data(), count, lib) != 0)
    return packFail(out + ": the library would pass 4 GiB");
  if (!writeFileAtomic(out, lib, error)) return packFail(error);
  return 0;
}
