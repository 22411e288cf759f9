// SPDX-License-Identifier: GPL-3.0-or-later
// quillkey-pack, driven as a program: library layout, list/extract, fonts, pictures, the text
// members, refusals that leave no file behind, and the content check.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "kit/device/png_writer.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "support/child.h"
#include "support/fixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::TempDir;

const char* const dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // fonts-dejavu-core

using PackRun = support::ChildRun;
using support::shellQuote;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Bytes readBytes(const std::string& path) {
  std::string s = slurp(path);
  return Bytes(s.begin(), s.end());
}

// Runs quillkey-pack in `dir` (its working directory) and collects what it printed; `shell`
// is put before the command (a ulimit, say).
PackRun pack(const TempDir& dir, const std::vector<std::string>& args,
             const std::string& shell = "") {
  std::string cmd = shell + shellQuote(QK_PACK_PATH);
  for (const std::string& a : args) cmd += " " + shellQuote(a);
  return support::runCommand(cmd, dir.path);
}

std::set<std::string> filesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    names.insert(e.path().filename().string());
  return names;
}

void writeText(const std::string& path, const std::string& text) {
  fixtures::writeFile(path, fixtures::bytesOf(text));
}

// An RGBA PNG through libpng.
void writeRgbaPng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
}

struct OpenLib {
  LibraryHandle handle{};
  int16_t rc = -1;
  explicit OpenLib(const std::string& path) { rc = openLibrary(1, path.c_str(), &handle, nullptr, 0); }
  ~OpenLib() {
    if (rc == 0) closeLibrary(&handle);
  }
};

// ---- library ------------------------------------------------------------------------------

TEST(PackLibrary, MatchesTheLayoutWrittenByteByByte) {
  TempDir dir;
  const std::vector<fixtures::Member> members = {
      {"info.ini", fixtures::bytesOf("[lesson]\r\n")},
      {"font004.gft", Bytes{1, 2, 3, 0, 255}},
      {"README", fixtures::bytesOf("no extension")},
      {"EMPTY.TXT", Bytes{}}};
  // The fixture stamps every entry 2024-03-14 12:30:00; give the files that local time.
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 14;
  t.tm_hour = 12;
  t.tm_min = 30;
  t.tm_isdst = -1;
  const time_t when = std::mktime(&t);
  std::vector<std::string> args = {"OUT.GXL"};
  for (const auto& m : members) {
    fixtures::writeFile(dir.file(m.name), m.data);
    utimbuf times{when, when};
    ASSERT_EQ(utime(dir.file(m.name).c_str(), &times), 0);
    args.push_back(m.name);
  }
  PackRun r = pack(dir, [&] {
    std::vector<std::string> a = {"library"};
    a.insert(a.end(), args.begin(), args.end());
    return a;
  }());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readBytes(dir.file("OUT.GXL")), fixtures::makeLibrary(members));
}

TEST(PackLibrary, RefusesBadOrDuplicateNamesAndLeavesNoFile) {
  TempDir dir;
  for (const char* name : {"ok.txt", "OK2.TXT", "toolongname.txt", "a.text", "a.b.c", "sp ace.txt",
                           "ab*.txt"})
    writeText(dir.file(name), "x");
  const std::vector<std::vector<std::string>> cases = {
      {"toolongname.txt"}, {"a.text"},       {"a.b.c"},     {"sp ace.txt"},
      {"ab*.txt"},         {"ok.txt", "OK.TXT"}, {"missing.txt"}, {}};
  const std::set<std::string> before = filesIn(dir);
  for (const auto& files : cases) {
    std::vector<std::string> args = {"library", "OUT.GXL"};
    args.insert(args.end(), files.begin(), files.end());
    if (files.size() == 2) writeText(dir.file("OK.TXT"), "y");
    PackRun r = pack(dir, args);
    EXPECT_NE(r.status, 0) << (files.empty() ? "no files" : files.back());
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    if (files.size() == 2) std::filesystem::remove(dir.file("OK.TXT"));
    EXPECT_EQ(filesIn(dir), before) << "a failed run left a file";
  }
}

TEST(PackLibrary, ListAndExtractRoundTrip) {
  TempDir dir;
  writeText(dir.file("info.ini"), "[practice]\r\n");
  Bytes big(70000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  fixtures::writeFile(dir.file("BIG.BIN"), big);
  writeText(dir.file("prac001.txt"), "hello");
  ASSERT_EQ(pack(dir, {"library", "P.GXL", "info.ini", "BIG.BIN", "prac001.txt"}).status, 0);

  PackRun list = pack(dir, {"list", "P.GXL"});
  ASSERT_EQ(list.status, 0) << list.err;
  const uint32_t dirEnd = 128 + 3 * 26;
  std::ostringstream want;
  auto row = [&](const char* name, uint32_t offset, size_t size) {
    char line[64];
    std::snprintf(line, sizeof line, "%-12s %10u %10zu\n", name, offset, size);
    want << line;
  };
  row("INFO.INI", dirEnd, 12);
  row("BIG.BIN", dirEnd + 12, big.size());
  row("PRAC001.TXT", dirEnd + 12 + 70000, 5);
  EXPECT_EQ(list.out, want.str());

  ASSERT_EQ(pack(dir, {"extract", "P.GXL", "big.bin", "copy.bin"}).status, 0);
  EXPECT_EQ(readBytes(dir.file("copy.bin")), big);
  std::filesystem::remove(dir.file("prac001.txt"));
  ASSERT_EQ(pack(dir, {"extract", "P.GXL", "Prac001.Txt"}).status, 0);  // OUT from the member name
  EXPECT_EQ(slurp(dir.file("PRAC001.TXT")), "hello");

  PackRun missing = pack(dir, {"extract", "P.GXL", "nothere.txt", "x.out"});
  EXPECT_NE(missing.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.out")));
  writeText(dir.file("notlib.gxl"), "plain text, no magic");
  EXPECT_NE(pack(dir, {"list", "notlib.gxl"}).status, 0);
}

// A directory entry whose size runs far past the end of the file: the readers refuse the member
// on one line instead of allocating what the size field claims.
TEST(PackLibrary, DamagedMemberSizeIsRefusedBeforeReading) {
  TempDir dir;
  writeText(dir.file("info.ini"), "[lesson]\r\n");
  ASSERT_EQ(pack(dir, {"library", "L.GXL", "info.ini"}).status, 0);
  Bytes lib = readBytes(dir.file("L.GXL"));
  const uint32_t huge = 0xFFFFFFF0u;
  for (int i = 0; i < 4; ++i) lib[128 + 18 + i] = static_cast<uint8_t>(huge >> (8 * i));
  std::filesystem::create_directories(dir.file("run"));
  fixtures::writeFile(dir.file("run/LESSON.GXL"), lib);

#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory needs far more address space than any such limit: its
  // allocator is capped instead.
  const std::string limit = "export ASAN_OPTIONS=max_allocation_size_mb=512:allocator_may_return_null=1; ";
#else
  const std::string limit = "ulimit -v 524288; ";  // far below the 4 GiB the entry claims
#endif
  PackRun extract = pack(dir, {"extract", "run/LESSON.GXL", "info.ini", "out.ini"}, limit);
  EXPECT_EQ(extract.status, 1) << extract.err;
  EXPECT_NE(extract.err.find("read error (-3)"), std::string::npos) << extract.err;
  EXPECT_EQ(extract.err.find('\n'), extract.err.size() - 1) << extract.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.ini")));

  PackRun check = pack(dir, {"check", "run"}, limit);
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_NE(check.out.find("LESSON.GXL: INFO.INI: read error (-3)\n"), std::string::npos)
      << check.out << check.err;
}

// ---- hostile libraries ----------------------------------------------------------------------

// A library of the members given, then each entry's 12 stored name bytes replaced by the
// matching string of `stored` (where not empty), as a damaged or hostile file would hold them.
Bytes libraryWithStoredNames(const std::vector<fixtures::Member>& members,
                             const std::vector<std::string>& stored) {
  Bytes lib = fixtures::makeLibrary(members);
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i].empty()) continue;
    std::memcpy(&lib[128 + 26 * i + 1], stored[i].data(), 12);
  }
  return lib;
}

