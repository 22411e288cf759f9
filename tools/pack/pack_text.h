// SPDX-License-Identifier: GPL-3.0-or-later
// Builders of the text members, shared by the writing commands and by `check`.
#pragma once

#include <string>
#include <vector>

#include "pack_util.h"

constexpr size_t exerciseTitleWidth = 25;
constexpr size_t exerciseDescriptionWidth = 80;
constexpr size_t exercisePictureWidth = 12;
constexpr size_t exerciseHeaderSize = 117;
constexpr size_t exerciseBufferSize = 3096;  // the program's text buffer, NUL included
constexpr size_t exerciseMaxBody = exerciseBufferSize - 1 - exerciseHeaderSize;  // 2,978
constexpr size_t iniLineWidth = 79;
constexpr size_t iniLineSize = 81;
constexpr size_t volumeRecordSize = 83;
constexpr size_t volumeMaxTitle = 41;
constexpr size_t volumeMaxCount = 53;

// Each returns false with a one-line reason ("file:line: ...") on a bad source.
bool buildExercise(const std::string& source, const Bytes& text, Bytes& member,
                   std::string& error);
bool buildIni(const std::string& source, const Bytes& text, Bytes& member, std::string& error);
bool buildVolumes(const std::vector<std::string>& titles, Bytes& file, std::string& error);
