#pragma once
// Conveniences of views: views from interface files, the screen that shows a view, a picture of
// it, the application window, toasts and spinner overlays, a small spinner, and the screen size.

#include "graphics/Image.h"
#include "screens/Overlay.h"
#include "signals/Signal.h"
#include "signals/SignalOperators.h"
#include "views/Label.h"
#include "views/View.h"
#include "views/Window.h"

#include <memory>
#include <string>

namespace zt {

class ViewController;

// The view of the interface file `name` in the variant of the current screen class: a view file is
// registered as an initial screen whose view is the file's view; the view is kept and the screen
// let go. Throws InterfaceFileError when the file is not registered.
std::shared_ptr<View> loadFromNib(const std::string& name);

// Gives a label outlet its font and colour when the interface file connected it.
inline void styleOutlet(const std::shared_ptr<Label>& label, const Font& font, const Color& color) {
    if (!label) return;
    label->setFont(font);
    label->setTextColor(color);
}

// The first screen met walking up from the view's superview; none when there is none.
ViewController* viewController(const View& view);
// A picture of the view at the device's scale.
std::shared_ptr<Image> captureView(View& view);
// The application window: the second of the application's windows when there are several, else
// the first; none before any window exists.
std::shared_ptr<Window> getWindow();

// A text toast over `view` for 2 seconds (a toast already there takes the message, a spinner stays
// as it is); the view takes no touches meanwhile.
void alertMessage(View& view, const std::string& message);
// A text toast on the application window for 2 seconds; touches pass through to the screens. A
// toast already there takes the new message (a loading hub stays as it is); an empty message shows
// nothing and only hides such a toast after 2 seconds.
void alertMessageOnWindow(const std::string& message);

// The loading hub: a spinner over the content of the application window's front screen, blocking
// the content's touches but never the navigation bar's, so back still leaves the screen (the hub
// leaves with it; the work goes on). Returns the hub shown: none without a window.
std::shared_ptr<Overlay> showLoadingHubOnWindow();
// Hides `hub`, and no other overlay (nothing when it has gone).
void hideHubOnWindow(const std::shared_ptr<Overlay>& hub);
// What hides `hub` alone, as hideHubOnWindow does: the end of a wait that showed it (PageAnswerWait).
std::function<void()> hubHider(std::shared_ptr<Overlay> hub);
// `work` with the loading hub shown from its subscription until it ends (error or completion) or
// its subscription is disposed. Subscribe on the main thread.
template <class T>
Signal<T> withLoadingHubOnWindow(const Signal<T>& work);
// A spinner overlay over `view`, blocking its touches; returns it.
std::shared_ptr<Overlay> showLoadingHubOnView(View& view);
// Hides every overlay over `view`.
void hideHubForView(View& view);

// A small grey spinner of 32 x 32 points, centred across `view`, 150 points above its bottom.
void showSmallLoading(View& view);
// Stops every spinner directly in `view` (they hide and stay).
void hideSmallLoading(View& view);

// The main screen in points, in portrait order (width the shorter side).
Size screenSize();

// How long a full-screen view takes to turn to landscape.
inline constexpr Duration kLandscapeTurnDuration = std::chrono::milliseconds(300);
// Turns a full-screen portrait view a quarter turn, animated over `duration`, and gives it the
// landscape bounds (the longer side across) at once, so that its content lays out in landscape.
void turnToLandscape(View& view, Duration duration = kLandscapeTurnDuration);

template <class T>
Signal<T> withLoadingHubOnWindow(const Signal<T>& work) {
    return Signal<T>::create([work](const SubscriberPtr<T>& out) -> DisposablePtr {
        auto hub = showLoadingHubOnWindow();
        auto subscription = work.doEnded([hub] { hideHubOnWindow(hub); }).subscribeWith(out);
        return Disposable::make([subscription, hub] {
            subscription->dispose();
            hideHubOnWindow(hub);
        });
    });
}

}  // namespace zt
