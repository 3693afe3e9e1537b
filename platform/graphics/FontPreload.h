#pragma once
// Loading fonts ahead of the screens that draw with them.

#include "graphics/Font.h"

#include <string>
#include <vector>

namespace zt {

// A font to load ahead, with the text that the first screens show in it.
struct FontToPreload {
    Font font;
    std::string firstScreensText;
};

// Opens each font's face and lays a sample text out in each face, on background threads, then
// draws each font's text at its size on a screen of `screenScale`. What that loads is kept for every
// thread: the font configuration, the open faces with their glyph outlines and shaping tables, the
// measured glyphs of the sample and of the first screens' text and that text's rendered glyphs; the
// thread that lays out and draws the screens then finds them ready instead of loading them itself.
void preloadFonts(std::vector<FontToPreload> fonts, double screenScale);

}  // namespace zt
