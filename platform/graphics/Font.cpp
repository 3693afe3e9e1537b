#include "graphics/Font.h"

#include "graphics/TextContext.h"

#include <pango/pango.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace zt {

namespace {
// One family, as Pango describes the face it picks: the metrics Pango measures for that face then
// find the same set of fonts as our text. DejaVu Sans still follows it, through the configuration's
// "sans-serif", which every pattern ends with.
constexpr const char* kSystemFamilies = "Noto Sans CJK SC";

bool isSystemName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::array<const char*, 8> names = {"",          "system",         "sans",  "sans-serif",
                                                     "helvetica", "helvetica neue", "arial", "pingfang sc"};
    return std::find(names.begin(), names.end(), name) != names.end() || name.starts_with(".sf");
}

PangoWeight pangoWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::Light: return PANGO_WEIGHT_LIGHT;
        case FontWeight::Regular: return PANGO_WEIGHT_NORMAL;
        case FontWeight::Medium: return PANGO_WEIGHT_MEDIUM;
        case FontWeight::Bold: return PANGO_WEIGHT_BOLD;
    }
    return PANGO_WEIGHT_NORMAL;
}
}  // namespace

std::string Font::installedFamilies() const {
    if (isSystemName(family_)) return kSystemFamilies;
    return family_ + "," + kSystemFamilies;
}

PangoFontDescription* Font::makeDescription() const {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, installedFamilies().c_str());
    // The text context runs at 72 dpi, so Pango points are our points.
    pango_font_description_set_absolute_size(desc, size_ * PANGO_SCALE);
    pango_font_description_set_weight(desc, pangoWeight(weight_));
    return desc;
}

int Font::openTypeWeight() const { return pangoWeight(weight_); }

PangoFontDescription* Font::makeLayoutDescription() const {
    return (size_ > 0 ? withSize(kLayoutSize) : *this).makeDescription();
}

FontMetrics Font::metrics() const {
    // Metrics are asked for in drawing loops; keep them per font, per thread, so that a hit takes
    // no text lock.
    thread_local std::map<std::tuple<std::string, double, int>, FontMetrics> cache;
    auto key = std::make_tuple(family_, size_, static_cast<int>(weight_));
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const double scale = layoutScale();
    PangoFontDescription* desc = makeLayoutDescription();
    std::lock_guard lock(textLock());
    PangoFontMetrics* m = pango_context_get_metrics(sharedTextContext(), desc, nullptr);
    FontMetrics result{pango_font_metrics_get_ascent(m) * scale / PANGO_SCALE,
                       pango_font_metrics_get_descent(m) * scale / PANGO_SCALE};
    pango_font_metrics_unref(m);
    pango_font_description_free(desc);
    cache.emplace(key, result);
    return result;
}

}  // namespace zt
