// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the product's name, version, team, address, slogan and notice, centred on the
// screen until a key is pressed.
#pragma once

struct AboutLine {
  const char* text;
  int colour;  // 15: drawn with a dark grey shadow
};
// The box's lines, ended by an empty text.
extern const AboutLine aboutLines[];

void showAboutBox();
