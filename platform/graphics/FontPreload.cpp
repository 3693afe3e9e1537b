#include "graphics/FontPreload.h"

#include "foundation/DispatchQueue.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "graphics/TextContext.h"
#include "graphics/TextLayout.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace zt {

namespace {

// Latin, digits and the common Chinese of the first screens.
constexpr const char* kSample = "上证深成指数行情自选 0123456789.%+-";

// Draws `text` in `scaled` (a font at the layout size) as a screen at `screenScale` draws it in a
// font of `pointSize` points: the layout size scaled down to the font's size, as TextLayout draws.
// The drawing library keeps the glyphs it renders for that font, size and transformation; the first
// frame that draws them finds them rendered. Every glyph goes on one spot of a scratch bitmap.
void drawGlyphs(cairo_scaled_font_t* scaled, const std::string& text, double pointSize, double screenScale) {
    if (text.empty() || pointSize <= 0 || screenScale <= 0) return;
    const int pixels = static_cast<int>(std::ceil(2 * pointSize * screenScale));
    Bitmap scratch(pixels, pixels, screenScale);
    GraphicsContext context(scratch);
    cairo_t* cr = context.cairo();
    cairo_scale(cr, pointSize / Font::kLayoutSize, pointSize / Font::kLayoutSize);
    cairo_set_scaled_font(cr, scaled);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, Font::kLayoutSize, text.c_str(), static_cast<int>(text.size()),
                                         &glyphs, &count, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return;
    for (int i = 0; i < count; ++i) glyphs[i].x = 0;
    cairo_show_glyphs(cr, glyphs, count);
    cairo_glyph_free(glyphs);
}

// Opens the face that `fonts` (all of one face) draw with in the drawing library's face cache,
// which the text of every thread shares: the layout that needs it next finds it open, or waits for
// it here instead of opening it a second time. The glyphs of the sample, then of the fonts' first
// screens' text, are measured in the font that the text context makes for that face at the layout
// size (the same face options and glyph options), so a layout that comes later finds them measured;
// last, each font's text is drawn at its size. Takes no text lock, so faces open side by side while
// another thread lays out text.
void openFace(const std::vector<FontToPreload>& fonts, double screenScale) {
    useApplicationFontConfiguration();
    const Font& font = fonts.front().font;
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
    for (const FontToPreload& each : fonts) measure(each.firstScreensText.c_str());
    for (const FontToPreload& each : fonts) drawGlyphs(scaled, each.firstScreensText, each.font.size(), screenScale);
    cairo_scaled_font_destroy(scaled);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
}

}  // namespace

void preloadFonts(std::vector<FontToPreload> fonts, double screenScale) {
    // The fonts by face, each face in the order it first comes.
    std::vector<std::vector<FontToPreload>> faces;
    std::map<std::pair<std::string, FontWeight>, std::size_t> faceIndex;
    for (FontToPreload& each : fonts) {
        auto [found, added] = faceIndex.try_emplace({each.font.installedFamilies(), each.font.weight()}, faces.size());
        if (added) faces.emplace_back();
        faces[found->second].push_back(std::move(each));
    }
    // Each face opens on a thread of its own...
    for (const auto& face : faces) DispatchQueue::global()->async([face, screenScale] { openFace(face, screenScale); });
    // ...while one thread lays the sample out in each face, in order. Its glyphs are not drawn: the
    // face threads draw the first screens' text, and drawing here would only hold the text lock longer.
    std::vector<Font> layoutFonts;
    for (const auto& face : faces) layoutFonts.push_back(face.front().font);
    static const auto queue = DispatchQueue::serial("FontPreload");
    queue->async([layoutFonts = std::move(layoutFonts)] {
        for (const Font& font : layoutFonts) {
            TextLayout layout;
            layout.setFont(font);
            layout.setText(kSample);
            layout.size();
        }
    });
}

}  // namespace zt
