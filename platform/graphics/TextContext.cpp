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
