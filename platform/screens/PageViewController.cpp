/*
 * Runs a one-page horizontal pager. A pan recognizer, gated by PanGate, drives handlePan, which
 * asks the data source for the neighbour on the drag side once per swipe, lays it beside the
 * current page and shifts both by offset_. On release, releaseSwipe picks a target and slideTo
 * starts a repeating main-queue timer whose tick eases offset_ there. finishMove then swaps
 * current_, ends appearance transitions, drops unused neighbours and tells the delegate.
 * setViewControllers first settles any drag (cancelDrag) or slide (finishMove), then swaps a page
 * in directly or slides it in the same way.
 */
#include "screens/PageViewController.h"

#include "foundation/DispatchTimer.h"
#include "views/AnimationFrame.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {
// Side -1 maps to slot 0 (before) and +1 to slot 1 (after); side 0 also yields 1, so callers guard
// side 0 before using the slot.
int indexOfSide(int side) { return side < 0 ? 0 : 1; }
}  // namespace

// Lets the container's pan (sideways only) start only while no slide is under way.
class PageViewController::PanGate : public GestureRecognizerDelegate {
public:
    explicit PanGate(PageViewController* owner) : owner_(owner) {}
    // A drag never starts over an animated offset or with no page to move.
    bool shouldBegin(GestureRecognizer&) override {
        return !owner_->moving_ && owner_->current_;
    }
    PageViewController* owner_;
};

PageViewController::PageViewController() = default;

PageViewController::~PageViewController() {
    // Stops further ticks; the timer's callback holds only a weak reference.
    if (timer_) timer_->invalidate();
}

void PageViewController::loadView() {
    ViewController::loadView();
    view()->setClipsToBounds(true);
    gate_ = std::make_shared<PanGate>(this);
    // The recognizer is held by this controller and its view, so its action captures a weak
    // reference to avoid an ownership cycle.
    std::weak_ptr<ViewController> weak = weak_from_this();
    pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<PageViewController>(weak.lock()))
            self->handlePan(static_cast<PanGestureRecognizer&>(g));
    });
    pan_->setDelegate(gate_);
    pan_->setAllowedAxes(PanAxis::Horizontal);
    view()->addGestureRecognizer(pan_);
    // A page set before the view loaded was only added as a child, so its view is attached here.
    if (current_) view()->addSubview(current_->view());
}

// Reapplies the drag or slide offset so a bounds change mid-swipe keeps the pages aligned.
void PageViewController::layoutChildren() { placePages(offset_); }

std::vector<ViewController*> PageViewController::childrenForAppearance() const {
    if (current_) return {current_.get()};
    return {};
}

std::vector<ViewControllerPtr> PageViewController::viewControllers() const {
    if (current_) return {current_};
    return {};
}

// Example: width 320, offset -100 puts the current page at x -100, the after page at 220 and the
// before page at -420.
void PageViewController::placePages(double offset) {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    if (current_) current_->view()->setFrame(b.offsetBy(offset, 0));
    if (prepared_[0]) prepared_[0]->view()->setFrame(b.offsetBy(offset - b.width(), 0));
    if (prepared_[1]) prepared_[1]->view()->setFrame(b.offsetBy(offset + b.width(), 0));
}

void PageViewController::prepare(int index, const ViewControllerPtr& page) {
    prepared_[index] = page;
    addChild(page);
    page->loadViewIfNeeded();
    // Index 0 puts the neighbour under the current page; no appearance transition starts here.
    view()->insertSubview(page->view(), 0);
    placePages(offset_);
    page->view()->layoutIfNeeded();
}

ViewControllerPtr PageViewController::neighbour(int side) {
    int i = indexOfSide(side);
    // A remembered answer, null included, is returned for the rest of the swipe.
    if (asked_[i]) return prepared_[i];
    asked_[i] = true;
    auto source = dataSource_.lock();
    // The side stays marked as asked even here, so it yields null until the next swipe.
    if (!source || !current_) return nullptr;
    auto page = side < 0 ? source->viewControllerBefore(*this, *current_) : source->viewControllerAfter(*this, *current_);
    // A page can be on screen only once.
    if (!page || page == current_ || page == prepared_[1 - i]) return nullptr;
    prepare(i, page);
    // Sent only when a page was actually prepared, at most once per side per swipe.
    if (auto d = delegate_.lock()) d->willTransitionTo(*this, {page});
    return page;
}

