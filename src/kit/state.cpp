// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's shared state: the framebuffer of the current mode and the drawing state.
#include "kit/kit_internal.h"

KitScreen kitScreen;
KitState kitState;
