/*
 * Drives gesture recognizers with synthetic touches sent through a Window whose only root view is
 * a 320 x 400 TouchLog covering every touch point used. Recognizers are attached to that view, and
 * their actions append each state they report to `states`. Time comes from a TestClock that moves
 * only when a test advances it, so double-tap waits, long-press durations, pan velocity and swipe
 * speed are exact. Each test checks two things: the states the actions saw, and the touch phases
 * the view itself received, because recognition can cancel or hold back the view's own touches.
 */
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "views/Gestures.h"
#include "views/Window.h"

#include <gtest/gtest.h>

using namespace zt;
using State = GestureRecognizer::State;
using namespace std::chrono_literals;

namespace {
// A view that records the touch phases it receives.
class TouchLog : public View {
public:
    using View::View;
    // Phases in arrival order; tests compare the whole sequence, so an extra or missing phase
    // fails them.
    std::vector<std::string> log;
    void touchesBegan(const TouchSet&) override { log.push_back("began"); }
    void touchesMoved(const TouchSet&) override { log.push_back("moved"); }
    void touchesEnded(const TouchSet&) override { log.push_back("ended"); }
    void touchesCancelled(const TouchSet&) override { log.push_back("cancelled"); }
};

class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(DeviceProfile::base());
        target = makeView<TouchLog>(Rect(0, 0, 320, 400));
        window->setRootView(target);
    }
    // Attaches `r` and records every state its actions see.
    template <class R>
    std::shared_ptr<R> attach(std::shared_ptr<R> r) {
        // An action is called only when the recognizer reports a state, so a recognizer that fails
        // leaves `states` empty; tests use that to mean no action ran.
        r->addTarget([this](GestureRecognizer& g) { states.push_back(g.state()); });
        target->addGestureRecognizer(r);
        return r;
    }
    // The id defaults to 1; multi-finger tests pass distinct ids so each finger is tracked as its
    // own touch.
    void down(Point p, int id = 1) { window->sendTouch(TouchPhase::Began, id, p); }
    void move(Point p, int id = 1) { window->sendTouch(TouchPhase::Moved, id, p); }
    void up(Point p, int id = 1) { window->sendTouch(TouchPhase::Ended, id, p); }
    // Tests drain between gestures so a recognizer that ended is back at Possible before the next
    // touch-down.
    void settle() { MainLoop::shared().drain(); }

    // Timers and velocity read this clock; nothing timed happens until a test calls advance.
    TestClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchLog> target;
    std::vector<State> states;
};
}  // namespace

TEST_F(GestureTest, TapRecognizesOnLiftAndFailsWhenTheFingerWanders) {
    auto tap = attach(std::make_shared<TapGestureRecognizer>());
    down({100, 100});
    EXPECT_EQ(tap->state(), State::Possible);
    // A lift 2 points right and 1 down is within the tap's allowed movement; the 30-point move
    // below is not.
    up({102, 101});
    EXPECT_EQ(states, std::vector<State>{State::Recognized});
    // The view's own touches were cancelled when the tap was recognized.
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "cancelled"}));
    settle();
    EXPECT_EQ(tap->state(), State::Possible);

    states.clear();
    down({100, 100});
    move({100, 130});
    // The tap fails on the move itself, before any lift.
    EXPECT_EQ(tap->state(), State::Failed);
    up({100, 130});
    // A failed recognizer calls no action, so nothing is recorded.
    EXPECT_TRUE(states.empty());
    settle();
    EXPECT_EQ(tap->state(), State::Possible);
}

TEST_F(GestureTest, DoubleTapNeedsTheSecondTapInTime) {
    auto tap = attach(std::make_shared<TapGestureRecognizer>());
    tap->setNumberOfTapsRequired(2);
    down({50, 50});
    up({50, 50});
    // A 200 ms gap keeps the first tap's wait alive; the 400 ms gap below ends it, so the limit
    // lies between the two.
    clock.advance(200ms);
    EXPECT_EQ(tap->state(), State::Possible);
    // Two points away from the first tap still counts as the same place.
    down({52, 50});
    up({52, 50});
    EXPECT_EQ(states, std::vector<State>{State::Recognized});
    settle();

    // Too slow: the first tap's wait runs out and the recognizer fails.
    states.clear();
    down({50, 50});
    up({50, 50});
    clock.advance(400ms);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(tap->state(), State::Possible);  // failed and already reset for the next try
    // The touches count taps of their own.
    down({50, 50});
    up({50, 50});
    clock.advance(100ms);
    down({50, 50});
    // A second touch-down alone does not recognize; recognition comes only on the lift.
    EXPECT_EQ(tap->state(), State::Possible);
    up({50, 50});
    EXPECT_EQ(states, std::vector<State>{State::Recognized});
}

