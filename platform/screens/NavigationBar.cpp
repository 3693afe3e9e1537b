/*
 * Builds the bar from a background view, a hairline, and views taken from the shown
 * NavigationItem. rebuild() removes and recreates the left items (or a back button when there are
 * none), the right items and the title whenever the item, back title, tint or appearance changes.
 * layoutSubviews() then places them in the row below the status strip. Colours start from member
 * defaults and are then overridden by the shared appearance in the constructor.
 */
#include "screens/NavigationBar.h"

#include "graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace zt {

// The background and hairline are added first so that later subviews draw above them, and neither
// takes touches. The title label joins the bar only in rebuild().
NavigationBar::NavigationBar() {
    background_ = makeView<View>();
    background_->setUserInteractionEnabled(false);
    hairline_ = makeView<View>();
    hairline_->setUserInteractionEnabled(false);
    hairline_->setBackgroundColor(Color::black().withAlpha(0.3));
    addSubview(background_);
    addSubview(hairline_);
    titleLabel_ = makeView<Label>();
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setFont(titleFont_);
    applyAppearance(appearance());
}

// This is a function-local static: one shared appearance per process, created on first use.
NavigationBarAppearance& NavigationBar::appearance() {
    static NavigationBarAppearance shared;
    return shared;
}

// Unset optionals keep the current values. The images and the offset are copied as given, so a
// null image clears an earlier indicator. rebuild() runs last so the back button picks up the new
// values; it does nothing while no item is shown.
void NavigationBar::applyAppearance(const NavigationBarAppearance& look) {
    if (look.barTintColor) barTint_ = *look.barTintColor;
    if (look.tintColor) tint_ = *look.tintColor;
    paintBackground();
    if (look.titleColor) setTitleColor(*look.titleColor);
    if (look.titleFont) setTitleFont(*look.titleFont);
    backIndicator_ = look.backIndicatorImage;
    backIndicatorPressed_ = look.backIndicatorTransitionMaskImage;
    backTitleOffset_ = look.backButtonTitleOffset;
    rebuild();
}

void NavigationBar::setBarTintColor(const Color& color) {
    barTint_ = color;
    paintBackground();
}

void NavigationBar::paintBackground() {
    // A translucent bar scales the tint's own alpha by 0.92, so alpha 1 becomes 0.92.
    background_->setBackgroundColor(translucent_ ? barTint_.withAlpha(barTint_.a * 0.92) : barTint_);
}
void NavigationBar::setTintColor(const Color& color) {
    tint_ = color;
    rebuild();
}
void NavigationBar::setTitleColor(const Color& color) {
    titleColor_ = color;
    titleLabel_->setTextColor(color);
}
void NavigationBar::setTitleFont(const Font& font) {
    titleFont_ = font;
    titleLabel_->setFont(font);
    setNeedsLayout();
}
void NavigationBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    paintBackground();
}

// The bar's own back button wins; otherwise the first left item that is a Button reporting
// goesBack() is returned.
Button* NavigationBar::backControl() const {
    if (backButton_) return backButton_.get();
    for (const auto& view : left_)
        if (auto* button = dynamic_cast<Button*>(view.get()); button && button->goesBack()) return button;
    return nullptr;
}

void NavigationBar::showItem(NavigationItem* item, std::optional<std::string> backTitle, std::function<void()> onBack) {
    item_ = item;
    backTitle_ = std::move(backTitle);
    onBack_ = std::move(onBack);
    rebuild();
}

