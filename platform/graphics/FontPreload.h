#pragma once
// Loading fonts ahead of the screens that draw with them.

#include "graphics/Font.h"

#include <vector>

namespace zt {

// Lays out and draws a sample text in each font on a background thread, at `screenScale` pixels
// per point. What that loads is kept for every thread: the font configuration, the open faces and
// the sample's glyphs at each size and that scale; the thread that draws the screens then finds
// them ready instead of loading them itself.
void preloadFonts(std::vector<Font> fonts, double screenScale);

}  // namespace zt
