#pragma once
// Runs the animations View::animate() starts: every 1/60 s on the main queue's timer (virtual time
// under a TestClock) it moves each animated property towards its target.

#include "foundation/Clock.h"
#include "graphics/Geometry.h"
#include "views/View.h"

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace zt {

class DispatchTimer;

class Animator {
public:
    static Animator& shared();

    enum class Property { Center, Bounds, Alpha, Transform, BackgroundColor };
    using Value = std::variant<Point, Rect, double, AffineTransform, Color>;

    // While a View::animate() block runs, setters report their changes here instead of applying
    // them. Returns false when no block is recording (the setter applies the value itself).
    bool record(View& view, Property property, const Value& from, const Value& to);

    void run(Duration duration, const std::function<void()>& changes, std::function<void(bool)> completion,
             View::Curve curve);

    bool isAnimating() const { return !tracks_.empty(); }
    // Moves every animation to the current time (the timer calls this).
    void tick();

private:
    Animator() = default;
    struct Group {
        std::function<void(bool)> completion;
        int remaining = 0;
        bool finished = true;
    };
    struct Track {
        std::weak_ptr<View> view;
        Property property;
        Value from;
        Value to;
        TimePoint start;
        Duration duration;
        View::Curve curve;
        std::shared_ptr<Group> group;
    };
    static void apply(View& view, Property property, const Value& value);
    void finishTrack(Track& track, bool finished);
    void ensureTimer(bool restart);

    struct Recording {
        std::vector<Track> tracks;
    };
    std::vector<Recording*> recording_;
    std::vector<Track> tracks_;
    std::shared_ptr<DispatchTimer> timer_;
    TimePoint lastTick_{};
    bool timerVirtual_ = false;
};

}  // namespace zt
