/*
 * Implements the window declared in Window.h. It draws the view tree into a bitmap at the screen's
 * scale. It routes each batch of touches first to gesture recognizers and then to views. It also
 * tracks the first responder and the keyboard shown for it. A touch-down creates an ActiveTouch
 * entry in touches_, and that entry carries the touch's recognizers, its ancestors and its
 * delivered, delayed, cancelled and left flags. The flags decide which later phases reach a view
 * and which view receives them. recognizerDidBegin, recognizerDidFail and viewDidLeave change
 * these flags from outside sendTouches. All of these set dispatching_, so touches sent meanwhile
 * are queued on the main queue rather than run inside the current dispatch.
 */
#include "views/Window.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "graphics/GraphicsContext.h"
#include "views/GestureRecognizer.h"
#include "views/Keyboard.h"
#include "views/StandInKeyboard.h"
#include "views/TextInput.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace zt {

namespace {
// Marks the touch table as in use: touches sent meanwhile (from a handler) are queued.
struct DispatchGuard {
    // Restores the previous value rather than false, so a guard nested inside sendTouches leaves
    // dispatching_ set for the outer dispatch.
    explicit DispatchGuard(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~DispatchGuard() { flag = was; }
    bool& flag;
    bool was;
};

// A touch-down within 350 ms and 20 points of the last lift continues the tap count. For example,
// a lift at (100,100) with count 1, then a touch-down 200 ms later at (110,105), about 11 points
// away, gives a tap count of 2.
constexpr Duration kMultiTapInterval = std::chrono::milliseconds(350);
constexpr double kMultiTapDistance = 20;
}  // namespace

Window::Window(const DeviceProfile& profile) : profile_(profile) {
    // The frame is set first because the pixel size computed below is taken from bounds().
    setFrame(profile_.screenBounds());
    setBackgroundColor(Color::white());
    // The screen's pixels are megabytes of fresh memory, and the first write to each of its pages
    // stops the writer while the kernel supplies the page. Made and written once on another
    // thread while the first screens are built, they cost the first frame nothing of that.
    auto made = std::make_shared<std::promise<std::unique_ptr<Bitmap>>>();
    firstBitmap_ = made->get_future();
    // Pixel size is the size in points times the scale and rounded, so a width of 390 at scale 3
    // gives 1170 pixels.
    const int w = static_cast<int>(std::lround(bounds().width() * scale()));
    const int h = static_cast<int>(std::lround(bounds().height() * scale()));
    // The promise is held through a shared_ptr so it outlives the constructor. The scale is
    // captured by value, so the task does not touch the window.
    DispatchQueue::global()->async([made, w, h, scale = scale()] {
        auto bitmap = std::make_unique<Bitmap>(w, h, scale);
        bitmap->clear(Color::white());
        made->set_value(std::move(bitmap));
    });
}

Window::~Window() = default;

void Window::setRootView(std::shared_ptr<View> root) {
    // Setting the same root does nothing. Otherwise the old root is taken out first.
    if (root_ == root) return;
    if (root_) root_->removeFromSuperview();
    root_ = std::move(root);
    if (!root_) return;
    root_->setFrame(bounds());
    root_->setAutoresizingMask(Autoresizing::FlexibleSize);
    // Inserted at index 0, so the root sits beneath later subviews such as the keyboard, which is
    // added on top.
    insertSubview(root_, 0);
}

// ---- display

void Window::requestDisplay() {
    // While the window is already dirty, further requests neither reach the handler nor queue
    // anything until render() clears the flag.
    if (dirty_) return;
    dirty_ = true;
    if (displayRequested_) displayRequested_();
}

const Bitmap& Window::render() {
    layoutIfNeeded();
    int w = static_cast<int>(std::lround(bounds().width() * scale()));
    int h = static_cast<int>(std::lround(bounds().height() * scale()));
    // The first render blocks until the background bitmap is ready. get() leaves the future
    // invalid, so later renders skip this step.
    if (firstBitmap_.valid()) bitmap_ = firstBitmap_.get();
    // The bitmap is replaced whenever the screen's pixel size no longer matches, for example after
    // the window's bounds change.
    if (!bitmap_ || bitmap_->pixelWidth() != w || bitmap_->pixelHeight() != h)
        bitmap_ = std::make_unique<Bitmap>(w, h, scale());
    // Black shows where the window's own background does not cover the screen; an opaque, square
    // background over the whole screen covers every pixel, and clearing under it would write the
    // whole bitmap once more each frame.
    const bool backgroundCovers = backgroundColor().a >= 1 && alpha() >= 1 && !isHidden() && cornerRadius() <= 0 &&
                                  transform().isIdentity() && frame() == Rect(0, 0, bounds().width(), bounds().height()) &&
                                  bounds().origin == Point{0, 0} && bounds().width() * scale() == w &&
                                  bounds().height() * scale() == h;
    if (!backgroundCovers) bitmap_->clear(Color::black());
    {
        // The context is scoped so it ends before the frame counts as done.
        GraphicsContext ctx(*bitmap_);
        View::render(ctx);
    }
    dirty_ = false;
    ++renderCount_;
    return *bitmap_;
}

bool Window::writePNG(const std::string& path) { return render().writePNG(path); }

// ---- touches

int Window::addTouchDownObserver(TouchDownObserver observer) {
    // Ids start at 1 and only grow, so an id that was removed is never handed out again.
    const int id = nextTouchDownObserver_++;
    touchDownObservers_.emplace(id, std::move(observer));
    return id;
}

void Window::removeTouchDownObserver(int id) { touchDownObservers_.erase(id); }

void Window::notifyTouchDown(Point location, View* hit) {
    // A copy, since an observer may remove itself or others while it runs.
    auto observers = touchDownObservers_;
    // The count check skips observers removed by an earlier observer in this same pass.
    for (auto& [id, observer] : observers)
        if (touchDownObservers_.count(id)) observer(location, hit);
}

void Window::sendTouches(TouchPhase phase, const std::vector<TouchInput>& inputs) {
    if (dispatching_) {
        // Touches sent from inside a touch handler wait for the current event to finish.
        std::weak_ptr<View> weak = weak_from_this();
        // The window is captured weakly, so the queued batch is dropped if the window is gone by
        // then.
        dispatchMain([weak, phase, inputs] {
            if (auto self = std::static_pointer_cast<Window>(weak.lock())) self->sendTouches(phase, inputs);
        });
        return;
    }
    // Held for the whole call, which includes every recognizer and view callback below.
    DispatchGuard guard(dispatching_);
    TimePoint now = Clock::now();
    std::vector<ActiveTouch*> event;
    for (const auto& input : inputs) {
        if (phase == TouchPhase::Began) {
            if (touches_.count(input.id)) continue;  // already down
            auto touch = std::make_shared<Touch>();
            touch->id = input.id;
            touch->location = touch->previousLocation = input.location;
            touch->timestamp = now;
            // Only a touch-down near, and soon after, the last lift that ended a touch counts as a
            // further tap. Cancelled touches never update the lift record.
            bool quick = lastTapCount_ > 0 && now - lastLiftTime_ <= kMultiTapInterval &&
                         input.location.distanceTo(lastLiftLocation_) <= kMultiTapDistance;
            touch->tapCount = quick ? lastTapCount_ + 1 : 1;
            ActiveTouch active;
            active.touch = touch;
            if (View* hit = hitTest(input.location)) {
                touch->view = hit->weak_from_this();
                // Ancestors exclude the hit view itself. Recognizers are gathered from the hit
                // view upward, in that order, keeping only those whose shouldReceive accepts the
                // touch.
                for (View* v = hit->superview(); v; v = v->superview()) active.ancestors.push_back(v->weak_from_this());
                for (View* v = hit; v; v = v->superview()) {
                    for (auto& r : v->gestureRecognizers())
                        if (r->shouldReceive(*touch)) active.recognizers.push_back(r);
                }
            }
            // Null when hitTest found no view. The observers are still told of the touch.
            View* hit = touch->view.lock().get();
            // std::map keeps element addresses stable across inserts, so the pointer in event
            // stays valid. A repeated id in the same batch is skipped by the count check above.
            event.push_back(&(touches_[input.id] = std::move(active)));
            notifyTouchDown(input.location, hit);
        } else {
            auto it = touches_.find(input.id);
            // Later phases for an id that never went down are ignored.
            if (it == touches_.end()) continue;
            Touch& t = *it->second.touch;
            t.previousLocation = t.location;
            t.location = input.location;
            t.timestamp = now;
            event.push_back(&it->second);
        }
        event.back()->touch->phase = phase;
    }
    // Reached when every input was a repeated touch-down or an unknown id.
    if (event.empty()) return;

    // Recognizers first, each with its share of the touches.
    std::vector<std::shared_ptr<GestureRecognizer>> involved;
    // Each recognizer is listed once, in the order its touches first appear.
    for (auto* a : event)
        for (auto& r : a->recognizers)
            if (std::find(involved.begin(), involved.end(), r) == involved.end()) involved.push_back(r);
    for (auto& r : involved) {
        TouchSet mine;
        for (auto* a : event)
            if (std::find(a->recognizers.begin(), a->recognizers.end(), r) != a->recognizers.end())
                mine.push_back(a->touch);
        // After the touch-down, a recognizer gets only the touches it still tracks, and it is
        // skipped when it tracks none.
        if (phase != TouchPhase::Began) {
            std::erase_if(mine, [&](auto& t) { return !r->isTracking(t.get()); });
            if (mine.empty()) continue;
        }
        r->deliver(phase, mine);
    }

    // Then the views.
    if (phase == TouchPhase::Began) {
        for (auto* a : event) {
            if (a->cancelled) continue;  // a recognizer took the touch at once
            // A touch is held back while any delaying recognizer is still undecided. It is
            // released later by recognizerDidFail or at the lift.
            bool delay = std::any_of(a->recognizers.begin(), a->recognizers.end(), [](auto& r) {
                return r->delaysTouchesBegan() && r->state() == GestureRecognizer::State::Possible;
            });
            if (delay) a->delayed = true;
        }
    }
    std::vector<ActiveTouch*> toViews;
    for (auto* a : event)
        if (!a->cancelled && !a->delayed && (phase == TouchPhase::Began || a->delivered)) toViews.push_back(a);
    deliverToViews(phase, toViews);

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (auto* a : event) {
            // A touch still held back when it lifts goes to the view once nothing can claim it.
            if (a->delayed && !a->cancelled) flushDelayed(*a, true);
            for (auto& r : a->recognizers) r->forgetTouches({a->touch});
            // The lift record comes from the last touch in the batch, so a multi-finger lift keeps
            // only one location and one count.
            if (phase == TouchPhase::Ended) {
                lastLiftTime_ = now;
                lastLiftLocation_ = a->touch->location;
                lastTapCount_ = a->touch->tapCount;
            }
        }
        // Resets are scheduled and entries erased last, because event points into touches_ and the
        // loops above still use it.
        scheduleResets(involved);
        for (auto* a : event) touches_.erase(a->touch->id);
    }
}

