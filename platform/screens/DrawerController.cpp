/*
 * Runs a two-pane container in which the centre screen's container view lies over a left drawer's
 * container, and opening slides the centre container right by the drawer's maximum width. Opening,
 * closing, toggling and replacing the centre all go through animateTo, which sets openSide_ at
 * once, updates the centre's interaction, brackets the drawer's appearance calls and moves the
 * centre, either animated or at once. A pan recognizer drags the centre between 0 and the maximum
 * width and settles it by velocity and position; a tap recognizer closes an open drawer. Both
 * recognizers ask GestureGate, which checks the open and close masks against where the touch
 * lands. moves_ counts pans and animations in progress, so that layout does not snap the centre
 * back in the middle of a move.
 */
#include "screens/DrawerController.h"

#include "graphics/GraphicsContext.h"
#include "screens/NavigationController.h"
#include "screens/TabBarController.h"

#include <algorithm>

namespace zt {

namespace {
// Width in points of the shadow strip, placed at x = -kShadowWidth in the centre container so that
// it ends exactly at the centre's left edge.
constexpr double kShadowWidth = 8;

// The soft shadow the centre casts on the drawer, drawn left of the centre's edge.
class EdgeShadow : public View {
public:
    using View::View;
    void draw(GraphicsContext& ctx, const Rect&) override {
        ctx.beginPath();
        ctx.addRect(bounds());
        // The gradient runs from clear at x = 0 to 35% black at the strip's right end, so the
        // shadow is darkest where it meets the centre.
        ctx.fillPathWithLinearGradient({{{0, Color::black().withAlpha(0)}, {1, Color::black().withAlpha(0.35)}}},
                                       {0, 0}, {bounds().width(), 0});
    }
};
}  // namespace

// One delegate serves both the pan and the tap recognizer and hands each touch to shouldReceive;
// it keeps a raw pointer to the controller that stores it in gate_.
class DrawerController::GestureGate : public GestureRecognizerDelegate {
public:
    explicit GestureGate(DrawerController* owner) : owner_(owner) {}
    bool shouldReceiveTouch(GestureRecognizer& r, const Touch& t) override { return owner_->shouldReceive(r, t); }
    DrawerController* owner_;
};

DrawerController::DrawerController(ViewControllerPtr center, ViewControllerPtr leftDrawer)
    : center_(std::move(center)), left_(std::move(leftDrawer)) {
    // Only parent-child links are made here; no views exist until loadView.
    if (left_) addChild(left_);
    if (center_) addChild(center_);
}

DrawerController::~DrawerController() = default;

void DrawerController::loadView() {
    ViewController::loadView();
    Rect b = view()->bounds();
    leftContainer_ = makeView<View>(Rect(0, 0, maxLeftWidth_, b.height()));
    // The drawer stays hidden while closed and is shown only when an open or a pan begins.
    leftContainer_->setHidden(true);
    centerContainer_ = makeView<View>(b);
    shadow_ = makeView<EdgeShadow>(Rect(-kShadowWidth, 0, kShadowWidth, b.height()));
    shadow_->setHidden(!showsShadow_);
    shadow_->setAllowsOverflow(true);  // hangs off the centre's left edge, over the drawer
    centerContainer_->addSubview(shadow_);
    // The left container is added first and the centre container after it, so the centre lies over
    // the drawer.
    view()->addSubview(leftContainer_);
    view()->addSubview(centerContainer_);
    // The centre's view loads first: a centre that starts work elsewhere as it loads (the splash
    // starts the launch's network requests) has it under way while the drawer's screen is built.
    if (center_) centerContainer_->addSubview(center_->view());
    if (left_) leftContainer_->addSubview(left_->view());

    // The callbacks capture a weak pointer, so they do not own the controller, and they do nothing
    // once it is gone.
    gate_ = std::make_shared<GestureGate>(this);
    std::weak_ptr<ViewController> weak = weak_from_this();
    pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<DrawerController>(weak.lock()))
            self->handlePan(static_cast<PanGestureRecognizer&>(g));
    });
    tap_ = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& g) {
        // The tap closes the drawer only on recognition; the other states are ignored. Whether it
        // gets the touch at all is decided by shouldReceive.
        if (g.state() != GestureRecognizer::State::Recognized) return;
        if (auto self = std::static_pointer_cast<DrawerController>(weak.lock())) self->closeDrawer(true);
    });
    pan_->setDelegate(gate_);
    pan_->setAllowedAxes(PanAxis::Horizontal);
    tap_->setDelegate(gate_);
    view()->addGestureRecognizer(pan_);
    view()->addGestureRecognizer(tap_);
}

