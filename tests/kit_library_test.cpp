// SPDX-License-Identifier: GPL-3.0-or-later
// Resource library reader: opening, the directory window, name patterns, member reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "kit/kit.h"
#include "support/fixtures.h"

using fixtures::Bytes;
using fixtures::Member;

namespace {

// Byte k is i * 31 + k cut to 8 bits, so member 3 starts 93, 94, 95. Different members start at
// different values, which lets a memcmp notice a read from the wrong member or the wrong offset.
Bytes memberBytes(int i, size_t size) {
  Bytes b(size);
  for (size_t k = 0; k < size; ++k) b[k] = static_cast<uint8_t>(i * 31 + k);
  return b;
}

// Gives each test its own temporary folder, handle and cache. The cache is a field and not a local
// of some helper, so it lives as long as the handle that was opened with it.
struct LibraryTest : ::testing::Test {
  fixtures::TempDir dir;
  LibraryHandle handle {};
  // 64 bytes hold two directory entries, so a directory of three or more members cannot sit in the
  // window at once and lookups have to move it.
  uint8_t cache[64] {};

  std::string write(const Bytes& bytes, const char* name = "TEST.GXL") {
    std::string path = dir.file(name);
    fixtures::writeFile(path, bytes);
    return path;
  }
  void TearDown() override {
    // A failed open and a close both leave kind at -1, so a test may close the handle itself
    // without a second close here. Kind 0 is skipped as well: a plain-files handle keeps no
    // descriptor open between calls.
    if (handle.kind == 1 || handle.kind == 2) closeLibrary(&handle);
  }
};

std::vector<Member> nineMembers() {
  std::vector<Member> m;
  const char* names[] = {"info.ini", "les001.txt", "les002.txt", "font001.gft", "font002.gft",
                         "gx_01.gif", "gx_02.gif", "PRAC001.TXT", "readme"};
  // Sizes run 10, 17, 24 up to 66, all different, so a size taken from the wrong entry fails the
  // comparison, and the longest still fits the 128-byte read buffer.
  for (int i = 0; i < 9; ++i) m.push_back({names[i], memberBytes(i, 10 + 7 * i)});
  return m;
}

}  // namespace

TEST_F(LibraryTest, TwoEntryCacheFindsEveryMemberInAnyOrder) {
  std::vector<Member> members = nineMembers();
  Bytes lib = fixtures::makeLibrary(members);
  ASSERT_EQ(openLibrary(1, write(lib).c_str(), &handle, cache, sizeof(cache)), 0);
  EXPECT_EQ(handle.capacity, 2);
  EXPECT_EQ(handle.count, 9);

  std::vector<int> forward = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<int> backward(forward.rbegin(), forward.rend());
  // Mixes long jumps both ways with the same member twice in a row (8, 8), so the wanted entry is
  // sometimes before the window, sometimes after it and sometimes already in it.
  std::vector<int> jumping = {8, 0, 4, 7, 1, 8, 8, 3, 6, 2, 5, 0};
  for (const auto& order : {forward, backward, jumping}) {
    for (int i : order) {
      LibraryEntry e {};
      ASSERT_EQ(findLibraryMember(&handle, members[i].name.c_str(), &e, 0), 0) << i;
      EXPECT_EQ(std::string(e.name), fixtures::storedName(members[i].name));
      ASSERT_EQ(e.size, members[i].data.size());
      // The offset an entry reports counts from the start of the file, which is why it can index
      // the library image directly.
      EXPECT_EQ(0, std::memcmp(lib.data() + e.offset, members[i].data.data(), e.size));
      uint8_t buf[128];
      // Asks for 128 bytes, more than the longest member has, so the result must be the member's
      // own size and not the count requested.
      ASSERT_EQ(readLibraryMember(&handle, members[i].name.c_str(), 0, sizeof(buf), buf),
                static_cast<int32_t>(e.size));
      EXPECT_EQ(0, std::memcmp(buf, members[i].data.data(), e.size));
    }
  }
}

