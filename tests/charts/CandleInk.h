#pragma once
// Whether a pixel of a chart picture shows a candle: the rise or the fall colour laid over the white
// background, whole or in part where a thin body covers part of the pixel (a bar that opens at its
// close is half a point high). A line of another colour crossing there does not count.
#include "graphics/Color.h"
#include "ui/ColorCustom.h"

#include <algorithm>
#include <cmath>

namespace zt::test {

inline bool isCandleInk(const Color& pixel, double leastCover = 0.4) {
    for (const Color& ink : {C1Color(), C2Color()}) {
        // Over white, each channel is 1 - cover x (1 - ink): one cover for all three channels.
        const double channels[3][2] = {{pixel.r, ink.r}, {pixel.g, ink.g}, {pixel.b, ink.b}};
        double lo = 1e9, hi = -1e9;
        for (const auto& [p, i] : channels) {
            if (1 - i < 0.1) continue;  // a channel the ink hardly darkens says nothing
            const double cover = (1 - p) / (1 - i);
            lo = std::min(lo, cover);
            hi = std::max(hi, cover);
        }
        if (lo >= leastCover && hi - lo <= 0.12) return true;
    }
    return false;
}

}  // namespace zt::test
