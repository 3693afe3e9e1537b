/*
 * Builds a grey panel holding a centred label and a rounded hide button; the button's tap clears
 * the window's first responder, which ends editing in the field that holds it.
 */
#include "views/StandInKeyboard.h"

#include "views/Button.h"
#include "views/Label.h"
#include "views/Window.h"

namespace zt {

namespace {
constexpr double kMargin = 12;
constexpr double kHideWidth = 88;
constexpr double kRowHeight = 36;
}  // namespace

StandInKeyboard::StandInKeyboard(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::rgb255(210, 213, 219));
    title_ = makeView<Label>(Rect{});
    title_->setText(kTitle);
    title_->setFont(Font::system(15));
    title_->setTextColor(Color::rgb255(80, 84, 92));
    title_->setTextAlignment(TextAlignment::Center);
    addSubview(title_);

    hide_ = makeView<Button>(Rect{});
    hide_->setTitle(kHideTitle);
    hide_->setTitleFont(Font::system(14));
    hide_->setTitleColor(Color::rgb255(0, 122, 255));
    hide_->setBackgroundColor(Color::white());
    hide_->setCornerRadius(5);
    hide_->onTap([this] {
        if (Window* w = window()) w->makeFirstResponder(nullptr);
    });
    addSubview(hide_);
}

void StandInKeyboard::layoutSubviews() {
    const Rect b = bounds();
    // The hide button sits top right, 88 wide: in a 320-point panel at x 220, y 6, 30 high; the
    // label spans the width below that row and leaves a row's height under it.
    hide_->setFrame({b.width() - kMargin - kHideWidth, kMargin / 2, kHideWidth, kRowHeight - kMargin / 2});
    title_->setFrame({kMargin, kRowHeight, b.width() - 2 * kMargin, b.height() - 2 * kRowHeight});
}

}  // namespace zt
