// SPDX-License-Identifier: GPL-3.0-or-later
// Builders of the text members, shared by the writing commands and by `check`.
#pragma once

#include <string>
#include <vector>

#include "pack_util.h"

constexpr size_t volumeRecordSize = 83;
constexpr size_t volumeMaxTitle = 41;
constexpr size_t volumeMaxCount = 53;

// Each returns false with a one-line reason ("file:line: ...") on a bad source.
bool buildExercise(const std::string& source, const Bytes& text, Bytes& member,
                   std::string& error);
bool buildIni(const std::string& source, const Bytes& text, Bytes& member, std::string& error);
bool buildVolumes(const std::vector<std::string>& titles, Bytes& file, std::string& error);
