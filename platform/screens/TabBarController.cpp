/*
 * Keeps its child screens in the ViewController children list and shows the one at selected_ above
 * a TabBar it owns. Changes of the children or the selection go through showSelected(). It sets
 * the bar's highlighted index, swaps the child views, and drives appearance callbacks while the
 * controller is on screen. refreshItems() gives the bar pointers to each child's tab bar item and
 * redraws the bar when an item changes. Layout reserves the bar's height at the bottom unless the
 * selected navigation stack holds a pushed screen that hides the bottom bar.
 */
#include "screens/TabBarController.h"

#include "screens/NavigationController.h"

#include <algorithm>

namespace zt {

// The bar is created here, not in loadView, so tabBar() and refreshItems() can reach it before the
// view exists.
TabBarController::TabBarController() { bar_ = makeView<TabBar>(); }

void TabBarController::loadView() {
    ViewController::loadView();
    view()->addSubview(bar_);
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The handler holds only a weak reference, so the bar, owned by this controller, does not keep
    // the controller alive through its own callback.
    bar_->setTapHandler([weak](int i) {
        if (auto self = std::static_pointer_cast<TabBarController>(weak.lock())) self->userTapped(i);
    });
    refreshItems();
    // A null previous means there is no earlier view to hide; only the selected screen is loaded
    // and inserted.
    showSelected(nullptr);
}

bool TabBarController::bottomBarHidden() const {
    auto* navigation = dynamic_cast<NavigationController*>(selectedViewController());
    if (!navigation) return false;
    const auto& stack = navigation->viewControllers();
    // The root is never pushed.
    return std::any_of(stack.begin() + (stack.empty() ? 0 : 1), stack.end(),
                       [](const ViewControllerPtr& screen) { return screen->hidesBottomBarWhenPushed(); });
}

Rect TabBarController::contentFrame() {
    Rect b = view()->bounds();
    if (bottomBarHidden()) return b;
    // The content ends where the bar begins: a 600-point-tall view gives a 551-point content
    // frame.
    return {b.x(), b.y(), b.width(), b.height() - TabBar::kHeight};
}

void TabBarController::layoutChildren() {
    Rect b = view()->bounds();
    bar_->setFrame({0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
    // The bar keeps its frame while hidden, and contentFrame() then gives the selected screen the
    // full height.
    bar_->setHidden(bottomBarHidden());
    if (auto* s = selectedViewController()) s->view()->setFrame(contentFrame());
}

std::vector<ViewController*> TabBarController::childrenForAppearance() const {
    if (auto* s = selectedViewController()) return {s};
    return {};
}

ViewController* TabBarController::selectedViewController() const {
    if (selected_ < 0 || selected_ >= static_cast<int>(children().size())) return nullptr;
    return children()[selected_].get();
}

void TabBarController::setViewControllers(std::vector<ViewControllerPtr> screens) {
    ViewController* previous = selectedViewController();
    // The strong reference keeps the old selected screen alive through removeFromParent below and
    // until the end of this method, so previous stays valid in showSelected and can be found among
    // the new screens.
    auto keep = previous ? previous->shared_from_this() : nullptr;
    // Iterates over a copy because removeFromParent changes children().
    for (auto old : std::vector<ViewControllerPtr>(children())) old->removeFromParent();
    for (auto& s : screens) addChild(s);
    auto it = std::find(screens.begin(), screens.end(), keep);
    // A previously selected screen that is among the new ones stays selected at its new index.
    // Otherwise the first tab is selected, or -1 when there are no screens.
    selected_ = screens.empty() ? -1 : it != screens.end() ? static_cast<int>(it - screens.begin()) : 0;
    refreshItems();
    showSelected(previous);
}

void TabBarController::setSelectedIndex(int index) {
    // Out-of-range indices and the already-selected index change nothing, so no appearance calls
    // are made for them.
    if (index < 0 || index >= static_cast<int>(children().size()) || index == selected_) return;
    ViewController* previous = selectedViewController();
    auto keep = previous ? previous->shared_from_this() : nullptr;
    selected_ = index;
    showSelected(previous);
}

void TabBarController::setSelectedViewController(const ViewController* screen) {
    for (std::size_t i = 0; i < children().size(); ++i)
        if (children()[i].get() == screen) setSelectedIndex(static_cast<int>(i));
}

void TabBarController::userTapped(int index) {
    if (index < 0 || index >= static_cast<int>(children().size())) return;
    auto screen = children()[index];
    auto delegate = delegate_.lock();
    // A delegate that refuses leaves the selection unchanged, and didSelect is not called.
    if (delegate && !delegate->shouldSelect(*this, *screen)) return;
    setSelectedIndex(index);
    if (delegate) delegate->didSelect(*this, *screen);
}

void TabBarController::showSelected(ViewController* previous) {
    bar_->setSelectedIndex(selected_);
    if (!isViewLoaded()) return;
    ViewController* current = selectedViewController();
    // Nothing to do when the same screen is still selected and its view is still inside this
    // controller's view.
    if (current == previous && previous && previous->view()->superview() == view().get()) return;
    if (current) current->loadViewIfNeeded();
    // Appearance calls are made only while on screen. Both begin calls come before the views are
    // swapped and both end calls after.
    bool shown = isOnScreen();
    if (shown && previous && previous != current) previous->beginAppearanceTransition(false, false);
    if (shown && current) current->beginAppearanceTransition(true, false);
    if (previous && previous != current && previous->isViewLoaded()) previous->view()->removeFromSuperview();
    if (current) {
        auto v = current->view();
        v->setFrame(contentFrame());
        // Inserted below the bar so the bar draws over the content.
        view()->insertSubviewBelow(v, bar_.get());
        v->layoutIfNeeded();
    }
    if (shown && previous && previous != current) previous->endAppearanceTransition();
    if (shown && current) current->endAppearanceTransition();
}

void TabBarController::refreshItems() {
    std::vector<TabBarItem*> items;
    std::weak_ptr<TabBar> bar = bar_;
    for (auto& c : children()) {
        items.push_back(&c->tabBarItem());
        // The change handler captures the bar weakly, so an item that outlives the bar redraws
        // nothing.
        c->tabBarItem().setChangeHandler([bar] {
            if (auto b = bar.lock()) b->setNeedsDisplay();
        });
    }
    bar_->setItems(std::move(items));
}

}  // namespace zt
