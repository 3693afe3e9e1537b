/*
 * Keeps a single shared edit menu: a bubble of buttons placed on the target view's window and tied
 * to that target. showMenu first hides any current menu, then builds one button per item side by
 * side and places the bubble above the target rectangle, or below it when there is no room above.
 * It also registers a touch-down observer on the window that hides the menu for touches outside
 * it. hideMenu undoes all of this, and performItem hides before it runs the item's action.
 */
#include "screens/EditMenu.h"

#include "views/Button.h"
#include "views/Window.h"

#include <algorithm>

namespace zt {

namespace {

constexpr double kItemHeight = 36, kItemPadding = 14, kGap = 4;

}  // namespace

EditMenu& EditMenu::shared() {
    static EditMenu menu;
    return menu;
}

void EditMenu::showMenu(View& target, const Rect& targetRect, bool) {
    hideMenu();
    Window* window = target.window();
    // The previous menu is already gone by this point, so a call with no window or no items leaves
    // nothing shown.
    if (!window || items_.empty()) return;
    auto bubble = std::make_shared<View>();
    bubble->setBackgroundColor(Color::rgb255(30, 30, 30));
    bubble->setCornerRadius(6);
    bubble->setClipsToBounds(true);
    double x = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto button = std::make_shared<Button>();
        button->setTitle(items_[i].title);
        button->setTitleColor(Color::white());
        button->setTitleFont(Font::system(14));
        // Each button is as wide as its title, rounded up, plus padding on both sides; a title
        // that fits in 41.3 points gives 42 + 28 = 70.
        const double width = std::ceil(button->sizeThatFits({0, 0}).width) + 2 * kItemPadding;
        button->setFrame({x, 0, width, kItemHeight});
        // Captures the index, not the item, so a tap runs whatever item is at that index at tap
        // time, and an index past the end is ignored.
        button->addTarget(ControlEvent::TouchUpInside, [this, i](Control&) { performItem(i); });
        bubble->addSubview(button);
        x += width;
    }
    // Above the rectangle when there is room, else below it; always inside the window.
    Rect inWindow = target.convertRect(targetRect, nullptr);
    const Rect area = window->bounds();
    // Centres the bubble on the rectangle within the window. With a window from 0 to 320, a bubble
    // 200 wide and a midpoint of 300, 200 is clamped to 120. The std::max keeps the bounds ordered
    // when the bubble is wider than the window, which pins it to the left.
    double left = std::clamp(inWindow.midX() - x / 2, area.x(), std::max(area.x(), area.maxX() - x));
    double top = inWindow.y() - kGap - kItemHeight;
    // Below the rectangle, but raised if needed so that the bubble's bottom stays inside the
    // window.
    if (top < area.y()) top = std::min(inWindow.maxY() + kGap, area.maxY() - kItemHeight);
    bubble->setFrame({left, top, x, kItemHeight});
    window->addSubview(bubble);
    view_ = bubble;
    target_ = target.shared_from_this();
    window_ = window->weak_from_this();
    touchObserver_ = window->addTouchDownObserver([this](Point, View* hit) {
        // Touches on the bubble's own buttons are left alone so that their taps can run.
        if (!view_ || (hit && hit->isDescendantOf(view_.get()))) return;  // the menu's own items
        hideMenu();
    });
}

void EditMenu::hideMenu() {
    if (auto window = std::static_pointer_cast<Window>(window_.lock()); window && touchObserver_)
        window->removeTouchDownObserver(touchObserver_);
    window_.reset();
    touchObserver_ = 0;
    if (view_) view_->removeFromSuperview();
    view_.reset();
    target_.reset();
}

bool EditMenu::isMenuVisible() const {
    auto target = target_.lock();
    // The menu counts as visible only while its target still exists and is first responder, even
    // if the bubble is still in the window.
    return view_ && target && target->isFirstResponder();
}

void EditMenu::performItem(std::size_t index) {
    if (index >= items_.size()) return;
    auto action = items_[index].action;
    hideMenu();
    if (action) action();
}

}  // namespace zt
