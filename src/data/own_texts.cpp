// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's own texts into a practice library: the text made typeable, cut into
// practices, and packed with the kit's library writer.
#include "data/own_texts.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/exercise_kinds.h"
#include "app/files.h"
#include "app/texts.h"
#include "kit/input_file.h"
#include "kit/kit.h"
#include "kit/layout.h"

std::vector<std::string> ownTextsSkipped;
std::vector<std::string> ownTextsUnreadable;
std::string ownTextsProblem;

const char* const ownTextsTitle = textOf(TextId::ownTextsVolume);

namespace {

constexpr size_t headerSize = 117, titleWidth = 25, descriptionWidth = 80;
constexpr size_t iniWidth = 79;

// The base letters of U+0100..U+017F (Latin Extended-A); the ligatures are handled apart.
const char latinExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRr"
    "SsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof latinExtendedA == 0x80 + 1, "one letter for each of U+0100..U+017F");

// U+00C0..U+00FF; '#' marks the ones spelt with two letters, ' ' the ones dropped.
const char latin1Letters[] = "AAAAAA#CEEEEIIIIDNOOOOO OUUUUY##aaaaaa#ceeeeiiiidnooooo ouuuuy#y";
static_assert(sizeof latin1Letters == 0x40 + 1, "one entry for each of U+00C0..U+00FF");

// The typeable text of one code point ("" to drop it): ASCII and the Latin-1 letters and
// signs of code page 437, the rest folded.
std::string asciiOf(uint32_t c) {
  if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
  // The Latin-1 letters and signs code page 437 holds stay (the keyboards type them).
  if (c > 0xA0 && c < 0x100 && c != 0xAB && c != 0xBB) {
    if (const uint8_t b = cp437FromUnicode(c)) return std::string(1, static_cast<char>(b));
  }
  switch (c) {
    case 0x20AC: return "EUR";
    case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0xA0: case 0x202F: return " ";
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0xB4: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0xAB: case 0xBB:
      return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
    case 0x2212: return "-";
    case 0x2026: return "...";
    case 0xC6: return "AE";
    case 0xE6: return "ae";
    case 0xDE: return "TH";
    case 0xFE: return "th";
    case 0xDF: return "ss";
    case 0x152: return "OE";
    case 0x153: return "oe";
    case 0x132: return "IJ";
    case 0x133: return "ij";
    default: break;
  }
  if (c >= 0x2000 && c <= 0x200A) return " ";
  if (c >= 0xC0 && c <= 0xFF && latin1Letters[c - 0xC0] != ' ')
    return std::string(1, latin1Letters[c - 0xC0]);
  if (c >= 0x100 && c <= 0x17F) return std::string(1, latinExtendedA[c - 0x100]);
  return "";
}

// The next code point of UTF-8 at bytes[at], moving at past it; an invalid sequence gives
// 0xFFFD for its first byte.
uint32_t nextCodePoint(const uint8_t* b, size_t size, size_t& at) {
  return nextUtf8(b, size, at);
}

// The next code point of UTF-16 (big- or little-endian) at bytes[at]; a lone surrogate or an
// odd last byte gives 0xFFFD.
uint32_t nextUtf16(const uint8_t* b, size_t size, size_t& at, bool big) {
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(big ? (b[i] << 8) | b[i + 1] : (b[i + 1] << 8) | b[i]);
  };
  if (at + 2 > size) {
    at = size;
    return 0xFFFD;
  }
  const uint32_t u = unit(at);
  at += 2;
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u > 0xDBFF || at + 2 > size) return 0xFFFD;
  const uint32_t low = unit(at);
  if (low < 0xDC00 || low > 0xDFFF) return 0xFFFD;
  at += 2;
  return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
}

// A code point no text file holds: NUL and the other control characters but tab, line feed,
// form feed and carriage return.
bool isControl(uint32_t c) {
  return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0C && c != 0x0D) || c == 0x7F;
}

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isStop(char c) { return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?'; }

// Where a character was dropped, in the folded text before blanks are tidied.
constexpr char droppedMark = '\x01';

// The folded characters of the text, with droppedMark where one was dropped. A capital spelt
// with two letters ("OE" for U+0152) is written as a word's capital ("Oe") before a small
// letter.
std::string foldText(const uint8_t* bytes, size_t size, bool* binary) {
  size_t at = 0;
  int utf16 = 0;  // 1 little-endian, 2 big-endian, after their byte order mark
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) utf16 = 1;
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) utf16 = 2;
  if (utf16 != 0) at = 2;
  if (utf16 == 0 && size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) at = 3;
  std::string ascii;
  size_t pair = std::string::npos;  // where the last two-capital spelling starts
  while (at < size) {
    const uint32_t c = utf16 != 0 ? nextUtf16(bytes, size, at, utf16 == 2)
                                  : nextCodePoint(bytes, size, at);
    if (isControl(c)) {
      *binary = true;
      return "";
    }
    const std::string folded = asciiOf(c);
    if (folded.empty()) {
      ascii += droppedMark;
      continue;
    }
    if (pair != std::string::npos && isLower(folded[0])) ascii[pair + 1] += 'a' - 'A';
    pair = folded.size() == 2 && isUpper(folded[0]) && isUpper(folded[1]) ? ascii.size()
                                                                          : std::string::npos;
    ascii += folded;
  }
  return ascii;
}

