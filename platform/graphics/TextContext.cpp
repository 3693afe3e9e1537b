#include "graphics/TextContext.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

namespace zt {

namespace {

// The system's font folders and caches, its hinting and antialiasing defaults, the generic families
// that pages in the web view name and the generic family of a family that is not installed, without
// the rest of the desktop's rules: reading those takes milliseconds at the first text of every run.
// Of the CJK families only the Simplified Chinese ones are kept: the other regions' faces hold the
// same characters, drawn in their own regional forms, and every face more makes each search for
// fallback fonts (at the first text of each font) longer.
constexpr const char* kFontConfiguration = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <match target="pattern">
    <edit name="hintstyle" mode="append"><const>hintslight</const></edit>
    <edit name="antialias" mode="append"><bool>true</bool></edit>
  </match>
  <match target="pattern">
    <test qual="all" name="family" compare="not_eq"><string>sans-serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>monospace</string></test>
    <edit name="family" mode="append_last"><string>sans-serif</string></edit>
  </match>
  <selectfont>
    <rejectfont>
      <pattern><patelt name="family"><string>Noto Sans CJK JP</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Sans CJK KR</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Sans CJK TC</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Sans CJK HK</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Serif CJK JP</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Serif CJK KR</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Serif CJK TC</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Serif CJK HK</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Sans Mono CJK JP</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Sans Mono CJK KR</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Sans Mono CJK TC</string></patelt></pattern>
      <pattern><patelt name="family"><string>Noto Sans Mono CJK HK</string></patelt></pattern>
    </rejectfont>
  </selectfont>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family><family>Noto Sans CJK SC</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family><family>Noto Serif CJK SC</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family><family>Noto Sans Mono CJK SC</family></prefer></alias>
</fontconfig>
)";

}  // namespace

void useApplicationFontConfiguration() {
    static std::once_flag once;
    std::call_once(once, [] {
        FcConfig* config = FcConfigCreate();
        const bool loaded =
            config && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontConfiguration), FcTrue) &&
            FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
        if (config) FcConfigDestroy(config);  // once current, the library holds a reference of its own
        if (!loaded) FcInit();                // the system's configuration, then
    });
}

cairo_font_options_t* createTextFontOptions() {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    return options;
}

std::recursive_mutex& textLock() {
    static std::recursive_mutex lock;
    return lock;
}

PangoContext* sharedTextContext() {
    // Kept for the life of the process: layouts may be released on any thread until it ends.
    static PangoContext* const context = [] {
        useApplicationFontConfiguration();
        PangoFontMap* fonts = pango_cairo_font_map_new();
        // Pango measures a font's metrics (at a font's first layout) in a context of the font
        // map's own, at the map's resolution; at ours, that context finds the fonts our layouts
        // already hold instead of matching, sorting and loading another set of them.
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fonts), 72);
        PangoContext* ctx = pango_font_map_create_context(fonts);
        g_object_unref(fonts);
        pango_cairo_context_set_resolution(ctx, 72);
        cairo_font_options_t* options = createTextFontOptions();
        pango_cairo_context_set_font_options(ctx, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(ctx, FALSE);
        return ctx;
    }();
    return context;
}

}  // namespace zt

// fontconfig loads its configuration and font list once, on the first text layout, and keeps them
// for the life of the process; LeakSanitizer would report them at exit in every program that
// draws text. This names that one library for sanitizer builds (it is never called otherwise).
#if defined(__SANITIZE_ADDRESS__)
#define ZT_LSAN_DEFAULTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZT_LSAN_DEFAULTS 1
#endif
#endif
#ifdef ZT_LSAN_DEFAULTS
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
