/*
 * Exercises the test finger that turns drags, flicks, taps, long presses, pinches and typing into
 * touches on a window. Each test builds a fresh Screen, a 320 by 480 scroll view over 3000 points
 * of content with a button near its top, and checks where the content rests or what fired.
 */
#include "../../ui/TouchDriver.h"

#include "foundation/Clock.h"
#include "screens/ScrollView.h"
#include "views/Button.h"
#include "views/Gestures.h"
#include "views/TextField.h"

#include <gtest/gtest.h>

using namespace zt;
using zt::test::TouchDriver;

namespace {

// A tall scroll view filling a base-class window, with a button at the top of its content.
struct Screen {
    Screen() {
        window = std::make_shared<Window>(DeviceProfile::base());
        scroll = makeView<ScrollView>(Rect(0, 0, 320, 480));
        scroll->setContentSize({320, 3000});
        window->setRootView(scroll);
        button = makeView<Button>(Rect(100, 40, 120, 40));
        // Counts only touch-up-inside, so a press that turns into a scroll leaves pressed
        // unchanged.
        button->addTarget(ControlEvent::TouchUpInside, [this](Control&) { ++pressed; });
        scroll->addSubview(button);
        window->render();
    }
    TestClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<Button> button;
    int pressed = 0;
};

TEST(TouchDriverTest, DragsLeaveContentWhereTheFingerStoppedAndFlicksCoastOn) {
    // The offset bounds require a 200-point drag to rest within a point of 200, a flick over the
    // same distance to carry past 350, and a downward drag at the top to spring back to exactly 0.
    struct Case {
        const char* name;
        bool flick;
        Point from, to;
        double seconds;
        double minOffset, maxOffset;
    } cases[] = {
        {"drag up", false, {160, 400}, {160, 200}, 0.3, 199, 201},
        {"slow drag up", false, {160, 400}, {160, 300}, 1.0, 99, 101},
        {"flick up", true, {160, 400}, {160, 200}, 0, 350, 3000},
        {"drag down at the top springs back", false, {160, 100}, {160, 300}, 0.3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        TouchDriver finger(*screen.window);
        if (c.flick) finger.flick(c.from, c.to);
        else finger.drag(c.from, c.to, c.seconds);
        // Lets any coasting or spring-back finish, so the offsets checked are where the content
        // rests.
        finger.settle();
        EXPECT_FALSE(screen.scroll->isInMotion());
        EXPECT_GE(screen.scroll->contentOffset().y, c.minOffset);
        EXPECT_LE(screen.scroll->contentOffset().y, c.maxOffset);
    }
}

TEST(TouchDriverTest, TapsPressWhatIsUnderTheFingerAndDragsDoNot) {
    Screen screen;
    TouchDriver finger(*screen.window);
    finger.tap(*screen.button);
    EXPECT_EQ(screen.pressed, 1);
    // A drag that starts on the button scrolls instead of pressing it.
    finger.drag(TouchDriver::centreOf(*screen.button), {160, 20});
    EXPECT_EQ(screen.pressed, 1);
    EXPECT_GT(screen.scroll->contentOffset().y, 30);
}

TEST(TouchDriverTest, LongPressPinchAndTyping) {
    Screen screen;
    TouchDriver finger(*screen.window);
    // Covers y 100 to 400 over the scroll view, so the press at y 200 and the pinch at y 250 land
    // on it.
    auto target = makeView<View>(Rect(0, 100, 320, 300));
    screen.window->addSubview(target);
    std::vector<GestureRecognizer::State> pressStates;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) { pressStates.push_back(g.state()); });
    target->addGestureRecognizer(press);
    double lastScale = 0;
    auto pinch = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& g) { lastScale = static_cast<PinchGestureRecognizer&>(g).scale(); });
    target->addGestureRecognizer(pinch);

    finger.longPress({160, 200}, 0.3);
    EXPECT_TRUE(pressStates.empty()) << "shorter than the minimum press";
    finger.longPress({160, 200});
    EXPECT_EQ(pressStates, (std::vector{GestureRecognizer::State::Began, GestureRecognizer::State::Ended}));
    finger.settle();
    // Going from 100 to 200 is expected to end at a scale of 2.
    finger.pinch({160, 250}, 100, 200);
    EXPECT_NEAR(lastScale, 2.0, 0.01);

    auto field = makeView<TextField>(Rect(20, 420, 280, 30));
    screen.window->addSubview(field);
    // Typing goes to the first responder, so the field must take that role before type is called.
    screen.window->makeFirstResponder(field.get());
    finger.type("大市ab");
    EXPECT_EQ(field->text(), "大市ab");
}

}  // namespace