TEST_F(LibraryTest, NamePatterns) {
  std::vector<Member> members = {{"info.ini", {1}},      {"gx_01.gif", {2}}, {"font001.gft", {3}},
                                 {"font002.gft", {4}},   {"lesson1.txt", {5}}, {"a.b", {6}},
                                 {"longnam1.ext", {7}}};
  ASSERT_EQ(openLibrary(1, write(fixtures::makeLibrary(members)).c_str(), &handle, cache, 64),
            0);
  struct Case {
    const char* name;
    int16_t result;
    const char* stored;
  };
  // Base name and extension are matched separately. Letter case is ignored, and a name longer than
  // 8.3 is cut first: longnam1xyz.ext becomes LONGNAM1.EXT. A missing extension matches only an
  // empty one, so "info" misses INFO.INI and "?" misses A.B. When several members fit, the first
  // in directory order wins, so "*.*" gives INFO.INI.
  const Case cases[] = {
      {"info.ini", 0, "INFO    .INI"},      {"INFO.INI", 0, "INFO    .INI"},
      {"Info.Ini", 0, "INFO    .INI"},      {"font*.gft", 0, "FONT001 .GFT"},
      {"*.gif", 0, "GX_01   .GIF"},        {"font00?.gft", 0, "FONT001 .GFT"},
      {"?", kitErrNotFound, nullptr},       {"?.b", 0, "A       .B  "},
      {"?.?", 0, "A       .B  "},           {"longnam1xyz.ext", 0, "LONGNAM1.EXT"},
      {"longnam1.extra", 0, "LONGNAM1.EXT"}, {"info", kitErrNotFound, nullptr},
      {"info.in", kitErrNotFound, nullptr}, {"*.*", 0, "INFO    .INI"},
      {"missing.txt", kitErrNotFound, nullptr},
  };
  for (const Case& c : cases) {
    LibraryEntry e {};
    ASSERT_EQ(findLibraryMember(&handle, c.name, &e, 0), c.result) << c.name;
    if (c.stored != nullptr) {
      EXPECT_STREQ(e.name, c.stored) << c.name;
    }
  }
}

TEST_F(LibraryTest, FindNextWalksMatchesAndIsNotDisturbedByMemberReads) {
  std::vector<Member> members = {{"font001.gft", {1}}, {"info.ini", {2}}, {"font002.gft", {3}},
                                 {"gx_01.gif", {4}},   {"font003.gft", {5}}};
  ASSERT_EQ(openLibrary(1, write(fixtures::makeLibrary(members)).c_str(), &handle, cache, 64),
            0);
  LibraryEntry e {};
  // The last argument 1 asks for the next match. With no earlier search on this handle there is no
  // pattern to continue, and the name passed here does not start one.
  EXPECT_EQ(findLibraryMember(&handle, "x", &e, 1), kitErrNotFound);  // nothing to follow yet
  ASSERT_EQ(findLibraryMember(&handle, "font*.gft", &e, 0), 0);
  EXPECT_STREQ(e.name, "FONT001 .GFT");
  // Reading other members between the finds must not move find-next.
  LibraryEntry other {};
  ASSERT_EQ(openLibraryMember(&handle, "gx_01.gif", &other), 0);
  // Opening a member leaves the handle's file standing on the member's first byte, here the single
  // byte 4 of gx_01.gif.
  EXPECT_EQ(std::fgetc(handle.file), 4);
  uint8_t b = 0;
  ASSERT_EQ(readLibraryMember(&handle, "info.ini", 0, 1, &b), 1);
  // The name may be null here because the handle remembers font*.gft from the first search, and
  // also where that search stopped.
  ASSERT_EQ(findLibraryMember(&handle, nullptr, &e, 1), 0);
  EXPECT_STREQ(e.name, "FONT002 .GFT");
  ASSERT_EQ(findLibraryMember(&handle, nullptr, &e, 1), 0);
  EXPECT_STREQ(e.name, "FONT003 .GFT");
  EXPECT_EQ(findLibraryMember(&handle, nullptr, &e, 1), kitErrNotFound);
}

TEST_F(LibraryTest, ReadRangesClampAtTheMemberEnd) {
  Bytes data = memberBytes(3, 100);
  // The two-byte a.txt comes first, so b.txt does not start where the member data starts, and a
  // read that ignored the entry's offset would return wrong bytes.
  ASSERT_EQ(openLibrary(1, write(fixtures::makeLibrary({{"a.txt", {9, 9}}, {"b.txt", data}}))
                               .c_str(),
                        &handle, cache, 64),
            0);
  struct Case {
    uint32_t offset;
    uint16_t count;
    int32_t result;
  };
  // The count is cut to what is left: at offset 90 of 100, a request for 79 gives 10. An offset
  // equal to the size is a valid empty read, while one past it (101) is an error. UINT32_MAX with
  // count 1 would wrap to 0 if the two were added in 32 bits, so it must be refused too.
  const Case cases[] = {
      {0, 100, 100}, {0, 65535, 100}, {90, 79, 10}, {100, 79, 0}, {101, 1, kitErrBeyondMember},
      {50, 0, 0},    {UINT32_MAX, 1, kitErrBeyondMember},
  };
  for (const Case& c : cases) {
    uint8_t buf[200] = {};
    ASSERT_EQ(readLibraryMember(&handle, "B.TXT", c.offset, c.count, buf), c.result) << c.offset;
    if (c.result > 0) {
      EXPECT_EQ(0, std::memcmp(buf, data.data() + c.offset, c.result));
    }
  }
  uint8_t b;
  // A missing member is kitErrOpen when read, whereas a search for it reports kitErrNotFound.
  EXPECT_EQ(readLibraryMember(&handle, "c.txt", 0, 1, &b), kitErrOpen);
}

