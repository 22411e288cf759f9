// SPDX-License-Identifier: GPL-3.0-or-later
// The learners of a folder: their names, their folders, and the changes that make, rename,
// remove and (once) move them, each file operation of which leaves a layout that the next
// start understands.
#include "app/learners.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "app/files.h"
#include "kit/input_file.h"
#include "kit/notices.h"

const char* const learnersFolder = "learners";
const char* const removedLearnersFolder = ".removed";
const char* const firstLearnerDefaultName = "Learner 1";
void (*learnerFileStep)() = nullptr;

namespace {

// The staging folder of a move: renamed to learnersFolder as its last step.
const char* const movingFolder = ".learners.new";
const char* const lastFileName = ".last";
const char* const nameKey = "learner";

// What belongs to the one learner of a folder (the libraries and "VOLUME.DAT" there are
// shared, and the lock file is the running program's).
const char* const learnerFileNames[] = {"KEYRIX.DAT",         "QUILLKEY.INI",   "USER.DAT",
                                        "JOURNAL.DB",         "JOURNAL.DB-wal", "JOURNAL.DB-shm",
                                        "JOURNAL.DB-journal", "TEXTS"};

// Code page 437's letters above ASCII and their Unicode code points.
struct Letter {
  uint8_t cp437;
  uint16_t unicode;
  uint8_t other;  // the same letter in the other case, 0 when code page 437 has none
};
constexpr Letter letters[] = {
    {0x80, 0x00C7, 0x87}, {0x81, 0x00FC, 0x9A}, {0x82, 0x00E9, 0x90}, {0x83, 0x00E2, 0},
    {0x84, 0x00E4, 0x8E}, {0x85, 0x00E0, 0},    {0x86, 0x00E5, 0x8F}, {0x87, 0x00E7, 0x80},
    {0x88, 0x00EA, 0},    {0x89, 0x00EB, 0},    {0x8A, 0x00E8, 0},    {0x8B, 0x00EF, 0},
    {0x8C, 0x00EE, 0},    {0x8D, 0x00EC, 0},    {0x8E, 0x00C4, 0x84}, {0x8F, 0x00C5, 0x86},
    {0x90, 0x00C9, 0x82}, {0x91, 0x00E6, 0x92}, {0x92, 0x00C6, 0x91}, {0x93, 0x00F4, 0},
    {0x94, 0x00F6, 0x99}, {0x95, 0x00F2, 0},    {0x96, 0x00FB, 0},    {0x97, 0x00F9, 0},
    {0x98, 0x00FF, 0},    {0x99, 0x00D6, 0x94}, {0x9A, 0x00DC, 0x81}, {0xA0, 0x00E1, 0},
    {0xA1, 0x00ED, 0},    {0xA2, 0x00F3, 0},    {0xA3, 0x00FA, 0},    {0xA4, 0x00F1, 0xA5},
    {0xA5, 0x00D1, 0xA4}, {0xE0, 0x03B1, 0},    {0xE1, 0x00DF, 0},    {0xE2, 0x0393, 0},
    {0xE3, 0x03C0, 0},    {0xE4, 0x03A3, 0xE5}, {0xE5, 0x03C3, 0xE4}, {0xE6, 0x00B5, 0},
    {0xE7, 0x03C4, 0},    {0xE8, 0x03A6, 0xED}, {0xE9, 0x0398, 0},    {0xEA, 0x03A9, 0},
    {0xEB, 0x03B4, 0},    {0xED, 0x03C6, 0xE8}, {0xEE, 0x03B5, 0},
};

const Letter* letterOf(uint8_t c) {
  for (const Letter& l : letters)
    if (l.cp437 == c) return &l;
  return nullptr;
}

bool isAsciiAlnum(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool allowedInName(uint8_t c) {
  return isAsciiAlnum(c) || c == ' ' || c == '-' || c == '\'' || letterOf(c) != nullptr;
}

// One case of every letter, so that equal names compare equal byte by byte.
uint8_t foldCase(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 'a');
  const Letter* l = letterOf(c);
  return l != nullptr && l->other != 0 ? std::min(c, l->other) : c;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void step() {
  if (learnerFileStep != nullptr) learnerFileStep();
}

int stepped(int rc) {
  const int saved = errno;
  step();
  errno = saved;
  return rc;
}

int makeFolder(const std::string& path) {
  step();
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return stepped(-errno);
  return stepped(0);
}

int renamePath(const std::string& from, const std::string& to) {
  step();
  return stepped(fileOps.rename(from.c_str(), to.c_str()) != 0 ? -errno : 0);
}

int syncFolder(const std::string& path) {
  step();
  return stepped(fileOps.fsyncDir(path.c_str()) != 0 ? -errno : 0);
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.push_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// A learner's QUILLKEY.INI or the last learner's note, by the input-file rule; "" when it is
// not a regular file of a settings file's size.
std::string readWhole(const std::string& path) {
  std::string text;
  return readInputText(path.c_str(), 1 << 20, text) ? text : std::string();
}

// The key of a "name = value" line, "" for any other line.
std::string keyOf(std::string line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return "";
  line.erase(eq);
  line.erase(0, line.find_first_not_of(" \t"));
  line.erase(line.find_last_not_of(" \t") + 1);
  return line;
}

// The text of a "QUILLKEY.INI" with the name line set in place of the first one (at the end
// when it has none); every other line stays as it was.
std::string withNameLine(const std::string& text, const std::string& name) {
  const std::string line = std::string(nameKey) + " = " + learnerNameToUtf8(name);
  std::string out;
  bool placed = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string l = text.substr(at, end - at);
    at = end;
    if (keyOf(l) != nameKey) {
      out += l;
    } else if (!placed) {
      out += line + (l.back() == '\n' ? "\n" : "");
      placed = true;
    }
  }
  if (!placed) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += line + "\n";
  }
  return out;
}

int writeText(const std::string& folder, const char* name, const std::string& text) {
  step();
  return stepped(writeFileAtomic(folder, name, text.data(), text.size()));
}

// A folder name under `parent` made from `wanted`, with "~2", "~3" ... when it is taken.
std::string freeFolderName(const std::string& parent, const std::string& wanted) {
  std::string name = wanted;
  for (int n = 2; !findFileAnyCase(parent, name.c_str()).empty(); ++n)
    name = wanted + "~" + std::to_string(n);
  return name;
}

// The staging folder's one learner folder, "" when there is none.
std::string stagedLearner(const std::string& staging) {
  for (const std::string& e : entriesOf(staging))
    if (e[0] != '.' && isFolder(joinPath(staging, e.c_str()))) return joinPath(staging, e.c_str());
  return "";
}

// The files of the one learner of `base` moved into `into`; a file already there came in
// before a crash (the settings file, copied with the name) and its old copy goes.
int moveLearnerFiles(const std::string& base, const std::string& into) {
  for (const char* name : learnerFileNames) {
    const std::string old = findFileAnyCase(base, name);
    if (old.empty()) continue;
    const std::string spelt = baseNameOf(old.c_str());
    if (exists(joinPath(into, spelt.c_str()))) {
      step();
      if (fileOps.unlink(old.c_str()) != 0 && errno != ENOENT) return stepped(-errno);
      stepped(0);
      continue;
    }
    if (const int rc = renamePath(old, joinPath(into, spelt.c_str())); rc != 0) return rc;
  }
  if (const int rc = syncFolder(into); rc != 0) return rc;
  return syncFolder(base);
}

// The last step of a move: the staging folder becomes learners/.
int commitMove(const std::string& base, const std::string& staging) {
  if (const int rc = moveLearnerFiles(base, stagedLearner(staging)); rc != 0) return rc;
  if (const int rc = renamePath(staging, joinPath(base, learnersFolder)); rc != 0) return rc;
  return syncFolder(base);
}

}  // namespace

