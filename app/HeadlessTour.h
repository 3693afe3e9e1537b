#pragma once
// The Linux host's tour without a display: launches the application headless, walks the start-up
// and the frame's screens (splash, main tab bar, side menu, settings and the screens under it)
// and writes a PNG of each into a folder.

#include <filesystem>

namespace zt {

// Returns the process's exit status.
int runHeadlessTour(const std::filesystem::path& directory);

}  // namespace zt