TEST_F(LibraryTest, OpenAndCloseErrors) {
  Bytes good = fixtures::makeLibrary({{"a.txt", {1}}});
  Bytes badMagic = good;
  badMagic[1] = 0xCB;
  EXPECT_EQ(openLibrary(1, write(badMagic).c_str(), &handle, cache, 64), kitErrNotLibrary);
  EXPECT_EQ(handle.kind, -1);
  EXPECT_EQ(openLibrary(1, dir.file("NONE.GXL").c_str(), &handle, cache, 64), kitErrOpen);
  // The directory starts at byte 128, so a file cut to 100 bytes ends inside the header. That is a
  // read error, distinct from the wrong-magic error above.
  EXPECT_EQ(openLibrary(1, write(Bytes(good.begin(), good.begin() + 100)).c_str(), &handle,
                        cache, 64),
            kitErrRead);
  EXPECT_EQ(openLibrary(3, write(good).c_str(), &handle, cache, 64), kitErrNotLibrary);
  // The failed opens above left nothing to close, so closing is refused and not silently accepted.
  EXPECT_EQ(closeLibrary(&handle), kitErrNotLibrary);

  // With no cache from the caller the handle uses its own, which holds six entries.
  ASSERT_EQ(openLibrary(1, write(good).c_str(), &handle, nullptr, 0), 0);
  EXPECT_EQ(handle.capacity, 6);
  EXPECT_EQ(closeLibrary(&handle), 0);
  // Closed: every byte 0xFF, so the kind reads as not open and the handle refuses use.
  EXPECT_EQ(handle.kind, -1);
  LibraryEntry e {};
  EXPECT_EQ(findLibraryMember(&handle, "a.txt", &e, 0), kitErrNotLibrary);
  EXPECT_EQ(closeLibrary(&handle), kitErrNotLibrary);
}

TEST_F(LibraryTest, FileNameMatchesWhateverItsCaseOnDisk) {
  write(fixtures::makeLibrary({{"a.txt", {7}}}), "lesson.gxl");
  ASSERT_EQ(openLibrary(1, dir.file("LESSON.GXL").c_str(), &handle, cache, 64), 0);
  uint8_t b = 0;
  EXPECT_EQ(readLibraryMember(&handle, "a.txt", 0, 1, &b), 1);
  EXPECT_EQ(b, 7);
  closeLibrary(&handle);
  // Two other spellings: the lowest in byte order, as for the learner's files, whatever the
  // folder's order.
  write(fixtures::makeLibrary({{"a.txt", {8}}}), "Lesson.GXL");
  // Neither lesson.gxl nor Lesson.GXL is an exact match. 'L' (0x4C) sorts before 'l' (0x6C), so
  // Lesson.GXL is taken and the byte read is 8, not 7.
  ASSERT_EQ(openLibrary(1, dir.file("Lesson.gxl").c_str(), &handle, cache, 64), 0);
  EXPECT_EQ(readLibraryMember(&handle, "a.txt", 0, 1, &b), 1);
  EXPECT_EQ(b, 8);
}

