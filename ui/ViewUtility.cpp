/*
 * Provides view-level conveniences: views taken from interface files, the screen that owns a view,
 * an image of a view, the application window, text toasts, loading overlays, a small spinner, a
 * landscape turn and the portrait screen size. Toasts and hubs are Overlay views. The toast
 * functions reuse a text overlay already on their target and always end with a hide after
 * Overlay::kToastDuration. showLoadingHubOnWindow puts the hub on the front screen's view, found
 * by walking presented screens and containers. The hub it returns is the handle that
 * hideHubOnWindow and hubHider later hide on the main queue.
 */
#include "ViewUtility.h"

#include "ApplicationWindows.h"
#include "FontCustom.h"

#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "screens/TabBarController.h"
#include "screens/ViewController.h"
#include "foundation/DispatchQueue.h"
#include "views/ActivitySpinner.h"
#include "views/DeviceProfile.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <numbers>

namespace zt {

namespace {
// Side of the small spinner, in points.
constexpr double kSmallLoadingSize = 32;
// Distance from the view's bottom edge to the spinner's top edge.
constexpr double kSmallLoadingBottomGap = 150;
}  // namespace

// The instantiated screen is released on return; the view outlives it only through the returned
// pointer.
std::shared_ptr<View> loadFromNib(const std::string& name) {
    auto screen = InterfaceFiles::instantiateInitial(name);
    return screen->view();
}

// The walk starts at the superview, so a ScreenView passed in is never matched against itself.
ViewController* viewController(const View& view) {
    for (const View* ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
        // A view from loadFromNib has outlived its screen: look further up.
        if (auto* screenView = dynamic_cast<const ScreenView*>(ancestor); screenView && screenView->owner())
            return screenView->owner();
    }
    return nullptr;
}

std::shared_ptr<Image> captureView(View& view) {
    double scale = DeviceProfile::current().scale;
    auto size = view.bounds().size;
    // Pixel sides are rounded up and kept at least 1. For example, 100.3 points at scale 2 gives
    // ceil(200.6) = 201 pixels, and a zero-width view still gets a 1-pixel surface.
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, static_cast<int>(std::ceil(size.width * scale))),
                                               std::max(1, static_cast<int>(std::ceil(size.height * scale))));
    {
        // The bitmap takes its own reference, so the surface outlives the block in which the
        // bitmap and context are destroyed before the flush.
        Bitmap bitmap(cairo_surface_reference(surface), scale);
        GraphicsContext ctx(bitmap);
        ctx.scale(scale, scale);
        // render() draws in the superview's coordinates: move the view's frame to the origin.
        auto frame = view.frame();
        ctx.translate(-frame.origin.x, -frame.origin.y);
        // Layout runs first, so the drawing shows the current layout rather than a stale one.
        view.layoutIfNeeded();
        view.render(ctx);
    }
    // Pending cairo drawing is flushed into the pixel data before the image is made from it.
    cairo_surface_flush(surface);
    return Image::fromSurface(surface, scale);
}

std::shared_ptr<Window> getWindow() {
    auto windows = applicationWindows();
    if (windows.empty()) return nullptr;
    // With one window the first is used; with two or more, always the one at index 1.
    return windows.size() > 1 ? windows[1] : windows[0];
}

void alertMessage(View& view, const std::string& message) {
    auto overlay = Overlay::find(view, Overlay::Mode::Text);
    // An empty message shows nothing; it only leads to the hide below for a text overlay that is
    // already there.
    if (!message.empty()) {
        if (!overlay) overlay = Overlay::show(view, Overlay::Mode::Text);
        overlay->setMode(Overlay::Mode::Text);
        overlay->label().setText(message);
        overlay->label().setFont(S7Font());
        overlay->label().setNumberOfLines(1);
        overlay->setBlocksTouches(true);
    }
    // Reached for new and existing toasts alike, so each call restarts the hide after
    // Overlay::kToastDuration.
    if (overlay) overlay->hide(Overlay::kToastDuration);
}

void alertMessageOnWindow(const std::string& message) {
    auto window = getWindow();
    if (!window) return;
    auto overlay = Overlay::find(*window, Overlay::Mode::Text);
    if (!message.empty()) {
        if (!overlay) overlay = Overlay::show(*window, Overlay::Mode::Text);
        // Unlike alertMessage, touches pass through to the screens.
        overlay->setBlocksTouches(false);
        overlay->followContentTurn();
        // The message goes in the detail label, with unlimited lines so it wraps, and the main
        // label is emptied so an earlier title does not stay.
        overlay->label().setText("");
        overlay->detailLabel().setText(message);
        overlay->detailLabel().setNumberOfLines(0);
        overlay->detailLabel().setFont(S7Font());
    }
    if (overlay) overlay->hide(Overlay::kToastDuration);
}

