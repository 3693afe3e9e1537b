#pragma once
// The tab container: one screen per tab, the selected one shown above the tab bar.

#include "screens/TabBar.h"
#include "screens/ViewController.h"

namespace zt {

class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    // False keeps the current tab when the user taps another.
    virtual bool shouldSelect(TabBarController&, ViewController&) { return true; }
    virtual void didSelect(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
public:
    TabBarController();

    const std::vector<ViewControllerPtr>& viewControllers() const { return children(); }
    // Selects the first tab (or keeps the selected screen when it is among the new ones).
    void setViewControllers(std::vector<ViewControllerPtr> screens);
    int selectedIndex() const { return selected_; }
    // Shows the tab; no delegate calls (those are for the user's taps).
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(const ViewController* screen);

    TabBar& tabBar() { return *bar_; }
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    void loadView() override;
    void layoutChildren() override;
    std::vector<ViewController*> childrenForAppearance() const override;

private:
    void userTapped(int index);
    void showSelected(ViewController* previous);
    void refreshItems();
    // A screen pushed with hidesBottomBarWhenPushed is on the selected navigation stack.
    bool bottomBarHidden() const;
    Rect contentFrame();

    std::shared_ptr<TabBar> bar_;
    int selected_ = -1;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace zt
