// The small screens of the frame: push settings, about, feedback, server debug and the user guide.

#include "AppTestSupport.h"
#include "../ui/LoadingHub.h"
#include "../ui/TouchDriver.h"

#include "app/AboutUsViewController.h"
#include "account/AccountSession.h"
#include "app/FeedBackViewController.h"
#include "app/PushSettingViewController.h"
#include "app/ResetServerDebugViewController.h"
#include "app/SettingsViewController.h"
#include "app/ZTIntroductionPagerViewController.h"
#include "alerts/JPushManager.h"
#include "alerts/SystemMessageManager.h"
#include "clients/PushClient.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "services/DeploymentProfile.h"
#include "services/StandardUserDefaultsManager.h"
#include "ui/ColorCustom.h"
#include "ui/ViewControllerUtility.h"
#include "services/AccountPages.h"
#include "views/TextView.h"
#include "web/LiteHtmlWebView.h"

namespace zt::test {
namespace {

class FrameScreensTest : public AppTest {
protected:
    std::shared_ptr<NavigationController> navigation;

    void SetUp() override {
        AppTest::SetUp();
        pointLookupNowhere();
        launch();
        ASSERT_TRUE(waitForMainTabBar(std::chrono::seconds(10)));
        settle();
        settle(std::chrono::seconds(2));  // the start-up toast goes
    }
    // Shows the screen of the "Menu" file as the root of a navigation controller in the centre.
    template <class Screen>
    std::shared_ptr<Screen> show(const std::string& identifier) {
        auto screen = std::dynamic_pointer_cast<Screen>(InterfaceFiles::instantiate("Menu", identifier));
        navigation = std::make_shared<NavigationController>(screen);
        delegate_->drawerController()->setCenterViewController(navigation, false);
        settle();
        return screen;
    }
    static UserModelPtr member(const std::string& userName) {
        auto account = std::make_shared<UserModel>();
        account->setAccountType(2);
        account->setAccountId(4242);
        account->setUserName(userName);
        account->setToken("token-3");
        return account;
    }
};

// After start-up every navigation bar takes the application's look, whoever made it, and a pushed
// screen's back button is the arrow alone.
TEST_F(FrameScreensTest, EveryNavigationBarTakesTheLookAndBackButtonsShowTheArrowAlone) {
    auto root = show<ViewController>("Settings");
    auto pushed = std::make_shared<ViewController>();
    pushed->setTitle("行情刷新");
    pushController(*root, pushed, false);
    settle();
    auto* back = navigation->navigationBar().backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->titleForState(ControlState::Normal), "");
    EXPECT_TRUE(back->imageForState(ControlState::Normal));
    EXPECT_NE(back->imageForState(ControlState::Highlighted), back->imageForState(ControlState::Normal));
    EXPECT_EQ(navigation->navigationBar().barTintColor(), barBgColor());

    // A screen presented with no navigation controller around it gets a bar of the same look.
    auto lone = std::make_shared<ViewController>();
    delegate_->drawerController()->setCenterViewController(lone, false);
    settle();
    auto presented = std::make_shared<ViewController>();
    pushController(*lone, presented, false);
    settle();
    auto* wrapper = presented->navigationController();
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->navigationBar().barTintColor(), barBgColor());
    EXPECT_EQ(wrapper->navigationBar().titleColor(), T6Color());
    shoot("pushed-screen-bar");
}

