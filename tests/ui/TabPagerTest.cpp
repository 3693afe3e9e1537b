/*
 * Drives ZTTabPagerViewController on a rendered ScreenWindow. MarketPager builds one plain page
 * per title and hands them to setTabs with a start index. PagerOnScreen installs a device profile,
 * creates the window, renders once, and only then attaches a Recorder delegate, so the recorded
 * calls hold only what the test causes. Time runs on a TestClock that tests advance by hand, so
 * the indicator's slide can be sampled mid-way. Touches go through window taps or a TouchDriver,
 * followed by draining the main loop or settling.
 */
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ZTTabPagerViewController.h"

#include "Rendering.h"
#include "ScreenProfile.h"
#include "TouchDriver.h"

#include "foundation/MainLoop.h"
#include "screens/ScreenWindow.h"
#include "views/Label.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

using test::ScopedDeviceProfile;

// Records each delegate call as "will N" or "did N", in the order received.
class Recorder : public QVTabPagerDelegate {
public:
    void tabPagerWillTransitionToTabAtIndex(QVTabPagerViewController&, long index) override { calls.push_back("will " + std::to_string(index)); }
    void tabPagerDidTransitionToTabAtIndex(QVTabPagerViewController&, long index) override { calls.push_back("did " + std::to_string(index)); }
    std::vector<std::string> calls;
};

class MarketPager : public ZTTabPagerViewController {
public:
    MarketPager(std::vector<std::string> titles, long selected) {
        std::vector<ZTTab> tabs;
        for (const auto& title : titles) {
            auto page = std::make_shared<ViewController>();
            page->setTitle(title);
            page->view()->setBackgroundColor(B3Color());
            tabs.push_back({page, title});
        }
        setTabs(std::move(tabs), selected);
    }
};

struct PagerOnScreen {
    PagerOnScreen(const DeviceProfile& profile, std::vector<std::string> titles, long selected)
        : scoped(profile), window(std::make_shared<ScreenWindow>(profile)), pager(std::make_shared<MarketPager>(std::move(titles), selected)) {
        window->setRootViewController(pager);
        window->render();
        pager->setDelegate(&recorder);
    }
    // Assumes every tab view is a Label; the static_cast is unchecked.
    Label& tab(long i) { return static_cast<Label&>(*pager->header()->tabViews().at(i)); }
    // Converts the tab's centre to window coordinates, which is where window->tap expects its
    // point.
    Point tabCentre(long i) { return tab(i).convertPointToWindow(tab(i).bounds().center()); }
    double indicatorX() { return pager->header()->indicatorView()->frame().minX(); }

    TestClock clock;
    ScopedDeviceProfile scoped;
    std::shared_ptr<ScreenWindow> window;
    std::shared_ptr<MarketPager> pager;
    Recorder recorder;
};

// Three short titles that fit evenly, so each tab takes a third of the width.
const std::vector<std::string> kThree = {"热点", "要闻", "直播"};

TEST(TabPagerTest, ThemeAndEqualTabsOnANarrowScreen) {
    // At 640 by 1136 pixels and scale 2, the screen is 320 by 568 points. The page view fills
    // everything below the 30-point header.
    PagerOnScreen screen(test::profileWithMode(640, 1136, 2), kThree, 0);
    auto& pager = *screen.pager;
    EXPECT_EQ(pager.headerHeight(), 30);
    EXPECT_EQ(pager.headerColor(), C3Color());
    EXPECT_EQ(pager.view()->backgroundColor(), B2Color());
    ASSERT_EQ(pager.header()->tabViews().size(), 3u);
    for (long i = 0; i < 3; ++i) EXPECT_NEAR(screen.tab(i).frame().width(), 320.0 / 3, 1e-9);
    EXPECT_NEAR(pager.header()->indicatorView()->frame().width(), 320.0 / 3, 1e-9);
    EXPECT_EQ(pager.header()->indicatorView()->frame().height(), 3);
    EXPECT_EQ(screen.tab(0).textColor(), C3Color());
    EXPECT_EQ(screen.tab(1).textColor(), T1Color());
    EXPECT_EQ(screen.tab(0).font(), S5BlodFont());
    EXPECT_EQ(pager.pageView()->frame(), (Rect{0, 30, 320, 568 - 30}));
    // Only the selected page is placed on screen; the others stay off it.
    EXPECT_TRUE(pager.viewControllers()[0]->isOnScreen());
    EXPECT_FALSE(pager.viewControllers()[1]->isOnScreen());
}

