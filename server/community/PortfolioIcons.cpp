/*
 * Turns icon request paths into numbers and draws, with cairo, a 96-pixel PNG per number: a
 * rounded tile whose hue comes from the number and a white rising line whose middle point shifts
 * with it, returned as encoded bytes in a string.
 */
#include "PortfolioIcons.h"

#include <cairo.h>

#include <charconv>
#include <cmath>

namespace zt::server {

// The prefix and suffix cannot overlap, so a path passing both tests has at least 11 characters
// and the substr length never wraps.
int64_t portfolioIconNumber(std::string_view path) {
    constexpr std::string_view kPrefix = kPortfolioIconPrefix, kSuffix = ".png";
    if (!path.starts_with(kPrefix) || !path.ends_with(kSuffix)) return -1;
    std::string_view digits = path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size());
    uint32_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Rejects empty or signed digits, trailing text and more than nine digits, so the number fits
    // uint32; "/icons/007.png" still gives 7.
    if (digits.empty() || digits.size() > 9 || error != std::errc{} || end != digits.data() + digits.size()) return -1;
    return number;
}

std::string portfolioIconPng(uint32_t number) {
    constexpr int kSize = 96;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    // A hue of its own per number, kept in the mid tones so that the white line stays readable.
    const double hue = std::fmod(number * 67.0, 360.0) / 60.0;
    // For number 1: hue 67/60 ≈ 1.117, sector 1, x ≈ 0.883, colour (0.883, 1, 0), scaled below
    // into about (0.69, 0.75, 0.25).
    const double x = 1 - std::fabs(std::fmod(hue, 2.0) - 1);
    const double rgb[3][6] = {{1, x, 0, 0, x, 1}, {x, 1, 1, x, 0, 0}, {0, 0, x, 1, 1, x}};
    const int sector = static_cast<int>(hue) % 6;
    cairo_set_source_rgb(cr, 0.25 + 0.5 * rgb[0][sector], 0.25 + 0.5 * rgb[1][sector], 0.25 + 0.5 * rgb[2][sector]);
    const double r = 16;
    cairo_new_sub_path(cr);
    cairo_arc(cr, kSize - r, r, r, -M_PI / 2, 0);
    cairo_arc(cr, kSize - r, kSize - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, kSize - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_set_line_width(cr, 7);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 18, 70);
    // y is 50, 54 or 58 by number % 3.
    cairo_line_to(cr, 38, 50 + static_cast<double>(number % 3) * 4);
    cairo_line_to(cr, 56, 60);
    cairo_line_to(cr, 78, 26);
    cairo_stroke(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

}  // namespace zt::server