TEST_F(LibraryTest, LibraryAppendedToAnExecutable) {
  Bytes lib = fixtures::makeLibrary({{"one.txt", {1, 2, 3}}, {"two.txt", {4, 5}}});
  // 3 pages, the last holding 100 bytes: the program image is 2 * 512 + 100 bytes.
  Bytes exe(1124, 0x90);
  exe[0] = 'M', exe[1] = 'Z', exe[2] = 100, exe[3] = 0, exe[4] = 3, exe[5] = 0;
  Bytes file = exe;
  file.insert(file.end(), lib.begin(), lib.end());
  ASSERT_EQ(openLibrary(2, write(file, "PROG.EXE").c_str(), &handle, cache, 64), 0);
  EXPECT_EQ(handle.base, 1124u);
  LibraryEntry e {};
  ASSERT_EQ(findLibraryMember(&handle, "two.txt", &e, 0), 0);
  // two.txt is the last member, so its two bytes end the library. The reported offset already
  // includes the base: callers must not add 1124 again.
  EXPECT_EQ(e.offset, 1124u + lib.size() - 2);
  uint8_t buf[2];
  ASSERT_EQ(readLibraryMember(&handle, "two.txt", 0, 2, buf), 2);
  EXPECT_EQ(buf[1], 5);
  closeLibrary(&handle);

  // A last-page count of 0 means the last page is full.
  Bytes full(1536, 0);
  // Bytes 2 and 3 stay 0, so all 3 pages count in full: 3 * 512 = 1536. Subtracting a page for the
  // last one would put the base at 1024.
  full[0] = 'M', full[1] = 'Z', full[4] = 3;
  full.insert(full.end(), lib.begin(), lib.end());
  ASSERT_EQ(openLibrary(2, write(full, "FULL.EXE").c_str(), &handle, cache, 64), 0);
  EXPECT_EQ(handle.base, 1536u);
  closeLibrary(&handle);

  file[0] = 'N';
  EXPECT_EQ(openLibrary(2, write(file, "NOTEXE.EXE").c_str(), &handle, cache, 64),
            kitErrNotLibrary);
}

TEST_F(LibraryTest, HostileDirectoriesAreRefusedSafely) {
  Bytes lib = fixtures::makeLibrary({{"a.txt", memberBytes(1, 20)}, {"b.txt", {1}}});
  uint8_t b[32];
  LibraryEntry e {};

  Bytes huge = lib;  // a count far beyond the directory that is really there
  // Bytes 94 and 95 hold the member count, which now claims 65535 entries where two exist.
  huge[94] = 0xFF, huge[95] = 0xFF;
  ASSERT_EQ(openLibrary(1, write(huge, "HUGE.GXL").c_str(), &handle, cache, 64), 0);
  EXPECT_EQ(findLibraryMember(&handle, "a.txt", &e, 0), 0);  // the first window is readable
  // The search runs off the real directory. Which error comes back is left open; it must end with
  // a negative result and not a match.
  EXPECT_LT(findLibraryMember(&handle, "zzz.txt", &e, 0), 0);
  closeLibrary(&handle);

  Bytes pastEnd = lib;  // member size running past the end of the file
  // Changes the size field of the first entry, 18 bytes into it; the offset field sits at 14.
  pastEnd[128 + 18] = 0xF0, pastEnd[128 + 19] = 0xFF;
  ASSERT_EQ(openLibrary(1, write(pastEnd, "PAST.GXL").c_str(), &handle, cache, 64), 0);
  // The same damaged entry gives kitErrOpen from a read and kitErrRead from an open. The undamaged
  // b.txt stays readable through the same handle.
  EXPECT_EQ(readLibraryMember(&handle, "a.txt", 0, sizeof(b), b), kitErrOpen);
  EXPECT_EQ(openLibraryMember(&handle, "a.txt", &e), kitErrRead);
  EXPECT_EQ(readLibraryMember(&handle, "b.txt", 0, 1, b), 1);
  closeLibrary(&handle);

  Bytes wrapped = lib;  // offset + size wrapping around 32 bits
  // Offset 0xFFFFFFFF plus size 20 is 19 in 32 bits, which looks well inside the file. The bounds
  // check must not rely on that wrapped sum.
  std::fill(wrapped.begin() + 128 + 14, wrapped.begin() + 128 + 18, 0xFF);
  ASSERT_EQ(openLibrary(1, write(wrapped, "WRAP.GXL").c_str(), &handle, cache, 64), 0);
  EXPECT_EQ(readLibraryMember(&handle, "a.txt", 0, sizeof(b), b), kitErrOpen);
  closeLibrary(&handle);

  // A buffer too small for one entry falls back to the handle's own cache.
  ASSERT_EQ(openLibrary(1, write(lib, "SMALL.GXL").c_str(), &handle, cache, 20), 0);
  EXPECT_EQ(handle.capacity, 6);
  EXPECT_EQ(findLibraryMember(&handle, "b.txt", &e, 0), 0);
}

TEST_F(LibraryTest, EmptyDirectoryFindsNothing) {
  ASSERT_EQ(openLibrary(1, write(fixtures::makeLibrary({})).c_str(), &handle, cache, 64), 0);
  LibraryEntry e {};
  EXPECT_EQ(findLibraryMember(&handle, "*.*", &e, 0), kitErrNotFound);
}