// Touches are grouped by receiver in first-seen order. delivered is set on the touch-down even
// when no receiver exists.
void Window::deliverToViews(TouchPhase phase, const std::vector<ActiveTouch*>& touches) {
    // One call per view, with that view's touches.
    std::vector<std::pair<std::shared_ptr<View>, TouchSet>> groups;
    for (auto* a : touches) {
        auto view = receiverOf(*a);
        if (phase == TouchPhase::Began) a->delivered = true;
        if (!view) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == view; });
        if (it == groups.end()) groups.push_back({view, {a->touch}});
        else it->second.push_back(a->touch);
    }
    for (auto& [view, set] : groups) {
        switch (phase) {
            case TouchPhase::Began: view->touchesBegan(set); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: view->touchesMoved(set); break;
            case TouchPhase::Ended: view->touchesEnded(set); break;
            case TouchPhase::Cancelled: view->touchesCancelled(set); break;
        }
    }
}

// When the touch has not left and its view is null or still in this window, that view receives the
// touch. Otherwise the nearest ancestor still in this window receives it. Failing both, a touch
// that left goes nowhere, and any other touch goes to its own view.
std::shared_ptr<View> Window::receiverOf(const ActiveTouch& active) const {
    auto view = active.touch->view.lock();
    if (!active.left && (!view || view->window() == this)) return view;
    for (const auto& weak : active.ancestors)
        if (auto ancestor = weak.lock(); ancestor && ancestor->window() == this) return ancestor;
    return active.left ? nullptr : view;
}

