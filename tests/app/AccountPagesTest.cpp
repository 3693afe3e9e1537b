// The page bridge on a recording web view, and the account's web and password screens against the
// in-process server: sign-up and reset pages drawn by litehtml, the password change and QQ login.

#include "AppTestSupport.h"

#include "account/AccountSession.h"
#include "account/AccountWebViewController.h"
#include "app/DrawerNavigationController.h"
#include "screens/DrawerController.h"
#include "account/EditPasswordViewController.h"
#include "account/LoginViewModel.h"
#include "account/QQLoginManager.h"
#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "foundation/Json.h"
#include "foundation/MainLoop.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "services/DeploymentProfile.h"
#include "services/ServiceCatalogue.h"
#include "services/WebViewDelegate.h"
#include "services/ZTWebViewJSBridge.h"
#include "web/LiteHtmlWebView.h"

namespace zt::test {
namespace {

struct RecordingScreen : ZTWebViewJSBridgeDelegate {
    void webviewJsBridge(ZTWebViewJSBridge&, const std::string& method, const ValueArray& arguments) override {
        calls.push_back({method, arguments});
    }
    std::vector<std::pair<std::string, ValueArray>> calls;
};

std::string callLink(const std::string& operation, const std::string& json) {
    std::string encoded;
    static const char* digits = "0123456789ABCDEF";
    for (unsigned char c : json) {
        if (std::isalnum(c)) encoded += static_cast<char>(c);
        else encoded += std::string("%") + digits[c >> 4] + digits[c & 15];
    }
    return "jscall:" + operation + ":" + encoded;
}

TEST(PageBridge, CallsOnlyItsOperationsFromItsOwnPagesAndKeepsThePage) {
    auto page = std::make_shared<FakeWebView>();
    auto host = std::make_shared<View>();
    auto delegate = std::make_shared<WebViewDelegate>(host);
    auto bridge = WebViewJsBridge::bridgeForWebView<ZTWebViewJSBridge>(page, delegate);
    auto screen = std::make_shared<RecordingScreen>();
    bridge->setDelegate(screen);
    bridge->setAllowedOrigin("http://pages.example:8080");
    page->loadRequest("http://pages.example:8080/zentar/Account/regmobilewhite?sid=1233&t=1");
    ASSERT_EQ(page->loadedURLs().size(), 1u);  // the application's own load is allowed

    struct Case {
        std::string url;
        std::vector<std::pair<std::string, ValueArray>> calls;
    } cases[] = {
        {callLink("OnCallLocalFunction", R"({"0":"a","1":"b"})"), {{"OnCallLocalFunction", {"a", "b"}}}},
        {callLink("SuggestCallBack", R"({"0":"1"})"), {{"SuggestCallBack", {"1"}}}},
        {callLink("OnCallLocalFunction", "{}"), {}},                       // no arguments: nothing
        {callLink("OnCallLocalFunction", "not json"), {}},
        {callLink("OnCallLocalFunction", R"({"0":"a","2":"c"})"), {}},      // a key missing
        {callLink("setDelegate", R"({"0":"x"})"), {}},                     // not a page operation
        {callLink("delegate", R"({"0":"x"})"), {}},
        {callLink("OnCallLocalFunction", R"({"0":"a:b","1":"c"})"), {{"OnCallLocalFunction", {"a:b", "c"}}}},
        {"jscall:OnCallLocalFunction:" + std::string(R"(%7B%220%22%3A%22x%3Ay%22%7D)"), {{"OnCallLocalFunction", {"x:y"}}}},
    };
    for (const auto& c : cases) {
        screen->calls.clear();
        EXPECT_FALSE(page->navigate(c.url)) << c.url;  // a call never leaves the page
        EXPECT_EQ(screen->calls, c.calls) << c.url;
    }
    // Link taps elsewhere are refused by the screens' delegate; the application's loads are not.
    EXPECT_FALSE(page->navigate("http://elsewhere.example/", WebNavigationType::LinkClicked));
    EXPECT_TRUE(page->navigate("http://pages.example:8080/other", WebNavigationType::Other));

    // A page of another origin cannot call.
    page->loadRequest("http://elsewhere.example/page");
    screen->calls.clear();
    EXPECT_FALSE(page->navigate(callLink("OnCallLocalFunction", R"({"0":"a"})")));
    EXPECT_TRUE(screen->calls.empty());

    // The page script is injected unless the page has its own "external" object; none runs here,
    // so every finished load asks again.
    const auto before = page->evaluatedScripts().size();
    page->finishLoad();
    page->finishLoad();
    EXPECT_EQ(page->evaluatedScripts().size(), before + 2 * 2);
    EXPECT_EQ(page->evaluatedScripts()[before], "typeof window.external == 'object'");
    bridge->excuteJSWithObj("vmSuggestion", "SubmitSuggestion()");
    EXPECT_EQ(page->evaluatedScripts().back(), "vmSuggestion.SubmitSuggestion()");
}

class AccountPagesTest : public AccountAppTest {
protected:
    void SetUp() override {
        AccountAppTest::SetUp();
        auto& server = *server_;
        server.users().seed(Value::parse(R"({"qq":[{"openId":"QQOPEN","nick":"QQ股友","headId":7}]})"));
        auto profile = DeploymentProfile::current();
        profile.webBase = server.baseUrl();
        profile.staticContentBase = server.baseUrl();
        DeploymentProfile::setCurrent(profile);
        launch();
        ASSERT_TRUE(waitForMainTabBar());
        settle();
    }
    void TearDown() override {
        QQLoginManager::setScript("success");
        AppTest::TearDown();
    }