std::string padded(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, '\0');
  return s;
}

// The file's name as a title: ".txt" off, underscores as blanks, made typeable.
std::string titleOf(const std::string& fileName) {
  std::string stem = fileName;
  if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".txt") == 0)
    stem.resize(stem.size() - 4);
  std::replace(stem.begin(), stem.end(), '_', ' ');
  bool binary = false;
  std::string title =
      typeableText(reinterpret_cast<const uint8_t*>(stem.data()), stem.size(), &binary);
  return title.empty() ? textOf(TextId::ownTextUntitled) : title;
}

}  // namespace

std::string typeableText(const uint8_t* bytes, size_t size, bool* binary) {
  *binary = false;
  const std::string ascii = foldText(bytes, size, binary);
  std::string out;
  size_t word = 0;
  bool blank = false;
  bool dropped = false;  // since the last character kept
  for (char c : ascii) {
    if (c == droppedMark) {
      dropped = true;
      continue;
    }
    if (c == ' ') {
      blank = !out.empty();
      word = 0;
      continue;
    }
    // "a smile <dropped>." keeps no blank before its stop: the blank stood before the dropped
    // character, not before the stop.
    if (blank && dropped && isStop(c)) blank = false;
    if (blank || word == ownTextsMaxWord) {
      out += ' ';
      word = 0;
    }
    blank = dropped = false;
    out += c;
    ++word;
  }
  return out;
}

std::vector<std::string> cutPractices(const std::string& text, size_t maxBody) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from < text.size()) {
    size_t left = text.size() - from;
    if (left <= maxBody) {
      parts.push_back(text.substr(from));
      break;
    }
    // The blank after the last sentence end that fits, else the last blank.
    size_t cut = std::string::npos, blank = std::string::npos;
    for (size_t i = from + 1; i <= from + maxBody && i < text.size(); ++i) {
      if (text[i] != ' ') continue;
      blank = i;
      size_t j = i - 1;
      while (j > from && (text[j] == '"' || text[j] == '\'' || text[j] == ')')) --j;
      if (text[j] == '.' || text[j] == '!' || text[j] == '?') cut = i;
    }
    if (cut == std::string::npos) cut = blank;
    if (cut == std::string::npos) {
      parts.push_back(text.substr(from, maxBody));
      from += maxBody;
      continue;
    }
    parts.push_back(text.substr(from, cut - from));
    from = cut + 1;
  }
  return parts;
}

bool buildOwnTextsLibrary(const std::vector<OwnTextFile>& files, std::vector<uint8_t>& library,
                          std::vector<std::string>& skipped, std::vector<std::string>* unreadable) {
  std::string index = padded("[practice]", iniWidth);
  std::replace(index.begin(), index.end(), '\0', ' ');
  index += "\r\n";
  std::vector<std::string> members;
  std::vector<int64_t> times;
  int64_t newest = 0;
  for (const OwnTextFile& f : files) {
    if (f.unreadable && unreadable != nullptr) {
      unreadable->push_back(f.name);
      continue;
    }
    bool binary = false;
    const std::string text = typeableText(f.bytes.data(), f.bytes.size(), &binary);
    if (text.empty()) {
      skipped.push_back(f.name);
      continue;
    }
    const std::vector<std::string> parts = cutPractices(text);
    const std::string title = titleOf(f.name);
    for (size_t p = 0; p < parts.size() && members.size() < ownTextsMaxPractices; ++p) {
      std::string t = title;
      std::string description = formatText(textOf(TextId::ownTextDescription), f.name.c_str());
      if (parts.size() > 1) {
        const std::string n = formatText(textOf(TextId::ownTextPartTitle), static_cast<int>(p + 1));
        t = title.substr(0, titleWidth - n.size()) + n;
        description += formatText(textOf(TextId::ownTextPartDescription), static_cast<int>(p + 1),
                                  static_cast<int>(parts.size()));
      }
      bool ignored = false;
      description = typeableText(reinterpret_cast<const uint8_t*>(description.data()),
                                 description.size(), &ignored);
      members.push_back(padded(t, titleWidth) + padded(description, descriptionWidth) +
                        padded("", headerSize - titleWidth - descriptionWidth) + parts[p]);
      times.push_back(f.mtime);
      std::string line = t.substr(0, iniWidth);
      line.resize(iniWidth, ' ');
      index += line + "\r\n";
    }
    newest = std::max(newest, f.mtime);
  }
  if (members.empty()) return false;
  index += std::string(iniWidth, ' ') + "\r\n";
  std::vector<LibraryMemberSource> sources(members.size() + 1);
  libraryStoredName("INFO.INI", sources[0].stored);
  sources[0].bytes = reinterpret_cast<const uint8_t*>(index.data());
  sources[0].size = static_cast<uint32_t>(index.size());
  dosDateTime(newest, &sources[0].date, &sources[0].time);
  for (size_t i = 0; i < members.size(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, exerciseRows[exerciseOwnText].member, static_cast<int>(i + 1));
    LibraryMemberSource& s = sources[i + 1];
    libraryStoredName(name, s.stored);
    s.bytes = reinterpret_cast<const uint8_t*>(members[i].data());
    s.size = static_cast<uint32_t>(members[i].size());
    dosDateTime(times[i], &s.date, &s.time);
  }
  return buildLibrary(sources.data(), sources.size(), library) == 0;
}

