/*
 * Scrolling is movement of the view's bounds origin. A pan, which PanGate lets begin only when
 * scrolling is on and the drag runs along a scrollable axis, drags the offset with rubber banding.
 * On lift, handlePan picks a paging animation, deceleration or rest, and one repeating main-queue
 * timer drives tick until the motion ends. Each offset change goes through applyOffset, which
 * skips no-ops and then tells didChangeOffset, the observers and the delegate. animating_ and
 * decelerating_ share the one timer, and stopMotion clears both, so an explicit offset or a new
 * drag cancels any motion under way.
 */
#include "screens/ScrollView.h"

#include "foundation/DispatchTimer.h"
#include "views/AnimationFrame.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {
// At or below this speed coasting counts as stopped.
constexpr double kStopSpeed = 10;  // points per second
}  // namespace

class ScrollView::PanGate : public GestureRecognizerDelegate {
public:
    explicit PanGate(ScrollView* owner) : owner_(owner) {}
    bool shouldBegin(GestureRecognizer& r) override {
        return owner_->scrollEnabled_ && owner_->panShouldBegin(static_cast<PanGestureRecognizer&>(r).translationInView(owner_));
    }
    ScrollView* owner_;
};

ScrollView::ScrollView() { init(); }
ScrollView::ScrollView(const Rect& frame) : View(frame) { init(); }
ScrollView::~ScrollView() { stopMotion(); }

void ScrollView::init() {
    setClipsToBounds(true);
    gate_ = std::make_shared<PanGate>(this);
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) {
        handlePan(static_cast<PanGestureRecognizer&>(g));
    });
    pan_->setDelegate(gate_);
    // With scrolling off the pan takes no axis at all.
    pan_->setAllowedAxes([this] { return scrollEnabled_ ? panAxes() : unsigned{PanAxis::None}; });
    addGestureRecognizer(pan_);
}

void ScrollView::setContentSize(Size size) {
    // Layout is requested even for the same size, but the offset is clamped and observers told
    // only on a real change.
    const bool changed = size != contentSize_;
    contentSize_ = size;
    setNeedsLayout();
    if (!changed) return;
    keepOffsetInContent();
    contentSizeProperty_.set(size);
}

void ScrollView::keepOffsetInContent() {
    const Point hi = maximumContentOffset();
    // A finger on the content springs it back when it lifts; coasting content springs back as
    // it passes the end; an animation ends at the new end at the furthest.
    if (dragging_) return;
    if (animating_) {
        // A running animation keeps going but ends no further than the new end.
        animTo_ = {std::min(animTo_.x, hi.x), std::min(animTo_.y, hi.y)};
        return;
    }
    if (decelerating_) return;
    const Point offset = contentOffset();
    if (offset.x <= hi.x && offset.y <= hi.y) return;
    // Only pulls a too-far offset back to the end; it never raises an offset below the near end.
    applyOffset({std::min(offset.x, hi.x), std::min(offset.y, hi.y)});
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    inset_ = inset;
    setNeedsLayout();
}

void ScrollView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    pan_->setEnabled(on);
}

Point ScrollView::minimumContentOffset() const { return {-inset_.left, -inset_.top}; }

Point ScrollView::maximumContentOffset() const {
    Point lo = minimumContentOffset();
    // The far end is content plus the far inset minus the view's size, never before the near end:
    // content 300 tall in a 500-tall view with no insets gives max(0, -200) = 0.
    return {std::max(lo.x, contentSize_.width + inset_.right - bounds().width()),
            std::max(lo.y, contentSize_.height + inset_.bottom - bounds().height())};
}

Point ScrollView::clamped(Point p) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

Point ScrollView::rubberBanded(Point p) const {
    Point c = clamped(p);
    if (!bounces_) return c;
    // Beyond the ends the content follows the finger at half speed.
    return {c.x + (p.x - c.x) * 0.5, c.y + (p.y - c.y) * 0.5};
}