// A first launch registers a guest with every switch on and stores the switches with the
// registration; a later launch sends the registration again and keeps the switches as set.
TEST_F(FrameScreensTest, LaunchPushSetUpStoresTheDefaultSwitchesWithTheFirstRegistration) {
    ASSERT_TRUE(Preferences::standard().removeAll());
    JPushManager::setUpAtLaunch(Value::object());
    EXPECT_EQ(Preferences::standard().value("DefaultTag"),
              (Value{{"msg", "MSG_ON"}, {"alarm", "ALARM_ON"}, {"group", "GROUP_ON"}}));
    EXPECT_EQ(Preferences::standard().value("AccountID"), Value("0"));
    const std::set<std::string> allOn{"GUEST", "MSG_ON", "ALARM_ON", "GROUP_ON"};
    EXPECT_EQ(PushClient::shared().tags(), allOn);
    EXPECT_EQ(Preferences::standard().value("JpushSetting"), Value(ValueArray(allOn.begin(), allOn.end())));
    EXPECT_EQ(PushClient::shared().alias(), "");

    JPushManager::updateTagAndAlias("alarm", "ALARM_OFF");
    const int updates = PushClient::shared().tagUpdates();
    JPushManager::setUpAtLaunch(Value::object());
    EXPECT_EQ(JPushManager::getTag("alarm"), std::optional<std::string>("ALARM_OFF"));
    EXPECT_EQ(PushClient::shared().tags(), (std::set<std::string>{"GUEST", "MSG_ON", "ALARM_OFF", "GROUP_ON"}));
    EXPECT_GT(PushClient::shared().tagUpdates(), updates);
}

TEST_F(FrameScreensTest, PushSwitchesFollowTheStoredTagsAndSendTheirChange) {
    Preferences::standard().setValue("DefaultTag", Value{{"msg", "MSG_ON"}, {"alarm", "ALARM_ON"}});
    auto screen = show<PushSettingViewController>("PushSetting");
    EXPECT_EQ(screen->messageStateLabel->text(), "已开启");
    EXPECT_TRUE(screen->systemSwitch->isOn());
    EXPECT_TRUE(screen->warnSwitch->isOn());
    EXPECT_FALSE(screen->corvessaSwitch->isOn());  // no tag stored for "group"

    screen->warnSwitch->setOn(false);
    screen->warnSwitch->sendActions(ControlEvent::ValueChanged);
    EXPECT_EQ(JPushManager::getTag("alarm"), std::optional<std::string>("ALARM_OFF"));
    EXPECT_EQ(PushClient::shared().tags(), (std::set<std::string>{"GUEST", "MSG_ON", "ALARM_OFF"}));
    EXPECT_EQ(PushClient::shared().alias(), "");

    auto stray = std::make_shared<Switch>();
    stray->setTag(1004);
    const int updates = PushClient::shared().tagUpdates();
    screen->clickSwitchButton(*stray);
    EXPECT_EQ(PushClient::shared().tagUpdates(), updates);

    auto again = show<PushSettingViewController>("PushSetting");
    EXPECT_FALSE(again->warnSwitch->isOn());
    auto& table = *again->tableView();
    EXPECT_EQ(again->heightForFooter(table, 0), 45.0);
    EXPECT_EQ(again->heightForFooter(table, 1), 0.0);
    EXPECT_FALSE(again->viewForFooter(table, 1));
}

TEST_F(FrameScreensTest, PushSwitchesAreOffAndLockedWhenNotificationsAreRefused) {
    auto profile = DeviceProfile::base();
    profile.notificationsAllowed = false;
    DeviceProfile::setCurrent(profile);
    auto screen = show<PushSettingViewController>("PushSetting");
    EXPECT_EQ(screen->messageStateLabel->text(), "已关闭");
    for (auto* control : {screen->systemSwitch.get(), screen->warnSwitch.get(), screen->corvessaSwitch.get()}) {
        EXPECT_FALSE(control->isOn());
        EXPECT_FALSE(control->isEnabled());
    }
}

TEST_F(FrameScreensTest, AboutShowsTheVersion) {
    auto screen = show<AboutUsViewController>("AboutUs");
    EXPECT_EQ(screen->appInfoLabel->text(), "V1.0.0 Build 2015.09.01");
}

TEST_F(FrameScreensTest, FeedbackPageAddressCarriesTheUsersContact) {
    const auto base = DeploymentProfile::current().webBase + "/zentar/Suggestion/index";
    struct Case {
        std::string userName;
        std::string query;
    } cases[] = {
        {"", "?mobile=&mail=&style=white"},
        {"13812345678", "?mobile=13812345678&mail=&style=white"},
        {"a.b@example.com", "?mobile=&mail=a.b%40example.com&style=white"},
        {"zhangsan", "?mobile=&mail=&style=white"},
    };
    for (const auto& c : cases) {
        setCurrentAccount(c.userName.empty() ? UserModel::guest() : member(c.userName));
        EXPECT_EQ(FeedBackViewModel().feedBackRequest(), base + c.query) << c.userName;
    }
}

