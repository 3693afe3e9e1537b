#pragma once
// Fonts by family, size (points) and weight. The system face maps to Noto Sans CJK, which carries
// both Latin and Chinese glyphs, so mixed texts keep one set of metrics.

#include <memory>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace zt {

enum class FontWeight { Light, Regular, Medium, Bold };

struct FontMetrics {
    double ascent = 0;
    double descent = 0;
    double lineHeight() const { return ascent + descent; }
};

class Font {
public:
    // The one size text is laid out at; other sizes are that layout scaled. Pango loads a face
    // (a fontconfig match and sort, the font and its shaper) once per size and thread it is asked
    // for, which made the first text of each size cost about a millisecond; at one size each face
    // loads once. Metrics and glyphs are unhinted, so they scale exactly.
    static constexpr double kLayoutSize = 32;

    Font() = default;
    Font(std::string family, double size, FontWeight weight = FontWeight::Regular)
        : family_(std::move(family)), size_(size), weight_(weight) {}

    static Font system(double size) { return Font({}, size, FontWeight::Regular); }
    static Font boldSystem(double size) { return Font({}, size, FontWeight::Bold); }

    const std::string& family() const { return family_; }
    double size() const { return size_; }
    FontWeight weight() const { return weight_; }
    Font withSize(double size) const { return Font(family_, size, weight_); }
    Font withWeight(FontWeight weight) const { return Font(family_, size_, weight); }

    // The installed family list Pango is asked for: the system names (empty, "system", the phone's
    // UI faces) become Noto Sans CJK SC (with DejaVu Sans behind it through the configuration's
    // "sans-serif"); other names are kept, with Noto Sans CJK SC as fallback.
    std::string installedFamilies() const;
    // A new description; the caller frees it with pango_font_description_free.
    PangoFontDescription* makeDescription() const;
    // The same at kLayoutSize (at the font's own size when that is not positive), and the points
    // one point of it stands for.
    PangoFontDescription* makeLayoutDescription() const;
    double layoutScale() const { return size_ > 0 ? size_ / kLayoutSize : 1; }
    // The weight on the OpenType scale (400 regular, 700 bold), as Pango and fontconfig take it.
    int openTypeWeight() const;
    FontMetrics metrics() const;
    double lineHeight() const { return metrics().lineHeight(); }

    friend bool operator==(const Font&, const Font&) = default;

private:
    std::string family_;
    double size_ = 17;
    FontWeight weight_ = FontWeight::Regular;
};

}  // namespace zt
