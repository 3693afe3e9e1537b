/*
 * Animates the spinner by letting a repeating main-queue timer advance step_ one spoke at a time
 * and ask for a redraw, while draw() strokes twelve spokes whose opacity fades with how far each
 * lags behind step_. startAnimating() and stopAnimating() own the timer, whose presence is what
 * isAnimating() reports, and hidesWhenStopped_ decides visibility whenever no timer runs.
 */
#include "views/ActivitySpinner.h"

#include "foundation/DispatchTimer.h"
#include "graphics/GraphicsContext.h"

#include <cmath>
#include <numbers>

namespace zt {

namespace {
constexpr int kSpokes = 12;
// 1000000 / 12 gives 83333 microseconds per step, so the bright spoke makes a full turn in about
// one second.
constexpr Duration kStepInterval = std::chrono::microseconds(1000000 / kSpokes);
}  // namespace

ActivitySpinner::ActivitySpinner(Style style)
    : style_(style), color_(style == Style::Gray ? Color::gray() : Color::white()) {
    setUserInteractionEnabled(false);
    setFrame({{0, 0}, sizeThatFits({})});
    setHidden(true);
}

ActivitySpinner::~ActivitySpinner() { stopAnimating(); }

void ActivitySpinner::setColor(const Color& color) {
    color_ = color;
    setNeedsDisplay();
}

void ActivitySpinner::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While animating the spinner stays visible; the new setting takes effect at the next stop.
    if (!isAnimating()) setHidden(hides);
}

void ActivitySpinner::startAnimating() {
    setHidden(false);
    // A second start only unhides the view; it never schedules a second timer.
    if (timer_) return;
    // The timer holds the spinner weakly, so a pending tick neither keeps it alive nor touches it
    // once gone.
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = DispatchTimer::scheduleOnMain(kStepInterval, true, [weak] {
        if (auto self = std::static_pointer_cast<ActivitySpinner>(weak.lock())) {
            self->step_ = (self->step_ + 1) % kSpokes;
            self->setNeedsDisplay();
        }
    });
}

void ActivitySpinner::stopAnimating() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (hidesWhenStopped_) setHidden(true);
}

Size ActivitySpinner::sizeThatFits(Size) const {
    return style_ == Style::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivitySpinner::draw(GraphicsContext& ctx, const Rect&) {
    Point c = bounds().center();
    double outer = std::min(bounds().width(), bounds().height()) / 2;
    double inner = outer * 0.45;
    ctx.setLineWidth(outer * 0.2);
    ctx.setLineCap(LineCap::Round);
    for (int i = 0; i < kSpokes; ++i) {
        // Subtracting a quarter turn puts spoke 0 on the vertical axis.
        double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        // With step_ 3, spoke 3 has age 0 and full alpha, spoke 2 age 1, and spoke 4 age 11,
        // giving 1 - 0.75 * 11 / 11 = 25% of the colour's alpha.
        int age = (step_ - i + kSpokes) % kSpokes;  // 0 for the brightest spoke
        ctx.setStrokeColor(color_.withAlpha(color_.a * (1.0 - 0.75 * age / (kSpokes - 1))));
        Point dir{std::cos(angle), std::sin(angle)};
        // Each spoke runs from 45% to 90% of the radius.
        ctx.strokeLine(c + dir * (inner), c + dir * (outer - outer * 0.1));
    }
}

}  // namespace zt
