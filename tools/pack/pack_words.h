// SPDX-License-Identifier: GPL-3.0-or-later
// The ranked word tables of content/words and the leave-out lists beside them read from their
// files, for the Weak keys word list (`words`) and the course generator (`course`).
#pragma once

#include <string>
#include <vector>

#include "data/course/course_words.h"
#include "pack_util.h"

bool readRankedWords(const std::string& path, std::vector<std::string>& words, std::string& error);
bool readLeftOut(const std::string& path, LeftOut& out, std::string& error);
