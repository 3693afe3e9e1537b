#pragma once
// A finger for a window: taps, drags, flicks, long presses and pinches sent through the window's
// touch routing as a person's hand would send them, frame by frame over the main queue's clock (a
// test clock when one is installed, the real run loop otherwise), and typing into the focused
// field. Tests drive screens with it, and so does the headless tour.

#include "foundation/Clock.h"
#include "graphics/Geometry.h"

#include <string_view>

namespace zt {

class View;
class Window;

class TouchSynthesizer {
public:
    explicit TouchSynthesizer(Window& window) : window_(window) {}

    // Down and up at one place, a short moment apart.
    void tap(Point location);
    // At the centre of `view`, in window coordinates.
    void tap(const View& view);
    // Down at `from`, along a straight path to `to` over `seconds` (easing in and out), then a rest
    // before lifting, so the release carries no speed.
    void drag(Point from, Point to, double seconds = 0.3);
    // A quick stroke that lifts while still moving fast (what makes content coast).
    void flick(Point from, Point to);
    void longPress(Point location, double seconds = 0.8);
    // Two fingers on a horizontal line through `centre`, spreading (or closing) from `fromSpan`
    // apart to `toSpan` apart.
    void pinch(Point centre, double fromSpan, double toSpan);
    // The mouse wheel turned `notches` with the pointer at `location` (positive: away from the
    // user), as the desktop host takes it: the scroll view under the pointer scrolls, or a view
    // that takes pinches (a chart) is pinched. Never a touch elsewhere.
    void wheel(Point location, double notches);
    // Types `text` into the first responder, one character at a time.
    void type(std::string_view text);
    // Pastes `text` into the first responder: one insertion of the whole text, as a paste sends it.
    void paste(std::string_view text);
    // Lets time pass until animations, scrolling and page slides have come to rest.
    void settle();
    // Lets `seconds` pass on the main queue's clock.
    void wait(double seconds);

    static Point centreOf(const View& view);
    // Whether anything under `root` still moves: an animation, a scroll or a page slide.
    static bool isMoving(View& root);
    static constexpr double kFrameSeconds = 1.0 / 60;

private:
    // Moves finger `id` from `from` to `to` in frames over `seconds`; eased paths start and stop
    // gently, straight ones keep one speed.
    void stroke(int id, Point from, Point to, double seconds, bool eased);
    void down(int id, Point p);
    void move(int id, Point p);
    void up(int id, Point p);
    void pass(Duration d);

    Window& window_;
};

}  // namespace zt