void PageViewController::handlePan(PanGestureRecognizer& pan) {
    using State = GestureRecognizer::State;
    switch (pan.state()) {
        case State::Began:
            dragging_ = true;
            // A new swipe forgets earlier answers, then falls through to place the pages from the
            // first translation.
            asked_ = {};
            [[fallthrough]];
        case State::Changed: {
            // Changed events after cancelDrag are ignored.
            if (!dragging_) return;
            double w = view()->bounds().width();
            double dx = pan.translationInView(view().get()).x;
            // Dragging left brings the page after, dragging right the page before.
            int side = dx < 0 ? 1 : dx > 0 ? -1 : 0;
            // Example: width 320, dx -400 with an after page gives -320; dx 50 with no before page
            // gives 0, so the page stays still.
            offset_ = side != 0 && neighbour(side) ? std::clamp(dx, -w, w) : 0;
            placePages(offset_);
            break;
        }
        case State::Ended:
        case State::Cancelled:
            // A cancelled pan is released like an ended one, its velocity still counting.
            if (dragging_) releaseSwipe(pan.velocityInView(view().get()).x);
            break;
        default:
            break;
    }
}

void PageViewController::releaseSwipe(double velocity) {
    dragging_ = false;
    bool prepared = prepared_[0] || prepared_[1];
    // Nothing to slide to: snap back at once, with no delegate call.
    if (!prepared) {
        offset_ = 0;
        placePages(0);
        return;
    }
    double w = view()->bounds().width();
    int side = offset_ < 0 ? 1 : offset_ > 0 ? -1 : 0;
    bool far = std::abs(offset_) > w / 2;
    bool flick = (side > 0 && velocity < -kFlickVelocity) || (side < 0 && velocity > kFlickVelocity);
    // Example: width 320, offset -100, velocity -500 is a flick towards the after page and turns;
    // offset -200 turns on distance even when flung back.
    bool turn = side != 0 && prepared_[indexOfSide(side)] && (far || flick);
    // Sliding back is still a swipe, so the delegate hears about it either way.
    slideTo(turn ? side : 0, true, {});
}

void PageViewController::slideTo(int side, bool fromSwipe, std::function<void(bool)> completion) {
    ViewControllerPtr incoming = side == 0 ? nullptr : prepared_[indexOfSide(side)];
    move_ = Move{};
    move_.side = side;
    move_.fromSwipe = fromSwipe;
    // Appearance transitions start only when a page is coming in and the view is on screen.
    move_.shown = incoming && isOnScreen();
    move_.from = offset_;
    // Turning to the after page ends at offset -width, where placePages puts that page at the
    // origin.
    move_.to = -side * view()->bounds().width();
    move_.start = Clock::now();
    move_.completion = std::move(completion);
    moving_ = true;
    if (move_.shown) {
        if (current_) current_->beginAppearanceTransition(false, true);
        incoming->beginAppearanceTransition(true, true);
    }
    std::weak_ptr<ViewController> weak = weak_from_this();
    timer_ = DispatchTimer::scheduleOnMain(kAnimationFrame, true, [weak] {
        if (auto self = std::static_pointer_cast<PageViewController>(weak.lock())) self->tick();
    });
}

void PageViewController::tick() {
    double t = std::min(1.0, inSeconds(Clock::now() - move_.start) / inSeconds(kPageDuration));
    // Ease-out: at 150 of 300 ms, t 0.5 gives e 0.75, so a slide from 0 to -320 sits at -240.
    double e = 1 - (1 - t) * (1 - t);
    offset_ = move_.from + (move_.to - move_.from) * e;
    placePages(offset_);
    if (t >= 1) finishMove(true);
}

