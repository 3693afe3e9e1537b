#include "ScreenLog.h"
#include "foundation/Clock.h"
#include "screens/PageViewController.h"
#include "screens/ScreenWindow.h"
#include "screens/TouchSynthesizer.h"

#include <gtest/gtest.h>

using namespace zt;
using namespace zt::test;

namespace {

// Pages over a list of names that wraps at both ends; every page asked for is a new screen.
class WrappingPages : public PageViewControllerDataSource, public PageViewControllerDelegate {
public:
    WrappingPages(std::vector<std::string> names, EventLog& log) : names(std::move(names)), log(log) {}
    std::shared_ptr<LoggingScreen> page(int index) {
        int n = static_cast<int>(names.size());
        index = ((index % n) + n) % n;
        auto p = screen(names[index], log);
        indexOf[p.get()] = index;
        created.push_back(names[index]);
        return p;
    }
    ViewControllerPtr viewControllerBefore(PageViewController&, ViewController& p) override {
        return wraps || indexOf[&p] > 0 ? page(indexOf[&p] - 1) : nullptr;
    }
    ViewControllerPtr viewControllerAfter(PageViewController&, ViewController& p) override {
        return wraps || indexOf[&p] + 1 < static_cast<int>(names.size()) ? page(indexOf[&p] + 1) : nullptr;
    }
    void didFinishAnimating(PageViewController& pager, bool finished, const std::vector<ViewControllerPtr>& previous,
                            bool completed) override {
        ASSERT_EQ(previous.size(), 1u);
        finishes.push_back({finished, completed, previous[0]->title(), pager.viewControllers().at(0)->title()});
    }
    struct Finish {
        bool finished, completed;
        std::string previous, shown;
        bool operator==(const Finish&) const = default;
    };
    std::vector<std::string> names;
    EventLog& log;
    bool wraps = true;
    std::map<ViewController*, int> indexOf;
    std::vector<std::string> created;
    std::vector<Finish> finishes;
};

class PageViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<ScreenWindow>(DeviceProfile::base());
        pager = std::make_shared<PageViewController>();
        pager->setDataSource(pages);
        pager->setDelegate(pages);
        pager->setViewControllers({pages->page(0)}, PageDirection::Forward, false);
        window->setRootViewController(pager);
        take();
        pages->created.clear();
    }
    void TearDown() override { window->setRootViewController(nullptr); }
    void run(Duration d = std::chrono::seconds(1)) { clock.advance(d); }
    EventLog take() { return std::exchange(log, {}); }
    std::string shown() { return pager->viewControllers().at(0)->title(); }
    // A horizontal drag across the middle; a slow one rests before lifting, a fast one flicks.
    void drag(double x0, double x1, bool fast = false) {
        window->sendTouch(TouchPhase::Began, 1, {x0, 240});
        for (int i = 1; i <= 8; ++i) {
            run(std::chrono::milliseconds(16));
            window->sendTouch(TouchPhase::Moved, 1, {x0 + (x1 - x0) * i / 8, 240});
        }
        if (!fast) {
            run(std::chrono::milliseconds(200));
            window->sendTouch(TouchPhase::Moved, 1, {x1, 240});
        }
        window->sendTouch(TouchPhase::Ended, 1, {x1, 240});
    }

    TestClock clock;
    EventLog log;
    std::shared_ptr<WrappingPages> pages = std::make_shared<WrappingPages>(std::vector<std::string>{"A", "B", "C"}, log);
    std::shared_ptr<ScreenWindow> window;
    std::shared_ptr<PageViewController> pager;
};
}  // namespace

TEST_F(PageViewControllerTest, CompletedSwipeTurnsThePageInNavigationOrder) {
    ViewControllerPtr first = pager->viewControllers().at(0);
    drag(260, 60);
    EXPECT_EQ(pages->created, (std::vector<std::string>{"B"}));
    EXPECT_TRUE(pager->isTransitioning());
    EXPECT_EQ(take(), (EventLog{"B load", "A will-disappear", "B will-appear"}));
    run();
    EXPECT_EQ(take(), (EventLog{"A did-disappear", "B did-appear"}));
    EXPECT_EQ(shown(), "B");
    EXPECT_FALSE(pager->isTransitioning());
    EXPECT_EQ(pages->finishes, (std::vector<WrappingPages::Finish>{{true, true, "A", "B"}}));
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(pager->viewControllers().at(0)->view()->frame(), window->bounds());
    EXPECT_EQ(pager->children().size(), 1u);
}

