#pragma once
// The concrete gesture recognizers: tap (with a tap count), long press, pan, pinch and swipe.
// Their timers run on the main queue, so a TestClock drives them.

#include "foundation/Clock.h"
#include "views/GestureRecognizer.h"

#include <deque>
#include <map>

namespace zt {

class DispatchTimer;

// Discrete: recognized when the required number of fingers has tapped the required number of
// times, each tap following the last within 0.35 s, no finger moving more than 10 points.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;
    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int n) { tapsRequired_ = std::max(1, n); }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = std::max(1, n); }

    static constexpr Duration kMaxTapInterval = std::chrono::milliseconds(350);
    static constexpr double kAllowableMovement = 10;

protected:
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void reset() override;

private:
    void stopTimer();
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int taps_ = 0;
    int fingersThisTap_ = 0;
    std::map<const Touch*, Point> starts_;
    std::shared_ptr<DispatchTimer> timer_;
};

// Continuous: begins once the fingers have rested for the minimum duration without moving more
// than the allowable movement; then changes with every move and ends when a finger lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    Duration minimumPressDuration() const { return minimumDuration_; }
    void setMinimumPressDuration(Duration d) { minimumDuration_ = d; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = std::max(1, n); }

protected:
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void reset() override;

private:
    void stopTimer();
    Duration minimumDuration_ = std::chrono::milliseconds(500);
    double allowableMovement_ = 10;
    int touchesRequired_ = 1;
    std::map<const Touch*, Point> starts_;
    std::shared_ptr<DispatchTimer> timer_;
};

// The axes a pan may take. Nested scrollers share touches by them: a pan whose first move (the
// first 10 points) runs mostly along an axis it does not take fails at once, and the touch goes on
// to an enclosing recognizer that takes that axis.
namespace PanAxis {
enum : unsigned { None = 0, Horizontal = 1 << 0, Vertical = 1 << 1, Both = Horizontal | Vertical };
}

// Continuous: begins when the fingers' centroid has moved 10 points along an axis it takes;
// reports the translation from the touch-down point and the velocity over the last 50 ms.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    // Both by default. The function form is asked each time a pan is about to begin (a scroll
    // view's axes follow its content).
    void setAllowedAxes(unsigned axes);
    void setAllowedAxes(std::function<unsigned()> axes) { axes_ = std::move(axes); }
    unsigned allowedAxes() const { return axes_ ? axes_() : PanAxis::Both; }
    // The axis a move runs along: Horizontal when it is more sideways than up or down, Vertical
    // otherwise (straight diagonals included), None when it has not moved.
    static unsigned axisOf(Point translation);
    int minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(int n) { minTouches_ = std::max(1, n); }
    int maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(int n) { maxTouches_ = std::max(1, n); }

    // In `view`'s coordinate directions (points).
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second.
    Point velocityInView(const View* view) const;

    static constexpr double kHysteresis = 10;

protected:
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void reset() override;

private:
    Point centroid() const;
    Point toView(Point windowVector, const View* view) const;
    int minTouches_ = 1;
    int maxTouches_ = 1000;
    std::function<unsigned()> axes_;
    Point start_;  // window coordinates; moved so that translation stays continuous
    std::deque<std::pair<TimePoint, Point>> samples_;
};

// Continuous, two fingers: the scale is the fingers' distance over their distance at the start
// (or at the last setScale()).
class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return scale_; }
    // Makes the current spread count as `scale` (callers reset it to 1 to get changes per callback).
    void setScale(double scale);

    static constexpr double kHysteresis = 3;

protected:
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void reset() override;

private:
    double distance() const;
    double scale_ = 1;
    double scaleAtReference_ = 1;
    double referenceDistance_ = 0;
};

// Discrete: recognized when the finger moves 50 points in an allowed direction within 0.5 s,
// sideways by less than half as much.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    enum Direction : unsigned { Right = 1, Left = 2, Up = 4, Down = 8 };
    using GestureRecognizer::GestureRecognizer;
    unsigned direction() const { return direction_; }
    void setDirection(unsigned mask) { direction_ = mask; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = std::max(1, n); }

    static constexpr double kMinimumDistance = 50;
    static constexpr Duration kMaximumDuration = std::chrono::milliseconds(500);

protected:
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void reset() override;

private:
    unsigned direction_ = Right;
    int touchesRequired_ = 1;
    Point start_;
    TimePoint startTime_;
};

}  // namespace zt
