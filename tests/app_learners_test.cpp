// SPDX-License-Identifier: GPL-3.0-or-later
// The learners of a folder: the name rules, the folder made from a name whatever is typed,
// and the move of one learner's files into learners/ when a second one is added (killed at
// each of its file operations in main_learners_test.cpp).
#include "app/learners.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/files.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

std::string cp437(const char* utf8) {
  std::string out;
  EXPECT_TRUE(learnerNameFromUtf8(utf8, out)) << utf8;
  return out;
}

TEST(LearnerNames, TypedNamesAreTidiedOrRefused) {
  struct Case {
    std::string typed;
    const char* tidy;  // nullptr: refused
  };
  const Case cases[] = {
      {"Ann", "Ann"},
      {"  Ben  ", "Ben"},
      {"Mary-Jane O'Neil", "Mary-Jane O'Neil"},
      {"Learner 1", "Learner 1"},
      {std::string(24, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxx"},
      {std::string(25, 'x'), nullptr},
      {std::string(200, 'a'), nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"../../etc", nullptr},
      {"a/b", nullptr},
      {"a\\b", nullptr},
      {".hidden", nullptr},
      {std::string("a\0b", 3), nullptr},
      {"tab\there", nullptr},
      {"line\nbreak", nullptr},
      {"semi;colon", nullptr},
      {"star*", nullptr},
      {"\xB0", nullptr},  // a shade block: code page 437, but no letter
  };
  for (const Case& c : cases) {
    std::string name = "unchanged";
    const bool ok = tidyLearnerName(c.typed, name);
    EXPECT_EQ(ok, c.tidy != nullptr) << '"' << c.typed << '"';
    EXPECT_EQ(name, c.tidy != nullptr ? c.tidy : "unchanged") << '"' << c.typed << '"';
  }
  std::string name;
  EXPECT_TRUE(tidyLearnerName(cp437("Zoë Ñuñez"), name));
  EXPECT_EQ(learnerNameToUtf8(name), "Zoë Ñuñez");
}

TEST(LearnerNames, ComparedWithoutCaseIncludingLettersBeyondAscii) {
  EXPECT_TRUE(sameLearnerName("Ann", "aNN"));
  EXPECT_TRUE(sameLearnerName(cp437("Zoë Öztürk"), cp437("ZOë ÖZTÜRK")));
  EXPECT_TRUE(sameLearnerName(cp437("Ñandú"), cp437("ñandú")));
  EXPECT_FALSE(sameLearnerName("Ann", "Anne"));
  EXPECT_FALSE(sameLearnerName("Ann", "Ann "));
  EXPECT_FALSE(sameLearnerName(cp437("é"), "e"));
  std::string out;
  EXPECT_FALSE(learnerNameFromUtf8("\xE2\x82\xAC", out));  // the euro sign: not in code page 437
  EXPECT_FALSE(learnerNameFromUtf8("\xC3", out));          // cut short
}

TEST(LearnerNames, TheFolderNameStaysInsideWhateverIsTyped) {
  struct Case {
    std::string name;
    const char* folder;
  };
  const Case cases[] = {
      {"Ann", "Ann"},
      {"Mary-Jane O'Neil", "Mary-Jane_ONeil"},
      {"CON", "CON_"},
      {"con", "con_"},
      {"Nul", "Nul_"},
      {"LPT1", "LPT1_"},
      {"COM9", "COM9_"},
      {"Connie", "Connie"},
      {"'", "_"},
      {"''''", "_"},
      {cp437("Zoë"), "Zoë"},
  };
  for (const Case& c : cases) EXPECT_EQ(learnerFolderName(c.name), c.folder) << c.name;
  // Whatever bytes come, never a separator, never a name that climbs or hides.
  for (int b = 0; b < 256; ++b) {
    const std::string raw(3, static_cast<char>(b));
    const std::string f = learnerFolderName(raw);
    EXPECT_FALSE(f.empty());
    EXPECT_EQ(f.find('/'), std::string::npos) << b;
    EXPECT_EQ(f.find('\0'), std::string::npos) << b;
    EXPECT_NE(f[0], '.') << b;
  }
}

// ---- the learners of a folder ----

struct Folder {
  fixtures::TempDir dir;
  std::string base() const { return dir.path; }
  void put(const std::string& rel, const std::string& text) const {
    fs::create_directories(fs::path(dir.file(rel)).parent_path());
    fixtures::writeFile(dir.file(rel), fixtures::bytesOf(text));
  }
  // Every file under the folder with its bytes, by path relative to it.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
      const std::string rel = fs::relative(e.path(), dir.path).string();
      if (e.is_directory()) {
        files[rel + "/"] = "";
      } else {
        std::ifstream in(e.path(), std::ios::binary);
        files[rel] = std::string(std::istreambuf_iterator<char>(in), {});
      }
    }
    return files;
  }
};

// A folder of one learner as today, with every file that is theirs and some that are not.
void fillSingleLearner(const Folder& f) {
  f.put("KEYRIX.DAT", std::string(55, '\x01'));
  f.put("USER.DAT", std::string(124, '\x02'));
  f.put("JOURNAL.DB", "journal bytes");
  f.put("QUILLKEY.INI", "guidance = guided\nfuture = kept\n");
  f.put("TEXTS/poem.txt", "Roses and rain.\n");
  f.put("VOLUME.DAT", std::string(83, '\x03'));
  f.put("LESSON.GXL", "a library");
}