void DrawerController::layoutChildren() {
    Rect b = view()->bounds();
    leftContainer_->setFrame({0, 0, maxLeftWidth_, b.height()});
    if (left_) left_->view()->setFrame(leftContainer_->bounds());
    // Snaps the centre to the resting place of openSide_ only when no pan or animation is running;
    // otherwise a layout pass would jump it mid-move. For example, open with a width of 280 puts
    // it at x = 280.
    if (moves_ == 0) placeCenter(openSide_ == DrawerSide::Left ? maxLeftWidth_ : 0);
    shadow_->setFrame({-kShadowWidth, 0, kShadowWidth, b.height()});
    if (center_) center_->view()->setFrame(centerContainer_->bounds());
}

std::vector<ViewController*> DrawerController::childrenForAppearance() const {
    std::vector<ViewController*> out;
    if (center_) out.push_back(center_.get());
    // The centre always takes part in appearance forwarding; the drawer does so only while it is
    // open.
    if (left_ && openSide_ == DrawerSide::Left) out.push_back(left_.get());
    return out;
}

void DrawerController::placeCenter(double offset) {
    Rect b = view()->bounds();
    // Only x changes; the centre keeps the full width and height of the container.
    centerContainer_->setFrame({offset, 0, b.width(), b.height()});
    // Pushed aside to show a drawer, the centre screen reaches past the window's edge by design;
    // in place it is checked like any screen.
    centerContainer_->setAllowsOverflow(offset != 0);
}

// Reads 0 before the view is loaded.
double DrawerController::centerOffset() const { return centerContainer_ ? centerContainer_->frame().x() : 0; }

void DrawerController::setShowsShadow(bool shows) {
    showsShadow_ = shows;
    if (shadow_) shadow_->setHidden(!shows);
}

void DrawerController::setMaximumLeftDrawerWidth(double width) {
    maxLeftWidth_ = width;
    // The new width takes effect at the next layout, which also moves an open centre to it unless
    // a move is under way.
    if (isViewLoaded()) view()->setNeedsLayout();
}

void DrawerController::setCenterHiddenInteractionMode(CenterHiddenInteraction mode) {
    centerInteraction_ = mode;
    updateCenterInteraction();
}

void DrawerController::updateCenterInteraction() {
    if (!centerContainer_) return;
    bool open = openSide_ != DrawerSide::None;
    // While the drawer is open, the centre's views take touches only in Full mode; the container's
    // own recognizers live on view() and are not affected.
    centerContainer_->setUserInteractionEnabled(!open || centerInteraction_ == CenterHiddenInteraction::Full);
}

void DrawerController::setCenterViewController(ViewControllerPtr center, bool withCloseAnimation,
                                               std::function<void(bool)> completion) {
    // A null centre, or the same one, skips the swap, but the drawer is still closed below.
    if (center && center != center_) {
        auto old = center_;
        if (old) old->removeFromParent();
        center_ = center;
        addChild(center);
        if (isViewLoaded()) {
            center->loadViewIfNeeded();
            // Appearance calls are made only while on screen: both transitions begin before the
            // views swap and end after the new view is laid out.
            bool shown = isOnScreen();
            if (shown && old) old->beginAppearanceTransition(false, false);
            if (shown) center->beginAppearanceTransition(true, false);
            if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
            auto v = center->view();
            v->setFrame(centerContainer_->bounds());
            centerContainer_->addSubview(v);
            v->layoutIfNeeded();
            if (shown && old) old->endAppearanceTransition();
            if (shown) center->endAppearanceTransition();
        }
    }
    // Runs for every call, so the completion always comes from closing, even when the centre was
    // not replaced.
    animateTo(false, withCloseAnimation, std::move(completion));
}