// The feedback screen's bar (its title and "提交") shows texts of the string table only.
TEST_F(FrameScreensTest, TheFeedbackBarsTextsGoThroughTheStringTable) {
    StringTableMarking marking;
    show<FeedBackViewController>("FeedBack");
    settle();
    std::vector<std::string> texts;
    collectTexts(navigation->navigationBar(), texts);
    EXPECT_GE(texts.size(), 2u);
    const auto unmarked = marking.unmarked(texts, "feedback bar");
    EXPECT_TRUE(unmarked.empty()) << StringTableMarking::join(unmarked);
}

// The frame's own screens, opened as the side menu and the settings open them, show texts of the
// string table only (what they show of the user's data aside: none here, for a guest).
TEST_F(FrameScreensTest, TheFramesScreensShowOnlyTextsOfTheStringTable) {
    StringTableMarking marking;
    std::vector<std::string> unmarked;
    auto check = [&](const std::string& where) {
        settle();
        for (auto& text : marking.unmarkedIn(*navigation->view(), where)) unmarked.push_back(text);
    };
    for (const char* identifier : {"Settings", "AboutUs", "FeedBack"}) {
        show<ViewController>(identifier);
        check(identifier);
    }
    auto settings = show<SettingsViewController>("Settings");
    for (const char* identifier : {"RefreshSetting", "PushSetting", "ResetServerDebug"}) {
        navigation->push(InterfaceFiles::instantiate("Menu", identifier), false);
        check(identifier);
        navigation->pop(false);
        settle();
    }
    settings->showUserGuide();
    check("user guide");
    EXPECT_TRUE(unmarked.empty()) << StringTableMarking::join(unmarked);
}

TEST_F(FrameScreensTest, FeedbackSubmitsThroughThePageAndReturnsToTheMenuOnSuccess) {
    startServer();  // the main tab bar it returns to asks for quotes
    auto screen = show<FeedBackViewController>("FeedBack");
    auto& bridge = *screen->bridge();
    auto& page = *screen->webView;
    // The bridge answers only the page that arrived, so the page is awaited first.
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return !page.pageURL().empty(); }));
    // The page's calls, as its links make them (the page was loaded from the web server).
    auto call = [&](const std::string& operation, const std::string& percentEncodedArguments) {
        EXPECT_FALSE(bridge.shouldStartLoadWithRequest(page, "jscall:" + operation + ":" + percentEncodedArguments,
                                                       WebNavigationType::LinkClicked));
    };

    screen->submitButton()->sendActions(ControlEvent::TouchUpInside);
    EXPECT_TRUE(Overlay::find(*screen->view()));

    call("SuggestCallBack", "%7B%220%22%3A1%2C%221%22%3A%221%22%7D");  // two arguments: ignored
    EXPECT_TRUE(Overlay::find(*screen->view()));
    call("SuggestCallBack", "%7B%220%22%3A1%7D");  // the number, not the text
    EXPECT_FALSE(Overlay::find(*screen->view()));
    EXPECT_FALSE(mainTabBarIsCenter());

    call("OnCallLocalFunction", "%7B%220%22%3A%221%22%7D");
    settle();
    EXPECT_EQ(toastText(), std::optional<std::string>("反馈成功"));
    EXPECT_TRUE(mainTabBarIsCenter());
    EXPECT_EQ(delegate_->drawerController()->openSide(), DrawerSide::Left);
}

