#pragma once
// Coloured text.

#include "graphics/AttributedString.h"
#include "graphics/TextRange.h"

#include <cstddef>
#include <string>

namespace zt {

// `text` with `color` as its foreground colour over `range`; the rest keeps no attributes.
AttributedString attribute(const std::string& text, const Color& color, TextRange range);

}  // namespace zt
