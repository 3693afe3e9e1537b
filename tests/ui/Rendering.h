#pragma once
// Renders a view on a device profile's screen to a PNG under ZT_TEST_TMPDIR, after the layout check.
// Screen tests of every folder use it (#include "../ui/Rendering.h").

#include "TestDirs.h"

#include "screens/LayoutCheck.h"
#include "views/DeviceProfile.h"
#include "views/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zt::test {

inline const DeviceProfile kScreens[] = {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()};

// Fails the test with the layout check's report when the window shows a view outside the window
// or a clipping ancestor, or a label whose text does not fit (screens/LayoutCheck.h; mark a view
// meant to overflow with View::setAllowsOverflow). Every screen a test renders goes through here.
inline void expectLayoutPasses(Window& window, const std::string& name) {
    auto problems = checkLayout(window);
    EXPECT_TRUE(problems.empty()) << "layout of " << name << " on " << window.profile().name << ":\n"
                                  << describeLayoutProblems(problems);
}

// Checks the layout, then writes the window as "<name>-<profile>.png" and returns the path.
inline std::string writeWindowPNG(Window& window, const std::string& name) {
    expectLayoutPasses(window, name);
    auto path = scratchPath(name + "-" + window.profile().name + ".png").string();
    EXPECT_TRUE(window.writePNG(path)) << path;
    return path;
}

}  // namespace zt::test
