/*
 * Returns a copy of `text` in which only `range` carries the colour attribute.
 */
#include "StringAttribute.h"

namespace zt {

AttributedString attribute(const std::string& text, const Color& color, TextRange range) {
    AttributedString out(text);
    out.addAttributes(range.location, range.length, TextAttributes({}, color));
    return out;
}

}  // namespace zt