namespace {

constexpr const char* stampName = "MYTEXTS.LST";
constexpr const char* stampTag = "quillkey own texts 1";

// The .txt names of the TEXTS folder, sorted; false when the folder is there but cannot be read.
bool textNames(const std::string& folder, std::vector<std::string>& names) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return false;
  while (const dirent* e = readdir(d)) {
    const size_t n = std::strlen(e->d_name);
    if (n > 4 && strcasecmp(e->d_name + n - 4, ".txt") == 0) names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return true;
}

// Each text's name, size and time, one a line: what the library was made from.
std::string listingOf(const std::string& folder, const std::vector<std::string>& names) {
  std::string listing;
  for (const std::string& name : names) {
    struct stat st {};
    if (stat(joinPath(folder, name.c_str()).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      listing += "? " + name + "\n";
      continue;
    }
    listing += std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec) + " " + name + "\n";
  }
  return listing;
}

// The bytes of one text, read only as far as `chars` typeable characters need (and never past
// ownTextsMaxRead); false when it cannot be read.
bool readText(const std::string& path, size_t chars, std::vector<uint8_t>& bytes) {
  const int fd = openInputFile(path.c_str());
  if (fd < 0) return false;
  bytes.clear();
  size_t want = std::min(chars + 1, ownTextsMaxRead);
  bool ok = true;
  for (;;) {
    const size_t had = bytes.size();
    bytes.resize(want);
    const ssize_t n = ::read(fd, bytes.data() + had, want - had);
    if (n < 0 && errno == EINTR) {
      bytes.resize(had);
      continue;
    }
    if (n < 0) ok = false;
    bytes.resize(had + static_cast<size_t>(n > 0 ? n : 0));
    if (n <= 0 || bytes.size() >= ownTextsMaxRead) break;
    if (bytes.size() < want) continue;
    // Dropped characters and wide encodings make the bytes outnumber what they give.
    bool binary = false;
    if (typeableText(bytes.data(), bytes.size(), &binary).size() > chars || binary) break;
    want = std::min(want + 64 * 1024, ownTextsMaxRead);
  }
  ::close(fd);
  return ok;
}

// The texts in their order until the volume is full: each read only as far as the practices
// still free can use it.
std::vector<OwnTextFile> readOwnTextFiles(const std::string& folder,
                                          const std::vector<std::string>& names) {
  std::vector<OwnTextFile> files;
  size_t practices = 0;
  for (const std::string& name : names) {
    if (practices >= ownTextsMaxPractices) break;
    const std::string path = joinPath(folder, name.c_str());
    struct stat st {};
    OwnTextFile f;
    f.name = name;
    // Not a file one can read (a link that leads nowhere, a FIFO, a folder): named as such.
    f.unreadable = stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
    f.mtime = static_cast<int64_t>(st.st_mtime);
    const size_t chars = (ownTextsMaxPractices - practices) * ownTextsMaxBody;
    if (!f.unreadable) f.unreadable = !readText(path, chars, f.bytes);
    bool binary = false;
    const std::string text = typeableText(f.bytes.data(), f.bytes.size(), &binary);
    if (!text.empty()) practices += cutPractices(text).size();
    files.push_back(std::move(f));
  }
  return files;
}

// Whether the regular file at path holds exactly `bytes` (read by the readers' rule).
bool sameFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = openInputFile(path.c_str());
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == bytes.size();
  std::vector<uint8_t> old(64 * 1024);
  for (size_t at = 0; same && at < bytes.size();) {
    const ssize_t n = ::read(fd, old.data(), std::min(old.size(), bytes.size() - at));
    if (n < 0 && errno == EINTR) continue;
    same = n > 0 && std::memcmp(old.data(), bytes.data() + at, static_cast<size_t>(n)) == 0;
    at += static_cast<size_t>(n > 0 ? n : 0);
  }
  ::close(fd);
  return same;
}

