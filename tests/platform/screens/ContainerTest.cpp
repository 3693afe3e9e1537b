/*
 * Drives navigation, tab, modal and drawer containers inside a ScreenWindow and checks the order
 * of the lifecycle events their screens log. Screens made by screen() and by LoggingScreen write
 * to the fixture's shared EventLog. take() hands back what has built up since its previous call.
 * Animated transitions complete only when run() advances the TestClock, so each test alternates
 * actions, clock runs and log checks. The event orders asserted here are what a container change
 * has to preserve.
 */
#include "ScreenLog.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "screens/DrawerController.h"
#include "screens/NavigationController.h"
#include "screens/ScreenWindow.h"
#include "screens/TabBarController.h"

#include <gtest/gtest.h>

using namespace zt;
using namespace zt::test;

namespace {
class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_shared<ScreenWindow>(DeviceProfile::base()); }
    // Clearing the root takes the test's screens out of the window before the next test builds a
    // new one.
    void TearDown() override { window->setRootViewController(nullptr); }
    // Advancing the test clock is what finishes animated transitions; the default second is enough
    // for the animations these tests wait on.
    void run(Duration d = std::chrono::seconds(1)) { clock.advance(d); }
    // Returns the events logged since the last call and leaves the log empty, so each check covers
    // one step.
    EventLog take() { return std::exchange(log, {}); }

    TestClock clock;
    std::shared_ptr<ScreenWindow> window;
    EventLog log;
};
}  // namespace

TEST_F(ContainerTest, RootScreenLoadsLazilyAndAppearsOnce) {
    auto a = screen("A", log);
    EXPECT_FALSE(a->isViewLoaded());
    window->setRootViewController(a);
    // The view stays unloaded until the screen becomes root, then loads and appears in one step.
    EXPECT_EQ(take(), (EventLog{"A load", "A will-appear", "A did-appear"}));
    EXPECT_GE(a->layouts, 1);
    a->beginAppearanceTransition(true, false);  // already on screen: ignored
    EXPECT_TRUE(take().empty());
}

