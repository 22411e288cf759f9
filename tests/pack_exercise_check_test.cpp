// SPDX-License-Identifier: GPL-3.0-or-later
// quillkey-pack check refuses an exercise text with a word no text window can hold.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "support/child.h"
#include "support/fixtures.h"

namespace {

// The members of a built library, in directory order.
std::vector<fixtures::Member> membersOf(const std::string& path) {
  std::vector<fixtures::Member> out;
  LibraryHandle lib{};
  // A library that fails to open yields an empty list, which the caller's size assertion turns
  // into a test failure.
  if (openLibrary(1, path.c_str(), &lib, nullptr, 0) != 0) return out;
  LibraryEntry e{};
  // The first call starts the search with a pattern and 0; the later ones pass null and 1 to
  // continue it, until a nonzero result ends the loop.
  for (int16_t rc = findLibraryMember(&lib, "*.*", &e, 0); rc == 0;
       rc = findLibraryMember(&lib, nullptr, &e, 1)) {
    fixtures::Member m;
    m.name = e.name;
    // Spaces are dropped so that the name can be compared with plain text such as LES001.TXT.
    m.name.erase(std::remove(m.name.begin(), m.name.end(), ' '), m.name.end());
    m.data.resize(e.size);
    readLibraryMember(&lib, m.name.c_str(), 0, static_cast<uint16_t>(e.size), m.data.data());
    out.push_back(m);
  }
  closeLibrary(&lib);
  return out;
}

std::string check(const fixtures::TempDir& dir, int* status) {
  const support::ChildRun r = support::runCommand("'" QK_PACK_PATH "' check '" + dir.path + "'");
  *status = r.status;
  return r.out;
}

}  // namespace

TEST(ExercisePackCheck, AWordWiderThanTheNarrowestWindowIsRefused) {
  fixtures::TempDir dir;
  // LESSON.GXL is left out of the links because the test writes its own; writing through a link
  // would change the built library.
  for (const char* lib : {"FONT.EGA", "FONT.VGA", "FONT.XGA", "EGAVGA.GXL", "XGA.GXL",
                          "VOLUME.DAT", "PRAC000.GXL", "PHOTO000.EGA", "PHOTO000.VGA",
                          "PHOTO000.XGA", "PRAC001.GXL", "PHOTO001.EGA", "PHOTO001.VGA",
                          "PHOTO001.XGA"})
    EXPECT_EQ(std::system(("ln -sf '" QK_RUN_DIR "/" + std::string(lib) + "' '" + dir.file(lib) + "'").c_str()), 0);
  std::vector<fixtures::Member> lessons = membersOf(QK_RUN_DIR "/LESSON.GXL");
  ASSERT_GT(lessons.size(), 50u);
  // The unaltered lessons are repacked and must pass first, so that the later refusal can only
  // come from the changed text.
  fixtures::writeFile(dir.file("LESSON.GXL"), fixtures::makeLibrary(lessons));
  int status = -1;
  std::string out = check(dir, &status);
  ASSERT_EQ(status, 0) << out;

  // 100 characters fit a typed line, but not the 640-pixel screens' rows in every font.
  for (fixtures::Member& m : lessons) {
    if (m.name != "LES001.TXT") continue;
    // The first 117 bytes stay and 106 new ones follow (3 + 100 + 3), making 223.
    m.data.resize(117);
    const std::string body = "ab " + std::string(100, 'm') + " cd";
    m.data.insert(m.data.end(), body.begin(), body.end());
  }
  fixtures::writeFile(dir.file("LESSON.GXL"), fixtures::makeLibrary(lessons));
  out = check(dir, &status);
  EXPECT_EQ(status, 1);
  // Only the start of the word is matched, so the message may shorten it.
  EXPECT_NE(out.find("LES001.TXT: the word \"mmmm"), std::string::npos) << out;
  EXPECT_NE(out.find("at 640 pixels across"), std::string::npos) << out;
}