    // A screen of the "Menu" file pushed on a navigation controller in the drawer's centre.
    template <class Screen>
    std::shared_ptr<Screen> open(const std::string& identifier) {
        auto screen = std::dynamic_pointer_cast<Screen>(InterfaceFiles::instantiate("Menu", identifier));
        auto navigation = std::make_shared<DrawerNavigationController>();
        navigation->setViewControllers({screen}, false);
        delegate_->drawerController()->setCenterViewController(navigation, false);
        settle();
        return screen;
    }
};

TEST_F(AccountPagesTest, TheSignUpPagesDoneLinkRegistersAndLogsIn) {
    auto screen = open<SignUpViewController>("SignUpViewController");
    ASSERT_TRUE(screen);
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return page->links().size() == 3; }));
    settle();
    shoot("account-sign-up");
    auto links = page->links();
    auto done = std::find_if(links.begin(), links.end(), [](const auto& link) { return link.href.find("%220%22%3A%220%22") != std::string::npos; });
    ASSERT_NE(done, links.end());
    page->tapAt({done->frame.origin.x + done->frame.size.width / 2, done->frame.origin.y + done->frame.size.height / 2});
    MainLoop::shared().drain();
    EXPECT_EQ(toastText(), std::optional<std::string>("注册成功"));
    ASSERT_TRUE(waitFor([&] { return loggedIn(); }));
    EXPECT_NE(UserAccountManager::sharedUserAccountManager().account()->userName(), "13800138000");

    // The failure link.
    logoutAccount();
    auto failed = std::find_if(links.begin(), links.end(), [](const auto& link) { return link.href.find("%220%22%3A%222%22") != std::string::npos; });
    ASSERT_NE(failed, links.end());
    page->tapAt({failed->frame.origin.x + 4, failed->frame.origin.y + failed->frame.size.height / 2});
    MainLoop::shared().drain();
    EXPECT_EQ(toastText(), std::optional<std::string>("注册失败"));
    EXPECT_FALSE(loggedIn());
}

TEST_F(AccountPagesTest, TheResetPageGivesANewPasswordThatLogsIn) {
    auto screen = open<ForgotPasswordViewController>("ForgotPasswordViewController");
    ASSERT_TRUE(screen);
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    ASSERT_TRUE(waitFor([&] { return page->links().size() == 3; }));
    settle();
    shoot("account-forgot-password");
    // The bridge hands the page's arguments over as they are.
    screen->webviewJsBridge(*screen->bridge(), "OnCallLocalFunction", {"1", "", ""});
    MainLoop::shared().drain();
    auto links = page->links();
    auto done = std::find_if(links.begin(), links.end(), [](const auto& link) { return link.href.find("%220%22%3A%220%22") != std::string::npos; });
    ASSERT_NE(done, links.end());
    page->tapAt({done->frame.origin.x + 4, done->frame.origin.y + done->frame.size.height / 2});
    ASSERT_TRUE(waitFor([&] { return loggedIn(); }));
    settle();
    EXPECT_TRUE(mainTabBarIsCenter());
    // Two or four elements do nothing.
    screen->webviewJsBridge(*screen->bridge(), "OnCallLocalFunction", {"2", "x"});
    screen->webviewJsBridge(*screen->bridge(), "OnCallLocalFunction", {"2", "x", "y", "z"});
    MainLoop::shared().drain();
    EXPECT_NE(toastText(), std::optional<std::string>("请求失败"));
}