std::string libraryStamp(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

// The stamp kept beside the library: its tag, the library's name, size and time, the texts'
// listing, then the names left out ("- name" for no text, "! name" for unreadable).
std::string stampText(const std::string& library, const std::string& listing) {
  std::string stamp = std::string(stampTag) + "\n" + library + "\n" + listing + "\n";
  for (const std::string& n : ownTextsSkipped) stamp += "- " + n + "\n";
  for (const std::string& n : ownTextsUnreadable) stamp += "! " + n + "\n";
  return stamp;
}

// True when the stamp says the library at `name` was made from this very listing and is
// still as it was written: the names left out are taken from it.
bool libraryCurrent(const std::string& name, const std::string& listing) {
  const std::string stampPath = findFileAnyCase(dataDirectory(), stampName);
  const std::string libraryPath = findFileAnyCase(dataDirectory(), name.c_str());
  if (stampPath.empty() || libraryPath.empty()) return false;
  const int fd = openInputFile(stampPath.c_str());
  if (fd < 0) return false;
  std::string stamp(64 * 1024, '\0');
  const ssize_t n = ::read(fd, stamp.data(), stamp.size());
  ::close(fd);
  if (n <= 0 || static_cast<size_t>(n) == stamp.size()) return false;
  stamp.resize(static_cast<size_t>(n));
  const std::string head = std::string(stampTag) + "\n" + name + " " + libraryStamp(libraryPath) +
                           "\n" + listing + "\n";
  if (stamp.compare(0, head.size(), head) != 0) return false;
  std::istringstream rest(stamp.substr(head.size()));
  for (std::string line; std::getline(rest, line);) {
    if (line.size() < 3) continue;
    (line[0] == '!' ? ownTextsUnreadable : ownTextsSkipped).push_back(line.substr(2));
  }
  return true;
}

// Puts the library at `name` in the learner's folder unless it is there as it is. It is the
// program's own file: a link there is replaced itself (never what it leads to), and so is a
// FIFO or a device; a folder there cannot be, and is said. False when it is not in place.
bool placeLibrary(const char* name, const std::vector<uint8_t>& library) {
  std::string existing = findFileAnyCase(dataDirectory(), name);
  struct stat st {};
  if (!existing.empty() && ::lstat(existing.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      ownTextsProblem = formatText(textOf(TextId::ownTextsLibraryIsFolder), name);
      return false;
    }
    if (S_ISLNK(st.st_mode) && ::unlink(existing.c_str()) == 0) existing.clear();
    if (S_ISREG(st.st_mode) && sameFile(existing, library)) return true;
  }
  if (writeFileAtomic(dataDirectory(), name, library.data(), library.size()) == 0) return true;
  ownTextsProblem = formatText(textOf(TextId::ownTextsLibraryNotWritten), name);
  return false;
}

}  // namespace

void addOwnTexts(VolumeEntry* table) {
  ownTextsSkipped.clear();
  ownTextsUnreadable.clear();
  ownTextsProblem.clear();
  const int16_t number = countVolumes(table);
  if (number >= volumeTableSize) return;
  const std::string folder = findFileAnyCase(dataDirectory(), ownTextsFolder);
  if (folder.empty()) return;
  std::vector<std::string> names;
  if (!textNames(folder, names)) {
    ownTextsProblem = textOf(TextId::ownTextsFolderUnreadable);
    return;
  }
  if (names.empty()) return;
  char name[16];
  std::snprintf(name, sizeof name, "PRAC%03d.GXL", number);
  const std::string listing = listingOf(folder, names);
  if (!libraryCurrent(name, listing)) {
    ownTextsSkipped.clear();
    ownTextsUnreadable.clear();
    std::vector<uint8_t> library;
    const std::vector<OwnTextFile> files = readOwnTextFiles(folder, names);
    if (files.empty()) return;
    const bool any = buildOwnTextsLibrary(files, library, ownTextsSkipped, &ownTextsUnreadable);
    if (!any || !placeLibrary(name, library)) return;
    // Written last: a stamp never names a library that is not in place.
    const std::string made = std::string(name) + " " +
                             libraryStamp(findFileAnyCase(dataDirectory(), name));
    const std::string stamp = stampText(made, listing);
    writeFileAtomic(dataDirectory(), stampName, stamp.data(), stamp.size());
  }
  std::snprintf(table[number].title, sizeof table[number].title, "%s", ownTextsTitle);
}
