#pragma once
// HTML text read as rich text: the document's text, with a line break after each block element
// and each <br>, character references resolved, scripts and styles left out. Nothing is fetched
// (no images, no style sheets).

#include "graphics/AttributedString.h"

#include <string_view>

namespace zt {

AttributedString attributedStringFromHTML(std::string_view html);

}  // namespace zt