// A page sliding in counts as movement for whoever waits for the screen to come to rest (the touch
// kit's settle, the headless tour), whether a swipe or a call started it.
TEST_F(PageViewControllerTest, ASlideKeepsTheWindowMovingUntilItsEnd) {
    drag(260, 60);
    EXPECT_TRUE(TouchSynthesizer::isMoving(*window));
    run(PageViewController::kPageDuration / 2);
    EXPECT_TRUE(TouchSynthesizer::isMoving(*window));
    run(PageViewController::kPageDuration);
    EXPECT_FALSE(TouchSynthesizer::isMoving(*window));
    EXPECT_EQ(shown(), "B");

    pager->setViewControllers({pages->page(2)}, PageDirection::Forward, true);
    EXPECT_TRUE(TouchSynthesizer::isMoving(*window));
    run();
    EXPECT_FALSE(TouchSynthesizer::isMoving(*window));
}

TEST_F(PageViewControllerTest, ReleaseDecidesBetweenTurningAndSpringingBack) {
    struct Case {
        double x0, x1;
        bool fast;
        const char* shown;
        bool completed;
    };
    for (auto c : {Case{60, 260, false, "C", true},  // back from the first page wraps to the last
                   Case{260, 200, false, "A", false},  // too short: abandoned
                   Case{260, 200, true, "B", true}}) {   // short but flicked
        SCOPED_TRACE(std::to_string(c.x0) + "->" + std::to_string(c.x1));
        pager->setViewControllers({pages->page(0)}, PageDirection::Forward, false);
        pages->finishes.clear();
        pages->created.clear();
        drag(c.x0, c.x1, c.fast);
        run();
        EXPECT_EQ(shown(), c.shown);
        // The page prepared for the swipe was asked for, whether or not the swipe went through.
        EXPECT_EQ(pages->created.size(), 1u);
        ASSERT_EQ(pages->finishes.size(), 1u);
        EXPECT_EQ(pages->finishes[0], (WrappingPages::Finish{true, c.completed, "A", c.shown}));
        EXPECT_EQ(pager->children().size(), 1u);
    }
}

TEST_F(PageViewControllerTest, AbandonedSwipeSendsNoAppearanceEvents) {
    drag(260, 220);
    run();
    EXPECT_EQ(take(), (EventLog{"B load"}));
    EXPECT_EQ(shown(), "A");
    EXPECT_EQ(pager->viewControllers().at(0)->view()->frame(), window->bounds());
}

TEST_F(PageViewControllerTest, NoNeighbourMeansNoSwipe) {
    pages->wraps = false;
    drag(60, 260);  // before the first page: nothing there
    run();
    EXPECT_EQ(shown(), "A");
    EXPECT_TRUE(pages->finishes.empty());
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(pager->viewControllers().at(0)->view()->frame().x(), 0);
}

TEST_F(PageViewControllerTest, SetPageWithAndWithoutAnimation) {
    pager->setViewControllers({pages->page(2)}, PageDirection::Forward, false);
    EXPECT_EQ(take(), (EventLog{"C load", "A will-disappear", "C will-appear", "A did-disappear", "C did-appear"}));
    EXPECT_EQ(shown(), "C");

    bool done = false;
    pager->setViewControllers({pages->page(1)}, PageDirection::Reverse, true, [&](bool finished) { done = finished; });
    EXPECT_FALSE(done);
    run(PageViewController::kPageDuration / 2);
    // Reverse: the new page comes in from the left.
    EXPECT_LT(pager->children().back()->view()->frame().x(), 0);
    run();
    EXPECT_TRUE(done);
    EXPECT_EQ(shown(), "B");
    EXPECT_EQ(take(), (EventLog{"B load", "C will-disappear", "B will-appear", "C did-disappear", "B did-appear"}));
    // Programmatic changes are not swipes: the delegate hears nothing.
    EXPECT_TRUE(pages->finishes.empty());

    // A new page during a slide settles the slide first.
    pager->setViewControllers({pages->page(0)}, PageDirection::Forward, true);
    pager->setViewControllers({pages->page(2)}, PageDirection::Forward, false);
    EXPECT_EQ(shown(), "C");
    EXPECT_EQ(pager->children().size(), 1u);
    EXPECT_FALSE(pager->isTransitioning());
    run();
    EXPECT_EQ(pager->viewControllers().at(0)->view()->frame(), window->bounds());
}

// Whoever waits for the screen to come to rest (the touch kit, the headless walk) sees the page
// slide after a swipe as movement until the new page is in place.
TEST_F(PageViewControllerTest, ASlideUnderWayCountsAsMovement) {
    EXPECT_FALSE(TouchSynthesizer::isMoving(*window));
    drag(280, 40);
    EXPECT_TRUE(pager->isTransitioning());
    EXPECT_TRUE(TouchSynthesizer::isMoving(*window));
    run(PageViewController::kPageDuration + std::chrono::milliseconds(50));
    EXPECT_EQ(shown(), "B");
    EXPECT_FALSE(TouchSynthesizer::isMoving(*window));
}