TEST_F(GestureTest, TwoFingerTapNeedsBothFingers) {
    auto tap = attach(std::make_shared<TapGestureRecognizer>());
    tap->setNumberOfTouchesRequired(2);
    down({50, 50}, 1);
    down({90, 50}, 2);
    up({50, 50}, 1);
    // With one finger still down the two-finger tap neither recognizes nor fails.
    EXPECT_TRUE(states.empty());
    up({90, 50}, 2);
    EXPECT_EQ(states, std::vector<State>{State::Recognized});
    settle();
    states.clear();
    down({50, 50}, 1);
    up({50, 50}, 1);
    // A one-finger tap fails at the lift instead of waiting for a second finger.
    EXPECT_EQ(tap->state(), State::Failed);
}

TEST_F(GestureTest, LongPressBeginsAfterTheMinimumDuration) {
    auto press = attach(std::make_shared<LongPressGestureRecognizer>());
    down({100, 100});
    // At 400 ms the press has not begun and the view still holds its touch; 100 ms more reaches
    // the minimum.
    clock.advance(400ms);
    EXPECT_EQ(press->state(), State::Possible);
    EXPECT_EQ(target->log, std::vector<std::string>{"began"});
    clock.advance(100ms);
    EXPECT_EQ(press->state(), State::Began);
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "cancelled"}));
    move({140, 100});  // once begun, the finger may move anywhere
    EXPECT_EQ(press->state(), State::Changed);
    up({140, 100});
    EXPECT_EQ(states, (std::vector<State>{State::Began, State::Changed, State::Ended}));
    // The location is the last touch point, where the finger lifted.
    EXPECT_EQ(press->locationInView(target.get()), (Point{140, 100}));
    settle();

    // Moving before the time is up fails it; the view keeps its touches.
    states.clear();
    target->log.clear();
    down({100, 100});
    // A 15-point move before the duration runs out fails the press.
    move({100, 115});
    EXPECT_EQ(press->state(), State::Failed);
    // Once failed, further time does not revive it, and the view's touch runs through uncancelled.
    clock.advance(1s);
    EXPECT_TRUE(states.empty());
    up({100, 115});
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "moved", "ended"}));
}

TEST_F(GestureTest, LongPressCancelledByTheSystem) {
    auto press = attach(std::make_shared<LongPressGestureRecognizer>());
    down({100, 100});
    // 600 ms is past the minimum, so the press has begun before the system cancels it.
    clock.advance(600ms);
    window->sendTouch(TouchPhase::Cancelled, 1, {100, 100});
    EXPECT_EQ(states, (std::vector<State>{State::Began, State::Cancelled}));
}

