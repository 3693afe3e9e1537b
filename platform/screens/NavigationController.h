#pragma once
// The navigation container: a stack of screens, the top one shown below the navigation bar. Pushes
// slide the new screen in from the right, pops slide it back out.

#include "screens/NavigationBar.h"
#include "screens/ViewController.h"

namespace zt {

class NavigationController : public ViewController {
public:
    NavigationController();
    explicit NavigationController(ViewControllerPtr root);

    // Bottom to top.
    const std::vector<ViewControllerPtr>& viewControllers() const { return children(); }
    void setViewControllers(std::vector<ViewControllerPtr> screens, bool animated);
    ViewController* topViewController() const { return children().empty() ? nullptr : children().back().get(); }
    // The top screen, or what it presents.
    ViewController* visibleViewController() const;

    void push(ViewControllerPtr screen, bool animated);
    // Pops the top screen (never the root); returns it.
    ViewControllerPtr pop(bool animated);
    // Pops every screen above `screen`; returns them (none when `screen` is not on the stack).
    std::vector<ViewControllerPtr> popTo(const ViewController* screen, bool animated);
    std::vector<ViewControllerPtr> popToRoot(bool animated);

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);

    // Where the top screen's view goes, in the container's view.
    Rect contentFrame();

    static constexpr Duration kTransitionDuration = std::chrono::milliseconds(350);
    // The back button's title when the screen below has no title.
    static constexpr const char* kDefaultBackTitle = "返回";

protected:
    void loadView() override;
    void layoutChildren() override;
    std::vector<ViewController*> childrenForAppearance() const override;

private:
    void transition(ViewControllerPtr from, ViewControllerPtr to, bool forward, bool animated);
    void updateBar();

    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> content_;
    bool barHidden_ = false;
    int transitions_ = 0;
};

}  // namespace zt
