#include "PageAnswerWait.h"

#include "foundation/DispatchTimer.h"

#include <utility>

namespace zt {

PageAnswerWait::PageAnswerWait(Handlers handlers, std::optional<Duration> timeout)
    : handlers_(std::move(handlers)), timeout_(timeout) {}

PageAnswerWait::~PageAnswerWait() {
    *alive_ = false;
    if (timer_) timer_->invalidate();
}

void PageAnswerWait::begin() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    // A page that says again that it is busy is still waiting: one overlay, already shown.
    if (state_ != State::Waiting && handlers_.show) hideOverlay_ = handlers_.show();
    state_ = State::Waiting;
    if (!timeout_) return;
    // The timer may fire after this object is gone (its owner released it from a callback).
    timer_ = DispatchTimer::scheduleOnMain(*timeout_, false, [this, alive = std::weak_ptr<bool>(alive_)] {
        auto living = alive.lock();
        if (!living || !*living || state_ != State::Waiting) return;
        finish(State::Over);
        if (handlers_.timedOut) handlers_.timedOut();
    });
}

bool PageAnswerWait::answer() {
    switch (state_) {
    case State::Idle: return true;
    case State::Waiting: finish(State::Idle); return true;
    case State::Over: return false;
    }
    return false;
}

void PageAnswerWait::pageFailed() {
    if (state_ == State::Waiting) finish(State::Over);
}

void PageAnswerWait::end() {
    if (state_ == State::Waiting) finish(State::Idle);
    else state_ = State::Idle;
}

void PageAnswerWait::finish(State next) {
    if (timer_) timer_->invalidate();
    timer_.reset();
    state_ = next;
    if (auto hide = std::exchange(hideOverlay_, nullptr)) hide();
}

}  // namespace zt