TEST_F(LibraryTest, KindZeroReadsPlainFilesOfTheWorkingDirectory) {
  fixtures::writeFile(dir.file("Notes.txt"), fixtures::bytesOf("hello"));
  char old[PATH_MAX];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  // Kind 0 is opened without a path and looks in the current directory, so the test moves there
  // and goes back at the end.
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  ASSERT_EQ(openLibrary(0, nullptr, &handle, nullptr, 0), 0);
  LibraryEntry e {};
  EXPECT_EQ(findLibraryMember(&handle, "NOTES.TXT", &e, 0), 0);
  EXPECT_STREQ(e.name, "NOTES   .TXT");
  EXPECT_EQ(e.size, 5u);
  char buf[8] = {};
  // Three bytes from offset 1 of "hello" are "ell"; the zeroed buffer supplies the terminator for
  // the string comparison.
  EXPECT_EQ(readLibraryMember(&handle, "notes.txt", 1, 3, buf), 3);
  EXPECT_STREQ(buf, "ell");
  EXPECT_EQ(findLibraryMember(&handle, "other.txt", &e, 0), kitErrNotFound);
  EXPECT_EQ(closeLibrary(&handle), 0);
  ASSERT_EQ(chdir(old), 0);
}

namespace {

// Counts the entries of /proc/self/fd, which include ".", ".." and the descriptor opendir itself
// uses. These extras are the same in each call, so only the difference between two counts means
// anything.
int openDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

}  // namespace

// A handle that was never opened is refused like a closed one, even with loose files in the
// working directory that a plain-files handle would read.
TEST_F(LibraryTest, ANeverOpenedHandleIsRefused) {
  fixtures::writeFile(dir.file("NOTES.TXT"), fixtures::bytesOf("hello"));
  char old[PATH_MAX];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  LibraryHandle zeroed {};
  LibraryHandle cleared{};
  // Cleared memory has kind 0, the number of a plain-files handle, so kind alone cannot tell an
  // open handle from one never opened.
  std::memset(&cleared, 0, sizeof cleared);
  for (LibraryHandle* h : {&zeroed, &cleared}) {
    LibraryEntry e {};
    char buf[8] = {};
    EXPECT_EQ(findLibraryMember(h, "NOTES.TXT", &e, 0), kitErrNotLibrary);
    EXPECT_EQ(findLibraryMember(h, nullptr, &e, 1), kitErrNotLibrary);
    EXPECT_EQ(openLibraryMember(h, "NOTES.TXT", &e), kitErrNotLibrary);
    EXPECT_EQ(readLibraryMember(h, "NOTES.TXT", 0, 5, buf), kitErrNotLibrary);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(closeLibrary(h), kitErrNotLibrary);
  }
  ASSERT_EQ(chdir(old), 0);
}

// Opening a handle that is still open closes the file it had, whatever kind either is.
TEST_F(LibraryTest, ReopeningAnOpenHandleClosesItsFile) {
  std::string a = write(fixtures::makeLibrary({{"a.txt", {1}}}), "A.GXL");
  std::string b = write(fixtures::makeLibrary({{"b.txt", {2, 3}}}), "B.GXL");
  const int before = openDescriptors();
  ASSERT_EQ(openLibrary(1, a.c_str(), &handle, cache, 64), 0);
  EXPECT_EQ(openDescriptors(), before + 1);
  // Three reopens in a row without a close: a leak of one descriptor each time would raise the
  // count by three.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(openLibrary(1, b.c_str(), &handle, cache, 64), 0);
  EXPECT_EQ(openDescriptors(), before + 1);
  LibraryEntry e {};
  EXPECT_EQ(findLibraryMember(&handle, "b.txt", &e, 0), 0);
  EXPECT_EQ(findLibraryMember(&handle, "a.txt", &e, 0), kitErrNotFound);
  // A failed reopen still lets go of the old file, and leaves the handle closed.
  EXPECT_EQ(openLibrary(1, dir.file("NONE.GXL").c_str(), &handle, cache, 64), kitErrOpen);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(findLibraryMember(&handle, "b.txt", &e, 0), kitErrNotLibrary);
  ASSERT_EQ(openLibrary(1, a.c_str(), &handle, cache, 64), 0);
  // Switching to kind 0 must also close the file of the kind 1 handle, and the plain-files handle
  // opens none of its own, so the count falls back to the start.
  ASSERT_EQ(openLibrary(0, nullptr, &handle, nullptr, 0), 0);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(closeLibrary(&handle), 0);
}
