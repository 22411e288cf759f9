// SPDX-License-Identifier: GPL-3.0-or-later
// The lesson and practice titles from the "info.ini" member of their libraries: lines of 81
// bytes (79 characters padded with blanks, then the line end).
#include "data/title_index.h"

#include <cstring>

#include "app/error_report.h"
#include "app/libraries.h"

TitleList lessonTitles;
TitleList practiceTitles;

namespace {

constexpr uint32_t lineStep = 81;
constexpr uint16_t lineChars = 79;

// One line at `offset` into `line` (80 bytes), trailing blanks dropped. The bytes read, 0 at
// the end of the index, or a negative code.
int32_t readLine(IndexReader read, void* source, uint32_t offset, char* line) {
  line[0] = '\0';
  int32_t n = read(source, offset, lineChars, line);
  if (n == kitErrBeyondMember) n = 0;
  if (n < 0) return n;
  // A short last line ends at the bytes read, not with what an earlier line left behind.
  line[n < lineChars ? n : lineChars] = '\0';
  trimTrailingBlanks(line);
  return n;
}

int32_t readMember(void* source, uint32_t offset, uint16_t count, void* buffer) {
  return readLibraryMember(static_cast<LibraryHandle*>(source), "info.ini", offset, count, buffer);
}

}  // namespace

void trimTrailingBlanks(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

int16_t countTitles(const TitleList& list) {
  int16_t n = 0;
  while (n < titleListSize && list.titles[n][0] != '\0') ++n;
  return n;
}

int32_t readTitleSection(IndexReader read, void* source, const char* header, TitleList& list) {
  std::memset(&list, 0, sizeof(list));
  char line[lineChars + 1];
  uint32_t offset = 0;
  for (;;) {
    int32_t n = readLine(read, source, offset, line);
    if (n < 0) return n;
    if (n == 0) return 0;  // no header in this index: no titles
    offset += lineStep;
    if (std::strcmp(line, header) == 0) break;
  }
  for (int count = 0; count < titleListSize; ++count) {
    int32_t n = readLine(read, source, offset, line);
    if (n < 0) return n;
    offset += lineStep;
    if (line[0] == '[' || line[0] == ' ' || line[0] == '\0') break;
    std::memcpy(list.titles[count], line, std::strlen(line) + 1);
  }
  return 0;
}

int16_t readTitleIndex(AppContext& ctx, TitleList& lessons, TitleList& practices) {
  std::memset(&lessons, 0, sizeof(lessons));
  std::memset(&practices, 0, sizeof(practices));
  if (useLibrary(ctx.libLesson, 1) != 0) return -1;
  if (useLibrary(ctx.libPractice, 1) != 0) {
    useLibrary(ctx.libLesson, 0);
    return -1;
  }
  int32_t rc = readTitleSection(readMember, &ctx.libLesson.handle, "[lesson]", lessons);
  if (rc == 0) rc = readTitleSection(readMember, &ctx.libPractice.handle, "[practice]", practices);
  if (rc < 0) reportError(moduleData, __LINE__, static_cast<int>(rc));
  const int16_t closedLesson = useLibrary(ctx.libLesson, 0);
  const int16_t closedPractice = useLibrary(ctx.libPractice, 0);
  if (rc < 0 || closedLesson != 0 || closedPractice != 0) return -1;
  return 0;
}
