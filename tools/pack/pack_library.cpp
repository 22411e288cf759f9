// `library`: packs files into a resource library, with the kit's writer (the layout is
// described there, beside the reader).
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "kit/kit.h"
#include "pack.h"
#include "pack_util.h"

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
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    Member m;
    if (!dosStoredName(baseName(path), m.stored, error)) return packFail(path + ": " + error);
    if (!seen.insert(m.stored).second)
      return packFail(path + ": a member named " + dosPlainName(m.stored) + " is already listed");
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return packFail(path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return packFail(path + ": not a regular file");
    if (!readWholeFile(path, m.bytes, error)) return packFail(error);
    dosDateTime(st.st_mtime, &m.date, &m.time);
    members.push_back(std::move(m));
  }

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
