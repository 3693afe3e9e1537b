#pragma once
// The window with screens: it holds the root screen, brings it on screen, and hosts full-screen
// modal screens above it.

#include "views/Window.h"

#include <memory>

namespace zt {

class ViewController;

class ScreenWindow : public Window {
public:
    explicit ScreenWindow(const DeviceProfile& profile = DeviceProfile::current());
    ~ScreenWindow() override;

    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    // Replaces the root screen; the old one disappears and the new one appears.
    void setRootViewController(std::shared_ptr<ViewController> screen);

    // The window's screen that holds `view`, if any.
    static ScreenWindow* of(const View* view);

private:
    std::shared_ptr<ViewController> root_;
};

}  // namespace zt
