#pragma once
// A label of the equipment screens in one font, colour and alignment.

#include "views/Label.h"

#include <memory>

namespace zt {

inline std::shared_ptr<Label> equipLabel(const Font& font, const Color& color, TextAlignment alignment = TextAlignment::Left) {
    auto label = makeView<Label>();
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace zt
