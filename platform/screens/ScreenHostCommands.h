#pragma once
// The desktop host's wheel and back keys for a window of screens: the wheel scrolls the scroll
// view under the pointer, and back closes a dialog or the side drawer, presses the back button of
// the top navigation bar, or dismisses the screen presented on top.

#include "views/HostCommands.h"

#include <memory>

namespace zt {

class ScreenWindow;
class Window;

// Scrolls the innermost scroll view under `location` that can move vertically, `notches` wheel
// notches; false when there is none.
bool scrollUnder(Window& window, Point location, double notches);
// One step back, as the phone's back key: an alert dialog over the screens closes without an
// answer, a view laid over them is closed by its own back control, then an open drawer closes,
// then a screen laid over part of the top screen goes back its own way (ViewController::
// backAction), then the top screen's back control is pressed or a presented screen dismissed;
// false when there is nothing to go back from.
bool goBack(ScreenWindow& window);

HostCommands screenHostCommands(const std::shared_ptr<ScreenWindow>& window);

}  // namespace zt
