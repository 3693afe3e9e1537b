/*
 * Swaps the window's root screen, starting the old screen's disappearance and the new one's
 * appearance before the view swap and layout and ending both after them.
 */
#include "screens/ScreenWindow.h"

#include "screens/ViewController.h"

namespace zt {

ScreenWindow::ScreenWindow(const DeviceProfile& profile) : Window(profile) { setBackgroundColor(Color::white()); }

ScreenWindow::~ScreenWindow() = default;

void ScreenWindow::setRootViewController(std::shared_ptr<ViewController> screen) {
    auto old = root_;
    // Setting the same screen again runs no appearance callbacks.
    if (old == screen) return;
    if (old) old->beginAppearanceTransition(false, false);
    root_ = screen;
    setRootView(screen ? screen->view() : nullptr);
    if (screen) screen->beginAppearanceTransition(true, false);
    layoutIfNeeded();
    if (old) old->endAppearanceTransition();
    if (screen) screen->endAppearanceTransition();
}

ScreenWindow* ScreenWindow::of(const View* view) { return view ? dynamic_cast<ScreenWindow*>(view->window()) : nullptr; }

}  // namespace zt
