#pragma once
// The gallery: every control and drawing primitive of the platform layer on one screen, built for
// a device profile. The first thing to look at when changing the drawing code.

#include "views/DeviceProfile.h"
#include "views/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace zt::gallery {

// A window for `profile` showing the gallery.
std::shared_ptr<Window> makeGalleryWindow(const DeviceProfile& profile);

// Renders the gallery on the base, medium and large screens into `directory` as
// gallery-<profile>.png; returns the paths written (empty on failure).
std::vector<std::string> writeGalleryPNGs(const std::string& directory);

}  // namespace zt::gallery