namespace {

// The screen whose content is in front on the window: what is presented last, down through the
// containers to the screen they show.
ViewController* frontScreen(ScreenWindow& window) {
    ViewController* screen = window.rootViewController().get();
    while (screen) {
        ViewController* next = nullptr;
        // A presented screen wins over a container's child. For example, a tab controller
        // presenting a modal leads to the modal, while a selected tab holding a navigation
        // controller leads on to that navigation controller's top screen.
        if (screen->presentedViewController()) next = screen->presentedViewController().get();
        else if (auto* navigation = dynamic_cast<NavigationController*>(screen)) next = navigation->topViewController();
        else if (auto* tabs = dynamic_cast<TabBarController*>(screen)) next = tabs->selectedViewController();
        else if (auto* drawer = dynamic_cast<DrawerController*>(screen)) next = drawer->centerViewController().get();
        // Stops at a screen that is not a container or a container with no child, and returns the
        // last screen reached.
        if (!next) break;
        screen = next;
    }
    return screen;
}

}  // namespace

std::shared_ptr<Overlay> showLoadingHubOnWindow() {
    auto window = getWindow();
    if (!window) return nullptr;
    // Over the front screen's own view: the navigation bar stays out of it, and a screen that
    // leaves takes its hub along.
    View* host = window.get();
    // Only a ScreenWindow has screens to search; any other window, or a front screen whose view is
    // not loaded or not in this window, leaves the hub over the whole window.
    if (auto* screens = dynamic_cast<ScreenWindow*>(window.get()))
        if (auto* screen = frontScreen(*screens); screen && screen->isViewLoaded() && screen->view()->window() == window.get())
            host = screen->view().get();
    auto hub = Overlay::show(*host, Overlay::Mode::Progress);
    hub->setBlocksTouches(true);
    return hub;
}

void hideHubOnWindow(const std::shared_ptr<Overlay>& hub) {
    if (!hub) return;
    // Hiding runs on the main queue, so a background completion can call this; the captured
    // pointer keeps the overlay alive until then.
    runOnMain([hub] { hub->hide(); });
}

std::function<void()> hubHider(std::shared_ptr<Overlay> hub) {
    // Each call of the returned function hides the same hub and no other overlay.
    return [hub = std::move(hub)] { hideHubOnWindow(hub); };
}

std::shared_ptr<Overlay> showLoadingHubOnView(View& view) {
    auto overlay = Overlay::show(view, Overlay::Mode::Progress);
    overlay->setBlocksTouches(true);
    return overlay;
}

void hideHubForView(View& view) {
    // Overlays are collected first, so that hiding, which may change the subview list, does not
    // touch the list being walked.
    std::vector<std::shared_ptr<Overlay>> overlays;
    for (const auto& subview : view.subviews()) {
        if (auto overlay = std::dynamic_pointer_cast<Overlay>(subview)) overlays.push_back(overlay);
    }
    for (auto& overlay : overlays) overlay->hide();
}

void showSmallLoading(View& view) {
    auto spinner = std::make_shared<ActivitySpinner>(ActivitySpinner::Style::Gray);
    auto frame = view.frame();
    // Centred across the frame's width and placed a fixed gap above its bottom. For example, a 375
    // x 667 view puts the spinner at x 171.5, y 517.
    spinner->setFrame({(frame.width() - kSmallLoadingSize) / 2, frame.height() - kSmallLoadingBottomGap, kSmallLoadingSize,
                       kSmallLoadingSize});
    view.addSubview(spinner);
    spinner->startAnimating();
}

void hideSmallLoading(View& view) {
    for (const auto& subview : view.subviews()) {
        // Only direct subviews are checked, and stopped spinners stay in the view.
        if (auto* spinner = dynamic_cast<ActivitySpinner*>(subview.get())) spinner->stopAnimating();
    }
}

void turnToLandscape(View& view, Duration duration) {
    // The size is read before the rotation, so its sides are still in portrait order.
    const Size portrait = view.bounds().size;
    View::animate(duration, [&view] { view.setTransform(AffineTransform::rotation(std::numbers::pi / 2)); });
    // Set outside the animation block, so the landscape bounds apply at once. For example, 375 x
    // 667 becomes 667 x 375.
    view.setBounds({0, 0, std::max(portrait.width, portrait.height), std::min(portrait.width, portrait.height)});
}

Size screenSize() {
    auto size = DeviceProfile::current().screenSize();
    // The sides are ordered whatever the orientation, so 812 x 375 gives 375 x 812.
    return {std::min(size.width, size.height), std::max(size.width, size.height)};
}

}  // namespace zt
