#pragma once
// A screen. It makes its view on first use (loadView, then viewDidLoad) and hears, in this order,
// when it is about to appear, has appeared, is about to disappear and has disappeared; every layout
// pass of its view brings viewWillLayoutSubviews and viewDidLayoutSubviews. Child screens appear
// and disappear with it; containers decide which of their children are on screen.
//
// Order of the events of a transition from screen A to screen B:
//   navigation (push, pop, tab change, drawer centre): A will-disappear, B will-appear, (animation),
//     A did-disappear, B did-appear;
//   modal (present, dismiss): A will-disappear, B will-appear, (animation), B did-appear,
//     A did-disappear.

#include "foundation/Clock.h"
#include "screens/BarItems.h"
#include "views/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zt {

class DrawerController;
class ScrollView;
class NavigationController;
class TabBarController;
class ViewController;

// The root view of a screen: passes its layout passes on to the screen.
class ScreenView : public View {
public:
    explicit ScreenView(ViewController* owner) : owner_(owner) {}
    void layoutSubviews() override;
    ViewController* owner() const { return owner_; }

private:
    friend class ViewController;
    ViewController* owner_;
};

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // ---- the view
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    // The view that scrolls the screen's content, for containers that scroll it themselves (and
    // measure it by its content size); the default is the screen's view when that is a scroll view.
    virtual ScrollView* scrollingView();

    // The title shows in the navigation bar and, until the tab-bar item has its own, in the tab bar.
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    NavigationItem& navigationItem() { return navigationItem_; }
    TabBarItem& tabBarItem() { return tabBarItem_; }
    // Pushed on a navigation stack inside a tab container, the screen hides the tab bar until it
    // is popped.
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar_ = hides; }

    // ---- events (override; the defaults do nothing)
    // Makes the view; the default makes a plain ScreenView with the screen's size. Overrides set
    // it with setView().
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    // Appeared or appearing.
    bool isOnScreen() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }
    // Containers (and the window host) bracket every change of what is on screen with these; they
    // send the will- and did- events and pass them on to childrenForAppearance(). A call that
    // would not change the state is ignored. A child that began a transition with this screen and
    // is gone from its children by the end (removed meanwhile, even by this screen's own did-
    // event) ends it as a disappearance: it is no longer on screen.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // ---- children
    ViewController* parent() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    void addChild(std::shared_ptr<ViewController> child);
    void removeFromParent();
    virtual void willMoveToParent(ViewController* /*parent*/) {}
    virtual void didMoveToParent(ViewController* /*parent*/) {}
    // Puts child `to`'s view where child `from`'s is, in its superview and frame, and takes
    // `from`'s away: with CrossDissolve the one fades in as the other fades out over `duration`.
    // Both get their appearance events; `completion(finished)` runs at the end (finished is false
    // when the views were no longer where the transition put them, and nothing is swapped).
    enum class TransitionOption { None, CrossDissolve };
    void transition(ViewController& from, ViewController& to, Duration duration, TransitionOption option,
                    const std::function<void()>& animations, std::function<void(bool finished)> completion);

    // The nearest container of the kind among this screen and its ancestors.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    DrawerController* drawerController() const;

    // ---- going back
    // A screen laid over part of another (a child over its parent's content) with its own way
    // back, such as a close button that may scroll out of sight: while the screen is on screen,
    // the back keys run this before anything under it goes back.
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    const std::function<void()>& backAction() const { return backAction_; }

    // ---- modal presentation (full screen, over the window)
    // Shows `screen` over the top-most screen of this screen's window; `completion` runs once it
    // has appeared.
    void present(std::shared_ptr<ViewController> screen, bool animated, std::function<void()> completion = {});
    // Dismisses the screen this one presents, or, when it presents none, this screen itself;
    // `completion` runs once it has disappeared.
    void dismiss(bool animated, std::function<void()> completion = {});
    ViewController* presentingViewController() const;
    const std::shared_ptr<ViewController>& presentedViewController() const { return presented_; }
    static constexpr Duration kModalDuration = std::chrono::milliseconds(300);

protected:
    void setView(std::shared_ptr<View> view);
    // The children on screen whenever this screen is: all of them unless a container says otherwise.
    virtual std::vector<ViewController*> childrenForAppearance() const;
    // Lays out the children's views after viewWillLayoutSubviews (containers).
    virtual void layoutChildren() {}

private:
    friend class ScreenView;
    template <class T>
    T* nearest() const;

    std::string title_;
    NavigationItem navigationItem_;
    TabBarItem tabBarItem_;
    bool hidesBottomBar_ = false;
    std::shared_ptr<View> view_;
    Appearance appearance_ = Appearance::Disappeared;
    bool transitionAnimated_ = false;
    // The children that began the transition in progress with this screen.
    std::vector<std::weak_ptr<ViewController>> transitionChildren_;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<ViewController> presented_;
    std::function<void()> backAction_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace zt