// The tree a finished move leaves: the learner's files under learners/FOLDER, the rest where it
// was.
std::map<std::string, std::string> movedTree(const std::string& folder) {
  const std::string in = "learners/" + folder + "/";
  return {{"learners/", ""},
          {in, ""},
          {in + "KEYRIX.DAT", std::string(55, '\x01')},
          {in + "USER.DAT", std::string(124, '\x02')},
          {in + "JOURNAL.DB", "journal bytes"},
          {in + "QUILLKEY.INI", "guidance = guided\nfuture = kept\nlearner = Learner 1\n"},
          {in + "TEXTS/", ""},
          {in + "TEXTS/poem.txt", "Roses and rain.\n"},
          {"VOLUME.DAT", std::string(83, '\x03')},
          {"LESSON.GXL", "a library"}};
}

TEST(Learners, AddingTheSecondMovesTheFirstsFilesWithTheirBytes) {
  Folder f;
  fillSingleLearner(f);
  const auto before = f.tree();
  EXPECT_FALSE(hasLearners(f.base()));
  LearnerEntry ben;
  ASSERT_EQ(addLearner(f.base(), "Ben", firstLearnerDefaultName, ben), 0);
  auto after = f.tree();
  EXPECT_EQ(after.erase("learners/Ben/"), 1u);
  EXPECT_EQ(after.erase("learners/Ben/QUILLKEY.INI"), 1u);
  EXPECT_EQ(after, movedTree("Learner_1"));
  EXPECT_EQ(before.at("USER.DAT"), after.at("learners/Learner_1/USER.DAT"));

  const std::vector<LearnerEntry> all = listLearners(f.base());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "Ben");
  EXPECT_EQ(all[1].name, "Learner 1");
  EXPECT_EQ(findLearner(all, "learner 1"), &all[1]);

  LearnerEntry again;
  EXPECT_EQ(addLearner(f.base(), "BEN", firstLearnerDefaultName, again), learnerNameTaken);
  EXPECT_EQ(addLearner(f.base(), "../../etc", firstLearnerDefaultName, again), learnerNameInvalid);
  // Two names that make one folder name: each keeps a folder of its own.
  LearnerEntry oneil, o2;
  ASSERT_EQ(addLearner(f.base(), "O'Neil", "", oneil), 0);
  ASSERT_EQ(addLearner(f.base(), "ONeil", "", o2), 0);
  EXPECT_NE(oneil.folder, o2.folder);
  EXPECT_EQ(readLearnerName(o2.folder), "ONeil");
}

TEST(Learners, RenameKeepsTheFolderAndRemoveMovesItAside) {
  Folder f;
  LearnerEntry ann, ben;
  ASSERT_EQ(addLearner(f.base(), "Ann", firstLearnerDefaultName, ann), 0);
  ASSERT_EQ(addLearner(f.base(), "Ben", firstLearnerDefaultName, ben), 0);
  f.put("learners/Ann/USER.DAT", "ann's figures");
  EXPECT_EQ(renameLearner(f.base(), ann, "ben"), learnerNameTaken);
  EXPECT_EQ(renameLearner(f.base(), ann, "a/b"), learnerNameInvalid);
  ASSERT_EQ(renameLearner(f.base(), ann, "Annie"), 0);
  EXPECT_EQ(readLearnerName(ann.folder), "Annie");
  ASSERT_EQ(renameLearner(f.base(), ann, "ANNIE"), 0);  // its own name, in another case

  rememberLastLearner(f.base(), ann.folder);
  EXPECT_EQ(lastLearnerFolder(f.base()), ann.folder);
  ASSERT_EQ(removeLearner(f.base(), ann), 0);
  EXPECT_EQ(lastLearnerFolder(f.base()), "");
  ASSERT_EQ(listLearners(f.base()).size(), 1u);
  EXPECT_EQ(f.tree().at("learners/.removed/Ann/USER.DAT"), "ann's figures");
  // A second Ann removed later lies beside the first.
  LearnerEntry ann2;
  ASSERT_EQ(addLearner(f.base(), "Ann", "", ann2), 0);
  ASSERT_EQ(removeLearner(f.base(), ann2), 0);
  EXPECT_TRUE(fs::is_directory(f.dir.file("learners/.removed/Ann~2")));
}

TEST(Learners, TheNameLineIsSetAndEveryOtherLineKept) {
  Folder f;
  f.put("QUILLKEY.INI", "a = 1\r\nlearner = Old\nlearner = Older\nb = 2");
  ASSERT_EQ(writeLearnerName(f.base(), cp437("Zoë")), 0);
  EXPECT_EQ(f.tree().at("QUILLKEY.INI"), "a = 1\r\nlearner = Zoë\nb = 2");
  EXPECT_EQ(learnerNameToUtf8(readLearnerName(f.base())), "Zoë");
  f.put("QUILLKEY.INI", "learner = ../../etc\n");
  EXPECT_EQ(readLearnerName(f.base()), "");
}

}  // namespace
