#pragma once
// Colours: red, green, blue and alpha, each 0 to 1 (not premultiplied).

#include <cstdint>
#include <optional>
#include <string_view>

namespace zt {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    // Components 0 to 255, stored as the exact fractions n/255.
    static Color rgb255(int r, int g, int b, double alpha = 1) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }
    // 0xRRGGBB.
    static Color fromHex(std::uint32_t rgb, double alpha = 1) {
        return rgb255((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, alpha);
    }
    // "#RGB", "#RRGGBB" or "#RRGGBBAA", the '#' optional; nothing for anything else.
    static std::optional<Color> fromHexString(std::string_view text);

    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGray() { return {2 / 3.0, 2 / 3.0, 2 / 3.0, 1}; }
    static Color darkGray() { return {1 / 3.0, 1 / 3.0, 1 / 3.0, 1}; }

    Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    bool isClear() const { return a <= 0; }
    // Straight mix: t = 0 gives this colour, 1 gives `o`.
    Color mixedWith(const Color& o, double t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace zt
