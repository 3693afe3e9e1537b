#pragma once
// The edit menu: a dark bubble of commands shown over a rectangle of a view (the first responder,
// usually), as long as that view stays first responder. A touch anywhere but on the menu closes it
// and goes on to whatever it touched. One menu at a time, on the main thread.

#include "views/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zt {

struct EditMenuItem {
    std::string title;
    std::function<void()> action;
};

class EditMenu {
public:
    static EditMenu& shared();

    void setMenuItems(std::vector<EditMenuItem> items) { items_ = std::move(items); }
    const std::vector<EditMenuItem>& menuItems() const { return items_; }
    // Shows the items over `targetRect` (in `target`'s coordinates) on the target's window.
    void showMenu(View& target, const Rect& targetRect, bool animated);
    void hideMenu();
    bool isMenuVisible() const;
    // The bubble while shown.
    std::shared_ptr<View> menuView() const { return view_; }
    // Runs item `index` as a tap does (the menu hides first).
    void performItem(std::size_t index);

private:
    std::vector<EditMenuItem> items_;
    std::shared_ptr<View> view_;
    std::weak_ptr<View> target_;
    std::weak_ptr<View> window_;  // where the touch-down observer is registered
    int touchObserver_ = 0;
};

}  // namespace zt
