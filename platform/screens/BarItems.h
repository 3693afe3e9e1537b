#pragma once
// What a screen shows in the bars of its containers: bar buttons and the navigation item (title,
// title view, left and right buttons, back button) and the tab-bar item (title, images, badge).
// A bar that shows an item is told of every change through the item's change handler.

#include "graphics/Color.h"
#include "graphics/Image.h"
#include "views/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class BarButtonItem {
public:
    BarButtonItem(std::string title, std::function<void()> action);
    BarButtonItem(std::shared_ptr<Image> image, std::function<void()> action);
    // A view of the item's own (a button with its own action, a spinner...).
    explicit BarButtonItem(std::shared_ptr<View> customView);

    const std::string& title() const { return title_; }
    const std::shared_ptr<Image>& image() const { return image_; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    // The view the bar shows: the custom view, or a button made on first use in `tint`.
    std::shared_ptr<View> barView(const Color& tint);
    // The screen's own back or close control, shown as a left item in place of the back button:
    // its button is marked as one (Button::goesBack), and the desktop's back keys press it.
    void setGoesBack(bool goesBack) { goesBack_ = goesBack; }

private:
    std::shared_ptr<View> makeButton(const Color& tint);

    std::string title_;
    std::shared_ptr<Image> image_;
    std::function<void()> action_;
    std::shared_ptr<View> customView_;
    bool goesBack_ = false;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

// Notifies one observer (the bar showing the item) of changes.
class BarItemBase {
public:
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

protected:
    void changed() {
        if (onChange_) onChange_();
    }

private:
    std::function<void()> onChange_;
};

class NavigationItem : public BarItemBase {
public:
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    // Shown in place of the title when set.
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);
    BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(BarButtonItemPtr item);
    const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items);
    BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(BarButtonItemPtr item);
    // Right to left, the first outermost.
    const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<BarButtonItemPtr> items);
    // The back button that the next screen pushed over this one shows (its title is used).
    const BarButtonItemPtr& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(BarButtonItemPtr item);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides);

private:
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::vector<BarButtonItemPtr> left_, right_;
    BarButtonItemPtr back_;
    bool hidesBack_ = false;
};

class TabBarItem : public BarItemBase {
public:
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    // Shown while the tab is selected (the image otherwise).
    const std::shared_ptr<Image>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<Image> image);
    // No badge when empty.
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> badge);

private:
    std::string title_;
    std::shared_ptr<Image> image_, selectedImage_;
    std::optional<std::string> badge_;
};

}  // namespace zt
