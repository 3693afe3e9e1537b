#pragma once
// The Pango context every layout is made in: 72 dpi (one Pango point is one of our points) and
// unhinted metrics, so a text measures the same at every screen scale.

typedef struct _PangoContext PangoContext;

namespace zt {

// One per thread (Pango's font maps are not shared between threads); lives as long as the thread.
PangoContext* sharedTextContext();

}  // namespace zt
