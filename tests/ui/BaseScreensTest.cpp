/*
 * Exercises the base screen helpers on test windows driven by TestClock and
 * MainLoop::shared().drain(). It covers view models that are active only while their screen shows,
 * and the one title view a navigation bar shares, whose spinner follows a global loading count. It
 * also covers title view layout, toasts and loading hubs as overlays on a window or view, hubs
 * bound to a signal's end, the small spinner, and the push-or-present, goods detail and search
 * helpers. Tests that add application windows remove them before returning, and tests that install
 * factories reset them with empty ones.
 */
#include "ui/ApplicationWindows.h"
#include "ui/BaseNavigationController.h"
#include "ui/BaseNavigationTitleView.h"
#include "ui/BaseScreens.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "services/StandardUserDefaultsManager.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

#include "LoadingHub.h"
#include "Rendering.h"
#include "ScreenProfile.h"
#include "TouchDriver.h"

#include "foundation/AppDirectories.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "signals/Subject.h"
#include "views/Button.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

using test::ScopedDeviceProfile;

// Records in viewDidAppear, after the base call, whether its view model is set and already active,
// so a test can see activation has happened by the time the base hook returns.
class Page : public BaseViewController {
public:
    explicit Page(const std::string& title) { setTitle(title); }
    void viewDidAppear(bool animated) override {
        BaseViewController::viewDidAppear(animated);
        activeAfterAppear = viewModel() && viewModel()->active();
    }
    bool activeAfterAppear = false;
};

// A navigation bar whose top screen shows two pages side by side.
struct TwoPages {
    // Both pages become children of one container, and their views subviews of its view, so they
    // appear and disappear together under a single bar. The models are set before the navigation
    // controller and window take the container, and the final drain runs the queued appearance
    // work.
    explicit TwoPages(const DeviceProfile& profile) : window(std::make_shared<ScreenWindow>(profile)) {
        container->setTitle("行情");
        for (auto& page : {first, second}) {
            container->addChild(page);
            container->view()->addSubview(page->view());
        }
        first->setViewModel(firstModel);
        second->setViewModel(secondModel);
        navigation = std::make_shared<BaseNavigationController>(container);
        window->setRootViewController(navigation);
        MainLoop::shared().drain();
    }
    // Clears the indicator state, which loadingCount shows is kept outside any one title view, so
    // a test that ends with loads in flight does not hand its count to the next.
    ~TwoPages() { BaseNavigationTitleView::init()->clearIndicator(); }

    // Declared first, so it is constructed before the window and controllers below and destroyed
    // after them.
    TestClock clock;
    std::shared_ptr<ScreenWindow> window;
    ViewControllerPtr container = std::make_shared<ViewController>();
    std::shared_ptr<Page> first = std::make_shared<Page>("热点"), second = std::make_shared<Page>("新闻");
    BaseViewModelPtr firstModel = std::make_shared<BaseViewModel>(), secondModel = std::make_shared<BaseViewModel>();
    std::shared_ptr<NavigationController> navigation;
};

// Drains after the change, so the title view has seen it before the caller checks the count or the
// spinner.
void setLoading(const BaseViewModelPtr& model, bool loading) {
    model->setIsLoading(loading);
    MainLoop::shared().drain();
}

// Pushing a plain screen over the container deactivates both page models, not only the visible
// one; popping back reactivates them, checked here on the second.
TEST(BaseScreensTest, ViewModelIsActiveOnlyWhileTheScreenIsShown) {
    TwoPages pages(DeviceProfile::base());
    EXPECT_TRUE(pages.first->activeAfterAppear);
    EXPECT_TRUE(pages.firstModel->active());
    pages.navigation->push(std::make_shared<ViewController>(), false);
    MainLoop::shared().drain();
    EXPECT_FALSE(pages.firstModel->active());
    EXPECT_FALSE(pages.secondModel->active());
    pages.navigation->pop(false);
    MainLoop::shared().drain();
    EXPECT_TRUE(pages.secondModel->active());
}

