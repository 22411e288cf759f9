// SPDX-License-Identifier: GPL-3.0-or-later
// The quillkey-pack commands. Each takes the arguments after its own name and returns the
// process exit code: 0, or 1 after printing one line on stderr.
#pragma once

int packLibrary(int argc, char** argv);
int packList(int argc, char** argv);
int packExtract(int argc, char** argv);
int packExercise(int argc, char** argv);
int packIni(int argc, char** argv);
int packVolumes(int argc, char** argv);
int packPicture(int argc, char** argv);
int packFont(int argc, char** argv);
int packPreviewFont(int argc, char** argv);
int packCheck(int argc, char** argv);
int packWords(int argc, char** argv);
int packCourse(int argc, char** argv);
