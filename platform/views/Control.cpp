/*
 * Keeps target-action registrations and the enabled, highlighted and selected flags, and turns one
 * tracked touch into TouchDown, drag, up and cancel events. Flag setters ignore unchanged values
 * and otherwise call stateChanged; the tracking hooks run before the matching actions are sent.
 */
#include "views/Control.h"

#include <algorithm>

namespace zt {

Control::ActionId Control::addTarget(unsigned events, Action action) {
    targets_.push_back({nextId_, events, std::move(action)});
    // Ids start at 1 and only grow, so callers can use 0 for no action and a removed id is not
    // handed out again.
    return nextId_++;
}

void Control::removeTarget(ActionId id) {
    std::erase_if(targets_, [id](const Target& t) { return t.id == id; });
}

void Control::sendActions(unsigned events) {
    // Actions may add or remove targets, or drop the control: work on a copy and keep it alive.
    auto self = weak_from_this().lock();
    // An action removed by an earlier one in the same pass still runs now; one added runs from the
    // next send.
    auto targets = targets_;
    for (auto& t : targets)
        if ((t.events & events) && t.action) t.action(*this);
}

void Control::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // A disabled control cannot stay pressed; the one stateChanged below covers both changes.
    if (!enabled) highlighted_ = false;
    stateChanged();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    stateChanged();
}

void Control::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    stateChanged();
}

unsigned Control::state() const {
    unsigned s = ControlState::Normal;
    if (highlighted_) s |= ControlState::Highlighted;
    if (!enabled_) s |= ControlState::Disabled;
    if (selected_) s |= ControlState::Selected;
    return s;
}

void Control::touchesBegan(const TouchSet& touches) {
    if (!enabled_ || tracking_ || touches.empty()) return;
    // Only the first touch of the set is followed; others are ignored until it ends or is
    // cancelled.
    trackedTouch_ = touches.front().get();
    tracking_ = true;
    Point p = touches.front()->locationInView(this);
    setHighlighted(true);
    beginTracking(p);
    sendActions(ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchSet& touches) {
    if (!tracking_) return;
    for (auto& t : touches) {
        if (t.get() != trackedTouch_) continue;
        Point p = t->locationInView(this);
        bool inside = isInsideWithSlop(p);
        setHighlighted(inside);
        continueTracking(p);
        sendActions(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
    }
}

void Control::touchesEnded(const TouchSet& touches) {
    if (!tracking_) return;
    for (auto& t : touches) {
        if (t.get() != trackedTouch_) continue;
        Point p = t->locationInView(this);
        bool inside = isInsideWithSlop(p);
        tracking_ = false;
        trackedTouch_ = nullptr;
        setHighlighted(false);
        // A control disabled mid-touch gets inside false and sends no up event, though its
        // highlight is cleared.
        endTracking(p, inside && enabled_);
        if (enabled_) sendActions(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
    }
}

void Control::touchesCancelled(const TouchSet&) {
    if (!tracking_) return;
    tracking_ = false;
    trackedTouch_ = nullptr;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

}  // namespace zt
