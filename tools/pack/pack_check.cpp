// SPDX-License-Identifier: GPL-3.0-or-later
// `check DIR`: validates a built content folder the way the program will read it. Every member
// a screen asks for must exist in the right library; exercise texts, title lists, the volume
// catalogue, pictures and fonts must be readable by the kit's own readers. One line per fault,
// then "check: N libraries, M members, K faults"; the exit code is 1 on any fault.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "kit/layout.h"
#include "pack.h"
#include "pack_check_fonts.h"
#include "pack_picture.h"
#include "pack_read.h"
#include "pack_text.h"

namespace {

struct Checker {
  std::string dir;
  int libraries = 0;
  long members = 0;
  int faults = 0;

  void fault(const std::string& where, const std::string& what) {
    std::printf("%s: %s\n", where.c_str(), what.c_str());
    ++faults;
  }
};

std::string formatName(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

struct OpenLibrary {
  LibraryHandle handle{};
  bool open = false;
  std::vector<MemberInfo> members;
  std::map<std::string, size_t> names;  // plain name, upper case -> its first entry

  // The entry the kit's search finds for a name, or nullptr.
  const MemberInfo* find(const std::string& name) const {
    std::string stored, error;
    if (!dosStoredName(name, stored, error)) return nullptr;
    auto it = names.find(dosPlainName(stored));
    return it == names.end() ? nullptr : &members[it->second];
  }
  bool has(const std::string& name) const { return find(name) != nullptr; }
  ~OpenLibrary() {
    if (open) closeLibrary(&handle);
  }
};

bool openChecked(Checker& c, const std::string& name, OpenLibrary& lib) {
  std::string path = c.dir + "/" + name;
  int16_t rc = openLibrary(1, path.c_str(), &lib.handle, nullptr, 0);
  if (rc != 0) {
    struct stat st {};
    const bool there = ::stat(path.c_str(), &st) == 0;
    c.fault(name, rc == kitErrOpen && !there ? "missing" : openFailureText(path, rc));
    return false;
  }
  lib.open = true;
  ++c.libraries;
  int16_t walk = 0;
  lib.members = listMembers(&lib.handle, &walk);
  c.members += static_cast<long>(lib.members.size());
  if (walk != 0)
    c.fault(name, "the directory after entry " + std::to_string(lib.members.size()) + ": " +
                      kitCodeText(walk));
  else if (lib.members.size() != lib.handle.count)
    c.fault(name, "the directory lists " + std::to_string(lib.handle.count) + " entries but " +
                      std::to_string(lib.members.size()) + " can be found");
  for (size_t i = 0; i < lib.members.size(); ++i) {
    const std::string& member = lib.members[i].name;
    if (!lib.names.emplace(member, i).second)
      c.fault(name, "member " + shownName(member) + " appears twice");
  }
  return true;
}

void requireMember(Checker& c, const std::string& libName, const OpenLibrary& lib,
                   const std::string& member) {
  if (!lib.has(member)) c.fault(libName, "missing member " + member);
}

// Code page 437's printable characters: ASCII and 128..255 (the keyboards beyond US type them).
bool printable(uint8_t b) { return b >= 32 && b != 127; }

// Title list of an info.ini member, read as the program reads it: 81-byte lines, trailing
// blanks dropped, the exact header, then titles until an empty line, one starting with a blank
// or '[', the end, or 53 titles. Read a line at a time and no further than the section's end.
int checkTitleIndex(Checker& c, const std::string& libName, OpenLibrary& lib,
                    const std::string& header) {
  std::string where = libName + ": INFO.INI";
  const MemberInfo* ini = lib.find("INFO.INI");
  if (ini == nullptr) {
    c.fault(libName, "missing member INFO.INI");
    return 0;
  }
  MemberView view(lib.handle, *ini);
  LibraryEntry entry{};
  int16_t rc = openLibraryMember(&view.handle, memberViewName, &entry);
  if (rc != 0) {
    c.fault(where, kitCodeText(rc));
    return 0;
  }
  if (entry.size % iniLineSize != 0) {
    c.fault(where, "size " + std::to_string(entry.size) + " is not a whole number of " +
                       std::to_string(iniLineSize) + "-byte lines");
  }
  bool inSection = false;
  int titles = 0;
  size_t lineNumber = 0;
  for (uint64_t at = 0; at < entry.size; at += iniLineSize) {
    ++lineNumber;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(iniLineSize, entry.size - at));
    uint8_t raw[iniLineSize];
    if (std::fread(raw, 1, n, view.handle.file) != n) {
      c.fault(where, kitCodeText(kitErrRead));
      return 0;
    }
    std::string line(reinterpret_cast<const char*>(raw), std::min(iniLineWidth, n));
    if (n == iniLineSize && (raw[79] != '\r' || raw[80] != '\n')) {
      c.fault(where, "line " + std::to_string(lineNumber) + " does not end in CR LF at 80");
      return 0;
    }
    for (char ch : line) {
      if (!printable(static_cast<uint8_t>(ch))) {
        c.fault(where, "line " + std::to_string(lineNumber) + " holds a non-printable byte");
        return 0;
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!inSection) {
      inSection = line == header;
      continue;
    }
    if (line.empty() || line[0] == ' ' || line[0] == '[') break;
    if (++titles == 53) break;
  }
  if (!inSection) {
    c.fault(where, "no " + header + " section");
    return 0;
  }
  if (titles == 0) c.fault(where, "the " + header + " section lists no titles");
  return titles;
}

// The texts checked so far, by "LIBRARY: MEMBER", for the check beside their photos.
std::map<std::string, Bytes>& checkedTexts() {
  static std::map<std::string, Bytes> texts;
  return texts;
}

// Every word of an exercise must fit one row of the narrowest text window it can have: beside
// its photo (photoPixels wide in that library, 0 for none) in every display mode whose fonts
// come from the libraries named, in the ROM font (Normal mode) and every typing font (Drill
// mode), and in at most 127 characters. The program refuses a text with a longer word.
struct TypingMode {
  int across;           // pixels of the screen's width
  const char* fontLib;
};
std::vector<TypingMode> typingModes(const std::string& photoExt) {
  if (photoExt == "EGA") return {{640, "FONT.EGA"}};
  if (photoExt == "VGA") return {{640, "FONT.VGA"}, {800, "FONT.VGA"}};
  return {{640, "FONT.VGA"}, {800, "FONT.XGA"}, {1024, "FONT.XGA"}};
}

void checkWordsFit(Checker& c, const std::string& where, const Bytes& text,
                   const std::string& photoExt, int photoPixels);

// The same beside the exercise's photo as the photo library of one display class holds it.
void checkWordsBesidePhoto(Checker& c, const std::string& where, OpenLibrary& photos,
                           const std::string& picture, const std::string& photoExt) {
  int16_t w = 0, h = 0;
  auto text = checkedTexts().find(where);
  if (text == checkedTexts().end() || readGifInfo(&photos.handle, picture.c_str(), &w, &h) != 0)
    return;
  checkWordsFit(c, where, text->second, photoExt, w);
}

// The typing fonts of each font library, loaded once for the whole check and freed at exit.
struct TypingFontCache {
  std::map<std::string, std::vector<Font>> byLibrary;
  ~TypingFontCache() {
    for (auto& entry : byLibrary)
      for (Font& f : entry.second) freeFont(&f);
  }
};

void checkWordsFit(Checker& c, const std::string& where, const Bytes& text,
                   const std::string& photoExt, int photoPixels) {
  static TypingFontCache cache;
  std::map<std::string, std::vector<Font>>& typingFonts = cache.byLibrary;
  std::set<std::string> words;
  std::string word;
  for (size_t k = exerciseHeaderSize; k <= text.size(); ++k) {
    if (k == text.size() || text[k] == ' ') {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else {
      word += static_cast<char>(text[k]);
    }
  }
  for (const std::string& w : words) {
    if (w.size() > 127) {
      c.fault(where, "the word \"" + w.substr(0, 20) + "...\" is longer than a typed line");
      return;
    }
  }
  for (const TypingMode& m : typingModes(photoExt)) {
    const int photoWorld = (photoPixels * 1024 + m.across / 2) / m.across;
    const int windowWorld = photoWorld > 0 && 1024 - photoWorld - 60 > 40 ? 1024 - photoWorld - 100 : 944;
    const int windowPixels = windowWorld * m.across / 1024 - 1;
    auto found = typingFonts.find(m.fontLib);
    if (found == typingFonts.end()) {
      std::vector<Font>& fonts = typingFonts[m.fontLib];
      LibraryHandle lib{};
      if (openLibrary(1, (c.dir + "/" + m.fontLib).c_str(), &lib, nullptr, 0) == 0) {
        for (int n = 10; n < 100; ++n) {
          Font f{};
          if (loadLibraryFont(0, &lib, formatName("FONT%03d.GFT", n).c_str(), &f) == 0)
            fonts.push_back(f);
        }
        closeLibrary(&lib);
      }
      found = typingFonts.find(m.fontLib);
    }
    for (const std::string& w : words) {
      int widest = static_cast<int>(w.size()) * 8;  // the ROM font
      for (Font& f : found->second) {
        selectFont(&f);
        const int px = measureText(w.c_str());
        if (px > widest) widest = px;
      }
      if (widest > windowPixels) {
        c.fault(where, "the word \"" + w + "\" is " + std::to_string(widest) +
                           " pixels wide; the text window is " + std::to_string(windowPixels) +
                           " at " + std::to_string(m.across) + " pixels across");
        return;
      }
    }
  }
}

// One exercise text member: the 117-byte header and a body of single-blank printable text
// that fits the program's 3,096-byte buffer with its NUL. Returns the picture name, if any.
std::string checkExercise(Checker& c, const std::string& libName, OpenLibrary& lib,
                          const MemberInfo& member) {
  std::string where = libName + ": " + shownName(member.name);
  Bytes text;
  int32_t code = 0;
  MemberView view(lib.handle, member);
  // No more than the program's buffer holds is read, whatever size the directory gives.
  if (!readMember(view, exerciseBufferSize - 1, text, &code)) {
    c.fault(where, kitCodeText(code));
    return "";
  }
  if (text.size() <= exerciseHeaderSize) {
    c.fault(where, "no text after the 117-byte header");
    return "";
  }
  if (uint64_t{member.size} + 1 > exerciseBufferSize) {
    c.fault(where, std::to_string(member.size) + " bytes; with its NUL it must fit " +
                       std::to_string(exerciseBufferSize));
  }
  struct Field {
    const char* what;
    size_t at, width;
  };
  const Field fields[3] = {{"title", 0, exerciseTitleWidth},
                           {"description", exerciseTitleWidth, exerciseDescriptionWidth},
                           {"picture name", exerciseTitleWidth + exerciseDescriptionWidth,
                            exercisePictureWidth}};
  std::string values[3];
  for (int f = 0; f < 3; ++f) {
    for (size_t k = 0; k < fields[f].width; ++k) {
      uint8_t b = text[fields[f].at + k];
      if (b == 0) break;
      if (!printable(b)) {
        c.fault(where, std::string(fields[f].what) + " holds the byte " + std::to_string(b));
        break;
      }
      values[f] += static_cast<char>(b);
    }
  }
  std::string picture = values[2];
  if (!picture.empty() && picture[0] == ' ') picture.clear();  // a blank field names nothing
  while (!picture.empty() && picture.back() == ' ') picture.pop_back();
  if (!picture.empty()) {
    std::string stored, error;
    if (!dosStoredName(picture, stored, error)) {
      c.fault(where, "picture name " + error);
      picture.clear();
    }
  }

  const uint8_t* body = &text[exerciseHeaderSize];
  size_t n = text.size() - exerciseHeaderSize;
  for (size_t k = 0; k < n; ++k) {
    uint8_t b = body[k];
    std::string at = " at body offset " + std::to_string(k);
    if (!printable(b)) {
      c.fault(where, (b == '\n' || b == '\r' ? std::string("a line break")
                      : b == '\t'            ? std::string("a tab")
                                             : "the byte " + std::to_string(b)) + at);
      break;
    }
    if (b == ' ' && (k == 0 || k + 1 == n)) {
      c.fault(where, std::string(k == 0 ? "a leading" : "a trailing") + " blank");
      break;
    }
    if (b == ' ' && body[k + 1] == ' ') {
      c.fault(where, "two blanks in a row" + at);
      break;
    }
  }
  for (const char* ext : {"EGA", "VGA", "XGA"}) checkWordsFit(c, where, text, ext, 0);
  checkedTexts()[where] = text;
  return picture;
}

void checkPictures(Checker& c, const std::string& libName, OpenLibrary& lib,
                   int16_t displayType) {
  for (const MemberInfo& m : lib.members) {
    std::string where = libName + ": " + shownName(m.name);
    MemberView view(lib.handle, m);
    int16_t w = 0, h = 0;
    int16_t rc = readGifInfo(&view.handle, memberViewName, &w, &h);
    uint8_t palette[768];
    if (rc == 0) rc = readGifPalette(&view.handle, memberViewName, palette, displayType);
    if (rc != 0) {
      c.fault(where, kitCodeText(rc));
      continue;
    }
    // The interface keeps drawing in entries 0-15 while a picture's palette is shown, and an
    // EGA display shows only those colours: they must be the standard ones everywhere.
    if (std::memcmp(palette, standardPalette, 48) != 0) {
      int bad = 0;
      while (std::memcmp(palette + 3 * bad, standardPalette + 3 * bad, 3) == 0) ++bad;
      char text[96];
      std::snprintf(text, sizeof text,
                    "palette entry %d is %02X%02X%02X, not the standard %02X%02X%02X", bad,
                    palette[3 * bad], palette[3 * bad + 1], palette[3 * bad + 2],
                    standardPalette[3 * bad], standardPalette[3 * bad + 1],
                    standardPalette[3 * bad + 2]);
      c.fault(where, text);
    }
    KitImage image{};
    rc = loadGif(0, &view.handle, memberViewName, &image, displayType);
    if (rc != 0) {
      c.fault(where, "does not decode: " + kitCodeText(rc));
      continue;
    }
    freePicture(&image);
  }
}

void checkFonts(Checker& c, const std::string& libName, OpenLibrary& lib) {
  for (int n = 1; n <= 7; ++n) requireMember(c, libName, lib, formatName("FONT%03d.GFT", n));
  for (int n = 10; n <= 19; ++n) requireMember(c, libName, lib, formatName("FONT%03d.GFT", n));
  for (const MemberInfo& m : lib.members) {
    Font font{};
    MemberView view(lib.handle, m);
    int16_t rc = loadLibraryFont(0, &view.handle, memberViewName, &font);
    if (rc != 0) {
      c.fault(libName + ": " + shownName(m.name), kitCodeText(rc));
      continue;
    }
    freeFont(&font);
    for (const std::string& f : typingFontFaultsOf(&lib.handle, m.name)) c.fault(libName + ": " + m.name, f);
  }
}

void checkExerciseMembers(Checker& c, const std::string& libName, OpenLibrary& lib,
                          std::map<std::string, std::string>* pictures) {
  for (const MemberInfo& m : lib.members) {
    if (m.name.size() < 4 || m.name.compare(m.name.size() - 4, 4, ".TXT") != 0) continue;
    std::string picture = checkExercise(c, libName, lib, m);
    if (pictures && !picture.empty()) (*pictures)[m.name] = picture;
  }
}

void checkLessonLibrary(Checker& c, const std::string& name) {
  OpenLibrary lib;
  if (!openChecked(c, name, lib)) return;
  int titles = checkTitleIndex(c, name, lib, "[lesson]");
  for (int n = 1; n <= titles; ++n) requireMember(c, name, lib, formatName("LES%03d.TXT", n));
  for (int n = 1; n <= 26; ++n) requireMember(c, name, lib, formatName("CLES%03d.TXT", n));
  checkExerciseMembers(c, name, lib, nullptr);
}

// The course libraries of a folder besides LESSON.GXL, by name: C and up to seven letters or
// digits (the generated ones), or LESSON and two letters (the course for another keyboard).
std::vector<std::string> courseLibraries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string n = entry.path().filename().string();
    const bool variant = n.size() == 12 && n.compare(0, 6, "LESSON") == 0;
    if (n.size() < 6 || n.size() > 12 || (n[0] != 'C' && !variant) ||
        n.compare(n.size() - 4, 4, ".GXL") != 0)
      continue;
    bool plain = true;
    for (size_t i = variant ? 6 : 1; i + 4 < n.size(); ++i)
      plain = plain && ((n[i] >= 'A' && n[i] <= 'Z') || (n[i] >= '0' && n[i] <= '9'));
    if (plain) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> readCatalogue(Checker& c) {
  std::vector<std::string> titles;
  Bytes file;
  std::string error;
  uint64_t size = 0;
  // The program reads no more records than it lists, and only from a regular file.
  struct stat st {};
  if (::stat((c.dir + "/VOLUME.DAT").c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    c.fault("VOLUME.DAT", "not a regular file");
    return titles;
  }
  if (!readFileHead(c.dir + "/VOLUME.DAT", volumeMaxCount * volumeRecordSize, file, &size,
                    error)) {
    c.fault("VOLUME.DAT", "missing");
    return titles;
  }
  if (size < volumeRecordSize || size % volumeRecordSize != 0) {
    c.fault("VOLUME.DAT", "size " + std::to_string(size) + " is not a whole number of " +
                              std::to_string(volumeRecordSize) + "-byte records");
  }
  for (size_t at = 0; at + volumeRecordSize <= file.size() && titles.size() < volumeMaxCount;
       at += volumeRecordSize) {
    const char* title = reinterpret_cast<const char*>(&file[at]);
    size_t length = strnlen(title, 81);
    std::string t(title, length);
    std::string where = "VOLUME.DAT: record " + std::to_string(titles.size());
    if (length > volumeMaxTitle) c.fault(where, "title longer than 41 characters");
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t.empty()) break;
    titles.push_back(t);
  }
  if (titles.empty()) c.fault("VOLUME.DAT", "lists no volume");
  return titles;
}

}  // namespace

int packCheck(int argc, char** argv) {
  if (argc != 1) return packFail("usage: check DIR");
  Checker c;
  c.dir = argv[0];

  // Pictures of the display classes: 16 colours (EGA and VGA) and 256 (XGA).
  const struct {
    const char* name;
    int16_t displayType;
  } displayLibraries[] = {{"EGAVGA.GXL", 7}, {"XGA.GXL", 40}};
  for (const auto& d : displayLibraries) {
    OpenLibrary lib;
    if (!openChecked(c, d.name, lib)) continue;
    for (int n = 1; n <= 5; ++n) requireMember(c, d.name, lib, formatName("GX_%02d.GIF", n));
    checkPictures(c, d.name, lib, d.displayType);
  }

  for (const char* name : {"FONT.EGA", "FONT.VGA", "FONT.XGA"}) {
    OpenLibrary lib;
    if (openChecked(c, name, lib)) checkFonts(c, name, lib);
  }

  checkLessonLibrary(c, "LESSON.GXL");
  // The generated courses, CIIIIILL.GXL: whichever the folder holds.
  for (const std::string& name : courseLibraries(c.dir)) checkLessonLibrary(c, name);

  {
    // Every keyboard layout reads, under the name its file gives it. The library may be
    // missing: the program then knows the US keyboard alone, which it has built in.
    OpenLibrary lib;
    struct stat st{};
    if (stat((c.dir + "/KEYBOARD.GXL").c_str(), &st) == 0 && openChecked(c, "KEYBOARD.GXL", lib)) {
      if (!lib.has("US.KBD")) c.fault("KEYBOARD.GXL", "missing member US.KBD");
      for (const MemberInfo& m : lib.members) {
        const std::string where = "KEYBOARD.GXL: " + shownName(m.name);
        Bytes text;
        int32_t code = 0;
        MemberView view(lib.handle, m);
        if (!readMember(view, 16384, text, &code)) {
          c.fault(where, kitCodeText(code));
          continue;
        }
        KeyLayout layout{};
        char error[128] = {};
        if (parseKeyLayout(reinterpret_cast<const char*>(text.data()), text.size(), &layout,
                           error, sizeof error) != 0) {
          c.fault(where, error);
          continue;
        }
        std::string id = layout.id;
        for (char& ch : id) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (id + ".KBD" != m.name) c.fault(where, "its id is \"" + std::string(layout.id) + "\"");
      }
    }
  }

  std::vector<std::string> volumes = readCatalogue(c);
  for (size_t v = 0; v < volumes.size(); ++v) {
    const int n = static_cast<int>(v);
    std::map<std::string, std::string> pictures;  // exercise member -> picture name
    std::string prac = formatName("PRAC%03d.GXL", n);
    {
      OpenLibrary lib;
      if (openChecked(c, prac, lib)) {
        int titles = checkTitleIndex(c, prac, lib, "[practice]");
        for (int k = 1; k <= titles; ++k) requireMember(c, prac, lib, formatName("PRAC%03d.TXT", k));
        checkExerciseMembers(c, prac, lib, &pictures);
      }
    }
    const struct {
      const char* ext;
      int16_t displayType;
    } photoLibraries[] = {{"EGA", 5}, {"VGA", 7}, {"XGA", 40}};
    for (const auto& p : photoLibraries) {
      std::string name = formatName("PHOTO%03d.", n) + p.ext;
      OpenLibrary lib;
      if (!openChecked(c, name, lib)) continue;
      checkPictures(c, name, lib, p.displayType);
      for (const auto& [exercise, picture] : pictures) {
        if (!lib.has(picture))
          c.fault(name, "missing member " + picture + " (the picture of " + prac + ": " +
                            exercise + ")");
        else
          checkWordsBesidePhoto(c, prac + ": " + exercise, lib, picture, p.ext);
      }
    }
  }

  std::printf("check: %d libraries, %ld members, %d faults\n", c.libraries, c.members, c.faults);
  return c.faults == 0 ? 0 : 1;
}