TEST(BaseScreensTest, SpinnerTurnsUntilTheLastOfOverlappingRequestsEnds) {
    TwoPages pages(DeviceProfile::base());
    auto titleView = getNavigationTitleView(*pages.first);
    ASSERT_TRUE(titleView);
    EXPECT_EQ(titleView, getNavigationTitleView(*pages.second));  // one title view for the bar
    EXPECT_EQ(titleView->titleLabel()->text(), "热点");
    EXPECT_FALSE(titleView->hasIndicatorView());

    setLoading(pages.firstModel, true);
    ASSERT_TRUE(titleView->hasIndicatorView());
    EXPECT_TRUE(titleView->indicatorView()->isAnimating());
    // Two points right of the title, centred on it.
    auto title = titleView->titleLabel()->frame();
    auto spinner = titleView->indicatorView()->frame();
    EXPECT_NEAR(spinner.minX(), title.maxX() + 2, 1e-9);
    EXPECT_NEAR(spinner.midY(), title.midY(), 1e-9);

    // With two models loading the count is 2. The spinner keeps turning while either is loading,
    // and stops and hides only when the count is back to 0.
    setLoading(pages.secondModel, true);
    EXPECT_EQ(BaseNavigationTitleView::loadingCount(), 2);
    setLoading(pages.firstModel, false);
    EXPECT_EQ(BaseNavigationTitleView::loadingCount(), 1);
    EXPECT_TRUE(titleView->indicatorView()->isAnimating());
    setLoading(pages.secondModel, false);
    EXPECT_EQ(BaseNavigationTitleView::loadingCount(), 0);
    EXPECT_FALSE(titleView->indicatorView()->isAnimating());
    EXPECT_TRUE(titleView->indicatorView()->isHidden());
}

// Pushing over the pages drops the count to 0 even though both models are still loading.
TEST(BaseScreensTest, DisappearingResetsTheCountWhileRequestsStillRun) {
    TwoPages pages(DeviceProfile::base());
    auto titleView = getNavigationTitleView(*pages.first);
    setLoading(pages.firstModel, true);
    setLoading(pages.secondModel, true);
    pages.navigation->push(std::make_shared<ViewController>(), false);
    MainLoop::shared().drain();
    EXPECT_EQ(BaseNavigationTitleView::loadingCount(), 0);
    setLoading(pages.firstModel, false);  // a late end leaves the count at 0, never below
    EXPECT_EQ(BaseNavigationTitleView::loadingCount(), 0);
}

// A model that is already loading when assigned adds nothing to the count and creates no spinner;
// only changes made after the assignment count.
TEST(BaseScreensTest, TheCurrentValueAtSettingChangesNothing) {
    TwoPages pages(DeviceProfile::base());
    auto titleView = getNavigationTitleView(*pages.first);
    auto busy = std::make_shared<BaseViewModel>();
    busy->setIsLoading(true);
    pages.first->setViewModel(busy);
    MainLoop::shared().drain();
    EXPECT_EQ(BaseNavigationTitleView::loadingCount(), 0);
    EXPECT_FALSE(titleView->hasIndicatorView());
}

// The title view sizes itself to its labels. One line is exactly as tall as the title label. Two
// lines stack the subtitle under the title, with both labels and the view as wide as the wider
// label, here the subtitle.
TEST(BaseScreensTest, TitleViewLayout) {
    auto single = BaseNavigationTitleView::init();
    single->configWithTitle("自选股", "");
    EXPECT_FALSE(single->hasSubTitleLabel());
    EXPECT_EQ(single->frame().height(), single->titleLabel()->frame().height());

    auto twoLines = BaseNavigationTitleView::initWithTitle("短", "一个比标题长得多的副标题");
    EXPECT_EQ(twoLines->titleLabel()->frame().width(), twoLines->subTitleLabel()->frame().width());
    EXPECT_EQ(twoLines->frame().width(), twoLines->subTitleLabel()->frame().width());
    EXPECT_EQ(twoLines->frame().height(), twoLines->titleLabel()->frame().height() + twoLines->subTitleLabel()->frame().height());
    EXPECT_EQ(twoLines->subTitleLabel()->frame().minY(), twoLines->titleLabel()->frame().maxY());

    // Reconfiguring with an empty subtitle keeps the old subtitle text, and that label stays
    // T2Color even though white is passed as the second colour.
    twoLines->configWithTitle("新标题", "", {Color::red(), Color::white()});
    EXPECT_EQ(twoLines->titleLabel()->textColor(), Color::red());
    EXPECT_EQ(twoLines->subTitleLabel()->text(), "一个比标题长得多的副标题");  // an empty text keeps the label
    EXPECT_EQ(twoLines->subTitleLabel()->textColor(), T2Color());
}

