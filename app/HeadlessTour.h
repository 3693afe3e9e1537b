#pragma once
// The Linux host's tour without a display: launches the application headless, walks the start-up
// and the frame's screens (splash, main tab bar, side menu, settings and the screens under it)
// and writes a PNG of each into a folder.

#include <filesystem>

namespace zt {

// Walks on the current device profile. Every picture of the walk's list (TourPictures.h) is
// written and its screen passes the layout check (screens/LayoutCheck.h), or the walk fails,
// saying which and why: returns the process's exit status.
int runHeadlessTour(const std::filesystem::path& directory);

// Walks on the three screen classes, one run of this program each ("--screen <name>"): the base
// class into `directory`, the others into its sub-folders "medium" and "large"; each keeps its
// data in a sub-folder of `walkData` named after its class.
int runHeadlessTourOnEveryScreenClass(const std::filesystem::path& directory, const std::filesystem::path& walkData);

}  // namespace zt
