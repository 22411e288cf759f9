// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace support {

namespace {

// A new empty file under the system's temporary folder.
std::string tempFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/quillkey-child-XXXXXX";
  // mkstemp fills in the six X's in place and creates the file, so the name is already taken when
  // the shell reopens it by redirection; the descriptor itself is not needed.
  const int fd = mkstemp(pattern.data());
  if (fd >= 0) close(fd);
  return pattern;
}

// Reads the file and removes it.
std::string takeFile(const std::string& path) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  std::remove(path.c_str());
  return text;
}

}  // namespace

std::string shellQuote(const std::string& text) {
  std::string q = "'";
  // A quote closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ChildRun runCommand(const std::string& command, const std::string& dir) {
  const std::string out = tempFile(), err = tempFile();
  std::string line = dir.empty() ? "" : "cd " + shellQuote(dir) + " && ";
  // The braces make the redirections cover all of a command such as "a; b", and the newline ends
  // its last part without a semicolon. A failed cd skips the group.
  line += "{ " + command + "\n} >" + shellQuote(out) + " 2>" + shellQuote(err);
  const int raw = std::system(line.c_str());
  ChildRun r;
  r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = takeFile(out);
  r.err = takeFile(err);
  return r;
}

}  // namespace support
