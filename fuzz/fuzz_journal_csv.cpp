// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's CSV import on arbitrary bytes (exercises.csv, a NUL, keys.csv): an import either
// refuses the files whole or takes them, and what it took exports, imports again into an empty
// journal and exports to the same bytes; a second import adds nothing.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "data/journal.h"

namespace {

std::string folder(const char* name) {
  const std::string dir = "/tmp/qk-fuzz-journal-" + std::to_string(getpid()) + "/" + name;
  std::filesystem::create_directories(dir);
  return dir;
}

void put(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = folder("in"), out1 = folder("out1"), out2 = folder("out2");
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t first = nul == nullptr ? size : static_cast<size_t>(nul - data);
  put(in + "/exercises.csv", data, first);
  put(in + "/keys.csv", data + first + (nul == nullptr ? 0 : 1),
      nul == nullptr ? 0 : size - first - 1);

  Journal a, b;
  if (openJournal(a, ":memory:") != 0 || openJournal(b, ":memory:") != 0) std::abort();
  int added = 0, again = 0;
  std::string message;
  const int16_t rc = importJournalCsv(a, in, added, message);
  if (rc != 0 && rc != journalError) std::abort();
  if (rc == 0) {
    if (importJournalCsv(a, in, again, message) != 0 || again != 0) std::abort();
    if (exportJournalCsv(a, out1, message) != 0) std::abort();
    int back = 0;
    if (importJournalCsv(b, out1, back, message) != 0 || back != added) std::abort();
    if (exportJournalCsv(b, out2, message) != 0) std::abort();
    for (const char* name : {"/exercises.csv", "/keys.csv"})
      if (slurp(out1 + name) != slurp(out2 + name)) std::abort();
  }
  closeJournal(a);
  closeJournal(b);
  return 0;
}