bool tidyLearnerName(const std::string& typed, std::string& name) {
  const size_t first = typed.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const std::string trimmed = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  if (trimmed.size() > static_cast<size_t>(learnerNameMaxChars)) return false;
  for (char c : trimmed)
    if (!allowedInName(static_cast<uint8_t>(c))) return false;
  name = trimmed;
  return true;
}

bool sameLearnerName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldCase(static_cast<uint8_t>(a[i])) != foldCase(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

std::string learnerFolderName(const std::string& name) {
  std::string folder;
  for (char ch : name) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (isAsciiAlnum(c) || c == '-') {
      folder += ch;
    } else if (c == ' ') {
      folder += '_';
    } else if (const Letter* l = letterOf(c)) {
      appendUtf8(folder, l->unicode);
    }  // anything else (the apostrophe, or what no valid name holds) is left out
  }
  if (folder.empty()) folder = "_";
  // The old systems' device names, with or without an extension, are no file there.
  std::string stem = folder.substr(0, folder.find('.'));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  bool device = std::find_if(std::begin(devices), std::end(devices),
                             [&](const char* d) { return stem == d; }) != std::end(devices);
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '0' && stem[3] <= '9')
    device = true;
  if (device) folder += '_';
  return folder;
}

bool learnerNameFromUtf8(const std::string& utf8, std::string& cp437) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = 0;
    size_t n = 0;
    if (c < 0x80) {
      cp = c, n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, n = 3;
    } else {
      return false;
    }
    if (i + n > utf8.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const uint8_t t = static_cast<uint8_t>(utf8[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    i += n;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const Letter* found = nullptr;
    for (const Letter& l : letters)
      if (l.unicode == cp) found = &l;
    if (found == nullptr) return false;
    out += static_cast<char>(found->cp437);
  }
  cp437 = out;
  return true;
}

std::string learnerNameToUtf8(const std::string& cp437) {
  std::string out;
  for (char ch : cp437) {
    const Letter* l = letterOf(static_cast<uint8_t>(ch));
    if (l != nullptr)
      appendUtf8(out, l->unicode);
    else if (static_cast<uint8_t>(ch) < 0x80)
      out += ch;
  }
  return out;
}

bool hasLearners(const std::string& base) { return isFolder(joinPath(base, learnersFolder)); }

std::string readLearnerName(const std::string& folder) {
  const std::string path = findFileAnyCase(folder, "QUILLKEY.INI");
  if (path.empty()) return "";
  const std::string text = readWhole(path);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (keyOf(line) != nameKey) continue;
    const size_t eq = line.find('=');
    std::string value = line.substr(eq + 1), name, tidy;
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (learnerNameFromUtf8(value, name) && tidyLearnerName(name, tidy)) return tidy;
    return "";
  }
  return "";
}