// For each screen class in test::kScreens, a title with subtitle on the bar colour, with the
// spinner running, is rendered to a PNG named title-view. The only assertion is the S5Font size,
// and loading is switched off so the count does not carry into the next profile.
TEST(BaseScreensTest, TitleViewWithSubtitleAndSpinnerOnTheThreeScreenClasses) {
    for (const auto& profile : test::kScreens) {
        ScopedDeviceProfile scoped(profile);
        TwoPages pages(profile);
        pages.navigation->navigationBar().setBarTintColor(barBgColor());
        configTitleViewForNavigationBar(*pages.first, "上证指数", "000001.SH 交易中");
        setLoading(pages.firstModel, true);
        auto titleView = getNavigationTitleView(*pages.first);
        EXPECT_DOUBLE_EQ(titleView->titleLabel()->font().size(), S5Font().size());
        test::writeWindowPNG(*pages.window, "title-view");
        setLoading(pages.firstModel, false);
    }
}

TEST(ViewUtilityTest, WindowToastLetsTouchesThroughAndLeavesTheHubAlone) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    TestClock clock;
    // No window has been added yet, so the toast call must do nothing and the hub call returns
    // null.
    EXPECT_FALSE(getWindow());
    alertMessageOnWindow("no window: nothing happens");
    EXPECT_FALSE(showLoadingHubOnWindow());

    auto first = std::make_shared<ScreenWindow>();
    auto second = std::make_shared<ScreenWindow>();
    addApplicationWindow(first);
    EXPECT_EQ(getWindow(), first);
    addApplicationWindow(second);
    EXPECT_EQ(getWindow(), second);  // the second of several

    auto screen = std::make_shared<ViewController>();
    screen->view()->setBackgroundColor(B2Color());
    second->setRootViewController(screen);
    second->layoutIfNeeded();

    // The hub on the window takes the touch at (20, 300), which would otherwise reach the screen's
    // view.
    auto hub = showLoadingHubOnWindow();
    ASSERT_TRUE(hub);
    EXPECT_EQ(test::loadingHub(*second), hub);
    EXPECT_NE(second->hitTestWindow({20, 300}), screen->view().get());  // the hub takes the touches

    // A toast meanwhile is an overlay of its own: it lets touches through to the hub, and goes
    // after 2 seconds while the hub stays.
    alertMessageOnWindow("网络不给力，请稍后再试");
    auto toast = Overlay::find(*second, Overlay::Mode::Text);
    ASSERT_TRUE(toast);
    EXPECT_NE(toast, hub);
    EXPECT_FALSE(toast->blocksTouches());
    EXPECT_EQ(toast->detailLabel().text(), "网络不给力，请稍后再试");
    EXPECT_EQ(hub->mode(), Overlay::Mode::Progress);
    // The toast is still there at 1.9 s and gone one second later, so its lifetime lies between
    // 1.9 and 2.9 s; the hub is untouched.
    clock.advance(std::chrono::milliseconds(1900));
    EXPECT_TRUE(Overlay::find(*second, Overlay::Mode::Text));
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(Overlay::find(*second, Overlay::Mode::Text));
    EXPECT_EQ(test::loadingHub(*second), hub);

    // An empty message adds nothing and never hides the hub.
    alertMessageOnWindow("");
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(test::loadingHub(*second), hub);

    // Hiding a hub hides that one only: not a second hub, not a toast.
    auto other = showLoadingHubOnWindow();
    alertMessageOnWindow("已添加");
    hideHubOnWindow(hub);
    EXPECT_FALSE(hub->superview());
    EXPECT_EQ(test::loadingHub(*second), other);
    EXPECT_TRUE(Overlay::find(*second, Overlay::Mode::Text));
    hideHubOnWindow(hub);  // again: nothing
    hideHubOnWindow(other);
    EXPECT_FALSE(test::loadingHub(*second));
    EXPECT_EQ(second->hitTestWindow({20, 300}), screen->view().get());  // the toast lets touches pass
    clock.advance(std::chrono::seconds(3));
    EXPECT_FALSE(Overlay::find(*second));

    // A toast on a view blocks that view's touches.
    alertMessage(*screen->view(), "已添加");
    auto viewToast = Overlay::find(*screen->view());
    ASSERT_TRUE(viewToast);
    EXPECT_TRUE(viewToast->blocksTouches());
    EXPECT_NE(second->hitTestWindow({20, 300}), screen->view().get());
    // Three seconds clear this toast before the spinner case below.
    clock.advance(std::chrono::seconds(3));

    // ... and leaves a spinner already over the view as it is.
    showLoadingHubOnView(*screen->view());
    alertMessage(*screen->view(), "已添加");
    clock.advance(std::chrono::seconds(3));
    EXPECT_TRUE(test::loadingHub(*screen->view()));
    hideHubForView(*screen->view());

    // Both windows are removed so later tests do not find them through getWindow.
    removeApplicationWindow(second.get());
    removeApplicationWindow(first.get());
}

