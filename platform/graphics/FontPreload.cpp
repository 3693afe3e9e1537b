#include "graphics/FontPreload.h"

#include "foundation/DispatchQueue.h"
#include "graphics/TextContext.h"
#include "graphics/TextLayout.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <map>
#include <string>
#include <utility>

namespace zt {

namespace {

// Latin, digits and the common Chinese of the first screens.
constexpr const char* kSample = "上证深成指数行情自选 0123456789.%+-";

// Opens the face `font` draws with in the drawing library's face cache, which the text of every
// thread shares: the layout that needs it next finds it open, or waits for it here instead of
// opening it a second time. The glyphs of the sample, then of `firstScreensText`, are measured in
// the font that the text context makes for that face at the layout size (the same face options and
// glyph options), so a layout that comes later finds them measured. Takes no text lock, so faces
// open side by side while another thread lays out text.
void openFace(const Font& font, const std::string& firstScreensText) {
    useApplicationFontConfiguration();
    const std::string name = font.installedFamilies() + ":weight=" +
                             std::to_string(static_cast<int>(FcWeightFromOpenTypeDouble(font.openTypeWeight())));
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern) return;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    cairo_font_options_t* options = createTextFontOptions();
    cairo_ft_font_options_substitute(options, pattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        cairo_font_options_destroy(options);
        return;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, Font::kLayoutSize, Font::kLayoutSize);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &size, &identity, options);
    auto measure = [scaled](const char* text) {
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, text, -1, &glyphs, &count, nullptr, nullptr, nullptr) ==
            CAIRO_STATUS_SUCCESS) {
            cairo_text_extents_t extents;
            cairo_scaled_font_glyph_extents(scaled, glyphs, count, &extents);
            cairo_glyph_free(glyphs);
        }
    };
    // The sample's glyphs and their outlines: the face's tables are read, not only its header.
    measure(kSample);
    // At a font's first layout Pango takes its metrics from a layout of the language's sample
    // sentence, under the text lock; measured here, outside it, that layout finds its glyphs ready.
    measure(pango_language_get_sample_string(pango_language_get_default()));
    measure(firstScreensText.c_str());
    cairo_scaled_font_destroy(scaled);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
}

}  // namespace

void preloadFonts(std::vector<FontToPreload> fonts) {
    // Each face opens on a thread of its own, with the text of every font drawn in it...
    std::map<std::pair<std::string, FontWeight>, std::pair<Font, std::string>> faces;
    for (const FontToPreload& each : fonts) {
        auto face = faces.try_emplace({each.font.installedFamilies(), each.font.weight()}, each.font, "").first;
        face->second.second += each.firstScreensText;
    }
    for (auto& [key, face] : faces)
        DispatchQueue::global()->async([face = std::move(face)] { openFace(face.first, face.second); });
    // ...while one thread lays the sample out in each font, in order. Its glyphs are not drawn: the
    // screens draw at other sizes, and drawing here would only hold the text lock longer.
    static const auto queue = DispatchQueue::serial("FontPreload");
    queue->async([fonts = std::move(fonts)] {
        for (const FontToPreload& each : fonts) {
            TextLayout layout;
            layout.setFont(each.font);
            layout.setText(kSample);
            layout.size();
        }
    });
}

}  // namespace zt