TEST_F(ContainerTest, PushAndPopSendEventsInNavigationOrder) {
    auto a = screen("A", log), b = screen("B", log), c = screen("C", log);
    auto nav = std::make_shared<NavigationController>(a);
    window->setRootViewController(nav);
    take();
    nav->push(b, true);
    // An animated push loads B and sends both will-events at once; the did-events wait for the
    // clock.
    EXPECT_EQ(take(), (EventLog{"B load", "A will-disappear", "B will-appear"}));
    run();
    EXPECT_EQ(take(), (EventLog{"A did-disappear", "B did-appear"}));
    EXPECT_EQ(b->navigationController(), nav.get());
    ASSERT_NE(nav->navigationBar().backButton(), nullptr);
    // The back button carries the covered screen's title after a ‹ mark.
    EXPECT_EQ(nav->navigationBar().backButton()->currentTitle(), "‹ A");

    nav->push(c, false);
    take();
    auto popped = nav->popToRoot(true);
    ASSERT_EQ(popped.size(), 2u);
    // Popped screens come back in stack order, B first.
    EXPECT_EQ(popped[0], b);
    run();
    // B was covered and never shown again: only C and A take part.
    EXPECT_EQ(take(), (EventLog{"C will-disappear", "A will-appear", "C did-disappear", "A did-appear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->pop(true), nullptr);  // never the root
    // C, popped with the rest, has lost its parent.
    EXPECT_EQ(c->parent(), nullptr);
}

TEST_F(ContainerTest, BackButtonPopsAndTitleFollowsItem) {
    auto a = screen("A", log), b = screen("B", log);
    auto nav = std::make_shared<NavigationController>(a);
    window->setRootViewController(nav);
    nav->push(b, false);
    // A title set after the push still reaches the bar.
    b->navigationItem().setTitle("详情");
    EXPECT_EQ(nav->navigationBar().titleLabel().text(), "详情");
    window->render();
    Rect back = nav->navigationBar().backButton()->frame();
    window->tap(back.center());
    run();
    EXPECT_EQ(nav->topViewController(), a.get());
}

TEST_F(ContainerTest, TabSelectionSwapsScreensAndBadges) {
    auto a = screen("A", log), b = screen("B", log);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({a, b});
    window->setRootViewController(tabs);
    EXPECT_EQ(take(), (EventLog{"A load", "A will-appear", "A did-appear"}));
    b->tabBarItem().setBadgeValue("3");
    Rect second = tabs->tabBar().tabRect(1);
    window->render();
    // The tap lands 20 points above the window's bottom edge, on the second tab's centre line.
    window->tap({second.midX(), window->bounds().height() - 20});
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // The tab switch is not animated: all five events arrive before any clock advance.
    EXPECT_EQ(take(), (EventLog{"B load", "A will-disappear", "B will-appear", "A did-disappear", "B did-appear"}));
    b->tabBarItem().setBadgeValue("");
    // An empty badge string clears the badge.
    EXPECT_FALSE(b->tabBarItem().badgeValue().has_value());
}

TEST_F(ContainerTest, ModalPresentAndDismissWithCompletions) {
    auto a = screen("A", log), m = screen("M", log);
    auto nav = std::make_shared<NavigationController>(a);
    window->setRootViewController(nav);
    take();
    bool presented = false, dismissed = false;
    a->present(m, true, [&] { presented = true; });
    EXPECT_EQ(m->presentingViewController(), nav.get());  // the root of A's tree presents
    EXPECT_FALSE(presented);
    run();
    EXPECT_TRUE(presented);
    // Unlike a push, the presented screen's did-appear comes before the presenter's did-disappear.
    EXPECT_EQ(take(), (EventLog{"M load", "A will-disappear", "M will-appear", "M did-appear", "A did-disappear"}));
    EXPECT_EQ(m->view()->frame(), window->bounds());
    m->dismiss(false, [&] { dismissed = true; });
    // Without animation, the completion runs before dismiss returns.
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), (EventLog{"M will-disappear", "A will-appear", "A did-appear", "M did-disappear"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(m->view()->superview(), nullptr);
}

TEST_F(ContainerTest, DrawerOpensOnlyFromTheBezelAndClosesByTap) {
    auto menu = screen("Menu", log), a = screen("A", log);
    auto nav = std::make_shared<NavigationController>(a);
    auto drawer = std::make_shared<DrawerController>(nav, menu);
    drawer->setShowsShadow(false);
    drawer->setMaximumLeftDrawerWidth(270);
    // Opening is allowed only from the bezel strip whose width is set below; closing is allowed by
    // any gesture.
    drawer->setOpenDrawerGestureModeMask(OpenDrawerGesture::BezelPanningCenterView);
    drawer->setCloseDrawerGestureModeMask(CloseDrawerGesture::All);
    drawer->setBezelRange(50);
    drawer->setCenterHiddenInteractionMode(CenterHiddenInteraction::None);
    window->setRootViewController(drawer);
    EXPECT_EQ(a->drawerController(), drawer.get());
    take();

    // A touch at height 300 moves in ten equal steps, 16 ms apart, from x0 to x1, then the clock
    // runs so the drawer settles.
    auto pan = [&](double x0, double x1) {
        window->sendTouch(TouchPhase::Began, 1, {x0, 300});
        for (int i = 1; i <= 10; ++i) {
            run(std::chrono::milliseconds(16));
            window->sendTouch(TouchPhase::Moved, 1, {x0 + (x1 - x0) * i / 10, 300});
        }
        window->sendTouch(TouchPhase::Ended, 1, {x1, 300});
        run();
    };
    pan(160, 300);  // from the middle: nothing
    EXPECT_EQ(drawer->openSide(), DrawerSide::None);
    EXPECT_TRUE(take().empty());
    // Starting 20 points in lies inside the 50-point bezel range, so the drawer opens to its
    // 270-point maximum.
    pan(20, 240);
    EXPECT_EQ(drawer->openSide(), DrawerSide::Left);
    EXPECT_EQ(drawer->centerOffset(), 270);
    // Only the menu hears events; centre screen A logs nothing for being moved aside.
    EXPECT_EQ(take(), (EventLog{"Menu will-appear", "Menu did-appear"}));
    // The centre takes no touches while open; a tap on it closes.
    window->tap({300, 300});
    run();
    EXPECT_EQ(drawer->openSide(), DrawerSide::None);
    EXPECT_EQ(take(), (EventLog{"Menu will-disappear", "Menu did-disappear"}));

    // A new centre without the closing animation, then the menu opens again.
    auto b = screen("B", log);
    bool done = false;
    // The completion opens the menu, so one clock run finishes both transitions and the log holds
    // the swap's events, then the menu's.
    drawer->setCenterViewController(b, false, [&](bool) {
        drawer->toggleDrawerSide(DrawerSide::Left, true, [&](bool) { done = true; });
    });
    run();
    EXPECT_TRUE(done);
    EXPECT_EQ(take(), (EventLog{"B load", "A will-disappear", "B will-appear", "A did-disappear", "B did-appear",
                                "Menu will-appear", "Menu did-appear"}));
}

// A child screen removed while its parent goes on or off screen (by the parent's own did-event, as a
// page that drops its overlay when it disappears, or while the transition animates) is off screen:
// it hears its disappearance instead of staying half-way.
TEST_F(ContainerTest, AChildRemovedDuringATransitionHearsItsDisappearance) {
    // A screen that runs onDidDisappear right after logging its own did-disappear, letting a case
    // drop the child inside that event.
    class Parent : public LoggingScreen {
    public:
        using LoggingScreen::LoggingScreen;
        std::function<void()> onDidDisappear;
        void viewDidDisappear(bool animated) override {
            LoggingScreen::viewDidDisappear(animated);
            if (onDidDisappear) onDidDisappear();
        }
    };
    enum class When { InTheParentsDidEvent, WhileAnimating };
    struct Case {
        const char* name;
        bool parentAppears;
        When when;
        // Only events starting with "C " are compared; the parent's and B's events are filtered
        // out below.
        EventLog childEvents;
    } cases[] = {
        {"pushed over, dropped in did-disappear", false, When::InTheParentsDidEvent, {"C will-disappear", "C did-disappear"}},
        {"pushed over, dropped meanwhile", false, When::WhileAnimating, {"C will-disappear", "C did-disappear"}},
        {"shown again, dropped meanwhile", true, When::WhileAnimating, {"C will-appear", "C will-disappear", "C did-disappear"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = std::make_shared<Parent>("A", log);
        auto b = screen("B", log);
        auto child = screen("C", log);
        auto nav = std::make_shared<NavigationController>(a);
        window->setRootViewController(nav);
        a->addChild(child);
        a->view()->addSubview(child->view());
        // The child is brought on screen by hand before each case's transition starts.
        child->beginAppearanceTransition(true, false);
        child->endAppearanceTransition();
        auto drop = [&] {
            child->removeFromParent();
            child->view()->removeFromSuperview();
        };
        if (c.parentAppears) {
            // A non-animated push takes A and its child off screen at once, so the animated pop
            // below makes them appear again, and the child is dropped mid-appearance.
            nav->push(b, false);
            ASSERT_EQ(child->appearance(), ViewController::Appearance::Disappeared);
            take();
            nav->pop(true);
        } else {
            // Here the push animates, and the drop waits for A's did-disappear, which fires once
            // the clock runs.
            if (c.when == When::InTheParentsDidEvent) a->onDidDisappear = drop;
            take();
            nav->push(b, true);
        }
        // The other cases drop the child while the transition is still running.
        if (c.when == When::WhileAnimating) drop();
        run();
        EventLog childEvents;
        for (const auto& event : take())
            if (event.rfind("C ", 0) == 0) childEvents.push_back(event);
        EXPECT_EQ(childEvents, c.childEvents);
        EXPECT_EQ(child->appearance(), ViewController::Appearance::Disappeared);
        // Each case ends by clearing the root so the next one starts from an empty window.
        window->setRootViewController(nullptr);
    }
}