// A screen pushed on a navigation stack shows the hub while its work runs: the hub covers the
// screen's content, never the navigation bar, so a finger on back leaves the screen at once, the
// hub with it, and the screen below takes touches; the work's end still finds its hub.
TEST(ViewUtilityTest, TheHubCoversTheContentAndBackStillLeaves) {
    // Runs once per screen class; SCOPED_TRACE adds the profile name to failures.
    for (const auto& profile : test::kScreens) {
        SCOPED_TRACE(profile.name);
        ScopedDeviceProfile scoped(profile);
        TestClock clock;
        auto window = std::make_shared<ScreenWindow>(profile);
        addApplicationWindow(window);
        auto root = std::make_shared<ViewController>();
        auto navigation = std::make_shared<NavigationController>(root);
        window->setRootViewController(navigation);
        auto pushed = std::make_shared<ViewController>();
        pushed->setTitle("搜索");
        navigation->push(pushed, false);
        window->layoutIfNeeded();
        test::TouchDriver finger(*window);
        finger.settle();

        Subject<Unit> work;
        bool ended = false;
        // Subscribing shows the hub at once. Only the completed callback is given, to show the
        // signal still ends after its screen has gone.
        withLoadingHubOnWindow(work.signal()).subscribe([](const Unit&) {}, {}, [&] { ended = true; });
        auto hub = test::loadingHub(*window);
        ASSERT_TRUE(hub);
        // The centre of the pushed screen's content is probed again after back, where it must
        // reach the root view.
        const Rect content = pushed->view()->convertRect(pushed->view()->bounds(), nullptr);
        View* hit = window->hitTestWindow(content.center());
        EXPECT_TRUE(hit && (hit == hub.get() || hit->isDescendantOf(hub.get()))) << "the content takes touches under the hub";
        auto* back = navigation->navigationBar().backControl();
        ASSERT_TRUE(back);
        finger.tap(*back);
        finger.settle();
        EXPECT_EQ(navigation->topViewController(), root.get()) << "back did nothing while the hub showed";
        EXPECT_FALSE(test::loadingHub(*window)) << "the hub stayed over the screen below";
        EXPECT_EQ(window->hitTestWindow(content.center()), root->view().get());

        // Completing the work after the screen has left still reaches the subscriber; the hub,
        // already gone from the window, has no superview.
        work.sendCompleted();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(hub->superview());
        removeApplicationWindow(window.get());
    }
}