int writeLearnerName(const std::string& folder, const std::string& name) {
  const std::string path = findFileAnyCase(folder, "QUILLKEY.INI");
  return writeText(folder, "QUILLKEY.INI", withNameLine(path.empty() ? "" : readWhole(path), name));
}

std::vector<LearnerEntry> listLearners(const std::string& base) {
  std::vector<LearnerEntry> all;
  const std::string root = joinPath(base, learnersFolder);
  for (const std::string& e : entriesOf(root)) {
    const std::string folder = joinPath(root, e.c_str());
    if (e[0] == '.' || !isFolder(folder)) continue;
    LearnerEntry l;
    l.folder = folder;
    l.name = readLearnerName(folder);
    if (l.name.empty() && !learnerNameFromUtf8(e, l.name)) l.name = e;
    all.push_back(l);
  }
  std::sort(all.begin(), all.end(), [](const LearnerEntry& a, const LearnerEntry& b) {
    for (size_t i = 0; i < a.name.size() && i < b.name.size(); ++i) {
      const uint8_t x = foldCase(static_cast<uint8_t>(a.name[i]));
      const uint8_t y = foldCase(static_cast<uint8_t>(b.name[i]));
      if (x != y) return x < y;
    }
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.folder < b.folder;
  });
  return all;
}

const LearnerEntry* findLearner(const std::vector<LearnerEntry>& all, const std::string& name) {
  for (const LearnerEntry& l : all)
    if (sameLearnerName(l.name, name)) return &l;
  return nullptr;
}

std::string lastLearnerFolder(const std::string& base) {
  const std::string root = joinPath(base, learnersFolder);
  std::string name = readWhole(joinPath(root, lastFileName));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return "";
  const std::string folder = joinPath(root, name.c_str());
  return isFolder(folder) ? folder : "";
}