TEST_F(AccountPagesTest, ThePasswordChangeChecksItsFieldsAndOnlyTheNewPasswordWorksAfterIt) {
    bool ended = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    auto screen = open<EditPasswordViewController>("EditPasswordViewController");
    ASSERT_TRUE(screen);
    shoot("account-edit-password");
    struct Case {
        const char* oldPassword;
        const char* newPassword;
        const char* toast;
    } checks[] = {
        {"", "xyz", "请输入旧密码"},
        {"abc123", "", "请输入新密码"},
        {"abc123", "xy", "密码长度应在3~12位"},
        {"abc123", "1234567890123", "密码长度应在3~12位"},
    };
    for (const auto& c : checks) {
        screen->oldPWDTextField->setText(c.oldPassword);
        screen->passwordTextField->setText(c.newPassword);
        screen->onSureBtnPressed();
        MainLoop::shared().drain();
        EXPECT_EQ(toastText(), std::optional<std::string>(c.toast)) << c.oldPassword << "/" << c.newPassword;
        settle(std::chrono::seconds(3));
    }
    EXPECT_TRUE(server_->journal().entriesFor(kServiceAlterPassword).empty());

    // The server's answers: a wrong old password, a reply without JSON, then the change (12 long).
    screen->oldPWDTextField->setText("wrong");
    screen->passwordTextField->setText("123456789012");
    screen->onSureBtnPressed();
    ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("原密码错误"); }));
    settle(std::chrono::seconds(3));
    server_->faults().set(kServiceAlterPassword, server::Fault{.nonJsonText = true});
    screen->onSureBtnPressed();
    ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("未知错误"); }));
    settle(std::chrono::seconds(3));
    server_->faults().clearAll();
    screen->oldPWDTextField->setText("abc123");
    screen->onSureBtnPressed();
    const bool changed = waitFor([&] { return toastText() == std::optional<std::string>("密码修改成功"); });
    ASSERT_TRUE(changed) << toastText().value_or("(none)") << " after " << server_->journal().entriesFor(kServiceAlterPassword).size();
    Value sent = parseJson(server_->journal().entriesFor(kServiceAlterPassword).back().body).value_or(Value());
    EXPECT_TRUE(sent["uid"].is_string());
    EXPECT_EQ(sent["passwdnew"], "***");  // masked in the journal

    struct Login {
        const char* password;
        bool accepted;
    } logins[] = {{"abc123", false}, {"123456789012", true}};
    for (const auto& login : logins) {
        std::optional<Error> failure;
        bool done = false;
        loginMember("13800138000", login.password).subscribe([&](const std::string&) { done = true; }, [&](const Error& e) {
            failure = e;
            done = true;
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(!failure, login.accepted) << login.password;
    }

    // The bounds count characters, not bytes: the shortest, three characters, and twelve Chinese
    // characters (36 bytes) are sent and then log in.
    std::string current = "123456789012";
    for (const std::string next : {"a1b", "一二三四五六七八九十百千"}) {
        settle(std::chrono::seconds(3));
        const auto changesBefore = server_->journal().entriesFor(kServiceAlterPassword).size();
        screen->oldPWDTextField->setText(current);
        screen->passwordTextField->setText(next);
        screen->onSureBtnPressed();
        ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("密码修改成功"); })) << next;
        EXPECT_EQ(server_->journal().entriesFor(kServiceAlterPassword).size(), changesBefore + 1);
        std::optional<Error> failure;
        bool done = false;
        loginMember("13800138000", next).subscribe([&](const std::string&) { done = true; }, [&](const Error& e) {
            failure = e;
            done = true;
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_FALSE(failure) << next << ": " << failure->message();
        current = next;
    }
}

TEST_F(AccountPagesTest, QQLoginIsType100AndItsFailuresAreSilent) {
    for (const char* script : {"cancel", "fail", "no-network"}) {
        QQLoginManager::setScript(script);
        auto viewModel = std::make_shared<LoginViewModel>();
        std::optional<Error> failure;
        viewModel->loginQQWithAuthorize().subscribe([](const std::string&) {}, [&](const Error& e) { failure = e; });
        ASSERT_TRUE(waitFor([&] { return failure.has_value(); }));
        EXPECT_EQ(failure->message(), "") << script;
    }
    QQLoginManager::setScript("not-installed");
    EXPECT_FALSE(QQLoginManager::installed());
    QQLoginManager::setScript("success");
    EXPECT_TRUE(QQLoginManager::installed());
    auto viewModel = std::make_shared<LoginViewModel>();
    bool done = false;
    viewModel->loginQQWithAuthorize().subscribe([&](const std::string&) { done = true; }, [&](const Error&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(loggedIn());
    auto account = UserAccountManager::sharedUserAccountManager().account();
    EXPECT_EQ(account->accountType(), 100);
    EXPECT_EQ(account->userName(), "QQOPEN");
    Value sent = parseJson(server_->journal().entriesFor(kServiceLogin).back().body).value_or(Value());
    EXPECT_EQ(sent["t"], 100);
}

}  // namespace
}  // namespace zt::test
