// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the data file tests: the file layer's calls made to fail, and reading a folder back.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/files.h"
#include "kit/kit.h"
#include "support/fixtures.h"

namespace datatest {

enum class Step { none, open, write, shortWrite, zeroWrite, fsync, close, rename, fsyncDir };

// While alive, the file layer fails `step` with `error` on its `nth` call (from 1), and on every
// later call of that step too when `forever`. A short write takes half of what is offered.
struct FaultyFiles {
  FaultyFiles(Step step, int error, bool forever = false, int nth = 1);
  ~FaultyFiles();
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;
};

// The names in a folder, sorted ("." and ".." left out).
std::vector<std::string> listFolder(const std::string& dir);
fixtures::Bytes readBytes(const std::string& path);

// What a reader prints (its reports, outside graphics mode) while it runs; rc its result.
inline std::string capture(int16_t& rc, const std::function<int16_t()>& call) {
  setGraphicsMode(0);
  testing::internal::CaptureStdout();
  rc = call();
  return testing::internal::GetCapturedStdout();
}

}  // namespace datatest
