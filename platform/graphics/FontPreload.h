#pragma once
// Loading fonts ahead of the screens that draw with them.

#include "graphics/Font.h"

#include <vector>

namespace zt {

// Opens each font's face and lays a sample text out in each font, on background threads. What that
// loads is kept for every thread: the font configuration, the open faces with their glyph outlines
// and shaping tables; the thread that lays out the screens then finds them ready instead of loading
// them itself.
void preloadFonts(std::vector<Font> fonts);

}  // namespace zt