void DrawerController::openDrawerSide(DrawerSide side, bool animated, std::function<void(bool)> completion) {
    // An open is made only for Left with a drawer present; any other call closes instead. For
    // example, openDrawerSide(Left) with no left drawer closes.
    animateTo(side == DrawerSide::Left && left_, animated, std::move(completion));
}

void DrawerController::closeDrawer(bool animated, std::function<void(bool)> completion) {
    animateTo(false, animated, std::move(completion));
}

void DrawerController::toggleDrawerSide(DrawerSide side, bool animated, std::function<void(bool)> completion) {
    // Reads openSide_, which animateTo sets at the start of a move, so a second toggle during an
    // animation reverses it.
    if (openSide_ == DrawerSide::None) openDrawerSide(side, animated, std::move(completion));
    else closeDrawer(animated, std::move(completion));
}

void DrawerController::animateTo(bool open, bool animated, std::function<void(bool)> completion) {
    // Before the view loads, only the side is recorded and the completion runs at once with true;
    // the first layout then places the centre for that side.
    if (!isViewLoaded()) {
        openSide_ = open ? DrawerSide::Left : DrawerSide::None;
        if (completion) completion(true);
        return;
    }
    bool shown = isOnScreen() && left_;
    // The drawer's transition is begun here and ended in finish, whether or not anything moves.
    if (shown) left_->beginAppearanceTransition(open, animated);
    if (open) leftContainer_->setHidden(false);
    // openSide_ takes the target state before the move, so anything that reads it mid-animation
    // sees where the drawer is going.
    openSide_ = open ? DrawerSide::Left : DrawerSide::None;
    updateCenterInteraction();
    double target = open ? maxLeftWidth_ : 0;
    auto self = std::static_pointer_cast<DrawerController>(shared_from_this());
    auto finish = [self, open, shown, completion = std::move(completion)](bool finished) {
        if (shown) self->left_->endAppearanceTransition();
        // The drawer is hidden only if it is still closed when the move ends; an open started
        // during a close keeps it visible.
        if (!open && self->openSide_ == DrawerSide::None) self->leftContainer_->setHidden(true);
        if (completion) completion(finished);
    };
    // With no distance to cover, the centre is placed and finish runs synchronously, so the
    // completion can run before this method returns.
    if (animated && centerOffset() != target) {
        ++moves_;
        View::animate(kAnimationDuration, [self, target] { self->placeCenter(target); },
                      [self, finish](bool finished) {
                          --self->moves_;
                          finish(finished);
                      });
    } else {
        placeCenter(target);
        finish(true);
    }
}

void DrawerController::handlePan(PanGestureRecognizer& pan) {
    using State = GestureRecognizer::State;
    switch (pan.state()) {
        case State::Began:
            // The offset at the start anchors the drag; moves_ stays raised until the pan ends.
            panStartOffset_ = centerOffset();
            ++moves_;
            // Only a pan that starts from closed begins the drawer's appearing transition; the end
            // of the pan settles it.
            if (openSide_ == DrawerSide::None && left_ && isOnScreen()) left_->beginAppearanceTransition(true, true);
            leftContainer_->setHidden(false);
            break;
        case State::Changed: {
            double x = panStartOffset_ + pan.translationInView(view().get()).x;
            // Example: starting open at 280 and dragging 100 left gives 180; drags past either end
            // are held at 0 or at the maximum width.
            placeCenter(std::clamp(x, 0.0, maxLeftWidth_));
            break;
        }
        case State::Ended:
        case State::Cancelled: {
            --moves_;
            double v = pan.velocityInView(view().get()).x;
            // A flick faster than kFlickVelocity decides on its own; otherwise the drawer opens if
            // the centre is past half the width. Example: width 280, offset 150, velocity 50 means
            // 150 > 140, so it opens; a velocity of -300 closes it from anywhere.
            bool open = v > kFlickVelocity || (v >= -kFlickVelocity && centerOffset() > maxLeftWidth_ / 2);
            bool wasOpen = openSide_ == DrawerSide::Left;
            // The drawer's appearance already began when a pan from closed started.
            if (!wasOpen && left_ && isOnScreen()) {
                if (open) {
                    openSide_ = DrawerSide::Left;
                    updateCenterInteraction();
                    auto self = std::static_pointer_cast<DrawerController>(shared_from_this());
                    ++moves_;
                    // This finishes the appearing transition begun in Began rather than starting a
                    // new one through animateTo; moves_ is held up until the animation ends.
                    View::animate(kAnimationDuration, [self] { self->placeCenter(self->maxLeftWidth_); },
                                  [self](bool) {
                                      --self->moves_;
                                      self->left_->endAppearanceTransition();
                                  });
                    return;
                }
                // A drag from closed that does not open ends its appearing transition here;
                // animateTo then begins and ends a disappearing one.
                left_->endAppearanceTransition();  // appeared for the pan; now it goes again
            }
            animateTo(open, true, {});
            break;
        }
        default:
            break;
    }
}