TEST(TabPagerTest, StartIndexOutOfRangeShowsTheFirstPage) {
    // Starts past the end (3, 7) and below zero (-1) all fall back to page 0, both as initialIndex
    // and as selectedIndex.
    for (long start : {3L, 7L, -1L}) {
        PagerOnScreen screen(DeviceProfile::base(), kThree, start);
        EXPECT_EQ(screen.pager->initialIndex(), 0) << start;
        EXPECT_EQ(screen.pager->selectedIndex(), 0) << start;
        EXPECT_EQ(screen.indicatorX(), 0) << start;
        EXPECT_EQ(screen.tab(0).textColor(), C3Color()) << start;
    }
    PagerOnScreen third(DeviceProfile::base(), kThree, 2);
    EXPECT_EQ(third.pager->selectedIndex(), 2);
    // On the 320-point base screen, tab 2 starts at 2 * 320 / 3, about 213.3.
    EXPECT_NEAR(third.indicatorX(), 2 * 320.0 / 3, 1e-9);
    EXPECT_TRUE(third.pager->viewControllers()[2]->isOnScreen());
}

TEST(TabPagerTest, TappingATabTurnsThePageAndSlidesTheStripOnTheTestClock) {
    PagerOnScreen screen(DeviceProfile::base(), kThree, 2);
    auto& pager = *screen.pager;
    screen.window->tap(screen.tabCentre(0));
    // Draining the main loop lets the tap complete, so both delegate calls have arrived by the
    // next check.
    MainLoop::shared().drain();
    EXPECT_EQ(screen.recorder.calls, (std::vector<std::string>{"will 0", "did 0"}));
    EXPECT_EQ(pager.selectedIndex(), 0);
    EXPECT_TRUE(pager.viewControllers()[0]->isOnScreen());
    EXPECT_FALSE(pager.viewControllers()[2]->isOnScreen());
    EXPECT_EQ(screen.tab(0).textColor(), C3Color());
    EXPECT_EQ(screen.tab(2).textColor(), T1Color());

    // The indicator slides over 0.4 seconds.
    double from = 2 * 320.0 / 3;
    // At 200 ms of the 400 ms slide, the indicator sits strictly between its old and new x. 250 ms
    // more passes the end and lands exactly on 0.
    screen.clock.advance(std::chrono::milliseconds(200));
    screen.window->render();
    double halfway = screen.pager->header()->indicatorView()->frame().minX();
    EXPECT_GT(halfway, 1);
    EXPECT_LT(halfway, from - 1);
    screen.clock.advance(std::chrono::milliseconds(250));
    screen.window->render();
    EXPECT_NEAR(screen.indicatorX(), 0, 1e-9);

    // The tab already selected: no delegate call and no page change; the strip replays its move.
    screen.recorder.calls.clear();
    screen.window->tap(screen.tabCentre(0));
    MainLoop::shared().drain();
    screen.clock.advance(std::chrono::milliseconds(450));
    EXPECT_TRUE(screen.recorder.calls.empty());
    EXPECT_EQ(pager.selectedIndex(), 0);

    // Selecting in code tells the delegate nothing.
    pager.selectTabbarIndex(1, true);
    screen.clock.advance(std::chrono::milliseconds(450));
    EXPECT_TRUE(screen.recorder.calls.empty());
    EXPECT_EQ(pager.selectedIndex(), 1);
    EXPECT_NEAR(screen.indicatorX(), 320.0 / 3, 1e-9);
    EXPECT_TRUE(pager.viewControllers()[1]->isOnScreen());
}

