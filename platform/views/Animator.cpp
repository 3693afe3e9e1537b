#include "views/Animator.h"

#include "foundation/DispatchQueue.h"
#include "foundation/DispatchTimer.h"
#include "views/AnimationFrame.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {

double eased(View::Curve curve, double t) {
    switch (curve) {
        case View::Curve::Linear: return t;
        case View::Curve::EaseIn: return t * t;
        case View::Curve::EaseOut: return 1 - (1 - t) * (1 - t);
        case View::Curve::EaseInOut: return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

double mix(double a, double b, double t) { return a + (b - a) * t; }

Animator::Value interpolate(const Animator::Value& from, const Animator::Value& to, double t) {
    if (auto* p = std::get_if<Point>(&from)) {
        auto q = std::get<Point>(to);
        return Point{mix(p->x, q.x, t), mix(p->y, q.y, t)};
    }
    if (auto* r = std::get_if<Rect>(&from)) {
        auto s = std::get<Rect>(to);
        return Rect(mix(r->x(), s.x(), t), mix(r->y(), s.y(), t), mix(r->width(), s.width(), t),
                    mix(r->height(), s.height(), t));
    }
    if (auto* d = std::get_if<double>(&from)) return mix(*d, std::get<double>(to), t);
    if (auto* c = std::get_if<Color>(&from)) {
        auto e = std::get<Color>(to);
        return Color{mix(c->r, e.r, t), mix(c->g, e.g, t), mix(c->b, e.b, t), mix(c->a, e.a, t)};
    }
    auto a = std::get<AffineTransform>(from), b = std::get<AffineTransform>(to);
    return AffineTransform{mix(a.a, b.a, t), mix(a.b, b.b, t), mix(a.c, b.c, t),
                           mix(a.d, b.d, t), mix(a.tx, b.tx, t), mix(a.ty, b.ty, t)};
}
}  // namespace

Animator& Animator::shared() {
    static Animator* animator = new Animator();
    return *animator;
}

bool Animator::record(View& view, Property property, const Value& from, const Value& to) {
    // Views outside shared ownership (made on the stack) cannot be followed over time.
    if (recording_.empty() || view.weak_from_this().expired()) return false;
    auto& tracks = recording_.back()->tracks;
    // Set twice in one block: keep the first start and the last target.
    for (auto& t : tracks) {
        if (t.view.lock().get() == &view && t.property == property) {
            t.to = to;
            return true;
        }
    }
    Track track;
    track.view = view.weak_from_this();
    track.property = property;
    track.from = from;
    track.to = to;
    tracks.push_back(std::move(track));
    return true;
}

void Animator::apply(View& view, Property property, const Value& value) {
    switch (property) {
        case Property::Center: view.applyCenter(std::get<Point>(value)); break;
        case Property::Bounds: view.applyBounds(std::get<Rect>(value)); break;
        case Property::Alpha: view.applyAlpha(std::get<double>(value)); break;
        case Property::Transform: view.applyTransform(std::get<AffineTransform>(value)); break;
        case Property::BackgroundColor: view.applyBackgroundColor(std::get<Color>(value)); break;
    }
}

void Animator::run(Duration duration, const std::function<void()>& changes, std::function<void(bool)> completion,
                   View::Curve curve) {
    Recording recording;
    recording_.push_back(&recording);
    if (changes) changes();
    recording_.pop_back();

    // Animations of views that have gone away end here.
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (it->view.expired()) {
            Track old = std::move(*it);
            it = tracks_.erase(it);
            finishTrack(old, false);
        } else {
            ++it;
        }
    }
    // Nothing running: the timer starts afresh, which also leaves behind one that was dropped
    // with a test clock.
    bool idle = tracks_.empty();

    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    TimePoint start = Clock::now();
    for (auto& track : recording.tracks) {
        auto view = track.view.lock();
        if (!view) continue;
        if (duration <= Duration::zero()) {
            apply(*view, track.property, track.to);
            continue;
        }
        // A new animation of the same property takes over from where the old one is now.
        for (auto it = tracks_.begin(); it != tracks_.end();) {
            if (it->view.lock() == view && it->property == track.property) {
                Track old = std::move(*it);
                it = tracks_.erase(it);
                finishTrack(old, false);
            } else {
                ++it;
            }
        }
        track.start = start;
        track.duration = duration;
        track.curve = curve;
        track.group = group;
        ++group->remaining;
        tracks_.push_back(std::move(track));
    }
    if (group->remaining == 0) {
        // Nothing to move over time: complete on the next turn of the run loop, as an animation would.
        if (group->completion) dispatchMain([group] { group->completion(true); });
        return;
    }
    ensureTimer(idle);
}

void Animator::finishTrack(Track& track, bool finished) {
    if (!finished) track.group->finished = false;
    if (--track.group->remaining == 0 && track.group->completion) {
        auto group = track.group;
        group->completion(group->finished);
    }
}

void Animator::ensureTimer(bool restart) {
    TimePoint now = Clock::now();
    // A live timer ticks every frame. One that has fallen behind, or that ran on another clock
    // (a test clock that went away drops its timers), is replaced; a spare tick does no harm.
    bool stalled = now < lastTick_ || now - lastTick_ > 2 * kAnimationFrame || timerVirtual_ != Clock::isVirtual();
    if (timer_ && timer_->isValid() && !stalled && !restart) return;
    if (timer_) timer_->invalidate();
    lastTick_ = now;
    timerVirtual_ = Clock::isVirtual();
    timer_ = DispatchTimer::scheduleOnMain(kAnimationFrame, true, [this] { tick(); });
}

void Animator::tick() {
    TimePoint now = Clock::now();
    lastTick_ = now;
    std::vector<Track> done;
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        auto view = it->view.lock();
        double t = std::clamp(std::chrono::duration<double>(now - it->start) / std::chrono::duration<double>(it->duration),
                              0.0, 1.0);
        if (view) apply(*view, it->property, t >= 1 ? it->to : interpolate(it->from, it->to, eased(it->curve, t)));
        if (!view || t >= 1) {
            done.push_back(std::move(*it));
            it = tracks_.erase(it);
        } else {
            ++it;
        }
    }
    if (tracks_.empty() && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    // Completions last: they may start new animations.
    for (auto& track : done) finishTrack(track, true);
}

}  // namespace zt
