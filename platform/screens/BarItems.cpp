/*
 * Makes the views that bars show for bar button items, and records changes to navigation and
 * tab-bar items. barView hands back the item's custom view, or a tinted button built on first use
 * and then kept as that custom view. Each NavigationItem and TabBarItem setter stores its value
 * and then calls changed(), so the bar watching the item hears of every edit.
 */
#include "screens/BarItems.h"

#include "views/Button.h"

namespace zt {

BarButtonItem::BarButtonItem(std::string title, std::function<void()> action)
    : title_(std::move(title)), action_(std::move(action)) {}
BarButtonItem::BarButtonItem(std::shared_ptr<Image> image, std::function<void()> action)
    : image_(std::move(image)), action_(std::move(action)) {}
BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

std::shared_ptr<View> BarButtonItem::barView(const Color& tint) {
    // The button is made once and cached, so a later call with another tint returns the first
    // button unchanged.
    if (!customView_) customView_ = makeButton(tint);
    // The back mark is applied on every call, including to a custom view that happens to be a
    // Button.
    if (auto* button = dynamic_cast<Button*>(customView_.get()); button && goesBack_) button->setGoesBack(true);
    return customView_;
}

std::shared_ptr<View> BarButtonItem::makeButton(const Color& tint) {
    auto button = makeView<Button>();
    button->setTitle(title_);
    button->setTitleColor(tint);
    button->setTitleColor(tint.withAlpha(0.4), ControlState::Highlighted);
    if (image_) button->setImage(image_);
    button->setTitleFont(Font::system(16));
    button->sizeToFit();
    Rect f = button->frame();
    // The width is at least 44 and the height is always 44: a title that fits in 30 points gets a
    // 44×44 button, while a 60-point title keeps its 60 width.
    button->setFrame({f.origin, {std::max(f.width(), 44.0), 44}});
    // action_ is read when the tap happens, not when the button is made.
    button->onTap([this] {
        if (action_) action_();
    });
    return button;
}

void NavigationItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}
void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    titleView_ = std::move(view);
    changed();
}
void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item) {
    // A null item clears the list instead of storing a null entry, so leftBarButtonItem() returns
    // null.
    setLeftBarButtonItems(item ? std::vector<BarButtonItemPtr>{item} : std::vector<BarButtonItemPtr>{});
}
void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItemPtr> items) {
    left_ = std::move(items);
    changed();
}
void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item) {
    setRightBarButtonItems(item ? std::vector<BarButtonItemPtr>{item} : std::vector<BarButtonItemPtr>{});
}
void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemPtr> items) {
    right_ = std::move(items);
    changed();
}
void NavigationItem::setBackBarButtonItem(BarButtonItemPtr item) {
    back_ = std::move(item);
    changed();
}
void NavigationItem::setHidesBackButton(bool hides) {
    hidesBack_ = hides;
    changed();
}

void TabBarItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}
void TabBarItem::setImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    changed();
}
void TabBarItem::setSelectedImage(std::shared_ptr<Image> image) {
    selectedImage_ = std::move(image);
    changed();
}
void TabBarItem::setBadgeValue(std::optional<std::string> badge) {
    // An empty string becomes no badge, so badgeValue() never holds an empty string.
    if (badge && badge->empty()) badge.reset();
    badge_ = std::move(badge);
    changed();
}

}  // namespace zt
