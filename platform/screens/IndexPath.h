#pragma once
// A row (or item) by section and position in its section.

#include <compare>

namespace zt {

struct IndexPath {
    int section = 0;
    int row = 0;
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

}  // namespace zt
