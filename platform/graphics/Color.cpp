/*
 * Parses hex colour strings into Color through rgb255, rejecting any other length or any non-hex
 * digit.
 */
#include "graphics/Color.h"

#include <cctype>

namespace zt {

namespace {
int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}
}  // namespace

std::optional<Color> Color::fromHexString(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
    int digits[8];
    for (size_t i = 0; i < text.size(); ++i) {
        digits[i] = hexDigit(text[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    // Each digit of the short form is repeated: "f80" gives 255, 136, 0.
    if (text.size() == 3) return rgb255(digits[0] * 17, digits[1] * 17, digits[2] * 17);
    auto byte = [&](int i) { return digits[2 * i] * 16 + digits[2 * i + 1]; };
    // Only 8 digits carry alpha, the last byte over 255; 6 digits give opaque.
    double alpha = text.size() == 8 ? byte(3) / 255.0 : 1.0;
    return rgb255(byte(0), byte(1), byte(2), alpha);
}

}  // namespace zt
