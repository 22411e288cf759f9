// The learner's own texts into a practice library: the text made typeable, cut into
// practices, and packed with the kit's library writer.
#include "data/own_texts.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/exercise_kinds.h"
#include "app/files.h"
#include "app/texts.h"
#include "kit/kit.h"

std::vector<std::string> ownTextsSkipped;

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

// The ASCII of one code point ("" to drop it).
std::string asciiOf(uint32_t c) {
  if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
  switch (c) {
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
  const uint8_t lead = b[at++];
  if (lead < 0x80) return lead;
  // Continuation bytes to follow: 1 for C2..DF, 2 for E0..EF, 3 for F0..F4; none is valid else.
  int extra = -1;
  if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
  if (lead >= 0xE0 && lead <= 0xEF) extra = 2;
  if (lead >= 0xF0 && lead <= 0xF4) extra = 3;
  if (extra < 0 || at + static_cast<size_t>(extra) > size) return 0xFFFD;
  uint32_t c = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((b[at + i] & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b[at + i] & 0x3F);
  }
  at += static_cast<size_t>(extra);
  return c;
}

bool isControl(uint8_t b) {
  return (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0C && b != 0x0D) || b == 0x7F;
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
  std::string ascii;
  for (size_t at = 0; at < size;) {
    if (isControl(bytes[at])) {
      *binary = true;
      return "";
    }
    ascii += asciiOf(nextCodePoint(bytes, size, at));
  }
  std::string out;
  size_t word = 0;
  bool blank = false;
  for (char c : ascii) {
    if (c == ' ') {
      blank = !out.empty();
      word = 0;
      continue;
    }
    if (blank || word == ownTextsMaxWord) {
      out += ' ';
      word = 0;
    }
    blank = false;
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
                          std::vector<std::string>& skipped) {
  std::string index = padded("[practice]", iniWidth);
  std::replace(index.begin(), index.end(), '\0', ' ');
  index += "\r\n";
  std::vector<std::string> members;
  std::vector<int64_t> times;
  int64_t newest = 0;
  for (const OwnTextFile& f : files) {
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

// The .txt files of the learner's TEXTS folder (any case of both names), sorted by name.
std::vector<OwnTextFile> readOwnTextFiles() {
  std::vector<OwnTextFile> files;
  const std::string folder = findFileAnyCase(dataDirectory(), ownTextsFolder);
  if (folder.empty()) return files;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return files;
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    const size_t n = std::strlen(e->d_name);
    if (n > 4 && strcasecmp(e->d_name + n - 4, ".txt") == 0) names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = joinPath(folder, name.c_str());
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    OwnTextFile f;
    f.name = name;
    f.mtime = static_cast<int64_t>(st.st_mtime);
    std::ifstream in(path, std::ios::binary);
    f.bytes.resize(std::min<size_t>(static_cast<size_t>(st.st_size), ownTextsMaxRead));
    in.read(reinterpret_cast<char*>(f.bytes.data()),
            static_cast<std::streamsize>(f.bytes.size()));
    f.bytes.resize(static_cast<size_t>(in.gcount()));
    files.push_back(std::move(f));
  }
  return files;
}

bool sameFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  return old == bytes;
}

}  // namespace

void addOwnTexts(VolumeEntry* table) {
  ownTextsSkipped.clear();
  const int16_t number = countVolumes(table);
  if (number >= volumeTableSize) return;
  const std::vector<OwnTextFile> files = readOwnTextFiles();
  if (files.empty()) return;
  std::vector<uint8_t> library;
  const bool any = buildOwnTextsLibrary(files, library, ownTextsSkipped);
  if (!any) return;
  char name[16];
  std::snprintf(name, sizeof name, "PRAC%03d.GXL", number);
  const std::string existing = findFileAnyCase(dataDirectory(), name);
  if (existing.empty() || !sameFile(existing, library)) {
    if (writeFileAtomic(dataDirectory(), name, library.data(), library.size()) != 0) return;
  }
  std::snprintf(table[number].title, sizeof table[number].title, "%s", ownTextsTitle);
}
