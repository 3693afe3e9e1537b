#pragma once
// The Pango context every layout is made in: 72 dpi (one Pango point is one of our points) and
// unhinted metrics, so a text measures the same at every screen scale.

#include <mutex>

typedef struct _PangoContext PangoContext;

namespace zt {

// One for the whole process, on one font map: a face, its fallbacks and its shaping tables are
// loaded once, by whichever thread needs them first (a preload on another thread then serves the
// main thread). Pango's objects are not thread-safe: every use of the context, and of anything
// made in it, holds textLock().
PangoContext* sharedTextContext();
std::recursive_mutex& textLock();

// Makes the application's font configuration current, once, before the first text of the run.
void useApplicationFontConfiguration();

}  // namespace zt
