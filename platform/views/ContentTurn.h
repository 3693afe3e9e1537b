#pragma once
// Which way a window's content is turned for the one holding the phone: a screen shown in landscape
// turns its full-screen view a quarter. The desktop host turns its picture by it, and what floats
// over the content (a toast) is drawn the same way.

namespace zt {

class View;
class Window;

// The turn of the front-most view that covers the window (under `below`, when given, one of the
// window's own views): a quarter clockwise (1) or anticlockwise (-1); 0 when upright. The keyboard
// and views that let the touches through (a toast) float over the content and have no say.
int contentTurn(Window& window, const View* below = nullptr);

}  // namespace zt
