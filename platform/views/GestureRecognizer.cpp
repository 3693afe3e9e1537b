/*
 * Implements the base recognizer's bookkeeping. The window passes touches through shouldReceive
 * and deliver: deliver records them in touches_ and dispatches each phase to the subclass hooks,
 * and forgetTouches drops lifted ones. Subclasses move the state only through setState. setState
 * asks the delegate before a gesture begins, runs the actions, tells the window of a failure or a
 * beginning, and defers the return to Possible to the next run-loop turn. attach and setEnabled
 * cancel or fail a gesture that loses its view or is disabled midway.
 */
#include "views/GestureRecognizer.h"

#include "foundation/DispatchQueue.h"
#include "views/View.h"
#include "views/Window.h"

#include <algorithm>

namespace zt {

GestureRecognizer::GestureRecognizer(Action action) {
    // An empty action is not stored, so a recognizer built without one has no actions to call.
    if (action) actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::attach(View* view) {
    // Only a move to a different view cancels an active gesture; the notice goes to the old view's
    // window.
    if (view_ && view != view_ && isActive()) setState(State::Cancelled);
    view_ = view;
    touches_.clear();
    // A finished recognizer goes straight back to Possible here rather than waiting for the
    // deferred reset.
    if (isFinished()) resetNow();
}

Window* GestureRecognizer::window() const { return view_ ? view_->window() : nullptr; }

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) {
        // An active gesture is cancelled; a Possible one that already holds touches fails; a
        // Possible one without touches just stays Possible.
        if (isActive()) setState(State::Cancelled);
        else if (state_ == State::Possible && !touches_.empty()) setState(State::Failed);
        touches_.clear();
        // Touches were just cleared, so a Cancelled or Failed recognizer is back at Possible
        // before this returns.
        resetIfFinished();
    }
}

Point GestureRecognizer::locationInView(const View* view) const {
    Point sum;
    if (touches_.empty()) return view ? view->convertPointFromWindow(lastLocation_) : lastLocation_;
    for (auto& t : touches_) sum = sum + t->location;
    // E.g. touches at (0,0) and (10,20) sum to (10,20), and halving gives a centroid of (5,10).
    Point centroid = sum * (1.0 / touches_.size());
    return view ? view->convertPointFromWindow(centroid) : centroid;
}

bool GestureRecognizer::shouldReceive(const Touch& touch) {
    if (!enabled_ || !view_) return false;
    auto delegate = delegate_.lock();
    // A delegate that is unset or has expired admits every touch.
    return !delegate || delegate->shouldReceiveTouch(*this, touch);
}

bool GestureRecognizer::isTracking(const Touch* touch) const {
    return std::any_of(touches_.begin(), touches_.end(), [&](auto& t) { return t.get() == touch; });
}

void GestureRecognizer::deliver(TouchPhase phase, const TouchSet& touches) {
    if (phase == TouchPhase::Began) {
        // A gesture that finished but was not reset yet starts afresh with a new touch.
        if (isFinished() && touches_.empty()) resetNow();
        for (auto& t : touches)
            if (!isTracking(t.get())) touches_.push_back(t);
    }
    if (!touches.empty()) lastLocation_ = touches.front()->location;
    // A failed or cancelled recognizer still tracks touches, but its hooks are not called until it
    // resets.
    if (state_ == State::Failed || state_ == State::Cancelled) return;
    switch (phase) {
        case TouchPhase::Began: touchesBegan(touches); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: touchesMoved(touches); break;
        case TouchPhase::Ended: touchesEnded(touches); break;
        case TouchPhase::Cancelled: touchesCancelled(touches); break;
    }
}

void GestureRecognizer::touchesCancelled(const TouchSet&) {
    if (isActive()) setState(State::Cancelled);
    else if (state_ == State::Possible) setState(State::Failed);
}

void GestureRecognizer::forgetTouches(const TouchSet& touches) {
    for (auto& t : touches) {
        auto it = std::find(touches_.begin(), touches_.end(), t);
        if (it != touches_.end()) {
            // The lifted touch's place is kept, so locationInView reports where the last finger
            // left.
            lastLocation_ = (*it)->location;
            touches_.erase(it);
        }
    }
}

void GestureRecognizer::setState(State state) {
    // Repeating a state is ignored, except Changed, which runs the actions on every call.
    if (state == state_ && state != State::Changed) return;
    bool beginning = state == State::Began || (state == State::Recognized && state_ == State::Possible);
    if (beginning) {
        auto delegate = delegate_.lock();
        // A delegate veto turns the beginning into Failed, so the actions do not run and the
        // window hears of a failure.
        if (delegate && !delegate->shouldBegin(*this)) state = State::Failed;
    }
    state_ = state;
    // Holds the recognizer alive while actions run; it must be owned by a shared_ptr.
    auto self = shared_from_this();
    if (state != State::Failed && state != State::Possible) {
        // The actions run from a copy, so one that calls addTarget does not disturb the loop.
        for (auto& action : std::vector<Action>(actions_)) action(*this);
    }
    if (Window* w = window()) {
        if (state == State::Failed) w->recognizerDidFail(this);
        else if (beginning && state_ != State::Failed) w->recognizerDidBegin(this);
    }
    if (isFinished() && touches_.empty()) {
        // Reset on the next turn of the run loop, so whoever drove this change can still read the state.
        std::weak_ptr<GestureRecognizer> weak = self;
        dispatchMain([weak] {
            // The weak pointer skips a recognizer destroyed meanwhile; resetIfFinished checks
            // again, since a new touch may already have reset it.
            if (auto r = weak.lock()) r->resetIfFinished();
        });
    }
}

void GestureRecognizer::resetIfFinished() {
    if (isFinished() && touches_.empty()) resetNow();
}

void GestureRecognizer::resetNow() {
    // State is set directly, so going back to Possible runs no actions and sends no window notice.
    state_ = State::Possible;
    reset();
}

}  // namespace zt
