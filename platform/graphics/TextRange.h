#pragma once
// A byte range of a UTF-8 text: a selection, or the span an attribute covers.

#include <cstddef>

namespace zt {

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace zt
