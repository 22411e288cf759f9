// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a file whatever the case of its name on disk.
#include "kit/file_case.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string upperCase(const char* name) {
  std::string s(name);
  for (char& c : s) {
    // Only ASCII a to z change, whatever the locale; bytes of accented letters stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

}  // namespace

std::string joinPath(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string findFileAnyCase(const std::string& dir, const char* name) {
  if (name == nullptr || name[0] == '\0') return "";
  const std::string upper = upperCase(name);
  // A hit here or on the next line skips the folder scan.
  if (exists(joinPath(dir, upper.c_str()))) return joinPath(dir, upper.c_str());
  if (exists(joinPath(dir, name))) return joinPath(dir, name);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return "";
  std::string best;
  while (dirent* e = ::readdir(d)) {
    // With neither direct probe matching, "dAta.gft" and "data.GFT" both fit "Data.gft"; 'A' sorts
    // below 'a', so "dAta.gft" wins. The name is copied because a later readdir may overwrite the
    // entry.
    if (strcasecmp(e->d_name, name) == 0 && (best.empty() || best > e->d_name)) {
      best = e->d_name;
    }
  }
  ::closedir(d);
  return best.empty() ? "" : joinPath(dir, best.c_str());
}
