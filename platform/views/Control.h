#pragma once
// Controls: views with enabled, highlighted and selected states that send events to actions
// (target-action with std::function).

#include "views/View.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zt {

namespace ControlEvent {
enum : unsigned {
    TouchDown = 1 << 0,
    TouchDragInside = 1 << 1,
    TouchDragOutside = 1 << 2,
    TouchUpInside = 1 << 3,
    TouchUpOutside = 1 << 4,
    TouchCancel = 1 << 5,
    ValueChanged = 1 << 6,
    EditingDidBegin = 1 << 7,
    EditingChanged = 1 << 8,
    EditingDidEnd = 1 << 9,
    EditingDidEndOnExit = 1 << 10,
    AllEvents = 0xffffffff,
};
}

// States combine: a selected button being pressed is Selected | Highlighted.
namespace ControlState {
enum : unsigned { Normal = 0, Highlighted = 1 << 0, Disabled = 1 << 1, Selected = 1 << 2 };
}

class Control : public View {
public:
    using View::View;
    using Action = std::function<void(Control&)>;
    using ActionId = std::uint64_t;

    ActionId addTarget(unsigned events, Action action);
    void removeTarget(ActionId id);
    // Runs the actions registered for any of `events`.
    void sendActions(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    unsigned state() const;
    bool isTracking() const { return tracking_; }

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

    // A finger this far outside the bounds still counts as inside.
    static constexpr double kTouchSlop = 40;

protected:
    // Subclass hooks of touch tracking, `p` in the control's coordinates.
    virtual void beginTracking(Point) {}
    virtual void continueTracking(Point) {}
    // `inside` when lifted within the slop.
    virtual void endTracking(Point, bool /*inside*/) {}
    virtual void stateChanged() { setNeedsDisplay(); }
    bool isInsideWithSlop(Point p) const { return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p); }

private:
    struct Target {
        ActionId id;
        unsigned events;
        Action action;
    };
    std::vector<Target> targets_;
    ActionId nextId_ = 1;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    bool tracking_ = false;
    const Touch* trackedTouch_ = nullptr;
};

}  // namespace zt
