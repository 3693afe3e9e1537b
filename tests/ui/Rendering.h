#pragma once
// Renders a view on a device profile's screen to a PNG under ZT_TEST_TMPDIR.

#include "TestDirs.h"

#include "views/DeviceProfile.h"
#include "views/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zt::test {

inline const DeviceProfile kScreens[] = {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()};

// Writes the window as "<name>-<profile>.png" and returns the path.
inline std::string writeWindowPNG(Window& window, const std::string& name) {
    auto path = scratchPath(name + "-" + window.profile().name + ".png").string();
    EXPECT_TRUE(window.writePNG(path)) << path;
    return path;
}

}  // namespace zt::test