TEST_F(GestureTest, PanReportsTranslationAndVelocity) {
    auto pan = attach(std::make_shared<PanGestureRecognizer>());
    down({100, 100});
    clock.advance(10ms);
    // Only 5 points from the touch-down, so the pan stays Possible.
    move({105, 100});
    EXPECT_EQ(pan->state(), State::Possible);  // inside the hysteresis
    for (int i = 1; i <= 5; ++i) {
        clock.advance(10ms);
        move({105.0 + 10 * i, 100});
    }
    EXPECT_EQ(pan->state(), State::Changed);
    // Translation counts from the touch-down, not from where the pan began: the finger ends at x
    // 155, and 155 - 100 = 55.
    EXPECT_EQ(pan->translationInView(target.get()), (Point{55, 0}));
    EXPECT_NEAR(pan->velocityInView(target.get()).x, 1000, 1);  // 10 points per 10 ms
    // This resets the baseline to the current touch, so the next move from (155, 100) to (165, 90)
    // reads (10, -10).
    pan->setTranslation({0, 0}, target.get());
    clock.advance(10ms);
    move({165, 90});
    EXPECT_EQ(pan->translationInView(target.get()), (Point{10, -10}));
    up({165, 90});
    // Several Changed states may lie between Began and Ended, so only the ends are checked.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), State::Began);
    EXPECT_EQ(states.back(), State::Ended);

    // In a view scaled by two, the same finger path is half as long.
    auto scaled = makeView<View>(Rect(0, 0, 100, 100));
    scaled->setTransform(AffineTransform::scaling(2, 2));
    // The pan is still attached to `target`; only the view the translation is measured in changes,
    // and its 2x scale turns the finger's 40 points into 20.
    target->addSubview(scaled);
    // Resets the pan after the first gesture ended, before the second touch-down.
    settle();
    down({100, 100});
    move({140, 100});
    EXPECT_EQ(pan->translationInView(scaled.get()), (Point{20, 0}));
    up({140, 100});
}

TEST_F(GestureTest, PanThatNeverMovesFails) {
    auto pan = attach(std::make_shared<PanGestureRecognizer>());
    down({100, 100});
    // One point never leaves the hysteresis, so the pan fails and the view gets its touches
    // uncancelled.
    up({101, 100});
    EXPECT_EQ(pan->state(), State::Failed);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(GestureTest, PinchScalesWithTheFingersSpread) {
    auto pinch = attach(std::make_shared<PinchGestureRecognizer>());
    window->sendTouches(TouchPhase::Began, {{1, {100, 200}}, {2, {200, 200}}});
    window->sendTouches(TouchPhase::Moved, {{1, {75, 200}}, {2, {225, 200}}});
    EXPECT_EQ(pinch->state(), State::Began);
    // The fingers spread from 100 to 150 points apart: 150 / 100 = 1.5.
    EXPECT_DOUBLE_EQ(pinch->scale(), 1.5);
    // Reset to 1 each callback: the next scale is relative to this spread.
    pinch->setScale(1);
    window->sendTouches(TouchPhase::Moved, {{1, {50, 200}}, {2, {250, 200}}});
    // Measured from the 150-point spread at the reset: 200 / 150.
    EXPECT_DOUBLE_EQ(pinch->scale(), 200.0 / 150.0);
    window->sendTouches(TouchPhase::Ended, {{1, {50, 200}}, {2, {250, 200}}});
    EXPECT_EQ(states, (std::vector<State>{State::Began, State::Changed, State::Ended}));

    // One finger alone never pinches.
    settle();
    states.clear();
    down({100, 100});
    move({200, 100});
    up({200, 100});
    EXPECT_TRUE(states.empty());
    // One finger alone leaves the pinch Failed, and no action runs.
    EXPECT_EQ(pinch->state(), State::Failed);
}

TEST_F(GestureTest, SwipeInTheAllowedDirectionsOnly) {
    struct Case {
        // A bit mask; OR-ing directions allows a swipe in any of them.
        unsigned direction;
        Point to;
        Duration over;
        bool recognized;
    } cases[] = {
        {SwipeGestureRecognizer::Right, {170, 105}, 100ms, true},
        {SwipeGestureRecognizer::Right, {30, 100}, 100ms, false},  // wrong way
        {SwipeGestureRecognizer::Left | SwipeGestureRecognizer::Right, {30, 100}, 100ms, true},
        {SwipeGestureRecognizer::Up, {100, 30}, 100ms, true},
        {SwipeGestureRecognizer::Right, {170, 160}, 100ms, false},  // too diagonal
        {SwipeGestureRecognizer::Right, {170, 100}, 700ms, false},  // too slow
    };
    for (const auto& c : cases) {
        // A fresh recognizer for each case, removed after it, so cases cannot see one another's
        // recognizers.
        auto swipe = std::make_shared<SwipeGestureRecognizer>();
        swipe->setDirection(c.direction);
        bool recognized = false;
        swipe->addTarget([&](GestureRecognizer& g) { recognized = g.state() == State::Recognized; });
        target->addGestureRecognizer(swipe);
        down({100, 100});
        // Time passes between touch-down and the move, so `over` is how long the swipe took.
        clock.advance(c.over);
        move(c.to);
        up(c.to);
        EXPECT_EQ(recognized, c.recognized) << c.to.x << "," << c.to.y;
        target->removeGestureRecognizer(swipe.get());
        settle();
    }
}

TEST_F(GestureTest, DelegateCanKeepTouchesAwayAndRefuseToBegin) {
    struct Delegate : GestureRecognizerDelegate {
        bool receive = true;
        bool begin = true;
        bool shouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
        bool shouldBegin(GestureRecognizer&) override { return begin; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto tap = attach(std::make_shared<TapGestureRecognizer>());
    tap->setDelegate(delegate);
    delegate->receive = false;
    // When the delegate refuses the touch, the recognizer never sees it and the view gets its
    // touch whole.
    window->tap({10, 10});
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "ended"}));
    delegate->receive = true;
    delegate->begin = false;
    window->tap({10, 10});
    EXPECT_TRUE(states.empty());
    // A refusal to begin fails the recognizer, so no action runs.
    EXPECT_EQ(tap->state(), State::Failed);
    // Drained so the failed tap is back at Possible before the delegate allows it again.
    settle();
    delegate->begin = true;
    window->tap({10, 10});
    EXPECT_EQ(states, std::vector<State>{State::Recognized});
}

