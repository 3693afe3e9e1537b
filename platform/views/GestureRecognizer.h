#pragma once
// Gesture recognizers: state machines fed with the touches of the view they are attached to (and
// of its subviews). A discrete gesture goes Possible -> Recognized (or Failed); a continuous one
// Possible -> Began -> Changed... -> Ended (or Cancelled, or Failed before it began). The window
// feeds them before the view itself, and lets a recognizer that begins cancel the view's touches.

#include "graphics/Geometry.h"
#include "views/Touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace zt {

class GestureRecognizer;
class View;
class Window;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // False keeps the touch away from the recognizer (it never sees it).
    virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    // False makes a gesture that is about to begin (or be recognized) fail instead.
    virtual bool shouldBegin(GestureRecognizer&) { return true; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // Actions run on every change to Began, Changed, Ended (Recognized) and Cancelled.
    void addTarget(Action action) { actions_.push_back(std::move(action)); }

    State state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    // Disabling cancels a gesture in progress.
    void setEnabled(bool enabled);
    // When the gesture begins or is recognized, the view's touches are cancelled (default true).
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    // The view gets touchesBegan only once this recognizer has failed (default false).
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool on) { delaysTouchesBegan_ = on; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The centroid of the touches (their last place once lifted), in `view`'s coordinates.
    Point locationInView(const View* view) const;
    int numberOfTouches() const { return static_cast<int>(touches_.size()); }

    // Called by the window.
    bool shouldReceive(const Touch& touch);
    void deliver(TouchPhase phase, const TouchSet& touches);
    void forgetTouches(const TouchSet& touches);
    bool isTracking(const Touch* touch) const;
    bool isActive() const { return state_ == State::Began || state_ == State::Changed; }
    bool isFinished() const { return state_ == State::Ended || state_ == State::Cancelled || state_ == State::Failed; }
    // Back to Possible once finished and without touches.
    void resetIfFinished();

protected:
    virtual void touchesBegan(const TouchSet&) {}
    virtual void touchesMoved(const TouchSet&) {}
    virtual void touchesEnded(const TouchSet&) {}
    virtual void touchesCancelled(const TouchSet&);
    // Clears the subclass's state for the next gesture.
    virtual void reset() {}

    void setState(State state);
    const TouchSet& touches() const { return touches_; }
    Window* window() const;

private:
    friend class View;
    friend class Window;
    void attach(View* view);
    void resetNow();

    std::vector<Action> actions_;
    State state_ = State::Possible;
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    TouchSet touches_;
    Point lastLocation_;
};

}  // namespace zt
