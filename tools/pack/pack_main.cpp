// SPDX-License-Identifier: GPL-3.0-or-later
// quillkey-pack: builds and checks the resource libraries the program reads.
#include <cstdio>
#include <cstring>

#include "pack.h"

namespace {

// Dispatches the first command-line word to a pack function through one fixed table. main looks
// for an exact name match, passes on the remaining arguments and returns the function's result as
// the exit status. printUsage walks the same table, so a new row makes a command both callable and
// listed in the help.
struct Command {
  const char* name;
  // Takes only the operands: argv[0] is the first one, not the program name.
  int (*run)(int, char**);
  // Help text only; it repeats the name by hand, so change both together.
  const char* usage;
};

const Command commands[] = {
    {"library", packLibrary, "library OUT FILE...            pack files into a library"},
    {"list", packList, "list LIB                       name, offset and size of each member"},
    {"extract", packExtract, "extract LIB MEMBER [OUT]       copy one member out"},
    {"exercise", packExercise, "exercise SRC.txt OUT           exercise source -> text member"},
    {"ini", packIni, "ini SRC OUT                    title list -> fixed 81-byte lines"},
    {"volumes", packVolumes, "volumes OUT TITLE...           write the volume catalogue"},
    {"picture", packPicture,
     "picture IN.png OUT.gif --palette 16|256 [--key 1]   PNG -> GIF in the display colours"},
    {"font", packFont,
     "font SOURCE PIXELS OUT.gft [--first N] [--last N]   outline font -> GFT bitmap font"},
    {"preview-font", packPreviewFont,
     "preview-font LIB MEMBER TEXT OUT.png   draw TEXT with a font of a library"},
    {"words", packWords, "words DICT OUT LESSON.txt...   the Weak keys lesson's word list"},
    {"course", packCourse,
     "course LAYOUT.kbd LANG TABLE WORDING OUT.GXL [--leave-out F] [--keys F] [--sources D]"},
    {"check", packCheck, "check DIR                      validate a built content folder"},
};

void printUsage(std::FILE* out) {
  std::fprintf(out, "usage: quillkey-pack COMMAND ARGS...\n");
  for (const Command& c : commands) std::fprintf(out, "  %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come first, since the comparisons below read argv[1].
  if (argc < 2) {
    printUsage(stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    printUsage(stdout);
    return 0;
  }
  for (const Command& c : commands) {
    // For "list LIB", argc is 3 and the command gets 1 and LIB; without operands it gets 0, so it
    // must check the count before reading argv[0].
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  }
  std::fprintf(stderr, "quillkey-pack: unknown command \"%s\" (try --help)\n", argv[1]);
  return 2;
}
