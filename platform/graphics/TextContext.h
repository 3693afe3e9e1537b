#pragma once
// The Pango context every layout is made in: 72 dpi (one Pango point is one of our points) and
// unhinted metrics, so a text measures the same at every screen scale.

#include <mutex>

typedef struct _PangoContext PangoContext;
typedef struct _cairo_font_options cairo_font_options_t;

namespace zt {

// One for the whole process, on one font map: a face, its fallbacks and its shaping tables are
// loaded once, by whichever thread needs them first (a preload on another thread then serves the
// main thread). Pango's objects are not thread-safe: every use of the context, and of anything
// made in it, holds textLock().
PangoContext* sharedTextContext();
std::recursive_mutex& textLock();

// The glyph options of the context's fonts (unhinted, greyscale antialiasing), new for the caller to
// destroy: a font made with them elsewhere shares its glyphs with the context's font of that face.
cairo_font_options_t* createTextFontOptions();

// Makes the application's font configuration current, once, before the first text of the run.
void useApplicationFontConfiguration();

}  // namespace zt
