#include "graphics/TextContext.h"

#include <pango/pangocairo.h>

namespace zt {

namespace {
struct ContextHolder {
    PangoContext* context;
    ~ContextHolder() { g_object_unref(context); }
};
}  // namespace

PangoContext* sharedTextContext() {
    thread_local ContextHolder holder{[] {
        PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_resolution(ctx, 72);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(ctx, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(ctx, FALSE);
        return ctx;
    }()};
    return holder.context;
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
