// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the product's name, version, team, address, slogan and notice, centred on the
// screen until a key is pressed.
#pragma once

void showAboutBox();