std::vector<std::string> filesUnder(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A stored name is only ever a file name when it is a plain 8.3 name; one holding a path
// (or anything else a directory of this kind never holds) needs OUT, and nothing is written.
TEST(PackHostile, ExtractMakesFileNamesOnlyFromPlain83Names) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("a/b/out"));
  const std::string outside = "/tmp/qk9.QKT";
  std::filesystem::remove(outside);
  const struct {
    std::string stored;
    std::string shown;  // as the refusal quotes it
  } bad[] = {  // each a name "*.*" finds, with the full stop at 8
      {"../../X .TXT", "\"../../X .TXT\""},
      {"/tmp/qk9.QKT", "\"/tmp/qk9.QKT\""},
      {"..      .   ", "\"..      .   \""},
      {"info    .ini", "\"info    .ini\""},
      {"A B     .TXT", "\"A B     .TXT\""},
      {std::string("\x1B[2J    .TXT"), "\"\\x1B[2J    .TXT\""},
  };
  for (const auto& b : bad) {
    fixtures::writeFile(dir.file("a/b/out/H.GXL"),
                        libraryWithStoredNames({{"x.txt", fixtures::bytesOf("payload")}},
                                               {b.stored}));
    const std::vector<std::string> before = filesUnder(dir.path);
    PackRun r = pack(dir, {"extract", "H.GXL", "*.*"}, "cd a/b/out && ");
    EXPECT_EQ(r.status, 1) << b.stored;
    EXPECT_NE(r.err.find("is not a plain 8.3 name; give OUT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(b.shown), std::string::npos) << r.err;
    for (char c : r.err) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << r.err;
    EXPECT_EQ(filesUnder(dir.path), before) << b.stored;
    EXPECT_FALSE(std::filesystem::exists(outside));
    // Named by the user, the same member comes out.
    PackRun named = pack(dir, {"extract", "H.GXL", "*.*", "copy.txt"}, "cd a/b/out && ");
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(slurp(dir.file("a/b/out/copy.txt")), "payload");
    std::filesystem::remove(dir.file("a/b/out/copy.txt"));
  }
  fixtures::writeFile(dir.file("a/b/out/H.GXL"),
                      fixtures::makeLibrary({{"x.txt", fixtures::bytesOf("payload")}}));
  EXPECT_EQ(pack(dir, {"extract", "H.GXL", "*.*"}, "cd a/b/out && ").status, 0);
  EXPECT_EQ(slurp(dir.file("a/b/out/X.TXT")), "payload");
}

// A directory cut short: list shows the entries it could read and then the kit's code, extract
// and check give the code instead of "no member" or silence.
TEST(PackHostile, BrokenDirectoryGivesTheKitsCode) {
  TempDir dir;
  std::vector<fixtures::Member> members;
  for (int n = 1; n <= 8; ++n)
    members.push_back({"cles00" + std::to_string(n) + ".txt", fixtures::bytesOf("abc")});
  Bytes lib = fixtures::makeLibrary(members);
  lib.resize(128 + 26 * 7 + 10);  // the eighth entry is cut
  std::filesystem::create_directories(dir.file("run"));
  fixtures::writeFile(dir.file("run/LESSON.GXL"), lib);

  // list reads the entries one by one: all seven whole ones show.
  PackRun list = pack(dir, {"list", "run/LESSON.GXL"});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 7) << list.out;
  EXPECT_EQ(list.err,
            "quillkey-pack: run/LESSON.GXL: the directory after entry 7: read error (-3)\n");

  PackRun extract = pack(dir, {"extract", "run/LESSON.GXL", "cles008.txt", "x.txt"});
  EXPECT_EQ(extract.status, 1);
  EXPECT_EQ(extract.err, "quillkey-pack: run/LESSON.GXL: cles008.txt: read error (-3)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.txt")));

  PackRun blank = pack(dir, {"extract", "run/LESSON.GXL", "", "x.txt"});
  EXPECT_EQ(blank.err, "quillkey-pack: run/LESSON.GXL: \"\": read error (-3)\n");

  PackRun check = pack(dir, {"check", "run"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("LESSON.GXL: the directory after entry 6: read error (-3)\n"),
            std::string::npos)
      << check.out;

  // With the directory whole, a name that is not there is named, quoted when blank.
  fixtures::writeFile(dir.file("run/LESSON.GXL"), fixtures::makeLibrary(members));
  for (const std::string& name : {std::string("nothere.txt"), std::string(" ")}) {
    PackRun r = pack(dir, {"extract", "run/LESSON.GXL", name, "x.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quillkey-pack: run/LESSON.GXL: no member " +
                         (name == " " ? std::string("\" \"") : name) + " (-14)\n");
  }
}

// list shows every entry, whatever its stored name (blanks, control bytes, no dot: the
// kit's "*.*" walk passes over them), and names a member whose data lies past the end.
TEST(PackHostile, ListShowsEveryMemberAndNamesOnePastTheEnd) {
  TempDir dir;
  Bytes lib = fixtures::makeLibrary({{"a.txt", fixtures::bytesOf("one")},
                                     {"b.txt", fixtures::bytesOf("two")},
                                     {"c.txt", fixtures::bytesOf("three")}});
  std::memcpy(&lib[128 + 1], "A B\x01    .TXT", 12);      // a blank and a control byte
  std::memcpy(&lib[128 + 26 + 1], "NODOT\x7F      ", 12);  // no dot, DEL
  fixtures::writeFile(dir.file("ODD.GXL"), lib);
  PackRun list = pack(dir, {"list", "ODD.GXL"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out.substr(0, list.out.find('\n')).rfind("\"A B\\x01    .TXT\"", 0), 0u)
      << list.out;
  EXPECT_NE(list.out.find("\"NODOT\\x7F      \""), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("C.TXT "), std::string::npos) << list.out;
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 3) << list.out;

  lib[128 + 2 * 26 + 18] = 200;  // C.TXT now claims 200 bytes
  fixtures::writeFile(dir.file("ODD.GXL"), lib);
  list = pack(dir, {"list", "ODD.GXL"});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 3) << list.out;
  EXPECT_EQ(list.err.rfind("quillkey-pack: ODD.GXL: C.TXT: its data lies past the end of the file", 0),
            0u)
      << list.err;
}