void rememberLastLearner(const std::string& base, const std::string& folder) {
  const std::string line = std::string(baseNameOf(folder.c_str())) + "\n";
  writeFileAtomic(joinPath(base, learnersFolder), lastFileName, line.data(), line.size());
}

int moveSingleLearner(const std::string& base, const std::string& name) {
  std::string tidy;
  if (!tidyLearnerName(name, tidy)) return learnerNameInvalid;
  if (const int rc = finishLearnerMove(base); rc != 0) return rc;
  if (hasLearners(base)) return 0;
  bool any = false;
  for (const char* file : learnerFileNames) any |= !findFileAnyCase(base, file).empty();
  if (!any) return makeFolder(joinPath(base, learnersFolder));

  // Until the staged settings file carries the name, the old layout stands (and a start
  // undoes the staging); from then on every start carries the move forward.
  const std::string staging = joinPath(base, movingFolder);
  const std::string into = joinPath(staging, learnerFolderName(tidy).c_str());
  if (const int rc = makeFolder(staging); rc != 0) return rc;
  if (const int rc = makeFolder(into); rc != 0) return rc;
  const std::string oldIni = findFileAnyCase(base, "QUILLKEY.INI");
  const std::string text = withNameLine(oldIni.empty() ? "" : readWhole(oldIni), tidy);
  if (const int rc = writeText(into, "QUILLKEY.INI", text); rc != 0) return rc;
  return commitMove(base, staging);
}

int finishLearnerMove(const std::string& base) {
  const std::string staging = joinPath(base, movingFolder);
  if (!isFolder(staging)) return 0;
  const std::string into = stagedLearner(staging);
  if (!into.empty() && !readLearnerName(into).empty()) return commitMove(base, staging);
  // Cut short before the name was kept: only the staging folders (and a temporary file of the
  // settings file's save) are there; the learner's files never left.
  if (!into.empty()) {
    for (const std::string& e : entriesOf(into)) fileOps.unlink(joinPath(into, e.c_str()).c_str());
    ::rmdir(into.c_str());
  }
  for (const std::string& e : entriesOf(staging))
    fileOps.unlink(joinPath(staging, e.c_str()).c_str());
  return ::rmdir(staging.c_str()) == 0 ? 0 : -errno;
}

int addLearner(const std::string& base, const std::string& name, const std::string& firstName,
               LearnerEntry& made) {
  std::string tidy;
  if (!tidyLearnerName(name, tidy)) return learnerNameInvalid;
  if (!hasLearners(base)) {
    if (const int rc = moveSingleLearner(base, firstName); rc != 0) return rc;
  }
  const std::vector<LearnerEntry> all = listLearners(base);
  if (findLearner(all, tidy) != nullptr) return learnerNameTaken;
  const std::string root = joinPath(base, learnersFolder);
  const std::string folder = joinPath(root, freeFolderName(root, learnerFolderName(tidy)).c_str());
  if (const int rc = makeFolder(folder); rc != 0) return rc;
  if (const int rc = writeLearnerName(folder, tidy); rc != 0) return rc;
  made.name = tidy;
  made.folder = folder;
  return 0;
}

int renameLearner(const std::string& base, const LearnerEntry& learner, const std::string& name) {
  std::string tidy;
  if (!tidyLearnerName(name, tidy)) return learnerNameInvalid;
  const std::vector<LearnerEntry> all = listLearners(base);
  const LearnerEntry* other = findLearner(all, tidy);
  if (other != nullptr && other->folder != learner.folder) return learnerNameTaken;
  return writeLearnerName(learner.folder, tidy);
}

int removeLearner(const std::string& base, const LearnerEntry& learner) {
  const std::string removed = joinPath(joinPath(base, learnersFolder), removedLearnersFolder);
  if (const int rc = makeFolder(removed); rc != 0) return rc;
  const std::string to =
      joinPath(removed, freeFolderName(removed, baseNameOf(learner.folder.c_str())).c_str());
  if (const int rc = renamePath(learner.folder, to); rc != 0) return rc;
  const int rc = syncFolder(joinPath(base, learnersFolder));
  kitFilesSaved();  // a browser's storage keeps what the folder holds now
  return rc;
}