bool ScrollView::canScrollHorizontally() const { return contentSize_.width + inset_.left + inset_.right > bounds().width(); }

unsigned ScrollView::scrollableAxes() const {
    unsigned axes = PanAxis::None;
    if (canScrollHorizontally()) axes |= PanAxis::Horizontal;
    if (alwaysBounceVertical_ || contentSize_.height + inset_.top + inset_.bottom > bounds().height()) axes |= PanAxis::Vertical;
    return axes;
}

bool ScrollView::panShouldBegin(Point t) { return (PanGestureRecognizer::axisOf(t) & scrollableAxes()) != 0; }

void ScrollView::removeScrollObserver(ScrollViewDelegate* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template <class F>
void ScrollView::forEachListener(F f) {
    // Iterates a copy so an observer may remove itself during the callback; observers are told
    // before the delegate.
    for (auto* o : std::vector<ScrollViewDelegate*>(observers_)) f(*o);
    if (auto d = delegate_.lock()) f(*d);
}

void ScrollView::notifyDidScroll() {
    forEachListener([this](ScrollViewDelegate& d) { d.scrollViewDidScroll(*this); });
}

void ScrollView::applyOffset(Point offset) {
    // The user cannot move narrow content sideways; the code can (as it can any offset).
    if ((dragging_ || decelerating_) && !canScrollHorizontally()) offset.x = bounds().x();
    if (offset == contentOffset()) return;
    // The bounds origin is the offset, so this shifts every subview.
    setBounds({offset, bounds().size});
    didChangeOffset();
    notifyDidScroll();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // An explicit offset cancels any deceleration or animation under way.
    stopMotion();
    if (!animated) {
        applyOffset(offset);
        return;
    }
    setContentOffset(offset, kScrollAnimation, View::Curve::EaseOut);
}

void ScrollView::setContentOffset(Point offset, Duration duration, View::Curve curve) {
    stopMotion();
    // A zero or negative duration jumps straight to the offset.
    if (duration <= Duration::zero()) {
        applyOffset(offset);
        return;
    }
    animating_ = true;
    animFrom_ = contentOffset();
    animTo_ = offset;
    animStart_ = Clock::now();
    animDuration_ = duration;
    animCurve_ = curve;
    startMotion();
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    using State = GestureRecognizer::State;
    switch (pan.state()) {
        case State::Began:
            stopMotion();
            dragging_ = true;
            panStart_ = contentOffset();
            forEachListener([this](ScrollViewDelegate& d) { d.scrollViewWillBeginDragging(*this); });
            // Falls through so the first Began frame already applies the translation.
            [[fallthrough]];
        case State::Changed: {
            Point t = pan.translationInView(this);
            // The offset moves opposite to the finger: dragging down 30 points from offset 100
            // gives 70.
            applyOffset(rubberBanded({panStart_.x - t.x, panStart_.y - t.y}));
            break;
        }
        case State::Ended:
        case State::Cancelled: {
            dragging_ = false;
            Point v = pan.velocityInView(this);
            // Negated to match the offset's direction, since content moves opposite to the finger.
            velocity_ = {-v.x, -v.y};
            if (!canScrollHorizontally()) velocity_.x = 0;
            if (paging_) {
                // The page nearest the offset, one further in the direction of a flick.
                Size page = bounds().size;
                Point o = contentOffset();
                auto pick = [](double pos, double size, double vel) {
                    if (size <= 0) return pos;
                    double idx = std::round(pos / size);
                    // With pages 320 wide and offset 500: rest rounds 1.56 to page 2 (640); a
                    // velocity over 300 gives floor + 1 = 2; under -300 gives ceil - 1 = 1 (320).
                    if (vel > 300) idx = std::floor(pos / size) + 1;
                    if (vel < -300) idx = std::ceil(pos / size) - 1;
                    return idx * size;
                };
                animating_ = true;
                animFrom_ = o;
                animTo_ = clamped({pick(o.x, page.width, velocity_.x), pick(o.y, page.height, velocity_.y)});
                animStart_ = Clock::now();
                animDuration_ = kScrollAnimation;
                animCurve_ = View::Curve::EaseOut;
            }
            // Motion follows if paging animates, the speed is over kStopSpeed, or the release left
            // the content past an end that must spring back.
            bool moving = animating_ || std::hypot(velocity_.x, velocity_.y) > kStopSpeed || clamped(contentOffset()) != contentOffset();
            forEachListener([this, moving](ScrollViewDelegate& d) { d.scrollViewDidEndDragging(*this, moving); });
            // Paging animates instead, so it never decelerates.
            if (moving && !animating_) decelerating_ = true;
            if (moving) startMotion();
            break;
        }
        default:
            break;
    }
}

void ScrollView::startMotion() {
    lastTick_ = Clock::now();
    if (timer_) return;
    // lastTick_ is reset on every start so the first frame's step is short; only one timer ever
    // runs.
    timer_ = DispatchTimer::scheduleOnMain(kAnimationFrame, true, [this] { tick(); });
}

void ScrollView::stopMotion() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    bool wasDecelerating = decelerating_;
    decelerating_ = false;
    animating_ = false;
    (void)wasDecelerating;
}

