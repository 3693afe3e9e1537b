#pragma once
// Coloured text.

#include "graphics/AttributedString.h"

#include <cstddef>
#include <string>

namespace zt {

// A byte range of a UTF-8 text (as AttributedString::find gives its start).
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

// `text` with `color` as its foreground colour over `range`; the rest keeps no attributes.
AttributedString attribute(const std::string& text, const Color& color, TextRange range);

}  // namespace zt
