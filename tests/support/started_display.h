// SPDX-License-Identifier: GPL-3.0-or-later
// The display set up as main does it for a stored video mode, shut down again at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/context.h"
#include "app/display.h"
#include "app/libraries.h"
#include "data/learner.h"

namespace support {

// main's set-up of the display for a stored mode: the mode used, the modes listed, the screen
// facts and the names of the libraries.
struct StartedDisplay {
  AppContext& ctx = appContext;
  explicit StartedDisplay(uint8_t stored, const char* photo = "PHOTO000") {
    setDefaultSettings(learner.settings);
    std::strcpy(learner.settings.photoLibrary, photo);
    learner.preferences = defaultPreferences();
    ctx = AppContext{};
    videoModeCandidates[0] = static_cast<int8_t>(stored);
    EXPECT_EQ(setUpDisplay(ctx, videoModeCandidates), 0);
    placeLearnerVolume(ctx);
    EXPECT_EQ(setUpViewport(ctx), 0);
    nameLibraries(ctx);
  }
  ~StartedDisplay() { shutDownDisplay(ctx); }
};

}  // namespace support