void Window::viewDidLeave(View* view) {
    DispatchGuard guard(dispatching_);  // touches sent from a handler wait, as in sendTouches
    for (auto& [id, a] : touches_) {
        auto touched = a.touch->view.lock();
        // Skips touches already marked as left, those whose view is gone, and those outside the
        // subtree being removed.
        if (a.left || !touched || !touched->isDescendantOf(view)) continue;
        a.left = true;
        std::erase_if(a.ancestors, [view](const std::weak_ptr<View>& weak) {
            auto ancestor = weak.lock();
            return !ancestor || ancestor->isDescendantOf(view);
        });
        // Only a view that got touchesBegan and has not otherwise been cancelled or held back is
        // told. The left mark and the pruned ancestors still apply to the rest.
        if (!a.delivered || a.cancelled || a.delayed) continue;
        // Told only to the views that left: the subtree is detached, so the default passing on to
        // the superview stops at its top, and the ancestors still shown keep the touch.
        const TouchPhase phase = a.touch->phase;
        // The phase is switched only for this call and then restored, so the recognizers and the
        // batch still being dispatched see the real phase.
        a.touch->phase = TouchPhase::Cancelled;
        touched->touchesCancelled({a.touch});
        a.touch->phase = phase;
    }
}

void Window::flushDelayed(ActiveTouch& a, bool withCurrentPhase) {
    // Does nothing while any delaying recognizer is still undecided. The touch stays held back
    // until another failure or the lift.
    bool pending = std::any_of(a.recognizers.begin(), a.recognizers.end(), [](auto& r) {
        return r->state() == GestureRecognizer::State::Possible && r->delaysTouchesBegan();
    });
    if (pending) return;
    a.delayed = false;
    TouchPhase phase = a.touch->phase;
    a.touch->phase = TouchPhase::Began;
    // The view gets touchesBegan with the phase temporarily set to Began.
    deliverToViews(TouchPhase::Began, {&a});
    a.touch->phase = phase;
    // At a lift, the view then gets the lift itself, so it sees a begin followed by an end in one
    // pass.
    if (withCurrentPhase) deliverToViews(phase, {&a});
}