// A FIFO (or any file that is not a regular one) as a library: refused at once, never waited
// on; and an input too large for a member is refused by its size before it is read.
TEST(PackHostile, FifosAreRefusedAndHugeInputsAreNotRead) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("run"));
  ASSERT_EQ(::mkfifo(dir.file("run/LESSON.GXL").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(dir.file("run/VOLUME.DAT").c_str(), 0644), 0);
  const std::string guard = "timeout 20 ";
  PackRun list = pack(dir, {"list", "run/LESSON.GXL"}, guard);
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.err, "quillkey-pack: run/LESSON.GXL: not a regular file (-1)\n");
  PackRun extract = pack(dir, {"extract", "run/LESSON.GXL", "info.ini", "x"}, guard);
  EXPECT_EQ(extract.status, 1);
  EXPECT_EQ(extract.err, "quillkey-pack: run/LESSON.GXL: not a regular file (-1)\n");
  PackRun check = pack(dir, {"check", "run"}, guard);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("LESSON.GXL: not a regular file (-1)\n"), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("VOLUME.DAT: not a regular file\n"), std::string::npos) << check.out;

  const std::string big = dir.file("BIG.BIN");
  fixtures::writeFile(big, {});
  std::filesystem::resize_file(big, 5ull << 30);  // a hole: no disk used
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit = "export ASAN_OPTIONS=max_allocation_size_mb=1024:allocator_may_return_null=1; ";
#else
  const std::string limit = "ulimit -v 1048576; ";  // 1 GiB, a fifth of the input
#endif
  PackRun library = pack(dir, {"library", "OUT.GXL", "BIG.BIN"}, limit);
  EXPECT_EQ(library.status, 1);
  EXPECT_EQ(library.err, "quillkey-pack: BIG.BIN: 5368709120 bytes, more than a library member "
                         "can hold (4294967141)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("OUT.GXL")));
}

