// SPDX-License-Identifier: GPL-3.0-or-later
// Resource libraries: a 128-byte header, a directory of 26-byte entries and the raw member
// bytes. The directory is read through a small window (the caller's cache or the handle's
// own six entries), so a library of any size is searched with a fixed buffer.
//
// Kind 0 handles stand for plain files in the working directory: a "member" is a file, found
// by the same 8.3 pattern rules. Only a handle opened as kind 0 reads them; a handle that was
// never opened is refused like a closed one.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "kit/file_case.h"
#include "kit/input_file.h"
#include "kit/kit.h"

namespace {

constexpr uint16_t kLibraryMagic = 0xCA01;
constexpr int kHeaderSize = 128;
constexpr int kCountOffset = 94;
constexpr int kInternalCapacity = 6;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Opened by openLibrary and not closed since: a zeroed handle is never open, whatever kind
// its zero reads as.
bool isOpen(const LibraryHandle* h) { return h != nullptr && h->magic == kitLibraryOpenMagic; }

bool isOpenKind(const LibraryHandle* h) {
  return isOpen(h) && (h->kind == 1 || h->kind == 2) && h->file != nullptr;
}

bool isPlainFiles(const LibraryHandle* h) { return isOpen(h) && h->kind == 0; }

void markClosed(LibraryHandle* h) { std::memset(h, 0xFF, sizeof(*h)); }

bool seekTo(std::FILE* f, uint64_t pos) {
  if (pos > 0x7FFFFFFFFFFFull) return false;
  return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
}

bool readExact(std::FILE* f, void* buf, size_t n) {
  return n == 0 || std::fread(buf, 1, n, f) == n;
}

// Library file names are upper case, but on a case-sensitive file system the file may have
// been made in another case.
std::FILE* openNoCase(const char* path) {
  const std::string p(path);
  const size_t slash = p.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : p.substr(0, slash == 0 ? 1 : slash);
  const char* base = slash == std::string::npos ? path : path + slash + 1;
  const std::string found = findFileAnyCase(dir, base);
  if (found.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return openInputStream(found.c_str());
}

// The 12-character search pattern of a name: base padded to 8, a full stop, extension padded
// to 3; "*" fills the rest of its part with "?", longer parts are cut.
void normaliseName(const char* name, char out[12]) {
  const char* p = name;
  auto part = [&](int width, char* dst) {
    for (int i = 0; i < width; ++i) {
      char c = *p;
      if (c == '\0' || c == '.') {
        dst[i] = ' ';
      } else if (c == '*') {
        dst[i] = '?';
      } else {
        dst[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        ++p;
      }
    }
  };
  part(8, out);
  out[8] = '.';
  while (*p != '\0' && *p != '.') ++p;
  if (*p == '.') ++p;
  part(3, out + 9);
}

bool matches(const char pattern[12], const uint8_t* name) {
  for (int i = 0; i < 12; ++i) {
    if (pattern[i] != '?' && static_cast<uint8_t>(pattern[i]) != name[i]) return false;
  }
  return true;
}

int32_t cachedEntries(const LibraryHandle* h) {
  return h->capacity < h->count ? h->capacity : h->count;
}

// Loads the directory window so that it holds entry i: it starts at i, but never runs past
// the end of the directory while the cache can be filled.
int16_t loadWindow(LibraryHandle* h, int32_t i) {
  if (i == h->firstCached) return 0;
  if (i > h->count) return kitErrDirIndex;
  int32_t start = h->count - h->capacity;
  if (start < 0) start = 0;
  if (i < start) start = i;
  size_t bytes = static_cast<size_t>(cachedEntries(h)) * kitLibraryEntrySize;
  if (!seekTo(h->file, uint64_t{h->base} + kHeaderSize +
                           static_cast<uint64_t>(start) * kitLibraryEntrySize) ||
      !readExact(h->file, h->cache, bytes)) {
    h->firstCached = -1;  // the cache holds nothing trustworthy now
    return kitErrRead;
  }
  h->firstCached = start;
  h->current = i;
  return 0;
}

void fillEntry(const LibraryHandle* h, const uint8_t* raw, LibraryEntry* entry) {
  std::memcpy(entry->name, raw + 1, 12);
  entry->name[12] = '\0';
  entry->offset = le32(raw + 14) + h->base;
  entry->size = le32(raw + 18);
  entry->date = le16(raw + 22);
  entry->time = le16(raw + 24);
}

// Searches from index `from` for the pattern; remembers the match for find-next unless
// `remember` is false (the member opening of the reader itself).
int16_t searchFrom(LibraryHandle* h, const char pattern[12], int32_t from, bool remember,
                   LibraryEntry* entry) {
  if (h->count == 0 || from >= h->count) return kitErrNotFound;
  h->current = from;
  if (h->firstCached < 0 || from < h->firstCached || from >= h->firstCached + cachedEntries(h)) {
    int16_t rc = loadWindow(h, from);
    if (rc < 0) return rc;
  }
  for (;;) {
    const uint8_t* raw = h->cache + (h->current - h->firstCached) * kitLibraryEntrySize;
    if (matches(pattern, raw + 1)) {
      fillEntry(h, raw, entry);
      if (remember) h->lastFound = h->current;
      return 0;
    }
    h->current += 1;
    if (h->current >= h->count) return kitErrNotFound;
    if (h->current >= h->firstCached + cachedEntries(h)) {
      int16_t rc = loadWindow(h, h->current);
      if (rc < 0) return rc;
    }
  }
}

// ---- kind 0: plain files of the working directory ------------------------------------------

uint16_t dosDate(const std::tm& t) {
  int year = t.tm_year + 1900 - 1980;
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  return static_cast<uint16_t>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}
uint16_t dosTime(const std::tm& t) {
  return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// The index-th regular file of the working directory (in directory order) whose 8.3 name
// matches; its real name goes to realName.
int16_t searchPlainFiles(const char pattern[12], int32_t from, int32_t* found,
                         std::string* realName, LibraryEntry* entry) {
  DIR* d = opendir(".");
  if (d == nullptr) return kitErrNotFound;
  int32_t index = -1;
  int16_t rc = kitErrNotFound;
  while (dirent* e = readdir(d)) {
    struct stat st {};
    if (stat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    ++index;
    if (index < from) continue;
    char norm[12];
    normaliseName(e->d_name, norm);
    if (!matches(pattern, reinterpret_cast<const uint8_t*>(norm))) continue;
    std::memcpy(entry->name, norm, 12);
    entry->name[12] = '\0';
    entry->offset = 0;
    entry->size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    std::tm t {};
    localtime_r(&st.st_mtime, &t);
    entry->date = dosDate(t);
    entry->time = dosTime(t);
    *found = index;
    if (realName != nullptr) *realName = e->d_name;
    rc = 0;
    break;
  }
  closedir(d);
  return rc;
}

// Positions the handle's file at the member (the common step of the member readers).
int16_t openMember(LibraryHandle* h, const char* name, LibraryEntry* entry) {
  if (h == nullptr || name == nullptr || entry == nullptr) return kitErrBadArg;
  char pattern[12];
  normaliseName(name, pattern);
  if (isPlainFiles(h)) {
    int32_t found = 0;
    std::string real;
    int16_t rc = searchPlainFiles(pattern, 0, &found, &real, entry);
    if (rc < 0) return rc;
    if (h->file != nullptr) std::fclose(h->file);
    h->file = openInputStream(real.c_str());
    return h->file != nullptr ? int16_t{0} : kitErrOpen;
  }
  if (!isOpenKind(h)) return kitErrNotLibrary;
  int16_t rc = searchFrom(h, pattern, 0, false, entry);
  if (rc < 0) return rc;
  // A member that runs past the end of the file is damaged: refuse it here rather than hand
  // its readers bytes that are not there.
  if (fseeko(h->file, 0, SEEK_END) != 0) return kitErrRead;
  off_t fileSize = ftello(h->file);
  if (fileSize < 0 || uint64_t{entry->offset} + entry->size > static_cast<uint64_t>(fileSize) ||
      entry->offset < h->base) {
    return kitErrRead;
  }
  if (!seekTo(h->file, entry->offset)) return kitErrRead;
  return 0;
}

}  // namespace

int16_t openLibrary(int16_t kind, const char* fileName, LibraryHandle* handle, uint8_t* cache,
                    uint16_t cacheSize) {
  if (handle == nullptr) return kitErrBadArg;
  // Reopening a handle that is still open must not leak its file.
  if (isOpen(handle) && handle->file != nullptr) std::fclose(handle->file);
  if (kind == 0) {
    std::memset(handle, 0, sizeof(*handle));
    handle->magic = kitLibraryOpenMagic;
    handle->kind = 0;
    handle->firstCached = -1;
    handle->current = -1;
    handle->lastFound = -1;
    return 0;
  }
  if (kind != 1 && kind != 2) {
    markClosed(handle);
    return kitErrNotLibrary;
  }
  if (fileName == nullptr) {
    markClosed(handle);
    return kitErrOpen;
  }
  std::memset(handle, 0, sizeof(*handle));
  handle->kind = kind;
  std::strncpy(handle->fileName, fileName, sizeof(handle->fileName) - 1);
  std::FILE* f = openNoCase(fileName);
  if (f == nullptr) {
    markClosed(handle);
    return kitErrOpen;
  }
  auto fail = [&](int16_t code) {
    std::fclose(f);
    markClosed(handle);
    return code;
  };
  uint32_t base = 0;
  if (kind == 2) {
    uint8_t exe[14];
    if (!readExact(f, exe, sizeof(exe))) return fail(kitErrRead);
    if (exe[0] != 'M' || exe[1] != 'Z') return fail(kitErrNotLibrary);
    uint32_t lastPage = le16(exe + 2);
    uint32_t pages = le16(exe + 4);
    base = (lastPage != 0 && pages > 0 ? pages - 1 : pages) * 512 + lastPage;
    if (!seekTo(f, base)) return fail(kitErrRead);
  }
  uint8_t header[kHeaderSize];
  if (!readExact(f, header, sizeof(header))) return fail(kitErrRead);
  if (le16(header) != kLibraryMagic) return fail(kitErrNotLibrary);
  handle->magic = kitLibraryOpenMagic;
  handle->file = f;
  handle->base = base;
  handle->count = le16(header + kCountOffset);
  // A buffer too small for one entry would leave the window empty: use the handle's own.
  if (cache != nullptr && cacheSize / kitLibraryEntrySize > 0) {
    handle->cache = cache;
    handle->capacity = cacheSize / kitLibraryEntrySize;
  } else {
    handle->cache = handle->internalCache;
    handle->capacity = kInternalCapacity;
  }
  handle->firstCached = -1;
  handle->current = -1;
  handle->lastFound = -1;
  std::memset(handle->pattern, 0, sizeof(handle->pattern));
  loadWindow(handle, 0);  // a failure here shows again at the first search
  return 0;
}

int16_t closeLibrary(LibraryHandle* handle) {
  if (handle == nullptr) return kitErrBadArg;
  if (isPlainFiles(handle)) {
    if (handle->file != nullptr) std::fclose(handle->file);
    markClosed(handle);
    return 0;
  }
  if (!isOpenKind(handle)) return kitErrNotLibrary;
  int rc = std::fclose(handle->file);
  markClosed(handle);
  return rc == 0 ? int16_t{0} : kitErrClose;
}

void libraryStoredName(const char* name, char out[12]) { normaliseName(name, out); }

int16_t findLibraryMember(LibraryHandle* handle, const char* name, LibraryEntry* entry,
                          int16_t mode) {
  if (handle == nullptr || entry == nullptr) return kitErrBadArg;
  if (mode != 0 && mode != 1 && mode != -1) return kitErrBadArg;
  if (!isPlainFiles(handle) && !isOpenKind(handle)) return kitErrNotLibrary;
  char local[12];
  const char* pattern = handle->pattern;
  int32_t from = 0;
  if (mode == 1) {
    if (handle->lastFound < 0) return kitErrNotFound;  // nothing found yet to follow
    from = handle->lastFound + 1;
  } else {
    if (name == nullptr) return kitErrBadArg;
    normaliseName(name, mode == 0 ? handle->pattern : local);
    if (mode == -1) pattern = local;
  }
  if (handle->kind == 0) {  // open plain files, as checked above
    int32_t found = 0;
    int16_t rc = searchPlainFiles(pattern, from, &found, nullptr, entry);
    if (rc == 0 && mode != -1) handle->lastFound = found;
    return rc;
  }
  return searchFrom(handle, pattern, from, mode != -1, entry);
}

int16_t openLibraryMember(LibraryHandle* handle, const char* name, LibraryEntry* entry) {
  return openMember(handle, name, entry);
}

int32_t readLibraryMember(LibraryHandle* handle, const char* name, uint32_t offset,
                          uint16_t count, void* buffer) {
  LibraryEntry entry {};
  if (handle == nullptr || name == nullptr) return kitErrBadArg;
  if (count != 0 && buffer == nullptr) return kitErrBadArg;
  if (!isPlainFiles(handle) && !isOpenKind(handle)) return kitErrNotLibrary;
  if (openMember(handle, name, &entry) < 0) return kitErrOpen;
  if (offset > entry.size) return kitErrBeyondMember;
  if (uint64_t{offset} + count > entry.size) count = static_cast<uint16_t>(entry.size - offset);
  if (count == 0) return 0;
  if (!seekTo(handle->file, uint64_t{entry.offset} + offset)) return kitErrRead;
  if (!readExact(handle->file, buffer, count)) return kitErrRead;
  return count;
}
