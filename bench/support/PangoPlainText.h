#pragma once
// The reference of the text-height benchmarks: Pango laying out plain texts, one after another, on
// one layout of a fixed font, width, wrap and line spacing.

#include <pango/pangocairo.h>

#include <string>

namespace zt::bench {

class PangoPlainText {
public:
    // Takes `font`.
    PangoPlainText(PangoFontDescription* font, double width, PangoWrapMode wrap, double spacing)
        : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())),
          layout_(pango_layout_new(context_)), font_(font) {
        pango_layout_set_font_description(layout_, font_);
        pango_layout_set_width(layout_, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout_, wrap);
        pango_layout_set_spacing(layout_, static_cast<int>(spacing * PANGO_SCALE));
    }
    ~PangoPlainText() {
        pango_font_description_free(font_);
        g_object_unref(layout_);
        g_object_unref(context_);
    }
    PangoPlainText(const PangoPlainText&) = delete;
    PangoPlainText& operator=(const PangoPlainText&) = delete;

    // The laid-out height of `text`, in Pango units.
    int height(const std::string& text) {
        pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
        int width = 0, height = 0;
        pango_layout_get_size(layout_, &width, &height);
        return height;
    }

private:
    PangoContext* context_;
    PangoLayout* layout_;
    PangoFontDescription* font_;
};

}  // namespace zt::bench