// Every end of the work takes its hub away, and only its own: a value does not, completion, an
// error and disposal of the subscription do.
TEST(ViewUtilityTest, TheHubGoesWhenItsWorkEndsWhicheverWay) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    TestClock clock;
    auto window = std::make_shared<ScreenWindow>();
    addApplicationWindow(window);
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    enum class End { Completes, Fails, Disposed };
    for (End end : {End::Completes, End::Fails, End::Disposed}) {
        SCOPED_TRACE(static_cast<int>(end));
        // A hub from other work stays up through each round, showing that every kind of end
        // removes only the hub its own signal made; it is hidden at the end of the round.
        auto otherHub = showLoadingHubOnWindow();  // another piece of work's
        Subject<Unit> work;
        // An error handler is passed so the failing round has somewhere to deliver the error; the
        // subscription is kept for the disposal round.
        auto subscription = withLoadingHubOnWindow(work.signal()).subscribe([](const Unit&) {}, [](const Error&) {});
        auto hub = test::loadingHub(*window);
        ASSERT_TRUE(hub);
        ASSERT_NE(hub, otherHub);
        work.sendNext(Unit{});
        EXPECT_TRUE(hub->superview()) << "a value is not the end";
        switch (end) {
        case End::Completes: work.sendCompleted(); break;
        case End::Fails: work.sendError(Error("test", 1, "失败")); break;
        case End::Disposed: subscription->dispose(); break;
        }
        // Drains before checking, so any removal queued on the main loop has run for every kind of
        // end.
        MainLoop::shared().drain();
        EXPECT_FALSE(hub->superview());
        EXPECT_TRUE(otherHub->superview()) << "another work's hub went too";
        hideHubOnWindow(otherHub);
    }
    removeApplicationWindow(window.get());
}

// One clock serves all profiles; each window's toast is rendered to a PNG named toast and must be
// gone three seconds later.
TEST(ViewUtilityTest, ToastOnTheThreeScreenClasses) {
    TestClock clock;
    for (const auto& profile : test::kScreens) {
        ScopedDeviceProfile scoped(profile);
        auto window = std::make_shared<ScreenWindow>(profile);
        auto screen = std::make_shared<ViewController>();
        screen->view()->setBackgroundColor(B2Color());
        window->setRootViewController(screen);
        addApplicationWindow(window);
        alertMessageOnWindow("自选股已同步，共 12 只股票。下拉可以刷新行情数据");
        test::writeWindowPNG(*window, "toast");
        clock.advance(std::chrono::seconds(3));
        EXPECT_FALSE(Overlay::find(*window));
        removeApplicationWindow(window.get());
    }
}

// On the medium profile the spinner is 32 by 32 and centred across the 320-wide host: (320 - 32) /
// 2 = 144. screenSize reports 375 by 667.
TEST(ViewUtilityTest, SmallLoadingAndScreenSize) {
    ScopedDeviceProfile scoped(DeviceProfile::medium());
    TestClock clock;
    View host(Rect{0, 0, 320, 400});
    showSmallLoading(host);
    ASSERT_EQ(host.subviews().size(), 1u);
    auto* spinner = dynamic_cast<ActivitySpinner*>(host.subviews()[0].get());
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->frame(), (Rect{144, 250, 32, 32}));
    EXPECT_TRUE(spinner->isAnimating());
    // Hiding stops the animation but leaves the spinner in the host, so the subview count stays at
    // 1.
    hideSmallLoading(host);
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(host.subviews().size(), 1u);
    EXPECT_EQ(screenSize(), (Size{375, 667}));
}

