// SPDX-License-Identifier: GPL-3.0-or-later
// `course`: a course made from a keyboard layout and a ranked word table (data/course says
// how), written with its lesson keys and sources beside it for the content checks to read.
#include <string>

#include "data/course/course_maker.h"
#include "kit/layout.h"
#include "pack.h"
#include "pack_util.h"

// course LAYOUT.kbd LANGUAGE TABLE WORDING OUT.GXL [--leave-out FILE] [--keys FILE]
// [--sources DIR]
int packCourse(int argc, char** argv) {
  const char* usage =
      "usage: course LAYOUT.kbd LANGUAGE TABLE WORDING OUT.GXL [--leave-out FILE] "
      "[--keys FILE] [--sources DIR]";
  if (argc < 5 || (argc - 5) % 2 != 0) return packFail(usage);
  std::string error, keysPath, sourcesDir;
  CourseInputs in;
  in.layoutName = argv[0];
  in.language = argv[1];
  auto readText = [&](const char* path, std::string& text) {
    Bytes bytes;
    if (!readWholeFile(path, bytes, error)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
  };
  for (int i = 5; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--leave-out") {
      in.leaveOutName = argv[i + 1];
      if (!readText(argv[i + 1], in.leaveOut)) return packFail(error);
    } else if (option == "--keys") {
      keysPath = argv[i + 1];
    } else if (option == "--sources") {
      sourcesDir = argv[i + 1];
    } else {
      return packFail(usage);
    }
  }
  Bytes text;
  if (!readWholeFile(argv[0], text, error)) return packFail(error);
  static KeyLayout layout;
  char message[160];
  if (parseKeyLayout(reinterpret_cast<const char*>(text.data()), text.size(), &layout, message,
                     sizeof message) != 0)
    return packFail(std::string(argv[0]) + ": " + message);
  in.wordingName = argv[3];
  if (!readText(argv[3], in.wording) || !readText(argv[2], in.words)) return packFail(error);
  MadeCourse made;
  if (!makeCourse(layout, in, made, error)) return packFail(error);
  if (!keysPath.empty() &&
      !writeFileAtomic(keysPath, Bytes(made.keys.begin(), made.keys.end()), error))
    return packFail(error);
  for (const auto& [name, source] : made.sources) {
    if (sourcesDir.empty()) break;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(cp437Lower(static_cast<uint8_t>(c)));
    if (!writeFileAtomic(sourcesDir + "/" + lower, Bytes(source.begin(), source.end()), error))
      return packFail(error);
  }
  return writeFileAtomic(argv[4], made.library, error) ? 0 : packFail(error);
}
