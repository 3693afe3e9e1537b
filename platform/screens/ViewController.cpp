/*
 * Runs a screen's life: it makes the view on first use, tracks the appearance state and passes it
 * down to the children, keeps the parent and child links, swaps child views and presents or
 * dismisses full-screen modals. Every state change is a begin call followed by an end call. The
 * will-events go out first and the did-events come from the end call, which runs in an animation's
 * finish callback or at once. A child added or removed between the two calls is reconciled through
 * transitionChildren_. Modal screens are linked both ways, by presented_ (owning) and presenting_
 * (weak).
 */
#include "screens/ViewController.h"

#include "screens/DrawerController.h"
#include "screens/NavigationController.h"
#include "screens/ScreenWindow.h"
#include "screens/TabBarController.h"
#include "views/DeviceProfile.h"

#include <algorithm>

namespace zt {

void ScreenView::layoutSubviews() {
    // owner_ is cleared by the screen's destructor, so a view that outlives its screen stops
    // forwarding layout passes.
    if (!owner_) return;
    owner_->viewWillLayoutSubviews();
    owner_->layoutChildren();
    owner_->viewDidLayoutSubviews();
}

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // The view may be held elsewhere and outlive this screen; cutting the back link keeps
    // layoutSubviews from reaching a destroyed screen.
    if (auto* sv = dynamic_cast<ScreenView*>(view_.get())) sv->owner_ = nullptr;
    // Children may outlive this screen too, and nearest() and removeFromParent() follow parent_.
    for (auto& c : children_) c->parent_ = nullptr;
}

const std::shared_ptr<View>& ViewController::view() {
    if (!view_) {
        loadView();
        // An override of loadView that never calls setView still gets a view, but it has no frame
        // or autoresizing, unlike the default one.
        if (!view_) setView(makeView<ScreenView>(this));
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    auto v = makeView<ScreenView>(this);
    v->setFrame(DeviceProfile::current().screenBounds());
    v->setAutoresizingMask(Autoresizing::FlexibleSize);
    setView(v);
}

void ViewController::setView(std::shared_ptr<View> view) { view_ = std::move(view); }

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    navigationItem_.setTitle(title);
    tabBarItem_.setTitle(title);
}

// ---- appearance

