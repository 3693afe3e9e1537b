#include "screens/TouchSynthesizer.h"

#include "foundation/MainLoop.h"
#include "foundation/TimerScheduler.h"
#include "screens/PageViewController.h"
#include "screens/ScreenHostCommands.h"
#include "screens/ScrollView.h"
#include "views/AnimationFrame.h"
#include "views/Animator.h"
#include "views/HostCommands.h"
#include "views/TextInput.h"
#include "views/Window.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zt {

namespace {

constexpr double kTapSeconds = 0.06;
constexpr double kRestSeconds = 0.1;
constexpr double kFlickSeconds = 0.08;

Duration toDuration(double seconds) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

// A scroll view scrolling or a page container sliding a page in (its slide runs on a timer of its
// own, not on the animator).
bool anythingSliding(View& view) {
    if (auto* scroll = dynamic_cast<ScrollView*>(&view); scroll && scroll->isInMotion()) return true;
    if (auto* screen = dynamic_cast<ScreenView*>(&view))
        if (auto* pager = dynamic_cast<PageViewController*>(screen->owner()); pager && pager->isTransitioning()) return true;
    for (auto& sub : view.subviews())
        if (anythingSliding(*sub)) return true;
    return false;
}

}  // namespace

bool TouchSynthesizer::isMoving(View& root) { return Animator::shared().isAnimating() || anythingSliding(root); }

Point TouchSynthesizer::centreOf(const View& view) { return view.convertPointToWindow(view.bounds().center()); }

void TouchSynthesizer::pass(Duration d) {
    if (Clock::isVirtual()) {
        // What a test clock's advance does: fire what falls due, running the main queue after each.
        auto target = TimerScheduler::shared().virtualNow() + d;
        MainLoop::shared().drain();
        TimerScheduler::shared().advanceVirtual(target, [] { MainLoop::shared().drain(); });
        MainLoop::shared().drain();
    } else {
        MainLoop::shared().runUntil([] { return false; }, d);
    }
}

void TouchSynthesizer::wait(double seconds) { pass(toDuration(seconds)); }

void TouchSynthesizer::down(int id, Point p) {
    // The finger sees the screen as last laid out.
    window_.layoutIfNeeded();
    window_.sendTouch(TouchPhase::Began, id, p);
}

void TouchSynthesizer::move(int id, Point p) { window_.sendTouch(TouchPhase::Moved, id, p); }

void TouchSynthesizer::up(int id, Point p) { window_.sendTouch(TouchPhase::Ended, id, p); }

void TouchSynthesizer::stroke(int id, Point from, Point to, double seconds, bool eased) {
    const int frames = std::max(2, static_cast<int>(std::lround(seconds / kFrameSeconds)));
    for (int i = 1; i <= frames; ++i) {
        pass(kAnimationFrame);
        double t = static_cast<double>(i) / frames;
        double e = eased ? t * t * (3 - 2 * t) : t;
        move(id, from + (to - from) * e);
    }
}

void TouchSynthesizer::tap(Point location) {
    down(1, location);
    wait(kTapSeconds);
    up(1, location);
    MainLoop::shared().drain();
}

void TouchSynthesizer::tap(const View& view) {
    window_.layoutIfNeeded();
    tap(centreOf(view));
}

void TouchSynthesizer::drag(Point from, Point to, double seconds) {
    down(1, from);
    stroke(1, from, to, seconds, true);
    // Resting before the lift leaves the pan no speed to carry on with.
    wait(kRestSeconds);
    move(1, to);
    up(1, to);
    MainLoop::shared().drain();
}

void TouchSynthesizer::flick(Point from, Point to) {
    down(1, from);
    stroke(1, from, to, kFlickSeconds, false);
    up(1, to);
    MainLoop::shared().drain();
}

void TouchSynthesizer::longPress(Point location, double seconds) {
    down(1, location);
    wait(seconds);
    up(1, location);
    MainLoop::shared().drain();
}

void TouchSynthesizer::pinch(Point centre, double fromSpan, double toSpan) {
    auto at = [centre](double span, int side) { return Point{centre.x + side * span / 2, centre.y}; };
    down(1, at(fromSpan, -1));
    window_.sendTouches(TouchPhase::Began, {{2, at(fromSpan, 1)}});
    const int frames = 18;
    for (int i = 1; i <= frames; ++i) {
        pass(kAnimationFrame);
        double span = fromSpan + (toSpan - fromSpan) * i / frames;
        window_.sendTouches(TouchPhase::Moved, {{1, at(span, -1)}, {2, at(span, 1)}});
    }
    wait(kRestSeconds);
    window_.sendTouches(TouchPhase::Ended, {{1, at(toSpan, -1)}, {2, at(toSpan, 1)}});
    MainLoop::shared().drain();
}

void TouchSynthesizer::wheel(Point location, double notches) {
    // As the desktop host maps it: a pinch over a view that takes pinches, else a scroll.
    if (wheelPinchesAt(window_, location)) {
        pinch(location, kWheelPinchSpread, kWheelPinchSpread * std::pow(kWheelPinchStep, notches));
        return;
    }
    scrollUnder(window_, location, notches);
    MainLoop::shared().drain();
}

void TouchSynthesizer::paste(std::string_view text) {
    window_.insertText(std::string(text));
    MainLoop::shared().drain();
}

void TouchSynthesizer::type(std::string_view text) {
    // One key (one UTF-8 character) at a time, as a keyboard sends them.
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        n = std::min(n, text.size() - i);
        window_.insertText(std::string(text.substr(i, n)));
        MainLoop::shared().drain();
        i += n;
    }
}

void TouchSynthesizer::settle() {
    // Long enough for any pending tap to give up waiting for a second one and for page slides;
    // then on until nothing moves, within a bound.
    constexpr double kAtLeast = 0.4, kAtMost = 6;
    double elapsed = 0;
    int stillFrames = 0;
    while (elapsed < kAtMost) {
        pass(kAnimationFrame);
        elapsed += kFrameSeconds;
        window_.layoutIfNeeded();
        bool still = !isMoving(window_);
        stillFrames = still ? stillFrames + 1 : 0;
        if (elapsed >= kAtLeast && stillFrames >= 3) break;
    }
    MainLoop::shared().drain();
}

}  // namespace zt
