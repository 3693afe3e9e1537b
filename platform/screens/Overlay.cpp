/*
 * Covers a host view and shows a dark rounded box containing a spinner (Progress), a custom view
 * (CustomView) or neither, above a title label and a detail label. The static helpers reuse the
 * topmost Overlay already in the host, or add one, then set its mode and text. A delayed hide runs
 * through a main-thread timer kept in hideTimer_, which progress mode and each new hide cancel.
 * boxRect() sizes the box from its content, and layoutSubviews() stacks that content inside it.
 */
#include "screens/Overlay.h"

#include "foundation/DispatchTimer.h"
#include "views/ContentTurn.h"
#include "views/Window.h"

#include <numbers>

namespace zt {

Overlay::Overlay() {
    box_ = makeView<View>();
    box_->setBackgroundColor(Color::black().withAlpha(0.8));
    box_->setCornerRadius(8);
    addSubview(box_);
    spinner_ = makeView<ActivitySpinner>(ActivitySpinner::Style::WhiteLarge);
    box_->addSubview(spinner_);
    label_ = makeView<Label>();
    label_->setTextColor(Color::white());
    label_->setFont(Font::boldSystem(16));
    label_->setTextAlignment(TextAlignment::Center);
    label_->setNumberOfLines(0);
    box_->addSubview(label_);
    detail_ = makeView<Label>();
    detail_->setTextColor(Color::white());
    detail_->setFont(Font::boldSystem(12));
    detail_->setTextAlignment(TextAlignment::Center);
    detail_->setNumberOfLines(0);
    box_->addSubview(detail_);
}

Overlay::~Overlay() {
    if (hideTimer_) hideTimer_->invalidate();
}

// followContentTurn() comes after addSubview because it needs a Window as the superview.
std::shared_ptr<Overlay> Overlay::show(View& host, Mode mode) {
    auto o = makeView<Overlay>();
    o->setFrame(host.bounds());
    o->setAutoresizingMask(Autoresizing::FlexibleSize);
    o->setMode(mode);
    host.addSubview(o);
    o->followContentTurn();
    return o;
}

// Searching from the last subview means the topmost overlay wins.
std::shared_ptr<Overlay> Overlay::find(View& host) {
    for (auto it = host.subviews().rbegin(); it != host.subviews().rend(); ++it)
        if (auto o = std::dynamic_pointer_cast<Overlay>(*it)) return o;
    return nullptr;
}

std::shared_ptr<Overlay> Overlay::find(View& host, Mode mode) {
    for (auto it = host.subviews().rbegin(); it != host.subviews().rend(); ++it)
        if (auto o = std::dynamic_pointer_cast<Overlay>(*it); o && o->mode() == mode) return o;
    return nullptr;
}

// Reuses an overlay of any mode, switches it to Text, clears the detail and replaces any pending
// hide. A zero duration removes it at once.
std::shared_ptr<Overlay> Overlay::showText(View& host, const std::string& text, bool blockTouches, Duration duration) {
    auto o = find(host);
    if (!o) o = show(host, Mode::Text);
    o->followContentTurn();
    o->setMode(Mode::Text);
    o->label().setText(text);
    o->detailLabel().setText("");
    o->setBlocksTouches(blockTouches);
    o->hide(duration);
    return o;
}

std::shared_ptr<Overlay> Overlay::showProgress(View& host, const std::string& text) {
    auto o = find(host);
    if (!o) o = show(host, Mode::Progress);
    o->followContentTurn();
    // Cancelling the timer keeps a progress overlay up until hide() is called; the detail text is
    // left as it was.
    if (o->hideTimer_) o->hideTimer_->invalidate();
    o->hideTimer_.reset();
    o->setMode(Mode::Progress);
    o->setBlocksTouches(true);
    o->label().setText(text);
    return o;
}

void Overlay::setMode(Mode mode) {
    mode_ = mode;
    if (mode == Mode::Progress) spinner_->startAnimating();
    else spinner_->stopAnimating();
    if (custom_) custom_->setHidden(mode != Mode::CustomView);
    setNeedsLayout();
}

void Overlay::setCustomView(std::shared_ptr<View> view) {
    if (custom_) custom_->removeFromSuperview();
    custom_ = std::move(view);
    if (custom_) box_->addSubview(custom_);
    // Applying the current mode again gives the new view the right hidden state.
    setMode(mode_);
}

void Overlay::hide(Duration delay) {
    if (hideTimer_) hideTimer_->invalidate();
    hideTimer_.reset();
    // A delay of zero or less removes the overlay now. Otherwise a one-shot timer calls hide()
    // through a weak pointer, so a released overlay is not kept alive.
    if (delay <= Duration::zero()) {
        spinner_->stopAnimating();
        removeFromSuperview();
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    hideTimer_ = DispatchTimer::scheduleOnMain(delay, false, [weak] {
        if (auto self = std::static_pointer_cast<Overlay>(weak.lock())) self->hide();
    });
}

// Only acts when the superview is a Window. For any nonzero turn it swaps width and height: turn 1
// on a 320x568 window gives 568x320 bounds, rotated a quarter turn about the window centre.
void Overlay::followContentTurn() {
    auto* window = dynamic_cast<Window*>(superview());
    if (!window) return;
    const int turn = contentTurn(*window, this);
    const Size area = window->bounds().size;
    setTransform(turn == 0 ? AffineTransform::identity() : AffineTransform::rotation(turn * std::numbers::pi / 2));
    setCenter(window->bounds().center());
    setBounds({bounds().origin, turn == 0 ? area : Size{area.height, area.width}});
    // A turned overlay keeps its place by this, not by following the window's size.
    setAutoresizingMask(turn == 0 ? Autoresizing::FlexibleSize : Autoresizing::None);
}

// The width is the widest of title, detail and the 37-point slot, plus 40 points of padding,
// capped at bounds width minus 40. Non-text modes are at least 100 wide. For example, a 120-wide
// title in Progress mode gives w = 160 and h = 45 + title height + 40.
Rect Overlay::boxRect() const {
    double maxW = bounds().width() - 40;
    Size text = label_->text().empty() ? Size{} : label_->sizeThatFits({maxW - 40, 1e6});
    Size det = detail_->text().empty() ? Size{} : detail_->sizeThatFits({maxW - 40, 1e6});
    double top = 0;
    if (mode_ == Mode::Progress) top = 37 + 8;
    if (mode_ == Mode::CustomView && custom_) top = custom_->frame().height() + 8;
    double w = std::min(maxW, std::max({text.width, det.width, top > 0 ? 37.0 : 0.0}) + 40);
    if (mode_ != Mode::Text) w = std::max(w, 100.0);
    double h = top + text.height + (det.height > 0 ? det.height + 4 : 0) + 40;
    return {(bounds().width() - w) / 2, (bounds().height() - h) / 2, w, h};
}

void Overlay::layoutSubviews() {
    Rect box = boxRect();
    box_->setFrame(box);
    // Content starts 20 points in, which is half of boxRect's 40 points of padding. The spinner
    // slot then takes 37 + 8 points, matching boxRect.
    double y = 20;
    spinner_->setHidden(mode_ != Mode::Progress);
    if (mode_ == Mode::Progress) {
        spinner_->setFrame({(box.width() - 37) / 2, y, 37, 37});
        y += 45;
    } else if (mode_ == Mode::CustomView && custom_) {
        Rect f = custom_->frame();
        custom_->setFrame({(box.width() - f.width()) / 2, y, f.width(), f.height()});
        y += f.height() + 8;
    }
    Size text = label_->text().empty() ? Size{} : label_->sizeThatFits({box.width() - 40, 1e6});
    label_->setFrame({20, y, box.width() - 40, text.height});
    y += text.height + 4;
    Size det = detail_->text().empty() ? Size{} : detail_->sizeThatFits({box.width() - 40, 1e6});
    detail_->setFrame({20, y, box.width() - 40, det.height});
}

View* Overlay::hitTest(Point p) {
    // Passing touches: the overlay is not there for them.
    if (!blocks_) return nullptr;
    return View::hitTest(p);
}

}  // namespace zt
