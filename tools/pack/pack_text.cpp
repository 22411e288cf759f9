// SPDX-License-Identifier: GPL-3.0-or-later
// The text members: exercise texts (117-byte header + body), the title lists of info.ini
// (fixed 81-byte lines) and the volume catalogue VOLUME.DAT (83-byte records).
#include <cstring>

#include "pack.h"
#include "pack_text.h"

#include "pack_util.h"

namespace {

// Removes blanks only, and only at the end; leading blanks stay.
std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The first character of `line` that content text may not hold, as "column N: why"; empty when
// the line is printable ASCII.
std::string firstBadChar(const std::string& line) {
  // describeBadChar moves `at` itself, so the loop has no step of its own and the column is saved
  // before the call. Columns count from 1: for "ab", a tab and "c" the result is "column 3: a
  // tab".
  for (size_t at = 0; at < line.size();) {
    size_t column = at + 1;
    std::string why = describeBadChar(line, at);
    if (!why.empty()) return "column " + std::to_string(column) + ": " + why;
  }
  return "";
}

// A line of an exercise as the program's characters: UTF-8 that code page 437 holds becomes
// its bytes (the pound sign, the umlauts); empty, or the reason it cannot.
std::string exerciseLine(const std::string& line, std::string& out) {
  if (utf8ToCp437(line, out)) return "";
  const std::string bad = firstBadChar(line);
  return bad.empty() ? "a character code page 437 lacks" : bad;
}

}  // namespace

bool buildExercise(const std::string& source, const Bytes& text, Bytes& member,
                   std::string& error) {
  std::vector<std::string> lines = splitLines(text);
  auto where = [&](size_t lineIndex) { return source + ":" + std::to_string(lineIndex + 1) + ": "; };
  struct Field {
    const char* what;
    size_t width;
  };
  const Field fields[3] = {{"title", exerciseTitleWidth},
                           {"description", exerciseDescriptionWidth},
                           {"picture name", exercisePictureWidth}};
  member.assign(exerciseHeaderSize, 0);
  size_t at = 0;
  for (size_t f = 0; f < 3; ++f) {
    std::string value;
    if (f >= lines.size() && f < 2) {
      error = where(f) + "missing " + fields[f].what + " line";
      return false;
    }
    std::string bad = exerciseLine(f < lines.size() ? trimRight(lines[f]) : "", value);
    if (!bad.empty()) {
      error = where(f) + fields[f].what + ", " + bad;
      return false;
    }
    if (value.size() > fields[f].width) {
      error = where(f) + fields[f].what + " is " + std::to_string(value.size()) +
              " characters, at most " + std::to_string(fields[f].width);
      return false;
    }
    if (f == 2 && !value.empty() && !isUpperDosName(value)) {
      error = where(f) + "picture name \"" + value + "\" is not an upper-case 8.3 name";
      return false;
    }
    std::memcpy(&member[at], value.data(), value.size());
    at += fields[f].width;
  }

  // The body: every run of blanks and line breaks becomes one blank, none at either end. The
  // letters and signs code page 437 holds (the keyboards beyond the US one type them) are
  // written in UTF-8 and stored as the code page's bytes.
  std::string body;
  bool pendingBlank = false;
  for (size_t i = 3; i < lines.size(); ++i) {
    std::string line;
    std::string bad = exerciseLine(lines[i], line);
    if (!bad.empty()) {
      error = where(i) + bad;
      return false;
    }
    for (char c : line) {
      if (c == ' ') {
        pendingBlank = !body.empty();
        continue;
      }
      if (pendingBlank) body += ' ';
      pendingBlank = false;
      body += c;
      if (body.size() > exerciseMaxBody) {
        error = where(i) + "the text passes " + std::to_string(exerciseMaxBody) +
                " characters here (after joining lines and blanks)";
        return false;
      }
    }
    pendingBlank = !body.empty();
  }
  if (body.empty()) {
    error = where(3) + "the text to type is empty";
    return false;
  }
  member.insert(member.end(), body.begin(), body.end());
  return true;
}

