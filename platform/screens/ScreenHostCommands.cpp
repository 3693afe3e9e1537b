#include "screens/ScreenHostCommands.h"

#include "screens/AlertView.h"
#include "screens/DrawerController.h"
#include "screens/NavigationBar.h"
#include "screens/ScreenWindow.h"
#include "screens/ScrollView.h"
#include "screens/ViewController.h"
#include "views/Button.h"

#include <algorithm>
#include <functional>

namespace zt {

namespace {

// How far one wheel notch moves a list: about a row and a half.
constexpr double kPointsPerNotch = 60;

DrawerController* openDrawer(ViewController& screen) {
    if (auto* drawer = dynamic_cast<DrawerController*>(&screen); drawer && drawer->openSide() != DrawerSide::None)
        return drawer;
    for (const auto& child : screen.children())
        if (auto* drawer = openDrawer(*child)) return drawer;
    return nullptr;
}

// Whether the user can reach `button` now: shown, enabled, and the view a touch at its centre hits.
bool reachable(Window& window, Button* button) {
    if (!button || !button->isEnabled() || button->isHidden()) return false;
    const Point centre = button->convertPointToWindow({button->bounds().midX(), button->bounds().midY()});
    View* hit = window.hitTestWindow(centre);
    return hit && (hit == button || hit->isDescendantOf(button));
}

// The back control under `view` the user can reach: a navigation bar's, or a button marked as one.
Button* reachableBackButton(Window& window, View& view) {
    if (view.isHidden() || view.alpha() <= 0.01) return nullptr;
    if (auto* bar = dynamic_cast<NavigationBar*>(&view)) return reachable(window, bar->backControl()) ? bar->backControl() : nullptr;
    if (auto* button = dynamic_cast<Button*>(&view); button && button->goesBack()) return reachable(window, button) ? button : nullptr;
    // Front-most first.
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (Button* back = reachableBackButton(window, **it)) return back;
    return nullptr;
}

// Closes what lies over the top screen on the window, front-most first: an alert dialog goes
// without an answer, another view (another application's page come to the front, say) by its own
// back control. False when nothing there can close.
bool closeOverlay(Window& window, const View* screenView) {
    const auto subviews = window.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend() && it->get() != screenView; ++it) {
        if (auto* alert = dynamic_cast<AlertView*>(it->get()); alert && !alert->isHidden()) {
            alert->dismiss();
            return true;
        }
        if (Button* back = reachableBackButton(window, **it)) {
            back->sendActions(ControlEvent::TouchUpInside);
            return true;
        }
    }
    return false;
}

// The way back of the deepest screen on screen under `screen`, itself included, that has one of
// its own (a child laid over its parent's content).
std::function<void()> ownBackAction(const ViewController& screen) {
    const auto& children = screen.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->isOnScreen()) continue;
        if (auto action = ownBackAction(**it)) return action;
    }
    return screen.backAction();
}

}  // namespace

bool scrollUnder(Window& window, Point location, double notches) {
    for (View* view = window.hitTestWindow(location); view; view = view->superview()) {
        auto* scroll = dynamic_cast<ScrollView*>(view);
        if (!scroll || !scroll->isScrollEnabled()) continue;
        const double top = scroll->minimumContentOffset().y, bottom = scroll->maximumContentOffset().y;
        if (bottom <= top) continue;
        Point offset = scroll->contentOffset();
        const double y = std::clamp(offset.y - notches * kPointsPerNotch, top, bottom);
        if (y == offset.y) return true;  // at its end: the outer views stay put too
        offset.y = y;
        scroll->setContentOffset(offset);
        return true;
    }
    return false;
}

bool goBack(ScreenWindow& window) {
    auto root = window.rootViewController();
    if (!root) return false;
    ViewController* top = root.get();
    while (top->presentedViewController()) top = top->presentedViewController().get();
    if (closeOverlay(window, top->isViewLoaded() ? top->view().get() : nullptr)) return true;
    if (DrawerController* drawer = openDrawer(*top)) {
        drawer->closeDrawer(true);
        return true;
    }
    if (auto action = ownBackAction(*top)) {
        action();
        return true;
    }
    if (top->isViewLoaded()) {
        if (Button* back = reachableBackButton(window, *top->view())) {
            back->sendActions(ControlEvent::TouchUpInside);
            return true;
        }
    }
    if (top != root.get()) {
        top->dismiss(true);
        return true;
    }
    return false;
}

HostCommands screenHostCommands(const std::shared_ptr<ScreenWindow>& window) {
    std::weak_ptr<ScreenWindow> weak = window;
    HostCommands commands;
    commands.scroll = [weak](Point location, double notches) {
        auto w = weak.lock();
        return w && scrollUnder(*w, location, notches);
    };
    commands.back = [weak] {
        if (auto w = weak.lock()) goBack(*w);
    };
    return commands;
}

}  // namespace zt