void Window::recognizerDidBegin(GestureRecognizer* recognizer) {
    DispatchGuard guard(dispatching_);  // a timer may get here outside sendTouches
    std::vector<std::shared_ptr<GestureRecognizer>> others;
    for (auto& [id, a] : touches_) {
        // Only touches this recognizer both received and still tracks are affected.
        bool shares = std::any_of(a.recognizers.begin(), a.recognizers.end(),
                                  [&](auto& r) { return r.get() == recognizer; }) &&
                      recognizer->isTracking(a.touch.get());
        if (!shares) continue;
        // Only one recognizer wins a touch: the others still undecided fail.
        for (auto& r : a.recognizers)
            if (r.get() != recognizer && r->state() == GestureRecognizer::State::Possible &&
                std::find(others.begin(), others.end(), r) == others.end())
                others.push_back(r);
        // Cancels each touch only once. A view that was sent touchesBegan hears Cancelled, while a
        // touch that was held back is just dropped.
        if (recognizer->cancelsTouchesInView() && !a.cancelled) {
            a.cancelled = true;
            // Recognizers hear of a phase before the view, so the view has not seen this one yet.
            if (a.delivered) {
                TouchPhase phase = a.touch->phase;
                a.touch->phase = TouchPhase::Cancelled;
                deliverToViews(TouchPhase::Cancelled, {&a});
                a.touch->phase = phase;
            }
            // Cleared so that a held-back touch-down is never delivered later.
            a.delayed = false;
        }
    }
    // States are read again at failing time rather than taken from the collection pass above.
    for (auto& r : others)
        if (r->state() == GestureRecognizer::State::Possible) r->setState(GestureRecognizer::State::Failed);
}

void Window::recognizerDidFail(GestureRecognizer* recognizer) {
    DispatchGuard guard(dispatching_);
    for (auto& [id, a] : touches_) {
        // Only held-back, uncancelled touches are candidates. flushDelayed still waits if another
        // delaying recognizer is undecided.
        if (!a.delayed || a.cancelled) continue;
        if (std::any_of(a.recognizers.begin(), a.recognizers.end(), [&](auto& r) { return r.get() == recognizer; }))
            flushDelayed(a, false);  // the phase being dispatched follows
    }
}

void Window::scheduleResets(const std::vector<std::shared_ptr<GestureRecognizer>>& recognizers) {
    std::vector<std::weak_ptr<GestureRecognizer>> finished;
    for (auto& r : recognizers)
        if (r->isFinished() && r->numberOfTouches() == 0) finished.push_back(r);
    if (finished.empty()) return;
    dispatchMain([finished] {
        for (auto& w : finished)
            if (auto r = w.lock()) r->resetIfFinished();
    });
}

void Window::tap(Point location, int id) {
    // Two separate batches, so a delaying recognizer may still be undecided between them.
    sendTouch(TouchPhase::Began, id, location);
    sendTouch(TouchPhase::Ended, id, location);
}

// ---- first responder and keyboard

View* Window::firstResponder() const { return firstResponder_.lock().get(); }

TextInput* Window::activeTextInput() const { return dynamic_cast<TextInput*>(firstResponder()); }

bool Window::makeFirstResponder(View* view) {
    auto current = firstResponder_.lock();
    // Asking for the current responder again succeeds without calling any hooks or reloading the
    // keyboard.
    if (current.get() == view) return true;
    if (view && !view->shouldBecomeFirstResponder()) return false;
    if (current) {
        if (!current->shouldResignFirstResponder()) return false;
        // Cleared before didResignFirstResponder, so during that call firstResponder() already
        // returns null.
        firstResponder_.reset();
        current->didResignFirstResponder();
    }
    if (view) {
        firstResponder_ = view->weak_from_this();
        view->didBecomeFirstResponder();
    }
    // Runs after every successful change, including a change to nobody, which hides the keyboard.
    reloadInputViews();
    return true;
}