std::vector<ViewController*> ViewController::childrenForAppearance() const {
    std::vector<ViewController*> out;
    for (auto& c : children_) out.push_back(c.get());
    return out;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // Holds this screen alive while the will-events run, since they may release the last owner.
    // The lock gives null when no shared_ptr owns it.
    auto keep = weak_from_this().lock();
    if (appearing) {
        // Begin calls that would not change the state are ignored: appearing when Appearing or
        // Appeared, and disappearing when Disappearing or Disappeared.
        if (isOnScreen()) return;
        loadViewIfNeeded();
        appearance_ = Appearance::Appearing;
        transitionAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (!isOnScreen()) return;
        appearance_ = Appearance::Disappearing;
        transitionAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Records who began with this screen, so the end call can find children removed in the
    // meantime.
    transitionChildren_.clear();
    for (auto* c : childrenForAppearance()) {
        transitionChildren_.push_back(c->weak_from_this());
        c->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    auto keep = weak_from_this().lock();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(transitionAnimated_);
    } else {
        return;
    }
    // Taken out before the children run, so a nested transition started by a did-event records its
    // own list. clear() makes sure the moved-from vector is empty.
    auto began = std::move(transitionChildren_);
    transitionChildren_.clear();
    const auto current = childrenForAppearance();
    for (auto* c : current) c->endAppearanceTransition();
    // Those that went away meanwhile are off screen: an appearance is turned into a disappearance.
    for (auto& weak : began) {
        auto child = weak.lock();
        if (!child || std::find(current.begin(), current.end(), child.get()) != current.end()) continue;
        // Example: a child is removed while Appearing. The begin(false) call sees it on screen and
        // sets Disappearing with viewWillDisappear, then the end call gives Disappeared and
        // viewDidDisappear. A child already Disappearing only gets the end call.
        if (child->appearance_ == Appearance::Appearing) child->beginAppearanceTransition(false, child->transitionAnimated_);
        child->endAppearanceTransition();
    }
}

// ---- children

void ViewController::addChild(std::shared_ptr<ViewController> child) {
    // Adding a child to the same parent again does nothing. A child of another parent leaves that
    // parent first and gets its move events with nullptr.
    if (!child || child->parent_ == this) return;
    child->removeFromParent();
    child->willMoveToParent(this);
    children_.push_back(child);
    child->parent_ = this;
    child->didMoveToParent(this);
}

void ViewController::transition(ViewController& from, ViewController& to, Duration duration, TransitionOption option,
                                const std::function<void()>& animations, std::function<void(bool)> completion) {
    auto oldView = from.view();
    auto newView = to.view();
    View* container = oldView->superview();
    // Both screens must be children of this one, and `from`'s view must be in a superview.
    // Otherwise nothing changes and completion gets false.
    if (from.parent_ != this || to.parent_ != this || !container) {
        if (completion) completion(false);
        return;
    }
    newView->setFrame(oldView->frame());
    // The events count as animated only when the duration is above zero.
    from.beginAppearanceTransition(false, duration.count() > 0);
    to.beginAppearanceTransition(true, duration.count() > 0);
    container->addSubview(newView);
    const bool dissolve = option == TransitionOption::CrossDissolve;
    if (dissolve) newView->setAlpha(0);
    // Keeps both screens alive until finish runs. shared_from_this throws std::bad_weak_ptr for a
    // screen no shared_ptr owns.
    auto keepFrom = from.shared_from_this();
    auto keepTo = to.shared_from_this();
    auto finish = [keepFrom, keepTo, oldView, newView, completion = std::move(completion)](bool) {
        // The old view is removed only when the new view is still placed. Both alphas go back to 1
        // either way, which undoes the fade.
        const bool inPlace = newView->superview() != nullptr;
        if (inPlace) oldView->removeFromSuperview();
        oldView->setAlpha(1);
        newView->setAlpha(1);
        keepFrom->endAppearanceTransition();
        keepTo->endAppearanceTransition();
        if (completion) completion(inPlace);
    };
    View::animate(duration, [&] {
        if (dissolve) {
            newView->setAlpha(1);
            oldView->setAlpha(0);
        }
        if (animations) animations();
    }, finish, View::Curve::Linear);
}

void ViewController::removeFromParent() {
    if (!parent_) return;
    // The parent's vector may hold the last owner, and erasing it would destroy this screen
    // halfway through the method.
    auto keep = shared_from_this();
    willMoveToParent(nullptr);
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    parent_ = nullptr;
    didMoveToParent(nullptr);
}

template <class T>
T* ViewController::nearest() const {
    // The search starts at this screen itself, so a container finds itself.
    for (const ViewController* vc = this; vc; vc = vc->parent_)
        if (auto* t = dynamic_cast<const T*>(vc)) return const_cast<T*>(t);
    return nullptr;
}

NavigationController* ViewController::navigationController() const { return nearest<NavigationController>(); }
TabBarController* ViewController::tabBarController() const { return nearest<TabBarController>(); }
DrawerController* ViewController::drawerController() const { return nearest<DrawerController>(); }

// ---- modal presentation

ViewController* ViewController::presentingViewController() const { return presenting_.lock().get(); }

void ViewController::present(std::shared_ptr<ViewController> screen, bool animated, std::function<void()> completion) {
    // Null screens, screens already presented and child screens are all refused.
    if (!screen || screen->presenting_.lock() || screen->parent_) return;
    // The screen at the root of this one's tree presents; over a screen already presenting, the
    // top-most presented one does.
    ViewController* top = this;
    while (top->parent_) top = top->parent_;
    while (top->presented_) top = top->presented_.get();
    auto presenter = top->shared_from_this();
    presenter->presented_ = screen;
    screen->presenting_ = presenter;

    // The window is found only through a loaded view. With no window the screen's view is never
    // added, and its frame falls back to the device bounds.
    ScreenWindow* window = presenter->view_ ? ScreenWindow::of(presenter->view_.get()) : nullptr;
    auto v = screen->view();
    Rect finalFrame = window ? window->bounds() : DeviceProfile::current().screenBounds();
    bool shown = presenter->isOnScreen();
    if (shown) {
        presenter->beginAppearanceTransition(false, animated);
        screen->beginAppearanceTransition(true, animated);
    }
    if (window) {
        window->addSubview(v);
        // Animated, the view starts one full height lower. With bounds 0,0,400,800 it starts at y
        // 800 and slides up to y 0.
        v->setFrame(animated ? finalFrame.offsetBy(0, finalFrame.height()) : finalFrame);
        v->layoutIfNeeded();
    }
    auto finish = [presenter, screen, v, shown, completion = std::move(completion)](bool) {
        if (shown) {
            screen->endAppearanceTransition();
            presenter->endAppearanceTransition();
        }
        // Covered for good: the screen underneath is not drawn.
        if (presenter->presented_ == screen && presenter->view_ && v->superview())
            presenter->view_->setHidden(true);
        if (completion) completion();
    };
    if (animated && window)
        View::animate(kModalDuration, [v, finalFrame] { v->setFrame(finalFrame); }, finish);
    else
        finish(true);
}

// Dismisses the pair (presenter, presented), whichever side this screen is on, and returns when
// there is none.
void ViewController::dismiss(bool animated, std::function<void()> completion) {
    std::shared_ptr<ViewController> presenter, screen;
    if (presented_) {
        presenter = shared_from_this();
        screen = presented_;
    } else if (auto p = presenting_.lock()) {
        presenter = p;
        screen = shared_from_this();
    } else {
        return;
    }
    // Screens presented over the one dismissed go with it.
    if (screen->presented_) screen->dismiss(false);

    bool shown = screen->isOnScreen();
    auto v = screen->view();
    // Shown again before the animation, so the presenter is visible under the sliding screen.
    if (presenter->view_) presenter->view_->setHidden(false);
    if (shown) {
        screen->beginAppearanceTransition(false, animated);
        presenter->beginAppearanceTransition(true, animated);
    }
    auto finish = [presenter, screen, v, shown, completion = std::move(completion)](bool) {
        // The link is cleared only if the presenter did not present another screen in the
        // meantime.
        if (presenter->presented_ == screen) presenter->presented_.reset();
        screen->presenting_.reset();
        v->removeFromSuperview();
        if (shown) {
            presenter->endAppearanceTransition();
            screen->endAppearanceTransition();
        }
        if (completion) completion();
    };
    // Slides down by its own height only when the view is in a hierarchy; otherwise it finishes at
    // once.
    if (animated && v->superview()) {
        Rect f = v->frame();
        View::animate(kModalDuration, [v, f] { v->setFrame(f.offsetBy(0, f.height())); }, finish);
    } else {
        finish(true);
    }
}

}  // namespace zt
