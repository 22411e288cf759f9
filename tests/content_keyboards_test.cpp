// SPDX-License-Identifier: GPL-3.0-or-later
// Every layout file of content/keyboards: it reads, it is named as its file, every key has a
// finger of the hand that reaches it, no character sits on two keys, and what the lessons type
// can be typed.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/layout.h"

namespace {

const std::string folder = std::string(QK_SOURCE_DIR) + "/content/keyboards";

std::vector<std::string> layoutFiles() {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".kbd") == 0) names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(ContentKeyboards, EveryFileIsATypableKeyboard) {
  const std::vector<std::string> files = layoutFiles();
  ASSERT_GE(files.size(), 10u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = readAll(folder + "/" + file);
    KeyLayout l{};
    char error[128] = {};
    ASSERT_EQ(parseKeyLayout(text.data(), text.size(), &l, error, sizeof error), 0) << error;
    EXPECT_EQ(std::string(l.id) + ".kbd", file);  // QUILLKEY.INI names it by its file
    EXPECT_LE(file.size(), 12u);                  // a library member's name
    // No character on two keys (a dead key's own accent aside: it takes Space as well).
    std::map<uint8_t, int> keyOf;
    for (int i = 0; i < l.count; ++i) {
      const LayoutKey& k = l.keys[i];
      // The fingers of the block: the left hand up to the 5 and T G B column.
      EXPECT_TRUE(k.finger <= 3 || k.finger >= 6) << int(k.scan);
      for (int layer = 0; layer < layoutLayers; ++layer) {
        if (k.ch[layer] == 0 || k.dead[layer] != 0) continue;
        const auto [it, fresh] = keyOf.emplace(k.ch[layer], k.scan);
        EXPECT_TRUE(fresh) << "character " << int(k.ch[layer]) << " on keys " << std::hex
                           << it->second << " and " << int(k.scan);
      }
    }
    // The letters, digits and the marks every course types have exactly one way.
    const std::string always =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,";
    for (const char c : always) {
      KeyPress p[2];
      EXPECT_EQ(layoutPresses(l, static_cast<uint8_t>(c), p), 1) << c;
    }
  }
}

// Fingers belong to the physical key: the same scan code has the same finger everywhere.
TEST(ContentKeyboards, FingersFollowThePhysicalKey) {
  const KeyLayout& us = usKeyLayout();
  for (const std::string& file : layoutFiles()) {
    SCOPED_TRACE(file);
    const std::string text = readAll(folder + "/" + file);
    KeyLayout l{};
    char error[128] = {};
    ASSERT_EQ(parseKeyLayout(text.data(), text.size(), &l, error, sizeof error), 0) << error;
    for (int i = 0; i < l.count; ++i) {
      const LayoutKey& k = l.keys[i];
      const LayoutKey* u = layoutKey(us, k.scan);
      if (u != nullptr) {
        EXPECT_EQ(k.finger, u->finger) << int(k.scan);
      } else {
        EXPECT_EQ(k.finger, 0) << "the key left of Z is the left little finger's";
      }
    }
  }
}