TEST_F(FrameScreensTest, TheFeedbackFormIsWrittenAndSentAndItsOverlayAlwaysEnds) {
    startServer();
    auto screen = show<FeedBackViewController>("FeedBack");
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    ASSERT_TRUE(page);
    auto& window = *delegate_->window();
    auto& loop = MainLoop::shared();
    ASSERT_TRUE(loop.runUntil([&] { return page->fields().size() == 1; }, std::chrono::seconds(20)));
    settle();
    shoot("feedback");
    const Rect box = page->fields().front().frame;
    TouchDriver finger(window);
    auto submit = [&] {
        finger.tap(*screen->submitButton());
        loop.drain();
    };

    // The server holds each answer while the overlay is looked for.
    const server::Fault held{.hold = true};

    // An empty form: the page answers "0", the overlay goes, nothing else happens.
    server_->faults().set(server::kSuggestionPages, held);
    submit();
    EXPECT_TRUE(Overlay::find(*screen->view()));
    server_->faults().clearAll();
    ASSERT_TRUE(loop.runUntil([&] { return !Overlay::find(*screen->view()); }, std::chrono::seconds(20)));
    EXPECT_FALSE(mainTabBarIsCenter());

    // Written, but the server holds its answer: the overlay ends at the time-out with a toast.
    ASSERT_TRUE(loop.runUntil([&] { return page->fields().size() == 1; }, std::chrono::seconds(20)));
    finger.tap(page->convertPointToWindow({box.origin.x + 10, box.origin.y + 10}));
    loop.drain();
    finger.type("行情页的分时图希望能放大。");
    server_->faults().set(server::kSuggestionPages, held);
    submit();
    EXPECT_TRUE(Overlay::find(*screen->view()));
    settle(FeedBackViewController::kAnswerTimeout);
    EXPECT_FALSE(Overlay::find(*screen->view()));
    EXPECT_EQ(toastText(), std::optional<std::string>("请求失败"));
    server_->faults().clearAll();

    // The page's late answer (its thanks, the form emptied) is ignored: the user was told it failed.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const auto fields = page->fields();
            auto area = fields.size() == 1 ? std::dynamic_pointer_cast<TextView>(fields.front().editor) : nullptr;
            return area && area->text().empty();
        },
        std::chrono::seconds(20)));
    settle();
    ASSERT_FALSE(server_->journal().entriesFor(server::kSuggestionPages).empty());
    EXPECT_NE(server_->journal().entriesFor(server::kSuggestionPages).back().body.find("content="), std::string::npos);
    EXPECT_NE(toastText(), std::optional<std::string>("反馈成功"));
    EXPECT_FALSE(mainTabBarIsCenter());
    EXPECT_FALSE(Overlay::find(*screen->view()));

    // Submitted again: a new wait, whose answer counts.
    finger.tap(page->convertPointToWindow({box.origin.x + 10, box.origin.y + 10}));
    loop.drain();
    finger.type("再写一次。");
    server_->faults().set(server::kSuggestionPages, held);
    submit();
    EXPECT_TRUE(Overlay::find(*screen->view()));
    server_->faults().clearAll();
    ASSERT_TRUE(loop.runUntil([&] { return mainTabBarIsCenter(); }, std::chrono::seconds(20)));
}