TEST_F(GestureTest, DelayedTouchesReachTheViewOnlyWhenTheGestureFails) {
    auto pan = attach(std::make_shared<PanGestureRecognizer>());
    pan->setDelaysTouchesBegan(true);
    // A pan: the view never hears of the touch.
    down({100, 100});
    // While the pan may still be recognized, the touch-down is held back from the view.
    EXPECT_TRUE(target->log.empty());
    move({150, 100});
    up({150, 100});
    // Once the pan is recognized, the held touch-down is never delivered.
    EXPECT_TRUE(target->log.empty());
    settle();
    // A tap: the pan fails at the lift and the view gets the held touch-down, then the lift.
    down({100, 100});
    EXPECT_TRUE(target->log.empty());
    up({100, 100});
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "ended"}));
    settle();
    // Without cancelling, the view keeps its touches alongside the gesture.
    target->log.clear();
    pan->setDelaysTouchesBegan(false);
    pan->setCancelsTouchesInView(false);
    down({100, 100});
    move({150, 100});
    up({150, 100});
    // With neither delaying nor cancelling, the view sees every phase even though the pan is
    // recognized.
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "moved", "ended"}));
}

TEST_F(GestureTest, OneRecognizerWinsATouch) {
    auto pan = attach(std::make_shared<PanGestureRecognizer>());
    auto press = attach(std::make_shared<LongPressGestureRecognizer>());
    down({100, 100});
    move({100, 150});
    EXPECT_EQ(pan->state(), State::Began);
    // The press is Failed as soon as the pan begins, and the extra second below does not make it
    // begin.
    EXPECT_EQ(press->state(), State::Failed);
    clock.advance(1s);
    EXPECT_EQ(press->state(), State::Failed);
    up({100, 150});
}

TEST_F(GestureTest, RecognizersOfAncestorsSeeTouchesOnSubviews) {
    auto child = makeView<TouchLog>(Rect(10, 10, 50, 50));
    target->addSubview(child);
    auto tap = attach(std::make_shared<TapGestureRecognizer>());
    // (20, 20) lands inside the child, which starts at (10, 10) within `target`, so the child is
    // the touched view.
    window->tap({20, 20});
    EXPECT_EQ(states, std::vector<State>{State::Recognized});
    EXPECT_EQ(child->log, (std::vector<std::string>{"began", "cancelled"}));
    // Only the hit view gets touch phases; `target` holds the recognizer but hears no touches
    // itself.
    EXPECT_TRUE(target->log.empty());
    // Disabled: the child's touches go through untouched.
    settle();
    tap->setEnabled(false);
    child->log.clear();
    window->tap({20, 20});
    // A disabled recognizer neither recognizes nor cancels, so the child gets began and ended.
    EXPECT_EQ(child->log, (std::vector<std::string>{"began", "ended"}));
}