bool DrawerController::inCenterNavigationBar(Point p) const {
    ViewController* c = center_.get();
    // Looks through a tab bar controller to its selected screen; only a navigation controller
    // whose bar is shown counts.
    if (auto* tab = dynamic_cast<TabBarController*>(c)) c = tab->selectedViewController();
    auto* nav = dynamic_cast<NavigationController*>(c);
    if (!nav || nav->isNavigationBarHidden()) return false;
    // The point must lie right of the centre's left edge and within NavigationBar::kHeight of the
    // container's top.
    return p.x >= centerOffset() && p.y < NavigationBar::kHeight;
}

bool DrawerController::shouldReceive(GestureRecognizer& r, const Touch& touch) {
    Point p = touch.locationInView(view().get());
    double off = centerOffset();
    // Example: with the centre at 0 and a bezel of 20, x = 15 is both in the centre and in the
    // bezel, while x = 30 is in the centre only; with the centre at 280, x = 100 lies over the
    // drawer.
    bool inCenter = p.x >= off;
    bool inBezel = inCenter && p.x - off < bezelRange_;
    // The custom test is called for each touch asked about here, even when neither mask includes
    // Custom.
    bool custom = customTest_ && customTest_(*this, r, touch);
    if (&r == pan_.get()) {
        // With no drawer, a pan never starts.
        if (!left_) return false;
        // While closed, the open mask decides; with its default of None no pan opens the drawer.
        if (openSide_ == DrawerSide::None) {
            return ((openMask_ & OpenDrawerGesture::BezelPanningCenterView) && inBezel) ||
                   ((openMask_ & OpenDrawerGesture::PanningCenterView) && inCenter) ||
                   ((openMask_ & OpenDrawerGesture::PanningNavigationBar) && inCenterNavigationBar(p)) ||
                   ((openMask_ & OpenDrawerGesture::Custom) && custom);
        }
        return ((closeMask_ & CloseDrawerGesture::PanningDrawerView) && !inCenter) ||
               ((closeMask_ & CloseDrawerGesture::PanningCenterView) && inCenter) ||
               ((closeMask_ & CloseDrawerGesture::BezelPanningCenterView) && inBezel) ||
               ((closeMask_ & CloseDrawerGesture::PanningNavigationBar) && inCenterNavigationBar(p)) ||
               ((closeMask_ & CloseDrawerGesture::Custom) && custom);
    }
    if (&r == tap_.get()) {
        // A tap is taken only while the drawer is open.
        if (openSide_ == DrawerSide::None) return false;
        return ((closeMask_ & CloseDrawerGesture::TapCenterView) && inCenter) ||
               ((closeMask_ & CloseDrawerGesture::TapNavigationBar) && inCenterNavigationBar(p)) ||
               ((closeMask_ & CloseDrawerGesture::Custom) && custom);
    }
    // Touches for any other recognizer are let through.
    return true;
}

}  // namespace zt