TEST(ViewControllerUtilityTest, PushOrPresentAndTheDetailEntry) {
    // Preferences are rooted in a fresh scratch folder, reopened and emptied, so the viewed-goods
    // history read below starts empty.
    AppDirectories::setRoot(test::scratchPath("detail-entry"));
    Preferences::reopenStandard();
    Preferences::standard().removeAll();
    ScopedDeviceProfile scoped(DeviceProfile::base());
    TestClock clock;
    auto window = std::make_shared<ScreenWindow>();
    auto root = std::make_shared<ViewController>();
    auto navigation = std::make_shared<NavigationController>(root);
    window->setRootViewController(navigation);

    auto child = std::make_shared<ViewController>();
    root->addChild(child);
    // A child of the root screen resolves to the root's navigation controller.
    EXPECT_EQ(getNavigationController(*child), navigation.get());

    // Pushing nothing leaves the stack at its single root screen.
    pushController(*child, nullptr, false);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // The detail screen: its viewed ids join the history every time it disappears.
    struct Detail : ViewController, GoodsDetailPage {
        ValueArray viewedGoodsIds() const override { return ids; }
        void setViewDidDisappearHandler(std::function<void()> h) override { handler = std::move(h); }
        void viewDidDisappear(bool animated) override {
            ViewController::viewDidDisappear(animated);
            if (handler) handler();
        }
        ValueArray ids;
        std::function<void()> handler;
    };
    std::shared_ptr<Detail> made;
    long seenIndex = 0;
    // The factory records the index it is given and returns a detail page that reports 600000 and
    // 1 as viewed.
    setGoodsDetailFactory([&](const std::vector<GoodsModelPtr>&, long index) {
        seenIndex = index;
        made = std::make_shared<Detail>();
        made->ids = {600000, 1};
        return made;
    });
    // The index -1 must reach the factory unchanged; the clock advance lets timed work run before
    // the top screen is checked.
    showGoodsDetail(*root, {}, -1);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(seenIndex, -1);
    ASSERT_EQ(navigation->topViewController(), made.get());
    // Popping makes the page disappear, which calls its stored handler; afterwards the saved
    // history must start with 600000.
    navigation->pop(false);
    clock.advance(std::chrono::seconds(1));
    auto history = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getViewedGoodsIds();
    ASSERT_TRUE(history);
    EXPECT_EQ((*history)[0], 600000);
    // An empty factory resets the hook so later tests do not reach this Detail.
    setGoodsDetailFactory({});

    // Without a navigation controller the screen is presented in a BaseNavigationController.
    auto lone = std::make_shared<ViewController>();
    // Once the window's root is this lone screen, the new screen must end up inside the presented
    // controller rather than on a stack.
    window->setRootViewController(lone);
    auto presented = std::make_shared<ViewController>();
    pushController(*lone, presented, false);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(lone->presentedViewController());
    EXPECT_TRUE(std::dynamic_pointer_cast<BaseNavigationController>(lone->presentedViewController()));
    EXPECT_EQ(presented->navigationController(), lone->presentedViewController().get());
}

TEST(ViewControllerUtilityTest, SearchButtonPushesOneSearchScreenAndPopsBackToIt) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    TestClock clock;
    auto window = std::make_shared<ScreenWindow>();
    auto root = std::make_shared<ViewController>();
    auto navigation = std::make_shared<NavigationController>(root);
    window->setRootViewController(navigation);
    addSearchOnNavigationBar(*root);
    // The search item's bar view is a 44 by 44 button with its image pushed to the right edge,
    // within half a point of 44.
    auto* button = dynamic_cast<Button*>(root->navigationItem().rightBarButtonItems().at(0)->barView(Color::black()).get());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().size, (Size{44, 44}));
    EXPECT_EQ(button->contentHorizontalAlignment(), Button::ContentAlignment::Right);
    EXPECT_NEAR(button->imageRect().maxX(), 44, 0.5);

    // Without the watchlist's search screen a placeholder opens, with its category set to none.
    window->tap(button->convertPointToWindow(button->bounds().center()));
    clock.advance(std::chrono::seconds(1));
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto* placeholder = dynamic_cast<StockSearchScreen*>(navigation->topViewController());
    EXPECT_TRUE(placeholder);
    EXPECT_TRUE(navigation->topViewController()->hidesBottomBarWhenPushed());

    struct Search : ViewController, StockSearchScreen {
        void setType(const std::optional<std::string>& t) override { type = t; typeSet = true; }
        // Starts with a non-empty type, so an empty optional afterwards proves setType was called
        // with none.
        std::optional<std::string> type = "other";
        bool typeSet = false;
    };
    std::vector<std::shared_ptr<Search>> made;
    setSearchViewControllerFactory([&] {
        made.push_back(std::make_shared<Search>());
        return made.back();
    });
    // Pops the placeholder first, so the factory's screen is pushed onto the bare root.
    navigation->pop(false);
    onSearchBtnPressed(*root);
    clock.advance(std::chrono::seconds(1));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->typeSet);
    EXPECT_FALSE(made[0]->type);
    ASSERT_EQ(navigation->topViewController(), made[0].get());

    // Deeper in the stack, the button pops back to the search screen; the new one is dropped.
    auto deeper = std::make_shared<ViewController>();
    navigation->push(deeper, false);
    clock.advance(std::chrono::seconds(1));
    // From the deeper screen the factory still runs, making a second Search, yet the stack returns
    // to the root plus the first search screen.
    onSearchBtnPressed(*deeper);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController(), made[0].get());
    // Resetting the factory puts later tests back on the placeholder path.
    setSearchViewControllerFactory({});
}

}  // namespace
}  // namespace zt