void Window::reloadInputViews() {
    TextInput* input = activeTextInput();
    // A responder that is not a TextInput, or no responder at all, hides the keyboard.
    if (!input) return hideKeyboard();
    auto inputView = input->inputView();
    if (!inputView) {
        if (!standardKeyboard_) {
            // The host's own keyboard types; this only stands for it on screen.
            standardKeyboard_ = makeView<StandInKeyboard>(Rect(0, 0, bounds().width(), kKeyboardHeight));
        }
        inputView = standardKeyboard_;
    }
    showKeyboard(inputView);
}

void Window::showKeyboard(std::shared_ptr<View> inputView) {
    // Showing the keyboard already on screen does nothing and posts no notification.
    if (keyboard_ == inputView) return;
    // A zero height falls back to kKeyboardHeight. With bounds 844 high and height 216, end is at
    // y 628 and a fresh keyboard begins at y 844, just below the screen.
    double height = inputView->bounds().height() > 0 ? inputView->bounds().height() : kKeyboardHeight;
    Rect end(0, bounds().height() - height, bounds().width(), height);
    Rect begin = keyboard_ ? keyboard_->frame() : end.offsetBy(0, height);
    bool replacing = keyboard_ != nullptr;
    if (keyboard_) keyboard_->removeFromSuperview();
    keyboard_ = inputView;
    keyboard_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    // A replacement is placed at its end frame directly. Only a fresh keyboard slides up.
    keyboard_->setFrame(replacing ? end : begin);
    addSubview(keyboard_);
    double seconds = std::chrono::duration<double>(kKeyboardAnimation).count();
    NotificationCenter::defaultCenter().post(
        kKeyboardWillShowNotification, this,
        Value{{kKeyboardFrameBeginKey, rectValue(begin)}, {kKeyboardFrameEndKey, rectValue(end)},
              {kKeyboardAnimationDurationKey, seconds}});
    if (!replacing) {
        auto kb = keyboard_;
        View::animate(kKeyboardAnimation, [kb, end] { kb->setFrame(end); });
    }
}

void Window::hideKeyboard() {
    if (!keyboard_) return;
    // keyboard_ is cleared before the notification and the animation, so keyboardView() already
    // returns null while they run.
    auto kb = std::move(keyboard_);
    keyboard_.reset();
    Rect begin = kb->frame();
    // Moves the keyboard so its top meets the bottom of the screen. A keyboard at y 628 in bounds
    // 844 high moves down 216 points.
    Rect end = begin.offsetBy(0, bounds().height() - begin.y());
    double seconds = std::chrono::duration<double>(kKeyboardAnimation).count();
    NotificationCenter::defaultCenter().post(
        kKeyboardWillHideNotification, this,
        Value{{kKeyboardFrameBeginKey, rectValue(begin)}, {kKeyboardFrameEndKey, rectValue(end)},
              {kKeyboardAnimationDurationKey, seconds}});
    std::weak_ptr<View> weakKb = kb;
    std::weak_ptr<View> weakSelf = weak_from_this();
    View::animate(
        kKeyboardAnimation, [kb, end] { kb->setFrame(end); },
        [weakKb, weakSelf](bool) {
            auto k = weakKb.lock();
            auto self = std::static_pointer_cast<Window>(weakSelf.lock());
            // Shown again meanwhile: leave it.
            if (k && (!self || self->keyboard_ != k)) k->removeFromSuperview();
        });
}

void Window::viewWillLeave(View* view) {
    // A first responder inside the leaving subtree resigns without being asked through
    // shouldResignFirstResponder, and the keyboard goes with it.
    if (View* fr = firstResponder(); fr && fr->isDescendantOf(view)) {
        firstResponder_.reset();
        fr->didResignFirstResponder();
        hideKeyboard();
    }
}

void Window::insertText(const std::string& text) {
    // These forwarders do nothing when no TextInput is first responder.
    if (auto* input = activeTextInput()) input->insertText(text);
}
void Window::deleteBackward() {
    if (auto* input = activeTextInput()) input->deleteBackward();
}
void Window::setMarkedText(const std::string& text) {
    if (auto* input = activeTextInput()) input->setMarkedText(text);
}
void Window::pressReturn() {
    if (auto* input = activeTextInput()) input->returnKeyPressed();
}

}  // namespace zt
