#pragma once
// Drives a window as a finger would (taps, drags, flicks, long presses, pinches, typing, pastes), over the
// test clock when one is installed and the main run loop otherwise. A thin face over the
// platform's touch synthesizer, which the headless tour uses too.

#include "screens/TouchSynthesizer.h"
#include "views/Window.h"

#include <string_view>

namespace zt::test {

class TouchDriver {
public:
    explicit TouchDriver(Window& window) : finger_(window) {}

    void tap(Point location) { finger_.tap(location); }
    // At the view's centre, in window coordinates.
    void tap(const View& view) { finger_.tap(view); }
    // Ends at rest: the content stays where the finger left it.
    void drag(Point from, Point to, double seconds = 0.3) { finger_.drag(from, to, seconds); }
    // Lifts while moving fast: the content coasts on.
    void flick(Point from, Point to) { finger_.flick(from, to); }
    void longPress(Point location, double seconds = 0.8) { finger_.longPress(location, seconds); }
    void pinch(Point centre, double fromSpan, double toSpan) { finger_.pinch(centre, fromSpan, toSpan); }
    // The mouse wheel, as the desktop host takes it (positive `dy`: away from the user).
    void wheel(Point location, double dy) { finger_.wheel(location, dy); }
    // Into the focused field.
    void type(std::string_view text) { finger_.type(text); }
    // Into the focused field at once, as a paste.
    void paste(std::string_view text) { finger_.paste(text); }
    // Until animations, scrolling and page slides have stopped.
    void settle() { finger_.settle(); }
    void wait(double seconds) { finger_.wait(seconds); }

    static Point centreOf(const View& view) { return TouchSynthesizer::centreOf(view); }

private:
    TouchSynthesizer finger_;
};

}  // namespace zt::test