// The feedback's answer lost after the server took it: it went once, the screen says it failed and
// the page keeps the text; sent again, it is thanked for and the user is back at the menu.
TEST_F(FrameScreensTest, AFeedbackWhoseAnswerIsLostKeepsItsTextAndIsSentOnce) {
    startServer();
    auto screen = show<FeedBackViewController>("FeedBack");
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    ASSERT_TRUE(page);
    auto& loop = MainLoop::shared();
    ASSERT_TRUE(loop.runUntil([&] { return page->fields().size() == 1; }, std::chrono::seconds(20)));
    settle();
    auto posts = [&] {
        std::size_t count = 0;
        for (const auto& entry : server_->journal().entriesFor(server::kSuggestionPages)) count += entry.method == "POST";
        return count;
    };
    auto text = [&] {
        const auto fields = page->fields();
        auto area = fields.size() == 1 ? std::dynamic_pointer_cast<TextView>(fields.front().editor) : nullptr;
        return area ? area->text() : std::string("(no text area)");
    };
    TouchDriver finger(*delegate_->window());
    const Rect box = page->fields().front().frame;
    finger.tap(page->convertPointToWindow({box.origin.x + 10, box.origin.y + 10}));
    loop.drain();
    finger.type("分时图希望能放大。");
    server_->faults().set(server::kSuggestionPages, server::Fault{.closeWithoutAnswer = true});
    finger.tap(*screen->submitButton());
    ASSERT_TRUE(loop.runUntil([&] { return toastText().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(toastText(), std::optional<std::string>("服务器没有返回数据"));
    EXPECT_EQ(posts(), 1u) << "sent once";
    EXPECT_EQ(text(), "分时图希望能放大。");
    EXPECT_FALSE(mainTabBarIsCenter());
    settle(std::chrono::seconds(3));

    server_->faults().clearAll();
    finger.tap(*screen->submitButton());
    ASSERT_TRUE(loop.runUntil([&] { return mainTabBarIsCenter(); }, std::chrono::seconds(20)));
    EXPECT_EQ(posts(), 2u);
}

// "提交" tapped twice, 0.3 s apart, while the server holds the page's submission: the feedback is
// sent once. The button works again once the wait has ended, whichever way: the page's answer (an
// empty form answers "0"), the time-out, or a submission the server refuses; a written form's
// answer takes the user back to the menu.
TEST_F(FrameScreensTest, TwoTapsOnSubmitSendTheFeedbackOnce) {
    startServer();
    auto& loop = MainLoop::shared();
    auto posts = [&] {
        std::size_t count = 0;
        for (const auto& entry : server_->journal().entriesFor(server::kSuggestionPages)) count += entry.method == "POST";
        return count;
    };
    enum class End { Answer, TimeOut, Refused };
    const struct {
        const char* what;
        bool written;
        End end;
    } cases[] = {
        {"a written form, answered", true, End::Answer},
        {"an empty form, answered", false, End::Answer},
        {"a written form, timed out", true, End::TimeOut},
        {"a written form, refused", true, End::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = show<FeedBackViewController>("FeedBack");
        delegate_->drawerController()->closeDrawer(false);  // the menu a success of the case before opened
        auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
        ASSERT_TRUE(page);
        ASSERT_TRUE(loop.runUntil([&] { return page->fields().size() == 1; }, std::chrono::seconds(20)));
        settle(std::chrono::seconds(3));  // the toast of the case before goes
        TouchDriver finger(*delegate_->window());
        const Rect box = page->fields().front().frame;
        auto write = [&](const char* text) {
            finger.tap(page->convertPointToWindow({box.origin.x + 10, box.origin.y + 10}));
            loop.drain();
            finger.type(text);
        };
        if (c.written) write("行情页的分时图希望能放大。");
        server_->faults().set(server::kSuggestionPages,
                              server::Fault{.hold = true, .refuse = c.end == End::Refused});
        const auto sent = posts();
        finger.tap(*screen->submitButton());
        loop.drain();
        settle(std::chrono::milliseconds(300));
        finger.tap(*screen->submitButton());
        loop.drain();
        ASSERT_TRUE(loop.runUntil([&] { return posts() > sent; }, std::chrono::seconds(20)));
        if (c.end == End::TimeOut) {
            settle(FeedBackViewController::kAnswerTimeout);
            EXPECT_EQ(toastText(), std::optional<std::string>("请求失败"));
        }
        // The page's answer, or its failure to load, arrives.
        server_->faults().clearAll();
        ASSERT_TRUE(loop.runUntil(
            [&] {
                if (mainTabBarIsCenter() || toastText() == std::optional<std::string>("网页加载失败")) return true;
                const auto fields = page->fields();
                auto area = fields.size() == 1 ? std::dynamic_pointer_cast<TextView>(fields.front().editor) : nullptr;
                return area && area->text().empty() && !Overlay::find(*screen->view());
            },
            std::chrono::seconds(20)));
        settle();
        EXPECT_EQ(posts(), sent + 1) << "the second tap sent it again";
        EXPECT_FALSE(Overlay::find(*screen->view()));
        if (c.written && c.end == End::Answer) {
            EXPECT_EQ(toastText(), std::optional<std::string>("反馈成功"));
            EXPECT_TRUE(mainTabBarIsCenter());
            continue;
        }
        EXPECT_FALSE(mainTabBarIsCenter());

        // The wait is over: "提交" sends again.
        if (c.end == End::Refused) {
            page->loadRequest(FeedBackViewModel().feedBackRequest());
            ASSERT_TRUE(loop.runUntil([&] { return page->fields().size() == 1; }, std::chrono::seconds(20)));
            settle();
        }
        if (c.written) write("再写一次。");
        // Held, so that the overlay is looked for while the answer is surely out.
        server_->faults().set(server::kSuggestionPages, server::Fault{.hold = true});
        finger.tap(*screen->submitButton());
        loop.drain();
        EXPECT_TRUE(Overlay::find(*screen->view()));
        ASSERT_TRUE(loop.runUntil([&] { return posts() == sent + 2; }, std::chrono::seconds(20)));
        server_->faults().clearAll();
        ASSERT_TRUE(loop.runUntil([&] { return !Overlay::find(*screen->view()); }, std::chrono::seconds(20)));
    }
}

// "提交" tapped twice while the server holds the submission: one overlay covers the page while its
// answer is awaited (the submission's load shows none of its own), and the end of that wait takes
// it away, answered or refused.
TEST_F(FrameScreensTest, FeedbackBusyTwiceShowsOneOverlayThatItsAnswerTakesAway) {
    startServer();
    auto& loop = MainLoop::shared();
    const struct {
        const char* what;
        bool refused;
    } cases[] = {{"answered", false}, {"refused", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = show<FeedBackViewController>("FeedBack");
        auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
        ASSERT_TRUE(page);
        ASSERT_TRUE(loop.runUntil([&] { return page->fields().size() == 1; }, std::chrono::seconds(20)));
        settle(std::chrono::seconds(3));
        ASSERT_EQ(spinnerOverlays(*screen->view()), 0);
        TouchDriver finger(*delegate_->window());
        server_->faults().set(server::kSuggestionPages, server::Fault{.hold = true, .refuse = c.refused});
        const auto posts = server_->journal().entriesFor(server::kSuggestionPages).size();
        for (int tap = 0; tap < 2; ++tap) {
            finger.tap(*screen->submitButton());
            loop.drain();
        }
        ASSERT_TRUE(loop.runUntil([&] { return server_->journal().entriesFor(server::kSuggestionPages).size() > posts; },
                                  std::chrono::seconds(20)));
        loop.drain();
        EXPECT_EQ(spinnerOverlays(*screen->view()), 1);
        server_->faults().clearAll();
        ASSERT_TRUE(loop.runUntil([&] { return !Overlay::find(*screen->view(), Overlay::Mode::Progress); }, std::chrono::seconds(20)));
        settle(FeedBackViewController::kAnswerTimeout);
        EXPECT_EQ(spinnerOverlays(*screen->view()), 0) << "an overlay stayed";
    }
}

// "提交" tapped while the page itself is still on its way: the load's end takes its own overlay
// away, not the wait's, which stays over the page until that wait ends ("请求失败").
TEST_F(FrameScreensTest, ALoadEndingDuringTheWaitLeavesTheWaitsOverlayToItsEnd) {
    startServer();
    auto& loop = MainLoop::shared();
    server_->faults().set(server::kSuggestionPages, server::Fault{.hold = true});
    auto screen = show<FeedBackViewController>("FeedBack");
    ASSERT_TRUE(loop.runUntil([&] { return server_->faults().heldCount(server::kSuggestionPages) == 1; }, std::chrono::seconds(20)));
    loop.drain();
    ASSERT_EQ(spinnerOverlays(*screen->view()), 1) << "the load's";
    TouchDriver(*delegate_->window()).tap(*screen->submitButton());
    loop.drain();
    server_->faults().clearAll();
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    ASSERT_TRUE(page);
    ASSERT_TRUE(loop.runUntil([&] { return page->fields().size() == 1; }, std::chrono::seconds(20)));
    settle(std::chrono::seconds(3));
    EXPECT_EQ(spinnerOverlays(*screen->view()), 1) << "the wait's, while it runs";
    settle(FeedBackViewController::kAnswerTimeout - std::chrono::seconds(4));
    EXPECT_EQ(spinnerOverlays(*screen->view()), 1) << "the wait's, to its end";
    settle(std::chrono::seconds(1));
    EXPECT_EQ(toastText(), std::optional<std::string>("请求失败"));
    EXPECT_EQ(spinnerOverlays(*screen->view()), 0);
}

// A feedback page that cannot be loaded ends its spinner with the load's error, at the first load
// and after a submission, whose late answer then counts for nothing.
TEST_F(FrameScreensTest, AFeedbackPageThatFailsToLoadEndsItsOverlayWithTheError) {
    startServer();
    server_->faults().set(server::kSuggestionPages, server::Fault{.notFound = true});
    auto screen = show<FeedBackViewController>("FeedBack");
    auto& loop = MainLoop::shared();
    ASSERT_TRUE(loop.runUntil([&] { return toastText() == std::optional<std::string>("网页加载失败"); }, std::chrono::seconds(20)));
    EXPECT_FALSE(Overlay::find(*screen->view())) << "a spinner over a blank page";
    settle(std::chrono::seconds(3));

    // The page shown, then its submission fails to load.
    server_->faults().clearAll();
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    page->loadRequest(FeedBackViewModel().feedBackRequest());
    ASSERT_TRUE(loop.runUntil([&] { return page->fields().size() == 1; }, std::chrono::seconds(20)));
    settle(std::chrono::seconds(3));
    TouchDriver finger(*delegate_->window());
    const Rect box = page->fields().front().frame;
    finger.tap(page->convertPointToWindow({box.origin.x + 10, box.origin.y + 10}));
    loop.drain();
    finger.type("行情页的分时图希望能放大。");
    server_->faults().set(server::kSuggestionPages, server::Fault{.notFound = true});
    finger.tap(*screen->submitButton());
    loop.drain();
    ASSERT_TRUE(loop.runUntil([&] { return toastText() == std::optional<std::string>("网页加载失败"); }, std::chrono::seconds(20)));
    EXPECT_FALSE(Overlay::find(*screen->view()));
    // The page's answer, had it come after all, changes nothing.
    auto& bridge = *screen->bridge();
    EXPECT_FALSE(bridge.shouldStartLoadWithRequest(*page, "jscall:SuggestCallBack:%7B%220%22%3A%221%22%7D", WebNavigationType::LinkClicked));
    settle();
    EXPECT_FALSE(mainTabBarIsCenter());
    // Nor does the time-out's toast come on top.
    settle(FeedBackViewController::kAnswerTimeout);
    EXPECT_NE(toastText(), std::optional<std::string>("请求失败"));
}

TEST_F(FrameScreensTest, ServerDebugChecksTheAddressAndPortBeforeStoring) {
    auto screen = show<ResetServerDebugViewController>("ResetServerDebug");
    auto& defaults = StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    EXPECT_EQ(screen->infoLabel->text(), "");
    EXPECT_EQ(screen->userId->text(), "UserId:0");

    struct Case {
        const char* ip;
        const char* port;
        const char* toast;
    } refused[] = {
        {"  ", "8080", "IP地址不能为空"},       {"quotes.example.com", "8080", "请输入有效的IP地址"},
        {"10.0.0.256", "8080", "请输入有效的IP地址"}, {"10.0.0.5", "0", "请输入有效的端口号"},
        {"10.0.0.5", "65535", "请输入有效的端口号"},  {"10.0.0.5", "", "请输入有效的端口号"},
        {"10.0.0.5", "abc", "请输入有效的端口号"},
    };
    for (const auto& c : refused) {
        screen->ipTextField->setText(c.ip);
        screen->portTextField->setText(c.port);
        screen->onSureBtnPressed();
        auto overlay = Overlay::find(*screen->view());
        ASSERT_TRUE(overlay) << c.ip << ":" << c.port;
        EXPECT_EQ(overlay->label().text(), c.toast);
        EXPECT_FALSE(defaults.getBrowerServer());
        overlay->hide();
    }
    EXPECT_TRUE(screen->portTextField->isFirstResponder());

    screen->ipTextField->setText(" 10.0.0.5\n");
    screen->portTextField->setText("9090x");
    screen->onSureBtnPressed();
    EXPECT_EQ(Overlay::find(*screen->view())->label().text(), "服务器更改成功");
    EXPECT_EQ(defaults.getBrowerServer(), (Value{{"ip", "10.0.0.5"}, {"port", 9090}}));
    EXPECT_EQ(screen->infoLabel->text(), "");  // refreshed when the screen appears again
    EXPECT_EQ(screen->debugViewModel()->getCurrentServerInfo(), "当前host：10.0.0.5:9090");
}

TEST_F(FrameScreensTest, ClearingTheCacheRemovesEveryPreference) {
    auto screen = show<ResetServerDebugViewController>("ResetServerDebug");
    auto& messages = SystemMessageManager::sharedSystemMessageManager();
    Preferences::standard().setValue(
        "pushMessages", Value{{"guestPushMessages", ValueArray{Value{{"newsId", 1}, {"time", "2026-01-01 09:00:00.000"}}}}});
    messages.viewModel()->getLocalMessages();
    messages.viewModel()->groupPushMessages(messages.viewModel()->localMessages());
    ASSERT_EQ(messages.messageGroups().size(), 1u);
    Preferences::standard().setValue("bs", Value{{"ip", "1.2.3.4"}, {"port", 1}});
    screen->clearCache();
    EXPECT_TRUE(Preferences::standard().dictionary().empty());
    EXPECT_TRUE(messages.messageGroups().empty());
    EXPECT_FALSE(messages.viewModel()->localMessages());
    EXPECT_EQ(toastText(), std::optional<std::string>("已清空"));
}

TEST_F(FrameScreensTest, UserGuideHasThreePagesWithDotsThatFollowTheSwipe) {
    auto pager = std::make_shared<ZTIntroductionPagerViewController>();
    navigation = std::make_shared<NavigationController>(pager);
    delegate_->drawerController()->setCenterViewController(navigation, false);
    settle();
    auto first = std::dynamic_pointer_cast<ZTIntroductionViewController>(pager->viewControllers().front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index(), 0);
    EXPECT_EQ(first->pageControl->currentPage(), 0);
    EXPECT_EQ(first->pageControl->numberOfPages(), 3);
    EXPECT_EQ(first->whiteViewHeight(), 171);
    EXPECT_FALSE(pager->viewControllerBefore(*pager, *first));

    auto second = std::dynamic_pointer_cast<ZTIntroductionViewController>(pager->viewControllerAfter(*pager, *first));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->index(), 1);
    auto third = pager->viewControllerAfter(*pager, *second);
    ASSERT_TRUE(third);
    EXPECT_FALSE(pager->viewControllerAfter(*pager, *third));

    // While page 1 slides in its dots mark page 0; once it has appeared, page 1.
    pager->setViewControllers({second}, PageDirection::Forward, true);
    EXPECT_EQ(second->pageControl->currentPage(), 0);
    settle();
    EXPECT_EQ(second->pageControl->currentPage(), 1);

    second->setIndex(4);
    EXPECT_EQ(second->index(), 1);
    second->setIndex(-1);
    EXPECT_EQ(second->index(), 1);
    second->setIndex(3);
    EXPECT_EQ(second->index(), 3);
}

TEST_F(FrameScreensTest, UserGuideWhiteAreaIsShorterOnA480PointScreen) {
    auto small = DeviceProfile::base();
    small.pixelWidth = 640;
    small.pixelHeight = 960;
    DeviceProfile::setCurrent(small);
    auto page = std::dynamic_pointer_cast<ZTIntroductionViewController>(InterfaceFiles::instantiateInitial("ZTIntroductionViewController"));
    page->loadViewIfNeeded();
    EXPECT_EQ(page->whiteViewHeight(), 150);
}

}  // namespace
}  // namespace zt::test
