/*
 * Implements the concrete recognizers, each overriding the touch hooks and driving the base state
 * machine through setState. The base class adds new touches to touches() before touchesBegan and
 * keeps lifted ones until the window forgets them, so most hooks count only fingers whose phase is
 * neither Ended nor Cancelled. Tap and long press record each touch's start in starts_, fail on
 * movement beyond a limit, and keep one main-queue timer that reset and the destructor invalidate.
 * Pan keeps a window-space start point and a short history of centroid samples. Pinch compares the
 * spread of two fingers with a reference distance, and swipe compares the centroid with its start
 * within a time limit.
 */
#include "views/Gestures.h"

#include "foundation/DispatchTimer.h"
#include "views/View.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {
bool allLifted(const TouchSet& tracked) {
    return std::all_of(tracked.begin(), tracked.end(), [](auto& t) {
        // Also true for an empty set.
        return t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled;
    });
}

bool movedBeyond(const std::map<const Touch*, Point>& starts, const TouchSet& touches, double limit) {
    for (auto& t : touches) {
        auto it = starts.find(t.get());
        // Touches with no recorded start never count; the test is strict, so moving exactly the
        // limit still passes.
        if (it != starts.end() && it->second.distanceTo(t->location) > limit) return true;
    }
    return false;
}

// Runs `block` on the recognizer after `delay` unless the returned timer is invalidated first.
template <class R, class F>
std::shared_ptr<DispatchTimer> after(R* recognizer, Duration delay, F block) {
    // The timer holds only a weak reference, so a pending timer does not keep the recognizer alive
    // and a destroyed one gets no callback.
    std::weak_ptr<GestureRecognizer> weak = recognizer->weak_from_this();
    return DispatchTimer::scheduleOnMain(delay, false, [weak, block] {
        if (auto r = weak.lock()) block(static_cast<R&>(*r));
    });
}
}  // namespace

// ---- tap

TapGestureRecognizer::~TapGestureRecognizer() { stopTimer(); }

void TapGestureRecognizer::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches) {
    // A finger landing stops the wait for the next tap, so a tap within the interval continues the
    // count.
    stopTimer();
    for (auto& t : touches) starts_[t.get()] = t->location;
    int down = 0;
    for (auto& t : this->touches())
        if (t->phase != TouchPhase::Ended && t->phase != TouchPhase::Cancelled) ++down;
    // fingersThisTap_ is the most fingers down at once during this tap; with two required, fingers
    // landing one after another still reach 2.
    fingersThisTap_ = std::max(fingersThisTap_, down);
    if (fingersThisTap_ > touchesRequired_) setState(State::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches) {
    if (movedBeyond(starts_, touches, kAllowableMovement)) setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches) {
    if (movedBeyond(starts_, touches, kAllowableMovement)) return setState(State::Failed);
    // The tap completes only once every tracked touch is Ended or Cancelled.
    if (!allLifted(this->touches())) return;
    // E.g. two fingers required but only one went down: the gesture fails.
    if (fingersThisTap_ != touchesRequired_) return setState(State::Failed);
    fingersThisTap_ = 0;
    // Per-tap counters restart, so the next tap is measured afresh.
    starts_.clear();
    // For a double tap, the first tap brings taps_ to 1, which is below 2, so the timer below
    // starts.
    if (++taps_ >= tapsRequired_) return setState(State::Recognized);
    // Wait for the next tap.
    timer_ = after(this, kMaxTapInterval, [](TapGestureRecognizer& r) {
        // Still Possible when the interval runs out means no further tap came, so the gesture
        // fails.
        if (r.state() == State::Possible) r.setState(State::Failed);
    });
}

void TapGestureRecognizer::reset() {
    stopTimer();
    taps_ = 0;
    fingersThisTap_ = 0;
    starts_.clear();
}

// ---- long press

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopTimer(); }

