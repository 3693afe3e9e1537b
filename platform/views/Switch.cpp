/*
 * Draws a track and a thumb from one position_ between 0 and 1, and animates it with a repeating
 * main-loop timer that moves it one twelfth per frame toward the target that setOn chose.
 */
#include "views/Switch.h"

#include "foundation/DispatchTimer.h"
#include "graphics/GraphicsContext.h"
#include "views/AnimationFrame.h"

#include <algorithm>

namespace zt {

namespace {
constexpr double kSlidePerStep = 1.0 / 12;  // about 0.2 s end to end
}  // namespace

Switch::Switch() { setFrame({{0, 0}, kSize}); }
// The frame's size is ignored; the switch is always kSize.
Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, kSize)) {}

Switch::~Switch() {
    if (slide_) slide_->invalidate();
}

void Switch::setOn(bool on, bool animated) {
    on_ = on;
    // Stops any slide in progress so an earlier timer cannot keep moving the thumb toward the old
    // target.
    if (slide_) slide_->invalidate();
    slide_.reset();
    double target = on ? 1 : 0;
    // A switch not owned by a shared_ptr has no weak reference to give the timer, so it jumps to
    // the target.
    if (!animated || weak_from_this().expired()) {
        position_ = target;
        setNeedsDisplay();
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    slide_ = DispatchTimer::scheduleOnMain(kAnimationFrame, true, [weak, target] {
        auto self = std::static_pointer_cast<Switch>(weak.lock());
        if (!self) return;  // the destructor has stopped the timer
        double step = target > self->position_ ? kSlidePerStep : -kSlidePerStep;
        // Snaps to the target once within one step, so position_ equals it exactly and the test
        // below ends the timer; going from 0 to 1 takes 12 frames.
        self->position_ = std::abs(target - self->position_) <= kSlidePerStep ? target : self->position_ + step;
        self->setNeedsDisplay();
        if (self->position_ == target && self->slide_) {
            self->slide_->invalidate();
            self->slide_.reset();
        }
    });
}

void Switch::setOnTintColor(const Color& color) {
    onTint_ = color;
    setNeedsDisplay();
}
void Switch::setThumbTintColor(const Color& color) {
    thumbTint_ = color;
    setNeedsDisplay();
}
void Switch::setTintColor(const Color& color) {
    tint_ = color;
    setNeedsDisplay();
}

void Switch::endTracking(Point, bool inside) {
    if (!inside) return;
    // Flips before sending, so action handlers read the new isOn().
    setOn(!on_, true);
    sendActions(ControlEvent::ValueChanged);
}

void Switch::draw(GraphicsContext& ctx, const Rect&) {
    Rect track = Rect(bounds().origin, kSize).insetBy(1, 1);
    double radius = track.height() / 2;
    ctx.beginPath();
    ctx.addRoundedRect(track, radius);
    ctx.setFillColor(tint_.mixedWith(onTint_, position_));
    ctx.fillPath();
    double d = track.height() - 2;
    // With kSize the track is 49 × 29 and the thumb 27 across; its left edge moves 20 points from
    // off to on.
    double x = track.x() + 1 + (track.width() - d - 2) * position_;
    Rect thumb(x, track.y() + 1, d, d);
    ctx.setFillColor(Color::black().withAlpha(0.15));
    ctx.fillEllipse(thumb.offsetBy(0, 1));
    ctx.setFillColor(thumbTint_);
    ctx.fillEllipse(thumb);
    if (!isEnabled()) {
        ctx.beginPath();
        ctx.addRoundedRect(track, radius);
        ctx.setFillColor(Color::white().withAlpha(0.5));
        ctx.fillPath();
    }
}

}  // namespace zt