// Members whose directory sizes claim 256 MiB, inside a sparse file of that length so that
// they pass the kit's bounds check: check reads no more than the program would and extract
// streams, both within a memory limit far below the claim.
TEST(PackHostile, HugeMembersAreNeverReadWhole) {
  TempDir dir;
  std::string ini(81 * 2, ' ');
  ini.replace(0, 8, "[lesson]");
  ini.replace(81, 8, "Home Row");
  ini[79] = ini[81 + 79] = '\r';
  ini[80] = ini[81 + 80] = '\n';
  Bytes text(117 + 5, 0);
  std::memcpy(&text[0], "Title", 5);
  std::memcpy(&text[117], "asdf;", 5);
  Bytes lib = fixtures::makeLibrary({{"info.ini", fixtures::bytesOf(ini)}, {"les001.txt", text}});
  const uint32_t huge = 1u << 28;
  for (int e = 0; e < 2; ++e) {
    for (int i = 0; i < 4; ++i) lib[128 + 26 * e + 18 + i] = static_cast<uint8_t>(huge >> (8 * i));
  }
  std::filesystem::create_directories(dir.file("run"));
  const std::string path = dir.file("run/LESSON.GXL");
  fixtures::writeFile(path, lib);
  std::filesystem::resize_file(path, lib.size() + huge);  // a hole: reads as zeros
  fixtures::writeFile(dir.file("run/VOLUME.DAT"), {});
  std::filesystem::resize_file(dir.file("run/VOLUME.DAT"), huge);

#if defined(__SANITIZE_ADDRESS__)
  // As above: the sanitizer's allocator is capped, not the address space.
  const std::string limit = "export ASAN_OPTIONS=max_allocation_size_mb=128:allocator_may_return_null=1; ";
#else
  const std::string limit = "ulimit -v 131072; ";  // 128 MiB, half of one claim
#endif
  PackRun check = pack(dir, {"check", "run"}, limit);
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(check.err, "");
  for (const char* fault : {
           "LESSON.GXL: INFO.INI: size 268435456 is not a whole number of 81-byte lines\n",
           "LESSON.GXL: INFO.INI: line 3 does not end in CR LF at 80\n",
           "LESSON.GXL: LES001.TXT: 268435456 bytes; with its NUL it must fit 3096\n",
           "LESSON.GXL: LES001.TXT: the byte 0 at body offset 5\n",
           "VOLUME.DAT: size 268435456 is not a whole number of 83-byte records\n"}) {
    EXPECT_NE(check.out.find(fault), std::string::npos) << fault << check.out;
  }
  // The index is read as far as its section goes: its title is found before the hole.
  EXPECT_EQ(check.out.find("missing member LES001.TXT"), std::string::npos) << check.out;

  // Into a null device of our own, so that a tool that wrongly replaced it would not touch
  // the system's.
  ASSERT_EQ(::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  PackRun extract = pack(dir, {"extract", "run/LESSON.GXL", "les001.txt", "null"}, limit);
  EXPECT_EQ(extract.status, 0) << extract.err;
}

// The directory may name the same member twice; each entry is checked as itself. A library of
// the most members a directory can list has each text read through its own entry (a search
// of the directory per member made this take minutes).
TEST(PackHostile, CheckReadsEveryEntryOfALargeDirectory) {
  TempDir dir;
  auto exercise = [](const std::string& body) {
    Bytes b(117, 0);
    std::memcpy(&b[0], "T", 1);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  std::vector<fixtures::Member> members;
  members.push_back({"cles001.txt", exercise("fine")});
  members.push_back({"cles001.txt", exercise("two  blanks")});
  for (int n = 2; members.size() < 65535; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "T%07d.TXT", n);
    members.push_back({name, exercise("ab")});
  }
  std::filesystem::create_directories(dir.file("run"));
  fixtures::writeFile(dir.file("run/LESSON.GXL"), fixtures::makeLibrary(members));
  PackRun check = pack(dir, {"check", "run"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("LESSON.GXL: member CLES001.TXT appears twice\n"), std::string::npos)
      << check.out.substr(0, 2000);
  EXPECT_NE(check.out.find("LESSON.GXL: CLES001.TXT: two blanks in a row at body offset 3\n"),
            std::string::npos)
      << check.out.substr(0, 2000);
  EXPECT_NE(check.out.find(" 65535 members, "), std::string::npos) << check.out.substr(0, 2000);
}

// ---- font ---------------------------------------------------------------------------------

TEST(PackFont, RasterisedFontLoadsWithTheKit) {
  ASSERT_TRUE(std::filesystem::exists(dejaVu)) << "fonts-dejavu-core is needed";
  TempDir dir;
  ASSERT_EQ(pack(dir, {"font", dejaVu, "16", "font006.gft"}).status, 0);
  ASSERT_EQ(pack(dir, {"font", dejaVu, "14", "FONT011.GFT", "--first", "0", "--last", "255"}).status,
            0);
  ASSERT_EQ(pack(dir, {"library", "F.GXL", "font006.gft", "FONT011.GFT"}).status, 0);

  const Bytes gft = readBytes(dir.file("font006.gft"));
  ASSERT_GE(gft.size(), 84u);
  for (int at : {0, 20, 34, 40, 44, 48, 54, 70, 74, 78}) EXPECT_EQ(gft[at], 0) << "byte " << at;

  OpenLib lib(dir.file("F.GXL"));
  ASSERT_EQ(lib.rc, 0);
  Font ascii{}, full{};
  ASSERT_EQ(loadLibraryFont(0, &lib.handle, "font006.gft", &ascii), 0);
  EXPECT_EQ(ascii.first, 32);
  EXPECT_EQ(ascii.last, 255);  // code page 437 by default: the letters keyboards type
  EXPECT_GT(ascii.widths[0x84], 0);  // a umlaut
  EXPECT_GT(ascii.widths[0x9C], 0);  // pound
  EXPECT_EQ(ascii.widths[127], 0);
  EXPECT_EQ(ascii.ascent + ascii.descent, ascii.height);
  EXPECT_GE(ascii.height, 16);  // an em of 16 plus room for accents and descenders
  EXPECT_LE(ascii.height, 24);
  EXPECT_EQ(ascii.nominalWidth, ascii.widths[uint8_t{'0'}]);
  EXPECT_GT(ascii.widths[uint8_t{'W'}], ascii.widths[uint8_t{'i'}]);
  EXPECT_GT(ascii.widths[uint8_t{' '}], 0);

  ASSERT_EQ(loadLibraryFont(0, &lib.handle, "FONT011.GFT", &full), 0);
  EXPECT_EQ(full.first, 0);
  EXPECT_EQ(full.last, 255);
  EXPECT_EQ(full.widths[7], 0);      // a control code has no glyph
  EXPECT_GT(full.widths[0x82], 0);   // e acute in the ROM font's code page
  EXPECT_GT(full.widths[uint8_t{'A'}], 0);
  freeFont(&ascii);
  freeFont(&full);
}

// The keyboard legends' face at its three sizes: every letter with a diaeresis shows two dots
// above its bare letter (at 11 pixels the face's own A-umlaut ran them into a bar).
TEST(PackFont, DiaeresisKeepsTwoDots) {
  const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  ASSERT_TRUE(std::filesystem::exists(bold)) << "fonts-dejavu-core is needed";
  const std::pair<uint8_t, char> letters[] = {{0x84, 'a'}, {0x8E, 'A'}, {0x94, 'o'}, {0x99, 'O'},
                                              {0x81, 'u'}, {0x9A, 'U'}};
  for (const char* size : {"9", "11", "13"}) {
    SCOPED_TRACE(std::string("size ") + size);
    TempDir dir;
    ASSERT_EQ(pack(dir, {"font", bold, size, "font004.gft"}).status, 0);
    ASSERT_EQ(pack(dir, {"library", "F.GXL", "font004.gft"}).status, 0);
    OpenLib lib(dir.file("F.GXL"));
    ASSERT_EQ(lib.rc, 0);
    Font font{};
    ASSERT_EQ(loadLibraryFont(0, &lib.handle, "font004.gft", &font), 0);
    ASSERT_EQ(setDisplayType(37), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    selectFont(&font);
    setTextColour(15, 0);
    for (const auto& [umlaut, bare] : letters) {
      // The top row of ink of a character drawn alone at (20, 40).
      auto drawn = [](uint8_t ch) {
        clearDisplay(0, 0);
        const char text[2] = {static_cast<char>(ch), '\0'};
        drawText(text, 20, 40);
        std::set<std::pair<int, int>> ink;
        for (int y = 0; y < 120; ++y)
          for (int x = 0; x < 80; ++x)
            if (rasterGet(x, y) != 0) ink.insert({y, x});
        return ink;
      };
      const auto letter = drawn(static_cast<uint8_t>(bare));
      ASSERT_FALSE(letter.empty());
      const int letterTop = letter.begin()->first;
      // The dots: 8-connected marks of the umlaut's ink above its bare letter's top.
      std::set<std::pair<int, int>> above;
      for (const auto& pt : drawn(umlaut))
        if (pt.first < letterTop) above.insert(pt);
      int marks = 0;
      while (!above.empty()) {
        ++marks;
        std::vector<std::pair<int, int>> todo = {*above.begin()};
        above.erase(above.begin());
        while (!todo.empty()) {
          const auto [y, x] = todo.back();
          todo.pop_back();
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if (above.erase({y + dy, x + dx}) != 0) todo.push_back({y + dy, x + dx});
        }
      }
      EXPECT_EQ(marks, 2) << "the umlaut of " << bare;
    }
    setGraphicsMode(0);
    freeFont(&font);
  }
}

// A cell is also the character's step, so an italic face must keep its own spacing: slanted
// ink that overhangs the advance is slid into the cell instead of widening it.
TEST(PackFont, SlantedFaceKeepsTheSpacingOfItsUprightTwin) {
  const std::string oblique = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
  ASSERT_TRUE(std::filesystem::exists(oblique)) << "fonts-dejavu-core is needed";
  TempDir dir;
  ASSERT_EQ(pack(dir, {"font", dejaVu, "20", "UP.GFT"}).status, 0);
  ASSERT_EQ(pack(dir, {"font", oblique, "20", "SLANT.GFT"}).status, 0);
  ASSERT_EQ(pack(dir, {"library", "F.GXL", "UP.GFT", "SLANT.GFT"}).status, 0);
  OpenLib lib(dir.file("F.GXL"));
  ASSERT_EQ(lib.rc, 0);
  Font up{}, slant{};
  ASSERT_EQ(loadLibraryFont(0, &lib.handle, "UP.GFT", &up), 0);
  ASSERT_EQ(loadLibraryFont(0, &lib.handle, "SLANT.GFT", &slant), 0);
  // The two faces share their advances; only a glyph whose slanted ink is wider than its
  // advance may differ.
  std::string differing;
  for (int c = 'A'; c <= 'z'; ++c)
    if (std::isalpha(c) && slant.widths[c] != up.widths[c]) differing += static_cast<char>(c);
  EXPECT_LE(differing.size(), 3u) << "cells wider than upright: " << differing;
  freeFont(&up);
  freeFont(&slant);
}

TEST(PackFont, RefusesBadArguments) {
  TempDir dir;
  writeText(dir.file("notafont.ttf"), "nothing here");
  const std::vector<std::vector<std::string>> cases = {
      {"font", "notafont.ttf", "16", "X.GFT"},
      {"font", "missing.ttf", "16", "X.GFT"},
      {"font", dejaVu, "0", "X.GFT"},
      {"font", dejaVu, "16", "X.GFT", "--first", "300"},
      {"font", dejaVu, "16", "X.GFT", "--first", "100", "--last", "50"},
      // Every glyph padded to a byte passes the kit's 16-bit strip image.
      {"font", dejaVu, "255", "X.GFT", "--first", "0", "--last", "255"}};
  for (const auto& args : cases) {
    EXPECT_NE(pack(dir, args).status, 0) << args[1] << " " << args[2];
    EXPECT_FALSE(std::filesystem::exists(dir.file("X.GFT")));
  }
}

TEST(PackFont, PreviewDrawsTheTextAndNamesAFailedOutputOnce) {
  TempDir dir;
  ASSERT_EQ(pack(dir, {"font", dejaVu, "16", "FONT002.GFT"}).status, 0);
  ASSERT_EQ(pack(dir, {"library", "F.GXL", "FONT002.GFT"}).status, 0);
  PackRun r = pack(dir, {"preview-font", "F.GXL", "font002.gft", "Hello\nWorld", "p.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  IndexedPng png;
  std::string error;
  ASSERT_EQ(readIndexedPng(dir.file("p.png"), &png, &error), 0) << error;
  int ink = 0;
  for (uint8_t v : png.pixels) ink += v == 15;
  EXPECT_GT(ink, 0);
  EXPECT_GT(png.height, 2 * 16);  // two rows of text

  r = pack(dir, {"preview-font", "F.GXL", "font002.gft", "Hi", "nodir/p.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  const size_t at = r.err.find("nodir/p.png");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("nodir/p.png", at + 1), std::string::npos) << r.err;
}

// A row far down the text would land, in 16-bit coordinates, back on the first row: rows below
// the framebuffer are cut, like anything else that does not fit, and draw nothing.
// Failures name a blank member in quotes and a failed write with the system's reason.
TEST(PackFont, PreviewCutsFarRowsAndNamesItsFailures) {
  TempDir dir;
  ASSERT_EQ(pack(dir, {"font", dejaVu, "16", "FONT002.GFT"}).status, 0);
  ASSERT_EQ(pack(dir, {"library", "F.GXL", "FONT002.GFT"}).status, 0);
  int height = 0;
  {
    OpenLib lib(dir.file("F.GXL"));
    Font font{};
    ASSERT_EQ(loadLibraryFont(0, &lib.handle, "FONT002.GFT", &font), 0);
    height = font.height;
    freeFont(&font);
  }
  // The row whose place, taken modulo 65,536, is nearest the first row's.
  const int row = (65536 + height / 2) / height;
  std::string text = "A";
  for (int i = 0; i < row; ++i) text += i + 1 == row ? "\nWWWW" : "\n";
  ASSERT_EQ(pack(dir, {"preview-font", "F.GXL", "FONT002.GFT", "A", "one.png"}).status, 0);
  PackRun far = pack(dir, {"preview-font", "F.GXL", "FONT002.GFT", text, "far.png"});
  ASSERT_EQ(far.status, 0) << far.err;
  IndexedPng one, many;
  std::string error;
  ASSERT_EQ(readIndexedPng(dir.file("one.png"), &one, &error), 0) << error;
  ASSERT_EQ(readIndexedPng(dir.file("far.png"), &many, &error), 0) << error;
  ASSERT_GE(many.width, one.width);
  for (int y = 0; y < one.height; ++y)
    for (int x = 0; x < one.width; ++x) ASSERT_EQ(many.at(x, y), one.at(x, y)) << x << "," << y;
  for (int y = 0; y < one.height; ++y)
    for (int x = one.width; x < many.width; ++x) ASSERT_NE(many.at(x, y), 15) << x << "," << y;

  PackRun blank = pack(dir, {"preview-font", "F.GXL", " ", "Hi", "p.png"});
  EXPECT_EQ(blank.status, 1);
  EXPECT_EQ(blank.err, "quillkey-pack: F.GXL: \" \": cannot be opened (-1)\n");
  ASSERT_EQ(::mknod(dir.file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  PackRun full = pack(dir, {"preview-font", "F.GXL", "FONT002.GFT", "Hi", "full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "quillkey-pack: full: No space left on device\n");
}

// ---- picture ------------------------------------------------------------------------------

// A 24 x 8 test picture: a colour ramp, a block of pure blue, a block of light green, and a
// transparent column at the right.
struct TestPicture {
  static constexpr int w = 24, h = 8;
  std::vector<uint8_t> rgba = std::vector<uint8_t>(w * h * 4);
  TestPicture() {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgba[(y * w + x) * 4];
        p[3] = 255;
        if (x < 8) {
          p[0] = static_cast<uint8_t>(x * 32);
          p[1] = static_cast<uint8_t>(y * 32);
          p[2] = static_cast<uint8_t>(200 - x * 20);
        } else if (x < 12) {
          p[0] = 0x00, p[1] = 0x00, p[2] = 0xAA;
        } else if (x < 18) {
          p[0] = 0x55, p[1] = 0xFF, p[2] = 0x55;
        } else if (x < 21) {
          p[0] = 200, p[1] = 40, p[2] = 90;
          p[3] = x == 18 ? 200 : 0;  // mostly opaque, then clear
        } else {
          p[0] = 255, p[1] = 255, p[2] = 255;
          p[3] = 60;
        }
      }
    }
  }
  bool transparent(int x, int y) const { return rgba[(y * w + x) * 4 + 3] < 128; }
};

struct Decoded {
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
};

Decoded decode(const TempDir& dir, const std::string& gif) {
  Decoded d;
  EXPECT_EQ(pack(dir, {"library", "PIC.GXL", gif}).status, 0);
  OpenLib lib(dir.file("PIC.GXL"));
  EXPECT_EQ(lib.rc, 0);
  EXPECT_EQ(readGifPalette(&lib.handle, gif.c_str(), d.palette.data(), 40), 0);
  KitImage image{};
  EXPECT_EQ(loadGif(0, &lib.handle, gif.c_str(), &image, 40), 0);
  d.w = image.width;
  d.h = image.height;
  for (int y = 0; y < image.height; ++y)
    d.pixels.insert(d.pixels.end(), image.pixels + y * image.stride,
                    image.pixels + y * image.stride + image.width);
  freePicture(&image);
  std::filesystem::remove(dir.file("PIC.GXL"));
  return d;
}

TEST(PackPicture, KeepsTheStandardColoursAndTheKey) {
  TempDir dir;
  TestPicture source;
  writeRgbaPng(dir.file("in.png"), source.w, source.h, source.rgba);
  for (const char* colours : {"16", "256"}) {
    for (const char* key : {"0", "1"}) {
      SCOPED_TRACE(std::string("--palette ") + colours + " --key " + key);
      const std::string gif = std::string("P") + colours + "K" + key + ".GIF";
      PackRun r = pack(dir, {"picture", "in.png", gif, "--palette", colours, "--key", key});
      ASSERT_EQ(r.status, 0) << r.err;
      Decoded d = decode(dir, gif);
      ASSERT_EQ(d.w, source.w);
      ASSERT_EQ(d.h, source.h);
      EXPECT_EQ(std::memcmp(d.palette.data(), kitStandardPalette, 48), 0);
      const bool keyed = key[0] == '1';
      for (int y = 0; y < d.h; ++y) {
        for (int x = 0; x < d.w; ++x) {
          uint8_t v = d.pixels[y * d.w + x];
          if (colours[0] == '1') {
            EXPECT_LT(v, 16);
          }
          if (keyed) {
            EXPECT_EQ(v == 1, source.transparent(x, y)) << "x " << x << " y " << y;
          } else if (source.transparent(x, y)) {
            // Composited over black: what is left of a faint pixel stays dark.
            const uint8_t* c = &d.palette[3 * v];
            EXPECT_LT(c[0] + c[1] + c[2], 3 * 0x80) << "x " << x << " y " << y;
          }
          // A flat standard colour comes out as that standard entry, undithered.
          if (x >= 13 && x < 17) {
            EXPECT_EQ(v, 10) << "x " << x << " y " << y;
          }
          if (!keyed && x >= 9 && x < 11) {
            EXPECT_EQ(v, 1) << "x " << x << " y " << y;
          }
        }
      }
    }
  }
}

TEST(PackPicture, RefusesBadInput) {
  TempDir dir;
  writeText(dir.file("bad.png"), "not a png");
  TestPicture source;
  writeRgbaPng(dir.file("in.png"), source.w, source.h, source.rgba);
  // One pixel wider than the kit's GIF reader takes.
  writeRgbaPng(dir.file("wide.png"), kitGifMaxSide + 1, 1,
               std::vector<uint8_t>(4 * (kitGifMaxSide + 1), 255));
  const std::set<std::string> before = filesIn(dir);
  const std::vector<std::vector<std::string>> cases = {
      {"picture", "bad.png", "O.GIF", "--palette", "16"},
      {"picture", "wide.png", "O.GIF", "--palette", "256"},
      {"picture", "none.png", "O.GIF", "--palette", "16"},
      {"picture", "in.png", "O.GIF", "--palette", "64"},
      {"picture", "in.png", "O.GIF"},
      {"picture", "in.png", "O.GIF", "--palette", "16", "--key", "2"}};
  for (const auto& args : cases) {
    EXPECT_NE(pack(dir, args).status, 0) << args[1];
    EXPECT_EQ(filesIn(dir), before);
  }
}

// ---- text members --------------------------------------------------------------------------

Bytes exerciseBytes(const std::string& title, const std::string& description,
                    const std::string& picture, const std::string& body) {
  std::string t = title, d = description, p = picture;
  t.resize(25, '\0');
  d.resize(80, '\0');
  p.resize(12, '\0');
  return fixtures::bytesOf(t + d + p + body);
}

TEST(PackText, ExerciseMemberHasTheExactBytes) {
  TempDir dir;
  const std::string fullTitle(25, 'T'), fullDescription(80, 'd');
  const struct {
    std::string source;
    Bytes member;
  } cases[] = {
      {"Home Row\r\nThe keys under your fingers\r\n\r\n  asdf  jkl;\r\n\r\n fdsa  \r\n",
       exerciseBytes("Home Row", "The keys under your fingers", "", "asdf jkl; fdsa")},
      {fullTitle + "\n" + fullDescription + "\nMERLION.GIF\nOne line.",
       exerciseBytes(fullTitle, fullDescription, "MERLION.GIF", "One line.")},
      {"T\nD\nABCDEFGH.GIF   \nx", exerciseBytes("T", "D", "ABCDEFGH.GIF", "x")},
  };
  for (const auto& c : cases) {
    writeText(dir.file("src.txt"), c.source);
    PackRun r = pack(dir, {"exercise", "src.txt", "OUT.TXT"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir.file("OUT.TXT")), c.member);
  }

  // The longest body that fits the 3,096-byte buffer with its NUL, and one more character.
  std::string body(2978, 'a');
  for (size_t i = 9; i < body.size(); i += 10) body[i] = ' ';
  body.back() = 'z';
  writeText(dir.file("long.txt"), "T\nD\n\n" + body.substr(0, 1500) + "\n" + body.substr(1500));
  ASSERT_EQ(pack(dir, {"exercise", "long.txt", "LONG.TXT"}).status, 0);
  EXPECT_EQ(readBytes(dir.file("LONG.TXT")).size(), 3095u);
  writeText(dir.file("long.txt"), "T\nD\n\n" + body + "y");
  EXPECT_NE(pack(dir, {"exercise", "long.txt", "LONG2.TXT"}).status, 0);
}

TEST(PackText, ExerciseRefusalsNameFileAndLine) {
  TempDir dir;
  const struct {
    std::string source;
    std::string where;
  } cases[] = {
      {std::string(26, 'T') + "\nD\n\nbody", "src.txt:1:"},
      {"T\n" + std::string(81, 'd') + "\n\nbody", "src.txt:2:"},
      {"T\nD\nmerlion.gif\nbody", "src.txt:3:"},
      {"T\nD\nLONGERNAME.GIF\nbody", "src.txt:3:"},
      {"T\nD\nBAD NAME.GIF\nbody", "src.txt:3:"},
      {"T\nD\n\nfirst line\nsecond\tline", "src.txt:5:"},
      {"T\nD\n\nit\xE2\x80\x99s curly", "src.txt:4:"},
      {"5 \xE2\x82\xAC\nD\n\nbody", "src.txt:1:"},  // the euro sign: not in code page 437
      {"T\nD\n\n   \n\n", "src.txt:4:"},
      {"T\nD\n", "src.txt:4:"},
  };
  for (const auto& c : cases) {
    writeText(dir.file("src.txt"), c.source);
    PackRun r = pack(dir, {"exercise", "src.txt", "OUT.TXT"});
    EXPECT_NE(r.status, 0) << c.source;
    EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("OUT.TXT")));
  }
}

// A character code page 437 has comes out as its byte there, in the header and in the text.
TEST(PackText, ExerciseCharactersOfCodePage437BecomeItsBytes) {
  TempDir dir;
  writeText(dir.file("src.txt"), "Caf\xC3\xA9\nPrices in \xC2\xA3\n\n\xC2\xA3" "5 f\xC3\xBC" "r\n");
  ASSERT_EQ(pack(dir, {"exercise", "src.txt", "OUT.TXT"}).status, 0);
  const std::string member = slurp(dir.file("OUT.TXT"));
  ASSERT_EQ(member.size(), 117u + 6u);
  EXPECT_EQ(member.substr(0, 5), "Caf\x82" + std::string(1, '\0'));
  EXPECT_EQ(member.substr(25, 11), "Prices in \x9c");
  EXPECT_EQ(member.substr(117), "\x9c" "5 f\x81r");
}

// A body's letters of code page 437, written in UTF-8, are stored as the code page's bytes, and
// a character the code page lacks is named with its place.
TEST(PackText, ExerciseBodyTakesCodePage437) {
  TempDir dir;
  writeText(dir.file("src.txt"), "T\nD\n\nStra\xC3\x9F" "e \xC3\xA4 \xC2\xA3" "5");
  ASSERT_EQ(pack(dir, {"exercise", "src.txt", "OUT.TXT"}).status, 0);
  const Bytes out = readBytes(dir.file("OUT.TXT"));
  ASSERT_GT(out.size(), 117u);
  EXPECT_EQ(std::string(out.begin() + 117, out.end()), "Stra\xE1" "e \x84 \x9C" "5");
  writeText(dir.file("src.txt"), "T\nD\n\n5 \xE2\x82\xAC");  // the euro sign
  PackRun r = pack(dir, {"exercise", "src.txt", "OUT2.TXT"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("src.txt:4: column 3"), std::string::npos) << r.err;
}

TEST(PackText, IniAndVolumesHaveTheExactBytes) {
  TempDir dir;
  writeText(dir.file("info.txt"), "[lesson]\nHome Row\n\n" + std::string(79, 'x') + "\n");
  ASSERT_EQ(pack(dir, {"ini", "info.txt", "INFO.INI"}).status, 0);
  std::string want;
  for (std::string line : {std::string("[lesson]"), std::string("Home Row"), std::string(),
                           std::string(79, 'x')}) {
    line.resize(79, ' ');
    want += line + "\r\n";
  }
  EXPECT_EQ(slurp(dir.file("INFO.INI")), want);

  writeText(dir.file("long.txt"), "[lesson]\n" + std::string(80, 'x') + "\n");
  PackRun r = pack(dir, {"ini", "long.txt", "LONG.INI"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("long.txt:2:"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("LONG.INI")));

  const std::string first = " Interesting Places of Singapore", second(41, 'S');
  ASSERT_EQ(pack(dir, {"volumes", "VOLUME.DAT", first, second}).status, 0);
  Bytes volumes(2 * 83, 0);
  std::memcpy(&volumes[0], first.data(), first.size());
  std::memcpy(&volumes[83], second.data(), second.size());
  EXPECT_EQ(readBytes(dir.file("VOLUME.DAT")), volumes);
  writeText(dir.file("volume.txt"), first + "\n");
  writeText(dir.file("volume2.txt"), second);
  ASSERT_EQ(pack(dir, {"volumes", "V2.DAT", "--from", "volume.txt", "volume2.txt"}).status, 0);
  EXPECT_EQ(readBytes(dir.file("V2.DAT")), volumes);

  for (const std::string& bad : {std::string(42, 'L'), std::string(""), std::string("tab\there")}) {
    EXPECT_NE(pack(dir, {"volumes", "BAD.DAT", "ok", bad}).status, 0) << bad;
    EXPECT_FALSE(std::filesystem::exists(dir.file("BAD.DAT")));
  }
}

// ---- check ----------------------------------------------------------------------------------

// A small but complete content folder, built with the tool itself.
struct ContentFolder {
  TempDir dir;
  std::string run;  // the folder checked

  bool ok(const std::vector<std::string>& args) {
    PackRun r = pack(dir, args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r.status == 0;
  }
  std::string exercise(const std::string& name, const std::string& source) {
    writeText(dir.file("src.txt"), source);
    ok({"exercise", "src.txt", name});
    return name;
  }

  explicit ContentFolder(bool withBadParts = false) {
    run = dir.file("run");
    std::filesystem::create_directories(run);
    auto out = [&](const std::string& lib) { return "run/" + lib; };

    TestPicture source;
    writeRgbaPng(dir.file("in.png"), source.w, source.h, source.rgba);
    std::vector<std::string> small = {"library", out("EGAVGA.GXL")}, xga = {"library", out("XGA.GXL")};
    for (int n = 1; n <= 5; ++n) {
      std::string name = "gx_0" + std::to_string(n) + ".gif";
      std::filesystem::create_directories(dir.file("s"));
      std::filesystem::create_directories(dir.file("x"));
      ok({"picture", "in.png", "s/" + name, "--palette", "16"});
      ok({"picture", "in.png", "x/" + name, "--palette", "256"});
      small.push_back("s/" + name);
      xga.push_back("x/" + name);
    }
    if (withBadParts) {
      // A 256-colour picture whose entry 3 is not the standard cyan.
      fixtures::GifSpec spec;
      spec.palette.assign(kitStandardPalette, kitStandardPalette + 48);
      spec.palette.resize(768, 0);
      spec.palette[9] = 0x12;  // entry 3 red
      spec.indexes.assign(16, 3);
      fixtures::writeFile(dir.file("x/gx_05.gif"), fixtures::makeGif(spec));
    }
    ok(small);
    ok(xga);

    ok({"font", dejaVu, "10", "font001.gft"});
    // The typing fonts must pass the readability check: a size and mends where they do.
    ok({"font", dejaVu, "14", "typing.gft", "--dotted-zero", "--serif-i", "--bare-one", "--tailed-l",
        "--drawn-grave", "--drawn-tilde", "--comma-tail"});
    for (const char* cls : {"EGA", "VGA", "XGA"}) {
      std::filesystem::create_directories(dir.file(cls));
      std::vector<std::string> args = {"library", out(std::string("FONT.") + cls)};
      for (int n : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
        char name[16];
        std::snprintf(name, sizeof name, "%s/FONT%03d.GFT", cls, n);
        std::filesystem::copy_file(dir.file(n >= 10 ? "typing.gft" : "font001.gft"), dir.file(name));
        args.push_back(name);
      }
      ok(args);
    }

    writeText(dir.file("lessons.txt"), "[lesson]\nHome Row\n");
    ok({"ini", "lessons.txt", "INFO.INI"});
    std::vector<std::string> lesson = {"library", out("LESSON.GXL"), "INFO.INI",
                                       exercise("LES001.TXT", "Home Row\nD\n\nasdf jkl;")};
    for (int n = 1; n <= (withBadParts ? 25 : 26); ++n) {
      char name[24];  // room for any int, so the format never truncates
      std::snprintf(name, sizeof name, "CLES%03d.TXT", n);
      lesson.push_back(exercise(name, "Letter\nD\n\naaa bbb"));
    }
    ok(lesson);
    std::filesystem::remove(dir.file("INFO.INI"));

    ok({"volumes", out("VOLUME.DAT"), " Test Volume"});
    writeText(dir.file("practice.txt"), "[practice]\nA Walk\n");
    ok({"ini", "practice.txt", "INFO.INI"});
    std::string passage = exercise("PRAC001.TXT", "A Walk\nD\nPIC.GIF\nA short walk.");
    if (withBadParts) {
      Bytes bad = exerciseBytes("Tab\there", "D", "PIC.GIF", "A short walk.");
      fixtures::writeFile(dir.file(passage), bad);
    }
    ok({"library", out("PRAC000.GXL"), "INFO.INI", passage});

    const struct {
      const char* ext;
      const char* colours;
    } photos[] = {{"EGA", "16"}, {"VGA", "16"}, {"XGA", "256"}};
    for (const auto& p : photos) {
      std::string gif = std::string(p.ext) + "/PIC.GIF";
      ok({"picture", "in.png", gif, "--palette", p.colours});
      ok({"library", out(std::string("PHOTO000.") + p.ext), gif});
    }
  }
};

TEST(PackCheck, PassesAGoodFolderAndNamesEachFault) {
  ContentFolder good;
  PackRun r = pack(good.dir, {"check", good.run});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "check: 10 libraries, 94 members, 0 faults\n");

  ContentFolder bad(true);
  r = pack(bad.dir, {"check", bad.run});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("LESSON.GXL: missing member CLES026.TXT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("PRAC000.GXL: PRAC001.TXT: title holds the byte 9\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("XGA.GXL: GX_05.GIF: palette entry 3 is 12AAAA, not the standard 00AAAA\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("check: 10 libraries, 93 members, 3 faults\n"), std::string::npos) << r.out;

  // A missing library and a missing photo are named too.
  std::filesystem::remove(good.run + "/FONT.XGA");
  std::filesystem::remove(good.run + "/PHOTO000.VGA");
  good.ok({"library", good.run + "/PHOTO000.VGA", "in.png"});
  r = pack(good.dir, {"check", good.run});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("FONT.XGA: missing\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("PHOTO000.VGA: missing member PIC.GIF"), std::string::npos) << r.out;
}

// The keyboard library: every layout must read under its own name.
TEST(PackCheck, NamesABrokenKeyboardLayout) {
  ContentFolder folder;
  const std::string keyboards = std::string(QK_SOURCE_DIR) + "/content/keyboards/";
  std::filesystem::copy_file(keyboards + "us.kbd", folder.dir.file("us.kbd"));
  writeText(folder.dir.file("xx.kbd"), "id = xx\nname = Broken\nshape = iso\nkey 29 0 ` ~\n");
  std::filesystem::copy_file(keyboards + "gb.kbd", folder.dir.file("uk.kbd"));
  folder.ok({"library", folder.run + "/KEYBOARD.GXL", "us.kbd", "xx.kbd", "uk.kbd"});
  PackRun r = pack(folder.dir, {"check", folder.run});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("KEYBOARD.GXL: XX.KBD: 1 keys, the shape has 48\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("KEYBOARD.GXL: UK.KBD: its id is \"gb\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("check: 11 libraries, 97 members, 2 faults\n"), std::string::npos) << r.out;
}

// ---- words --------------------------------------------------------------------------------

// Each word with the lesson by which all its letters are taught; words with a capital, an
// apostrophe, a letter beyond a-z or one the course never brings, and words too short or too
// long, are left out. Only the lesson bodies count, not their titles.
TEST(PackWords, WordsGetTheLessonThatTeachesTheirLastLetter) {
  TempDir dir;
  writeText(dir.file("les001.txt"), "Keys Q and X\nNew keys\n\nfff jjj fj\n");
  writeText(dir.file("les002.txt"), "Keys\nNew keys\n\ndad sad lad\n");
  writeText(dir.file("les003.txt"), "Keys\nNew keys\nPIC.GIF\nit is tea\n");
  // The table's order (most used first) is kept, a word once; a capital, an apostrophe, a
  // letter no lesson brings and a word too short or too long leave a word out.
  writeText(dir.file("dict"),
            "sad\nfad\nsad\njest\nidea\nJeff\nfj's\nd\nsaladsalad\nquit\ncaf\xc3\xa9\nfij\n");
  const PackRun r = pack(dir, {"words", "dict", "WORDS.LST", "les001.txt", "les002.txt",
                               "les003.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir.file("WORDS.LST")), "02 sad\n02 fad\n03 jest\n03 idea\n03 fij\n");
  // The words left out: whole words, and every word that starts with a stem, in any case.
  writeText(dir.file("out.lst"), "# comment\nSad\nje*\n");
  const PackRun left = pack(dir, {"words", "dict", "LEFT.LST", "--leave-out", "out.lst",
                                  "les001.txt", "les002.txt", "les003.txt"});
  ASSERT_EQ(left.status, 0) << left.err;
  EXPECT_EQ(slurp(dir.file("LEFT.LST")), "02 fad\n03 idea\n03 fij\n");
  // Letters beyond ASCII come as code page 437 once a lesson brings them (here in its own
  // bytes), capitals too; the leave-out list matches them without regard to case.
  writeText(dir.file("les004.txt"), "Umlaute\nNeu\n\n\x84\x84 \x94\x94 \x81\x81 \xe1 J\n");
  writeText(dir.file("de"), "f\xc3\xbc\xc3\x9f\nJ\xc3\xa4ger\n\xc3\xb6" "de\nd\xc3\xb6" "ff\n");
  writeText(dir.file("de-out.lst"), "\xc3\x96" "DE\n");
  const PackRun de = pack(dir, {"words", "de", "DE.LST", "--leave-out", "de-out.lst",
                                "les001.txt", "les002.txt", "les003.txt", "les004.txt"});
  ASSERT_EQ(de.status, 0) << de.err;
  EXPECT_EQ(slurp(dir.file("DE.LST")), "04 f\x81\xe1\n04 d\x94" "ff\n");
  // After the table's first 10,000 words a line "--" ends the everyday words.
  std::string big;
  for (int i = 0; i < 10000; ++i) big += "quiz\n";
  for (int i = 0; i < 10000; ++i) big += "q" + std::to_string(i) + "\n";
  writeText(dir.file("big"), "sad\n" + big.substr(5) + "fad\n");
  const PackRun wide = pack(dir, {"words", "big", "BIG.LST", "les001.txt", "les002.txt"});
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(slurp(dir.file("BIG.LST")), "02 sad\n--\n02 fad\n");
  // A dictionary of which the course can type nothing is refused, and nothing is written.
  writeText(dir.file("none"), "quiz\nXerxes\n");
  const PackRun none = pack(dir, {"words", "none", "NONE.LST", "les001.txt"});
  EXPECT_EQ(none.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("NONE.LST")));
}

}  // namespace