void LongPressGestureRecognizer::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches) {
    for (auto& t : touches) starts_[t.get()] = t->location;
    // Counts every tracked touch, lifted ones included.
    int count = numberOfTouches();
    // Once the gesture has begun, extra fingers neither fail it nor restart the timer.
    if (state() != State::Possible) return;
    if (count > touchesRequired_) {
        stopTimer();
        return setState(State::Failed);
    }
    // The timer starts only at exactly the required count; with two required, one finger just
    // waits.
    if (count == touchesRequired_) {
        timer_ = after(this, minimumDuration_, [](LongPressGestureRecognizer& r) {
            // The guard keeps a late firing from beginning a gesture that has failed or already
            // begun.
            if (r.state() == State::Possible) r.setState(State::Began);
        });
    }
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches) {
    if (state() == State::Possible) {
        if (movedBeyond(starts_, touches, allowableMovement_)) {
            stopTimer();
            setState(State::Failed);
        }
    } else if (isActive()) {
        // After Began, every move reports Changed, whatever the distance.
        setState(State::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&) {
    stopTimer();
    // Any finger lifting ends an active press; lifting before the timer fires fails it.
    if (isActive()) setState(State::Ended);
    else if (state() == State::Possible) setState(State::Failed);
}

void LongPressGestureRecognizer::reset() {
    stopTimer();
    starts_.clear();
}

// ---- pan

void PanGestureRecognizer::setAllowedAxes(unsigned axes) {
    // A fixed mask is wrapped in a function, so allowedAxes() has a single path.
    axes_ = [axes] { return axes; };
}

unsigned PanGestureRecognizer::axisOf(Point t) {
    if (t.x == 0 && t.y == 0) return PanAxis::None;
    // E.g. (5,2) is Horizontal; (3,-3) has equal magnitudes, so it is Vertical.
    return std::abs(t.x) > std::abs(t.y) ? PanAxis::Horizontal : PanAxis::Vertical;
}

Point PanGestureRecognizer::centroid() const {
    Point sum;
    int n = 0;
    for (auto& t : touches()) {
        if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled) continue;
        sum = sum + t->location;
        ++n;
    }
    // With no finger down it returns start_, which makes the translation zero.
    return n ? sum * (1.0 / n) : start_;
}

// Window vectors turned into the view's directions (translation and velocity are differences, so
// only the linear part of the conversion applies).
Point PanGestureRecognizer::toView(Point v, const View* view) const {
    if (!view) return v;
    Point o = view->convertPointFromWindow({0, 0});
    // Subtracting the converted origin drops the offset. E.g. for an unscaled view at window
    // (100,50), (10,0) maps to (-90,-50), the origin maps to (-100,-50), and the result is (10,0).
    return view->convertPointFromWindow(v) - o;
}

Point PanGestureRecognizer::translationInView(const View* view) const {
    if (state() == State::Possible && touches().empty()) return {};
    return toView(centroid() - start_, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    Point windowVector = translation;
    if (view) windowVector = view->convertPointToWindow(translation) - view->convertPointToWindow({0, 0});
    // After this, the next translation reports `translation` plus any movement since the call;
    // passing zero restarts the count.
    start_ = centroid() - windowVector;
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
    if (samples_.size() < 2) return {};
    auto& [t0, p0] = samples_.front();
    auto& [t1, p1] = samples_.back();
    double dt = std::chrono::duration<double>(t1 - t0).count();
    // Two samples with the same time give zero instead of dividing by zero.
    if (dt <= 0) return {};
    // E.g. samples 40 points apart over 0.02 s give 2000 points per second.
    return toView((p1 - p0) * (1 / dt), view);
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches) {
    int down = 0;
    for (auto& t : this->touches())
        if (t->phase != TouchPhase::Ended && t->phase != TouchPhase::Cancelled) ++down;
    if (down > maxTouches_) {
        // Too many fingers end a pan in progress (not Cancelled); a pan that has not begun fails.
        if (isActive()) return setState(State::Ended);
        return setState(State::Failed);
    }
    // Every finger down is new, so a fresh gesture starts at the centroid.
    if (down == static_cast<int>(touches.size())) {
        start_ = centroid();
    } else {
        // Another finger joined: move the start with the centroid so the translation does not jump.
        Point sum;
        int n = 0;
        for (auto& t : this->touches()) {
            bool isNew = std::find(touches.begin(), touches.end(), t) != touches.end();
            if (isNew || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled) continue;
            sum = sum + t->location;
            ++n;
        }
        // start_ moves as far as the centroid jumped. E.g. one finger at (0,0) with start_
        // (-20,0); a second lands at (10,0), the centroid goes to (5,0), start_ becomes (-15,0),
        // and the translation stays (20,0).
        if (n > 0) start_ = start_ + (centroid() - sum * (1.0 / n));
    }
    // The history restarts, so velocity is not measured across the jump.
    samples_.clear();
    samples_.emplace_back(Clock::now(), centroid());
}

void PanGestureRecognizer::touchesMoved(const TouchSet&) {
    TimePoint now = Clock::now();
    Point c = centroid();
    samples_.emplace_back(now, c);
    while (samples_.size() > 2 && now - samples_.front().first > std::chrono::milliseconds(50)) samples_.pop_front();
    if (state() == State::Possible) {
        // The axes are asked only here, once the centroid is 10 points from the start. A move
        // along an axis that is not allowed fails the pan.
        if (numberOfTouches() >= minTouches_ && c.distanceTo(start_) >= kHysteresis)
            setState(axisOf(c - start_) & allowedAxes() ? State::Began : State::Failed);
    } else if (isActive()) {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches) {
    int remaining = 0;
    Point sumAll, sumLeft;
    for (auto& t : this->touches()) {
        bool lifting = std::find(touches.begin(), touches.end(), t) != touches.end();
        // sumAll covers the fingers down before this delivery, including those lifting now;
        // sumLeft covers only those staying.
        if (!lifting && (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled)) continue;
        sumAll = sumAll + t->location;
        if (!lifting) {
            sumLeft = sumLeft + t->location;
            ++remaining;
        }
    }
    if (isActive()) {
        if (remaining < minTouches_) return setState(State::Ended);
        // A finger lifted but the pan goes on: keep the translation continuous.
        int all = remaining + static_cast<int>(touches.size());
        // E.g. fingers at (0,0) and (10,0) with the second lifting: the centroid goes from (5,0)
        // to (0,0), so start_ shifts by (-5,0).
        start_ = start_ + (sumLeft * (1.0 / remaining) - sumAll * (1.0 / all));
    } else if (state() == State::Possible && remaining == 0) {
        // A pan that has not begun fails only when its last finger lifts.
        setState(State::Failed);
    }
}

void PanGestureRecognizer::reset() {
    samples_.clear();
    start_ = {};
}

// ---- pinch

double PinchGestureRecognizer::distance() const {
    std::vector<Point> down;
    for (auto& t : touches())
        if (t->phase != TouchPhase::Ended && t->phase != TouchPhase::Cancelled) down.push_back(t->location);
    // Only the first two fingers down are measured; fewer than two give 0, which touchesMoved
    // treats as no reading.
    return down.size() >= 2 ? down[0].distanceTo(down[1]) : 0;
}

void PinchGestureRecognizer::setScale(double scale) {
    scaleAtReference_ = scale;
    scale_ = scale;
    double d = distance();
    // With fewer than two fingers down, the old reference distance is kept.
    if (d > 0) referenceDistance_ = d;
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&) {
    // The reference is taken when the second finger lands; a gesture that has already begun keeps
    // its reference.
    if (numberOfTouches() == 2 && state() == State::Possible) {
        referenceDistance_ = distance();
        scaleAtReference_ = 1;
        scale_ = 1;
    }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&) {
    double d = distance();
    if (d <= 0 || referenceDistance_ <= 0) return;
    if (state() == State::Possible) {
        // Changes under 3 points leave the gesture Possible.
        if (std::abs(d - referenceDistance_) < kHysteresis) return;
        // E.g. a reference of 100, a distance of 150 and scaleAtReference_ 1 give a scale of 1.5.
        scale_ = scaleAtReference_ * d / referenceDistance_;
        setState(State::Began);
    } else if (isActive()) {
        scale_ = scaleAtReference_ * d / referenceDistance_;
        setState(State::Changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet&) {
    if (isActive()) setState(State::Ended);
    else if (state() == State::Possible && allLifted(touches())) setState(State::Failed);
}

void PinchGestureRecognizer::reset() {
    scale_ = 1;
    scaleAtReference_ = 1;
    referenceDistance_ = 0;
}

// ---- swipe

void SwipeGestureRecognizer::touchesBegan(const TouchSet&) {
    // Each finger landing recomputes the start centroid and restarts the clock.
    if (numberOfTouches() > touchesRequired_) return setState(State::Failed);
    Point sum;
    for (auto& t : touches()) sum = sum + t->location;
    start_ = sum * (1.0 / numberOfTouches());
    startTime_ = Clock::now();
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet&) {
    if (state() != State::Possible) return;
    // The 0.5 s limit is checked only on moves.
    if (Clock::now() - startTime_ > kMaximumDuration) return setState(State::Failed);
    // Nothing is decided until exactly the required number of touches is tracked.
    if (numberOfTouches() != touchesRequired_) return;
    Point sum;
    for (auto& t : touches()) sum = sum + t->location;
    Point d = sum * (1.0 / numberOfTouches()) - start_;
    double ax = std::abs(d.x), ay = std::abs(d.y);
    if (std::max(ax, ay) < kMinimumDistance) return;
    // Ties go horizontal.
    unsigned dir = ax >= ay ? (d.x > 0 ? Right : Left) : (d.y > 0 ? Down : Up);
    double along = std::max(ax, ay), across = std::min(ax, ay);
    // E.g. d = (60,20) gives Right with 20 < 30, recognized if Right is allowed; d = (60,35)
    // fails, since 35 >= 30.
    if ((direction_ & dir) && across < along / 2) setState(State::Recognized);
    else setState(State::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet&) {
    // Lifting before recognition fails the gesture.
    if (state() == State::Possible) setState(State::Failed);
}

void SwipeGestureRecognizer::reset() {}

}  // namespace zt
