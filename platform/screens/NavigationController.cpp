/*
 * Keeps the stack as this controller's children, bottom to top, and shows only the top child's
 * view inside a clipping content view below the bar. push, pop, popTo and setViewControllers
 * change the children first and then call transition(). transition() inserts the new view, runs
 * the appearance callbacks while on screen, and either finishes at once or slides both views.
 * updateBar() refreshes the bar for the new top screen. transitions_ counts running slides so that
 * layoutChildren() leaves the top frame alone during them.
 */
#include "screens/NavigationController.h"

#include "screens/TabBarController.h"

#include <algorithm>

namespace zt {

// The bar exists from construction, so navigationBar() can be configured before the view loads.
NavigationController::NavigationController() { bar_ = makeView<NavigationBar>(); }

NavigationController::NavigationController(ViewControllerPtr root) : NavigationController() {
    if (root) addChild(std::move(root));
}

NavigationBar& NavigationController::navigationBar() { return *bar_; }

// content_ is added before the bar so the bar stays above the screens. A screen pushed before the
// view loaded is placed here, because transition() returns early until then.
void NavigationController::loadView() {
    ViewController::loadView();
    content_ = makeView<View>(view()->bounds());
    content_->setAutoresizingMask(Autoresizing::FlexibleSize);
    content_->setClipsToBounds(true);
    view()->addSubview(content_);
    view()->addSubview(bar_);
    bar_->setHidden(barHidden_);
    if (auto* top = topViewController()) {
        auto v = top->view();
        v->setFrame(contentFrame());
        content_->addSubview(v);
    }
    updateBar();
}

// With the bar shown, a 320x568 view gives a content frame of 0,64 320x504.
Rect NavigationController::contentFrame() {
    Rect b = view()->bounds();
    if (barHidden_) return b;
    return {b.x(), b.y() + NavigationBar::kHeight, b.width(), b.height() - NavigationBar::kHeight};
}

void NavigationController::layoutChildren() {
    bar_->setFrame({0, 0, view()->bounds().width(), NavigationBar::kHeight});
    if (transitions_ == 0)
        if (auto* top = topViewController()) top->view()->setFrame(contentFrame());
}

// Appearance callbacks are forwarded only to the top screen.
std::vector<ViewController*> NavigationController::childrenForAppearance() const {
    if (auto* top = topViewController()) return {top};
    return {};
}

ViewController* NavigationController::visibleViewController() const {
    ViewController* vc = topViewController();
    if (vc && vc->presentedViewController()) return vc->presentedViewController().get();
    return vc;
}

void NavigationController::push(ViewControllerPtr screen, bool animated) {
    // A null screen, or one already on the stack, is ignored.
    if (!screen || std::find(children().begin(), children().end(), screen) != children().end()) return;
    ViewControllerPtr from = children().empty() ? nullptr : children().back();
    addChild(screen);
    transition(from, screen, true, animated);
}

ViewControllerPtr NavigationController::pop(bool animated) {
    if (children().size() < 2) return nullptr;
    // Pops down to the second screen from the top, so exactly one screen is popped and returned.
    auto popped = popTo(children()[children().size() - 2].get(), animated);
    return popped.empty() ? nullptr : popped.front();
}

std::vector<ViewControllerPtr> NavigationController::popTo(const ViewController* screen, bool animated) {
    auto it = std::find_if(children().begin(), children().end(), [&](auto& c) { return c.get() == screen; });
    // Nothing is popped when the screen is not found or is already on top.
    if (it == children().end() || it + 1 == children().end()) return {};
    std::vector<ViewControllerPtr> popped(it + 1, children().end());
    ViewControllerPtr to = *it, from = children().back();
    // Children are removed before the transition, so topViewController() is already `to` when
    // finish checks it.
    for (auto& p : popped) p->removeFromParent();
    transition(from, to, false, animated);
    return popped;
}

std::vector<ViewControllerPtr> NavigationController::popToRoot(bool animated) {
    if (children().empty()) return {};
    return popTo(children().front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<ViewControllerPtr> screens, bool animated) {
    ViewControllerPtr from = children().empty() ? nullptr : children().back();
    // The change counts as forward only when the new top was not on the stack; reusing an existing
    // screen animates as a pop.
    bool forward = !screens.empty() && std::find(children().begin(), children().end(), screens.back()) == children().end();
    // Iterates over a copy because removeFromParent() changes children() during the loop.
    for (auto old : std::vector<ViewControllerPtr>(children()))
        if (std::find(screens.begin(), screens.end(), old) == screens.end()) old->removeFromParent();
    for (auto& s : screens) {
        // Removing each screen and adding it again makes the children follow the order of
        // `screens` exactly, including screens that were already present.
        s->removeFromParent();
        addChild(s);
    }
    ViewControllerPtr to = screens.empty() ? nullptr : screens.back();
    // When the top is unchanged, no views move; only the bar is refreshed, for example for a new
    // back title.
    if (from != to) transition(from, to, forward, animated);
    else updateBar();
}

void NavigationController::transition(ViewControllerPtr from, ViewControllerPtr to, bool forward, bool animated) {
    if (!isViewLoaded()) return;  // loadView shows the top screen
    updateBar();
    if (to) to->loadViewIfNeeded();
    bool shown = isOnScreen();
    // Sliding needs both controllers and an on-screen container; otherwise the swap finishes in
    // one step.
    animated = animated && shown && from && to;
    if (shown) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    Rect frame = contentFrame();
    std::shared_ptr<View> toView = to ? to->view() : nullptr;
    std::shared_ptr<View> fromView = from ? from->view() : nullptr;
    if (toView) {
        // A push puts the new view above the old one. A pop puts it below, so the view sliding out
        // stays on top.
        if (fromView && fromView->superview() == content_.get()) {
            if (forward) content_->insertSubviewAbove(toView, fromView.get());
            else content_->insertSubviewBelow(toView, fromView.get());
        } else {
            content_->addSubview(toView);
        }
        toView->setFrame(frame);
        toView->layoutIfNeeded();
    }
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    // The old view is removed only if its controller is no longer on top, and its frame is reset
    // for a later showing. Capturing self keeps the container alive until the slide ends.
    auto finish = [self, from, to, fromView, frame, shown](bool) {
        if (fromView && from.get() != self->topViewController()) {
            fromView->removeFromSuperview();
            fromView->setFrame(frame);
        }
        if (shown) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
    };
    if (!animated) {
        finish(true);
        return;
    }
    double w = frame.width();
    // With w 320, a push starts the new view at x 320 and moves the old one to -96. A pop starts
    // the new view at -96 and slides the old one to 320.
    toView->setFrame(frame.offsetBy(forward ? w : -w * 0.3, 0));
    ++transitions_;
    View::animate(
        kTransitionDuration,
        [&] {
            toView->setFrame(frame);
            fromView->setFrame(frame.offsetBy(forward ? -w * 0.3 : w, 0));
        },
        [self, finish](bool done) {
            // The count drops before the relayout, so layoutChildren() may set the top frame
            // again.
            --self->transitions_;
            finish(done);
            self->view()->setNeedsLayout();
        });
}

void NavigationController::updateBar() {
    // The stack decides whether a tab container shows its tab bar: lay it out before the top
    // screen takes its frame.
    if (auto* tabs = parent() ? parent()->tabBarController() : nullptr; tabs && tabs->isViewLoaded()) {
        tabs->view()->setNeedsLayout();
        tabs->view()->layoutIfNeeded();
    }
    auto* top = topViewController();
    if (!top) {
        bar_->showItem(nullptr, {}, {});
        return;
    }
    // The back title comes from the screen below: its back item's title, else its own title, else
    // kDefaultBackTitle.
    std::optional<std::string> backTitle;
    if (children().size() > 1) {
        auto& below = children()[children().size() - 2];
        auto& item = below->navigationItem();
        if (item.backBarButtonItem()) backTitle = item.backBarButtonItem()->title();
        else if (!item.title().empty()) backTitle = item.title();
        else backTitle = kDefaultBackTitle;
    }
    // Weak captures keep the item's change handler and the back action from holding the container
    // alive. The back action pops with animation.
    std::weak_ptr<ViewController> weak = weak_from_this();
    top->navigationItem().setChangeHandler([weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->updateBar();
    });
    bar_->showItem(&top->navigationItem(), backTitle, [weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->pop(true);
    });
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    // Before the view loads, only the flag changes; loadView() applies it to the bar.
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    if (!isViewLoaded()) return;
    bar_->setHidden(hidden);
    if (animated) {
        // The bar hides at once, while the top view animates to the new contentFrame.
        View::animate(std::chrono::milliseconds(200), [this] { layoutChildren(); });
    } else {
        view()->setNeedsLayout();
    }
}

}  // namespace zt