void ScrollView::tick() {
    TimePoint now = Clock::now();
    if (animating_) {
        // Fraction of the animation done: 150 ms into 300 gives t 0.5, which EaseOut turns into e
        // 0.75.
        double t = std::min(1.0, inSeconds(now - animStart_) / inSeconds(animDuration_));
        double e = t;
        switch (animCurve_) {
        case View::Curve::Linear: break;
        case View::Curve::EaseOut: e = 1 - (1 - t) * (1 - t); break;
        case View::Curve::EaseIn: e = t * t; break;
        case View::Curve::EaseInOut: e = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); break;
        }
        applyOffset({animFrom_.x + (animTo_.x - animFrom_.x) * e, animFrom_.y + (animTo_.y - animFrom_.y) * e});
        if (t >= 1) {
            // Read before stopMotion clears it: a spring-back after coasting ends with
            // DidEndDecelerating, any other animation with DidEndScrollingAnimation.
            bool wasDecelerating = decelerating_;
            stopMotion();
            forEachListener([this, wasDecelerating](ScrollViewDelegate& d) {
                if (wasDecelerating) d.scrollViewDidEndDecelerating(*this);
                else d.scrollViewDidEndScrollingAnimation(*this);
            });
        }
        return;
    }
    double dt = inSeconds(now - lastTick_) * 1000;  // milliseconds
    lastTick_ = now;
    // Speed kept over this frame: with rate 0.998 and a 16 ms frame, 0.998^16 is about 0.968.
    double keep = std::pow(decelerationRate_, dt);
    Point o = contentOffset();
    // Past an end the motion is spent at once and the content springs back.
    if (clamped(o) != o || std::hypot(velocity_.x, velocity_.y) <= kStopSpeed) {
        if (clamped(o) != o) {
            // The spring-back reuses the running timer, and decelerating_ stays set for the end
            // callback.
            animating_ = true;
            animFrom_ = o;
            animTo_ = clamped(o);
            animStart_ = now;
            animDuration_ = kScrollAnimation;
            animCurve_ = View::Curve::EaseOut;
            return;
        }
        stopMotion();
        forEachListener([this](ScrollViewDelegate& d) { d.scrollViewDidEndDecelerating(*this); });
        return;
    }
    // The step uses the speed before this frame's decay.
    Point next{o.x + velocity_.x * dt / 1000, o.y + velocity_.y * dt / 1000};
    velocity_ = {velocity_.x * keep, velocity_.y * keep};
    if (!bounces_) {
        Point c = clamped(next);
        // Without bounce the content stops dead at the end.
        if (c != next) velocity_ = {};
        next = c;
    } else if (clamped(next) != next) {
        // With bounce the content passes the end for one frame, and the next tick turns that into
        // a spring-back.
        velocity_ = {};
    }
    applyOffset(next);
}

}  // namespace zt