// With no item, the bar is left holding only the background and the hairline, with no title.
void NavigationBar::rebuild() {
    for (auto& v : left_) v->removeFromSuperview();
    for (auto& v : right_) v->removeFromSuperview();
    if (titleView_) titleView_->removeFromSuperview();
    titleLabel_->removeFromSuperview();
    left_.clear();
    right_.clear();
    titleView_.reset();
    backButton_.reset();
    if (!item_) return;
    for (auto& b : item_->leftBarButtonItems()) left_.push_back(b->barView(tint_));
    if (left_.empty() && backTitle_ && !item_->hidesBackButton()) {
        backButton_ = makeView<Button>();
        // A title moved further than any bar is wide is off the bar: the arrow shows alone.
        const bool titleShown = std::abs(backTitleOffset_.x) < 320 && std::abs(backTitleOffset_.y) < kRowHeight;
        if (backIndicator_) {
            backButton_->setImage(backIndicator_);
            if (backIndicatorPressed_) backButton_->setImage(backIndicatorPressed_, ControlState::Highlighted);
            if (titleShown) backButton_->setTitle(*backTitle_);
        } else if (titleShown) {
            // Without an indicator image, the arrow is a text character put before the title.
            backButton_->setTitle("‹ " + *backTitle_);
        }
        backButton_->setTitleColor(tint_);
        backButton_->setTitleColor(tint_.withAlpha(0.4), ControlState::Highlighted);
        backButton_->setTitleFont(Font::system(16));
        backButton_->sizeToFit();
        // After sizeToFit, the width is clamped to 44..110 points and the height is the full row.
        backButton_->setFrame({{0, 0}, {std::clamp(backButton_->frame().width(), 44.0, 110.0), kRowHeight}});
        // The tap handler holds its own copy of the callback, not the bar.
        auto onBack = onBack_;
        backButton_->onTap([onBack] {
            if (onBack) onBack();
        });
        left_.push_back(backButton_);
    }
    for (auto& b : item_->rightBarButtonItems()) right_.push_back(b->barView(tint_));
    for (auto& v : left_) addSubview(v);
    for (auto& v : right_) addSubview(v);
    if (item_->titleView()) {
        titleView_ = item_->titleView();
        addSubview(titleView_);
    } else {
        titleLabel_->setText(item_->title());
        titleLabel_->setTextColor(titleColor_);
        addSubview(titleLabel_);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void NavigationBar::layoutSubviews() {
    const double top = kStatusBarHeight, w = bounds().width();
    background_->setFrame(bounds());
    hairline_->setFrame({0, bounds().height() - 0.5, w, 0.5});
    // Bar items keep 16 points from the edges (20 on screens 414 points wide or more); the back
    // button, an arrow, sits closer.
    const double margin = w >= 414 ? 20 : 16;
    // The back button starts at 8 points. Each left item is centred vertically and followed by a
    // 4-point gap, and the right items are laid out from the right edge in the same way.
    double x = backButton_ ? 8 : margin;
    for (auto& v : left_) {
        Rect f = v->frame();
        v->setFrame({x, top + (kRowHeight - f.height()) / 2, f.width(), f.height()});
        x += f.width() + 4;
    }
    double leftEdge = x, rightEdge = w - margin;
    for (auto& v : right_) {
        Rect f = v->frame();
        rightEdge -= f.width();
        v->setFrame({rightEdge, top + (kRowHeight - f.height()) / 2, f.width(), f.height()});
        rightEdge -= 4;
    }
    // The title is centred on the bar as long as it clears the items on both sides.
    double room = 2 * std::min(w / 2 - leftEdge, rightEdge - w / 2);
    if (titleView_) {
        // A title view keeps its width while it fits between the items, moving off the centre
        // towards the roomier side: narrowed, the part of its content beyond its new edge (a
        // search field's clear button) would still show but no longer take touches.
        Rect f = titleView_->frame();
        const double space = std::max(0.0, rightEdge - leftEdge);
        const double tw = std::min(f.width(), space);
        // The inner max keeps the clamp bounds in order when tw fills the whole gap or the gap is
        // zero.
        const double x = std::clamp((w - tw) / 2, leftEdge, std::max(leftEdge, rightEdge - tw));
        titleView_->setFrame({x, top + (kRowHeight - f.height()) / 2, tw, f.height()});
    } else {
        // A negative room, where the items cross the centre, gives the label zero width at the
        // bar's centre.
        titleLabel_->setFrame({(w - std::max(0.0, room)) / 2, top, std::max(0.0, room), kRowHeight});
    }
}

void NavigationBar::draw(GraphicsContext&, const Rect&) {}

}  // namespace zt