void PageViewController::finishMove(bool finished) {
    // Keeps this object alive through the delegate and completion calls, even if they release its
    // last other owner.
    auto keep = shared_from_this();
    if (timer_) timer_->invalidate();
    timer_.reset();
    moving_ = false;
    // Moved out before the callbacks, so a completion that starts a new slide does not clash with
    // it.
    Move m = std::move(move_);
    move_ = Move{};
    // Taken before the swap, so the delegate gets the page shown before.
    std::vector<ViewControllerPtr> previous = viewControllers();
    ViewControllerPtr incoming = m.side == 0 ? nullptr : prepared_[indexOfSide(m.side)];
    if (incoming) {
        ViewControllerPtr old = current_;
        prepared_[indexOfSide(m.side)].reset();
        current_ = incoming;
        if (old) old->view()->removeFromSuperview();
        if (m.shown) {
            if (old) old->endAppearanceTransition();
            incoming->endAppearanceTransition();
        }
        if (old) old->removeFromParent();
    }
    // The neighbour on the other side, never shown, is dropped too.
    discardPrepared();
    offset_ = 0;
    placePages(0);
    // Slides started by setViewControllers report only through their completion.
    if (m.fromSwipe)
        if (auto d = delegate_.lock()) d->didFinishAnimating(*this, finished, previous, incoming != nullptr);
    if (m.completion) m.completion(finished);
}

// Pages prepared for a swipe that did not show them go away.
void PageViewController::discardPrepared() {
    for (auto& page : prepared_) {
        if (!page) continue;
        page->view()->removeFromSuperview();
        page->removeFromParent();
        page.reset();
    }
    asked_ = {};
}

void PageViewController::cancelDrag() {
    dragging_ = false;  // the recognizer's cancellation below finds no drag to release
    // Toggling enabled ends the gesture under way; with dragging_ already false, handlePan's
    // Cancelled case does nothing.
    pan_->setEnabled(false);
    pan_->setEnabled(true);
    bool prepared = prepared_[0] || prepared_[1];
    std::vector<ViewControllerPtr> previous = viewControllers();
    discardPrepared();
    offset_ = 0;
    placePages(0);
    // Only a swipe that prepared a neighbour, and so sent willTransitionTo, gets a matching
    // unfinished report.
    if (prepared)
        if (auto d = delegate_.lock()) d->didFinishAnimating(*this, false, previous, false);
}

// Non-animated replacement: transitions run only when on screen, the old view leaves before the
// new one is added, and the old child is detached last.
void PageViewController::swapIn(const ViewControllerPtr& incoming) {
    ViewControllerPtr old = current_;
    addChild(incoming);
    incoming->loadViewIfNeeded();
    bool shown = isOnScreen();
    if (shown) {
        if (old) old->beginAppearanceTransition(false, false);
        incoming->beginAppearanceTransition(true, false);
    }
    current_ = incoming;
    if (old) old->view()->removeFromSuperview();
    view()->addSubview(incoming->view());
    placePages(0);
    incoming->view()->layoutIfNeeded();
    if (shown) {
        if (old) old->endAppearanceTransition();
        incoming->endAppearanceTransition();
    }
    if (old) old->removeFromParent();
}

void PageViewController::setViewControllers(std::vector<ViewControllerPtr> pages, PageDirection direction,
                                            bool animated, std::function<void(bool)> completion) {
    // An empty list or null first page is ignored, and completion is not called.
    if (pages.empty() || !pages.front()) return;
    ViewControllerPtr page = pages.front();
    if (dragging_) cancelDrag();
    // Settling runs before the comparison below, since finishing a slide can change current_.
    if (moving_) finishMove(true);
    if (page == current_) {
        if (completion) completion(true);
        return;
    }
    if (!isViewLoaded()) {
        if (current_) current_->removeFromParent();
        current_ = page;
        addChild(page);
        if (completion) completion(true);
        return;
    }
    // With no current page there is nothing to slide away, so the page is swapped in directly.
    if (!animated || !current_) {
        swapIn(page);
        if (completion) completion(true);
        return;
    }
    int side = direction == PageDirection::Forward ? 1 : -1;
    // Forward prepares the after slot and slides to +1, bringing the page in from the right.
    prepare(indexOfSide(side), page);
    slideTo(side, false, std::move(completion));
}

}  // namespace zt