// Each source line becomes 79 characters plus CR LF, so line i, counted from 0, starts at byte i *
// 81. An empty line becomes 79 blanks.
bool buildIni(const std::string& source, const Bytes& text, Bytes& member, std::string& error) {
  std::vector<std::string> lines = splitLines(text);
  if (lines.empty()) {
    error = source + ": no lines";
    return false;
  }
  member.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string where = source + ":" + std::to_string(i + 1) + ": ";
    std::string bad = firstBadChar(line);
    if (!bad.empty()) {
      error = where + bad;
      return false;
    }
    // Has to precede the resize below, which would silently cut a longer line.
    if (line.size() > iniLineWidth) {
      error = where + "line is " + std::to_string(line.size()) + " characters, at most " +
              std::to_string(iniLineWidth);
      return false;
    }
    std::string padded = line;
    padded.resize(iniLineWidth, ' ');
    padded += "\r\n";
    member.insert(member.end(), padded.begin(), padded.end());
  }
  return true;
}

// Title i goes to the start of record i, so the third title lies at byte 166. The rest of each
// record stays zero, and with at most 41 characters every title is followed by a zero byte.
bool buildVolumes(const std::vector<std::string>& titles, Bytes& file, std::string& error) {
  if (titles.empty()) {
    error = "volumes: at least one title is needed";
    return false;
  }
  if (titles.size() > volumeMaxCount) {
    error = "volumes: " + std::to_string(titles.size()) + " titles, at most " +
            std::to_string(volumeMaxCount) + " are read";
    return false;
  }
  file.assign(titles.size() * volumeRecordSize, 0);
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::string& title = titles[i];
    std::string where = "volume " + std::to_string(i) + " \"" + title + "\": ";
    std::string bad = firstBadChar(title);
    if (!bad.empty()) {
      error = where + bad;
      return false;
    }
    // An empty title would end the catalogue and hide every volume after it.
    if (trimRight(title).empty()) {
      error = where + "empty title";
      return false;
    }
    // Trailing blanks count here, because the title is stored untrimmed.
    if (title.size() > volumeMaxTitle) {
      error = where + "title is " + std::to_string(title.size()) + " characters, at most " +
              std::to_string(volumeMaxTitle);
      return false;
    }
    std::memcpy(&file[i * volumeRecordSize], title.data(), title.size());
  }
  return true;
}

int packExercise(int argc, char** argv) {
  if (argc != 2) return packFail("usage: exercise SRC.txt OUT");
  Bytes text, member;
  std::string error;
  // The order matters: the output is written only once the source has been read and built without
  // error, and whichever step fails has filled `error`.
  if (!readWholeFile(argv[0], text, error) || !buildExercise(argv[0], text, member, error) ||
      !writeFileAtomic(argv[1], member, error))
    return packFail(error);
  return 0;
}

int packIni(int argc, char** argv) {
  if (argc != 2) return packFail("usage: ini SRC OUT");
  Bytes text, member;
  std::string error;
  if (!readWholeFile(argv[0], text, error) || !buildIni(argv[0], text, member, error) ||
      !writeFileAtomic(argv[1], member, error))
    return packFail(error);
  return 0;
}

int packVolumes(int argc, char** argv) {
  if (argc < 2) return packFail("usage: volumes OUT TITLE... | volumes OUT --from FILE...");
  std::vector<std::string> titles;
  std::string error;
  // With no file after --from the title list stays empty, and buildVolumes refuses it.
  if (std::strcmp(argv[1], "--from") == 0) {
    // Each file's first line is a title (the build's volume.txt files), leading blanks kept.
    for (int i = 2; i < argc; ++i) {
      Bytes text;
      if (!readWholeFile(argv[i], text, error)) return packFail(error);
      std::vector<std::string> lines = splitLines(text);
      // An empty file yields an empty title, which buildVolumes reports with its volume number.
      titles.push_back(lines.empty() ? "" : lines[0]);
    }
  } else {
    titles.assign(argv + 1, argv + argc);
  }
  Bytes file;
  if (!buildVolumes(titles, file, error) || !writeFileAtomic(argv[0], file, error))
    return packFail(error);
  return 0;
}
