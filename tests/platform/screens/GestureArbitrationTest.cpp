/*
 * Each case drags across a fresh set of nested scroll views and checks which one takes the drag,
 * judged by which scroller's delegate hears that dragging began. NestedScrollers builds the
 * screen, DragLog records the begin callback, and winner() folds the three logs into one name. A
 * second test reads the axes each pan recognizer allows, which follow from content size and the
 * scroll switch.
 */
#include "../../ui/TouchDriver.h"

#include "foundation/Clock.h"
#include "screens/ScrollView.h"
#include "views/Gestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace zt;
using zt::test::TouchDriver;

namespace {

// Remembers which scroller began dragging.
struct DragLog : ScrollViewDelegate {
    explicit DragLog(std::string name) : name(std::move(name)) {}
    void scrollViewWillBeginDragging(ScrollView&) override { began = true; }
    std::string name;
    bool began = false;
};

// A page that scrolls up and down, holding a sideways pager (three pages) and, below it, a strip
// whose tabs fit its width.
struct NestedScrollers {
    // Content sizes decide the axes. The page is 2000 tall in a 480-point frame, so it scrolls
    // vertically. The pager is 960 wide in a 320-point frame, giving three sideways pages. The
    // strip's content equals its frame, so it has no axis.
    NestedScrollers() {
        window = std::make_shared<Window>(DeviceProfile::base());
        outer = makeView<ScrollView>(Rect(0, 0, 320, 480));
        outer->setContentSize({320, 2000});
        outer->setAlwaysBounceVertical(true);
        window->setRootView(outer);
        pager = makeView<ScrollView>(Rect(0, 100, 320, 300));
        pager->setPagingEnabled(true);
        pager->setContentSize({960, 300});
        outer->addSubview(pager);
        strip = makeView<ScrollView>(Rect(0, 400, 320, 44));
        strip->setContentSize({320, 44});
        outer->addSubview(strip);
        // The logs already exist here, because default member initializers run before the
        // constructor body even though the logs are declared last.
        outer->setDelegate(outerLog);
        pager->setDelegate(pagerLog);
        strip->setDelegate(stripLog);
        window->render();
    }
    // Names are joined with '+' in page, pager, strip order, so if two scrollers both begin the
    // result reads like page+pager and fails a single-name case.
    std::string winner() const {
        std::string w;
        for (auto* log : {outerLog.get(), pagerLog.get(), stripLog.get()})
            if (log->began) w += (w.empty() ? "" : "+") + log->name;
        return w.empty() ? "none" : w;
    }
    TestClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> outer, pager, strip;
    std::shared_ptr<DragLog> outerLog = std::make_shared<DragLog>("page"), pagerLog = std::make_shared<DragLog>("pager"),
                             stripLog = std::make_shared<DragLog>("strip");
};

// The 44° and 45° cases pin the boundary on the pager: at 45° and steeper the page takes the drag,
// below 45° the pager does.
TEST(GestureArbitrationTest, TheStartOfADragPicksTheScrollerThatTakesItsDirection) {
    struct Case {
        Point start;
        double degrees;  // 0 to the right, 90 up
        double distance;
        const char* winner;
    } cases[] = {
        // On the pager: sideways moves turn pages, the rest scrolls the page.
        {{160, 250}, 0, 60, "pager"},
        {{160, 250}, 180, 60, "pager"},
        {{160, 250}, 30, 60, "pager"},
        {{160, 250}, 150, 60, "pager"},
        {{160, 250}, 44, 60, "pager"},
        {{160, 250}, 45, 60, "page"},
        {{160, 250}, 60, 60, "page"},
        {{160, 250}, 90, 60, "page"},
        {{160, 250}, 270, 60, "page"},
        {{160, 250}, 90, 200, "page"},
        // Too short to be a drag: nobody.
        {{160, 250}, 90, 8, "none"},
        {{160, 250}, 0, 8, "none"},
        // On a strip that cannot scroll: up and down go to the page, sideways to nobody.
        {{160, 420}, 90, 60, "page"},
        {{160, 420}, 270, 60, "page"},
        {{160, 420}, 0, 60, "none"},
        // Above the pager, on the page itself.
        {{160, 50}, 270, 60, "page"},
        {{160, 50}, 0, 60, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from (" << c.start.x << ", " << c.start.y << ") at " << c.degrees << "° for " << c.distance);
        // A new screen per case keeps one case's begin flags and scroll offsets out of the next.
        NestedScrollers screen;
        screen.outer->setContentOffset({0, 0});
        TouchDriver finger(*screen.window);
        double r = c.degrees * std::numbers::pi / 180;
        // Screen y grows downward, so the sine is subtracted: 90° over 60 points from (160, 250)
        // ends at (160, 190).
        Point end{c.start.x + c.distance * std::cos(r), c.start.y - c.distance * std::sin(r)};
        finger.drag(c.start, end);
        EXPECT_EQ(screen.winner(), c.winner);
    }
}

TEST(GestureArbitrationTest, AxesFollowTheContentAndTheSwitch) {
    NestedScrollers screen;
    EXPECT_EQ(screen.pager->panGestureRecognizer().allowedAxes(), unsigned{PanAxis::Horizontal});
    EXPECT_EQ(screen.outer->panGestureRecognizer().allowedAxes(), unsigned{PanAxis::Vertical});
    EXPECT_EQ(screen.strip->panGestureRecognizer().allowedAxes(), unsigned{PanAxis::None});
    // Widening the strip's content past its 320-point frame gives it a horizontal axis with no
    // other call.
    screen.strip->setContentSize({700, 44});
    EXPECT_EQ(screen.strip->panGestureRecognizer().allowedAxes(), unsigned{PanAxis::Horizontal});
    // Turning scrolling off clears the axes even though the pager's content is still wider than
    // its frame.
    screen.pager->setScrollEnabled(false);
    EXPECT_EQ(screen.pager->panGestureRecognizer().allowedAxes(), unsigned{PanAxis::None});
}

}  // namespace