TEST(TabPagerTest, SwipesTurnPagesOnlyWhenCompleted) {
    PagerOnScreen screen(DeviceProfile::base(), kThree, 0);
    test::TouchDriver finger(*screen.window);
    auto swipe = [&](double fromX, double toX) {
        finger.drag({fromX, 300}, {toX, 300});
        finger.settle();
    };
    // Dragging from right to left turns to the next page, and the indicator follows to tab 1.
    swipe(280, 40);
    EXPECT_EQ(screen.recorder.calls, (std::vector<std::string>{"will 1", "did 1"}));
    EXPECT_EQ(screen.pager->selectedIndex(), 1);
    EXPECT_NEAR(screen.indicatorX(), 320.0 / 3, 1e-9);

    // Dragged and let go short of the turn: a will-transition but no did-transition.
    screen.recorder.calls.clear();
    // A 40-point drag starts a transition toward page 2 but is let go before the turn. The
    // delegate hears "will 2" only, and the selection stays at 1.
    swipe(200, 160);
    EXPECT_EQ(screen.recorder.calls, (std::vector<std::string>{"will 2"}));
    EXPECT_EQ(screen.pager->selectedIndex(), 1);

    // Up and down (even a little aslant) is not a swipe.
    screen.recorder.calls.clear();
    for (double dx : {0.0, 60.0, -60.0}) {
        // A 200-point vertical drag with up to 60 points of sideways movement is treated as
        // vertical and turns nothing.
        finger.drag({160, 350}, {160 + dx, 150});
        finger.settle();
    }
    EXPECT_TRUE(screen.recorder.calls.empty());
    EXPECT_EQ(screen.pager->selectedIndex(), 1);

    // Nothing before the first page.
    screen.recorder.calls.clear();
    screen.pager->selectTabbarIndex(0);
    // On page 0 a left-to-right swipe has no earlier page to go to, so not even a will-transition
    // is sent.
    swipe(40, 280);
    EXPECT_TRUE(screen.recorder.calls.empty());
    EXPECT_EQ(screen.pager->selectedIndex(), 0);
}

// When titles don't fit, each tab is its text's fitted width plus 20 and the strip scrolls. The
// offset centres the selected tab, minX - (320 - width) / 2. It is clamped to 0 at the start and
// to total - 320 at the end.
TEST(TabPagerTest, WideTitlesScrollTheStripAndCentreTheSelectedTab) {
    PagerOnScreen screen(DeviceProfile::base(), {"沪深A股涨幅榜", "沪深A股跌幅榜", "换手率排行榜", "成交额排行榜", "振幅排行榜"}, 0);
    auto& strip = *screen.pager->header();
    double total = 0;
    for (long i = 0; i < 5; ++i) total += screen.tab(i).frame().width();
    ASSERT_GT(total, 320);
    EXPECT_NEAR(screen.tab(0).frame().width(), screen.tab(0).sizeThatFits({1e6, 1e6}).width + 20, 1);
    EXPECT_EQ(strip.contentSize().width, total);
    EXPECT_EQ(strip.contentOffset().x, 0);  // never before the start
    screen.pager->selectTabbarIndex(2);
    auto tab = screen.tab(2).frame();
    EXPECT_NEAR(strip.contentOffset().x, tab.minX() - (320 - tab.width()) / 2, 1e-9);
    screen.pager->selectTabbarIndex(4);
    EXPECT_NEAR(strip.contentOffset().x, total - 320, 1e-9);  // never past the end
}

TEST(TabPagerTest, NoPagesShowsNoStripAndNoPage) {
    // With no titles there is no header, no page, and nothing to select; selectedIndex stays 0.
    PagerOnScreen screen(DeviceProfile::base(), {}, 0);
    EXPECT_FALSE(screen.pager->header());
    EXPECT_TRUE(screen.pager->viewControllers().empty());
    EXPECT_TRUE(screen.pager->pageView()->subviews().empty());
    screen.pager->selectTabbarIndex(0, true);  // nothing to select
    EXPECT_EQ(screen.pager->selectedIndex(), 0);
}

TEST(TabPagerTest, PagerOnTheThreeScreenClasses) {
    for (const auto& profile : test::kScreens) {
        PagerOnScreen screen(profile, kThree, 1);
        // Header height follows the screen class: 39 on large, 34 on medium, 30 otherwise.
        EXPECT_EQ(screen.pager->headerHeight(), profile.screenClass() == ScreenClass::Large    ? 39
                                                : profile.screenClass() == ScreenClass::Medium ? 34
                                                                                               : 30);
        // Writes a snapshot image for each screen profile, for inspection.
        test::writeWindowPNG(*screen.window, "tab-pager");
    }
}

}  // namespace
}  // namespace zt
