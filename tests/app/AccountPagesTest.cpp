// The page bridge on a recording web view, and the account's web and password screens against the
// in-process server: sign-up and reset pages drawn by litehtml, the password change and QQ login.

#include "AppTestSupport.h"
#include "SecretMask.h"
#include "ServerTestSupport.h"
#include "../ui/LoadingHub.h"
#include "../ui/TouchDriver.h"

#include "account/AccountSession.h"
#include "account/AccountWebViewController.h"
#include "account/TokenSeal.h"
#include "app/DrawerNavigationController.h"
#include "app/SettingsViewController.h"
#include "screens/DrawerController.h"
#include "account/EditPasswordViewController.h"
#include "account/LoginViewController.h"
#include "account/LoginViewModel.h"
#include "account/QQLoginManager.h"
#include "clients/QQLoginClient.h"
#include "clients/QQLoginPage.h"
#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "foundation/Base64.h"
#include "foundation/Json.h"
#include "graphics/Bitmap.h"
#include "foundation/StringTableMark.h"
#include "GlobalMessage.pb.h"
#include "foundation/MainLoop.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "services/AccountPages.h"
#include "store/UserStore.h"
#include "services/DeploymentProfile.h"
#include "services/ServiceCatalogue.h"
#include "services/StandardUserDefaultsManager.h"
#include "ui/WebViewDelegate.h"
#include "services/ZTWebViewJSBridge.h"
#include "screens/Overlay.h"
#include "views/TextField.h"
#include "views/StandInKeyboard.h"
#include "web/LiteHtmlWebView.h"

#include <openssl/evp.h>

#include <cstdio>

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

    // A page of another origin cannot call, neither asked for nor reached by a redirect.
    struct Load {
        std::string asked;
        std::string shown;
        bool mayCall;
    } loads[] = {
        {"http://elsewhere.example/page", "http://elsewhere.example/page", false},
        {"http://pages.example:8080/zentar/Account/regmobilewhite", "http://elsewhere.example/landing", false},
        {"http://pages.example:8080/zentar/Account/regmobilewhite", "http://pages.example:8081/x", false},
        {"http://elsewhere.example/page", "http://pages.example:8080/zentar/Account/regmobilewhite", true},
        {"http://pages.example:8080/a", "http://PAGES.example:8080/b", true},
    };
    for (const auto& load : loads) {
        page->loadRequest(load.asked);
        page->finishLoadAt(load.shown);
        screen->calls.clear();
        EXPECT_FALSE(page->navigate(callLink("OnCallLocalFunction", R"({"0":"a"})")));
        EXPECT_EQ(screen->calls.size(), load.mayCall ? 1u : 0u) << load.asked << " -> " << load.shown;
    }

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

// The fast digests (MD5, SHA-1 and SHA-256, as hexadecimal in either case and as Base64) of each
// password and of the two joined as a change might be, and the server's login digest of each: each
// finds a password among a list of guesses at once, so none may be kept.
std::vector<std::string> fastDigestsOf(const std::string& userName, const std::string& newPassword, const std::string& oldPassword) {
    std::vector<std::string> digests;
    const std::string texts[] = {newPassword, oldPassword, newPassword + std::string(1, '\0') + oldPassword,
                                 oldPassword + std::string(1, '\0') + newPassword, newPassword + oldPassword};
    for (const std::string& text : texts)
        for (const EVP_MD* kind : {EVP_md5(), EVP_sha1(), EVP_sha256()}) {
            unsigned char bytes[EVP_MAX_MD_SIZE];
            unsigned int size = 0;
            if (EVP_Digest(text.data(), text.size(), bytes, &size, kind, nullptr) != 1) continue;
            const std::string digest(reinterpret_cast<const char*>(bytes), size);
            std::string hex, upper;
            for (unsigned char byte : digest) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02x", byte);
                hex += pair;
                std::snprintf(pair, sizeof pair, "%02X", byte);
                upper += pair;
            }
            digests.insert(digests.end(), {hex, upper, base64Encode(digest)});
        }
    for (const std::string& password : {newPassword, oldPassword}) digests.push_back(server::UserStore::loginDigest(userName, password));
    return digests;
}

// The last code the server's console "texted".
std::string codeOf(const std::vector<std::string>& console) { return console.empty() ? std::string() : console.back().substr(console.back().size() - 6); }

class AccountPagesTest : public AccountAppTest {
protected:
    void SetUp() override {
        AccountAppTest::SetUp();
        auto& server = *server_;
        server.users().seed(Value::parse(R"({"qq":[{"openId":"QQOPEN","number":"10001","password":"qqpass","nick":"QQ股友","headId":7}]})"));
        auto profile = DeploymentProfile::current();
        profile.webBase = server.baseUrl();
        profile.staticContentBase = server.baseUrl();
        DeploymentProfile::setCurrent(profile);
        launch();
        ASSERT_TRUE(waitForMainTabBar());
        settle();
    }
    void TearDown() override {
        QQLoginClient::setScript("installed");
        AppTest::TearDown();
    }

    // Whether a login of the member `mobile` with `password` is accepted (the failure's message when not).
    std::optional<std::string> loginRefusal(const std::string& mobile, const std::string& password) {
        std::optional<Error> failure;
        bool done = false;
        loginMember(mobile, password).subscribe([&](const std::string&) { done = true; }, [&](const Error& e) {
            failure = e;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; })) << password;
        if (!done) return "no answer";
        return failure ? std::optional<std::string>(failure->message()) : std::nullopt;
    }
    // The demo member logged in with `password` through the login service.
    bool logInMember(const std::string& password) {
        bool ended = false;
        loginMember("13800138000", password).subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
        return waitFor([&] { return ended; }) && loggedIn();
    }
    // The settings screen opened from the side menu, 修改密码 tapped, both passwords typed and 确定
    // tapped as a finger does: the toast that answers; the form is left by its back button.
    std::string changePasswordFromSettings(const std::string& oldPassword, const std::string& newPassword) {
        auto& drawer = *delegate_->drawerController();
        auto navigation = std::dynamic_pointer_cast<DrawerNavigationController>(drawer.centerViewController());
        auto settings = navigation ? std::dynamic_pointer_cast<SettingsViewController>(navigation->viewControllers().front()) : nullptr;
        if (!settings) {
            PresentingSegue::perform(*drawer.leftDrawerViewController(), InterfaceFiles::instantiate("Menu", "Settings"));
            settle();
            navigation = std::dynamic_pointer_cast<DrawerNavigationController>(drawer.centerViewController());
            settings = navigation ? std::dynamic_pointer_cast<SettingsViewController>(navigation->viewControllers().front()) : nullptr;
        }
        if (!settings) return "(no settings)";
        TouchDriver finger(*delegate_->window());
        auto row = settings->tableView()->cellForRow({2, 1});
        if (!row) return "(no row)";
        finger.tap(*row);
        settle();
        auto form = std::dynamic_pointer_cast<EditPasswordViewController>(navigation->viewControllers().back());
        if (!form) return "(no form)";
        finger.tap(*form->oldPWDTextField);
        finger.type(oldPassword);
        finger.tap(*form->passwordTextField);
        finger.type(newPassword);
        finger.tap(*form->sureButton);
        if (!waitFor([&] { return toastText().has_value(); })) return "(no answer)";
        const std::string answer = *toastText();
        settle(std::chrono::seconds(3));
        if (navigation->viewControllers().back() == form) navigation->pop(false);  // back
        settle();
        return answer;
    }
    // The acts the password changes sent named, in order.
    std::vector<std::string> actsOfPasswordChanges() {
        std::vector<std::string> acts;
        for (const auto& entry : server_->journal().entriesFor(kServiceAlterPassword))
            for (const auto& [name, value] : entry.headers)
                if (name == kActHeader) acts.push_back(value);
        return acts;
    }
    // Taps the page's field `name` as a finger would and types `text` in place of what it holds.
    void fillField(LiteHtmlWebView& page, const std::string& name, const std::string& text) {
        for (const auto& field : page.fields()) {
            if (field.name != name) continue;
            auto& window = *delegate_->window();
            TouchDriver finger(window);
            finger.tap(*field.editor);
            MainLoop::shared().drain();
            while (window.activeTextInput() && window.activeTextInput()->hasText()) window.deleteBackward();
            finger.type(text);
            return;
        }
        ADD_FAILURE() << "no field " << name;
    }
    void tapButton(LiteHtmlWebView& page, const std::string& title) {
        for (const auto& button : page.buttons()) {
            if (button.text != title) continue;
            const Rect frame = button.frame;
            TouchDriver(*delegate_->window()).tap(page.convertPointToWindow({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2}));
            MainLoop::shared().drain();
            return;
        }
        ADD_FAILURE() << "no button " << title;
    }
    // QQ's page answered as its member 10001 does, with `password`.
    void signInOnQQPage(LiteHtmlWebView& page, const std::string& password) {
        fillField(page, "number", "10001");
        fillField(page, "password", password);
        tapButton(page, "授权并登录");
    }
    // Shows the screen's page afresh, as a new appearance does.
    bool reopenPage(AccountWebViewController& screen, LiteHtmlWebView& page, size_t fields) {
        screen.viewWillAppear(false);
        return waitFor([&] { return page.fields().size() == fields && page.fields().front().name == "mobile"; });
    }

    // The reset screen opened afresh, a member's number typed and its code asked for: the page at
    // its code form, once the code is on the console (none when it did not come).
    std::shared_ptr<LiteHtmlWebView> askForResetCode(const std::string& mobile) {
        auto screen = open<ForgotPasswordViewController>("ForgotPasswordViewController");
        auto page = screen ? std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView) : nullptr;
        if (!page || !waitFor([&] { return page->fields().size() == 1; })) return nullptr;
        settle();
        const size_t sent = consoleLines().size();
        fillField(*page, "mobile", mobile);
        tapButton(*page, "获取验证码");
        if (!waitFor([&] { return page->fields().size() == 2 && consoleLines().size() > sent; })) return nullptr;
        return page;
    }

    // Types the code last sent and `password` into the page's code form and sends it.
    void resetWithTheLatestCode(LiteHtmlWebView& page, const std::string& password) {
        fillField(page, "code", codeOf(consoleLines()));
        fillField(page, "password", password);
        tapButton(page, "重置密码");
    }
    // From the number's form, its number kept, asks for a new code a little later: true once the
    // code form shows and the code is on the console.
    bool askForANewCode(LiteHtmlWebView& page) {
        settle(std::chrono::seconds(3));
        const size_t sent = consoleLines().size();
        tapButton(page, "获取验证码");
        return waitFor([&] { return page.fields().size() == 2 && consoleLines().size() == sent + 1; });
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

// With a string table that marks every text it gives, the account's screens and their checks
// show nothing unmarked: every text goes through the table.
TEST_F(AccountPagesTest, EveryAccountTextGoesThroughTheStringTable) {
    const std::string mark = "\u2063";  // invisible, so the layout stays as it is
    setStringTableMark(mark);
    struct Reset {
        ~Reset() { setStringTableMark(""); }
    } reset;
    auto& window = *delegate_->window();
    std::vector<std::string> unmarked;
    auto check = [&](const std::string& where) {
        std::vector<std::string> texts;
        collectTexts(window, texts);
        if (auto text = toastText()) texts.push_back(*text);
        for (const auto& text : texts)
            if (!text.empty() && text.rfind(mark, 0) != 0) unmarked.push_back(where + ": " + text);
    };
    for (const char* identifier : {"LoginViewController", "SignUpViewController", "ForgotPasswordViewController", "EditPasswordViewController"}) {
        auto screen = open<ViewController>(identifier);
        settle();
        check(identifier);
    }
    // The checks' toasts.
    auto login = open<LoginViewController>("LoginViewController");
    struct Attempt {
        const char* name;
        const char* password;
    } attempts[] = {{"", ""}, {"13800138000", ""}, {"nobody", "x"}};
    for (const auto& a : attempts) {
        login->userNameTextField->setText(a.name);
        login->passwordTextField->setText(a.password);
        login->loginButton->sendActions(ControlEvent::TouchUpInside);
        MainLoop::shared().drain();
        check(std::string("login ") + a.name);
        settle(std::chrono::seconds(3));
    }
    auto edit = open<EditPasswordViewController>("EditPasswordViewController");
    edit->onSureBtnPressed();
    MainLoop::shared().drain();
    check("edit password");
    EXPECT_TRUE(unmarked.empty()) << [&] {
        std::string all;
        for (const auto& text : unmarked) all += text + "\n";
        return all;
    }();
}

// The account's screens sit under an opaque bar: its colour is the bar's own, whatever the page.
TEST_F(AccountPagesTest, TheAccountScreensBarsAreOpaque) {
    for (const char* identifier : {"LoginViewController", "SignUpViewController", "ForgotPasswordViewController", "EditPasswordViewController"}) {
        auto screen = open<ViewController>(identifier);
        ASSERT_TRUE(screen) << identifier;
        auto& bar = screen->navigationController()->navigationBar();
        EXPECT_FALSE(bar.isTranslucent()) << identifier;
        const Color shown = delegate_->window()->render().colorAt(bar.convertPointToWindow({2, bar.bounds().size.height - 4}));
        EXPECT_NEAR(shown.a, 1.0, 0.01) << identifier;
        EXPECT_NEAR(shown.r, bar.barTintColor().r, 0.02) << identifier;
        EXPECT_NEAR(shown.g, bar.barTintColor().g, 0.02) << identifier;
        EXPECT_NEAR(shown.b, bar.barTintColor().b, 0.02) << identifier;
    }
}

TEST_F(AccountPagesTest, SignUpRegistersOnlyTheSubmittedFormAndLogsItIn) {
    auto screen = open<SignUpViewController>("SignUpViewController");
    ASSERT_TRUE(screen);
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2 && page->buttons().size() == 1; }));
    settle();
    shoot("account-sign-up");
    // Loading the page registers nobody: the newest member is still the fixture's.
    ASSERT_TRUE(server_->users().latestRegistered());
    EXPECT_EQ(server_->users().latestRegistered()->userName, "13800138000");

    struct Case {
        const char* mobile;
        const char* password;
        const char* toast;
        bool registers;
    } cases[] = {
        {"1391234", "pw1234", "注册失败", false},           // not a mobile number
        {"13912345678", "p", "注册失败", false},            // too short a password
        {"13800138000", "pw1234", "注册失败", false},       // taken
        {"13912345678", "pw1234", "注册成功", true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2; }));
        settle(std::chrono::seconds(3));
        fillField(*page, "mobile", c.mobile);
        fillField(*page, "password", c.password);
        tapButton(*page, "注册");
        ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>(c.toast); })) << c.mobile << "/" << c.password;
        EXPECT_EQ(server_->users().findByName(c.mobile).has_value(), c.registers || std::string(c.mobile) == "13800138000");
    }
    ASSERT_TRUE(waitFor([&] { return loggedIn(); }));
    EXPECT_EQ(UserAccountManager::sharedUserAccountManager().account()->userName(), "13912345678");
    // The form's password never reaches the journal.
    for (const auto& entry : server_->journal().entriesFor(server::kAccountPages))
        EXPECT_EQ(entry.body.find("pw1234"), std::string::npos) << entry.body;
}

// On the base class, under the keyboard stand-in: each field the finger types into comes above the
// keyboard with its form's button, which takes the finger's tap; Return in a form's last field
// sends it, as a browser does, and in another field sends nothing. The fields and buttons run
// across the screen. QQ's page, both steps of the reset and the sign-up.
TEST_F(AccountPagesTest, TheKeyboardLeavesEachFormsFieldAndButtonInSight) {
    auto& window = *delegate_->window();
    ASSERT_EQ(window.profile().name, DeviceProfile::base().name);
    TouchDriver finger(window);
    auto acrossTheScreen = [&](LiteHtmlWebView& page, const std::string& where) {
        const double across = page.bounds().width() - 2 * 12;  // inside the page's margins, less the borders
        for (const auto& field : page.fields()) EXPECT_NEAR(field.editor->frame().width(), across - 2, 1.5) << where << " " << field.name;
        for (const auto& button : page.buttons()) EXPECT_NEAR(button.frame.width(), across - 2, 1.5) << where << " " << button.text;
    };
    auto inSight = [&](LiteHtmlWebView& page, const std::string& button, const std::string& where) {
        settle();
        View* keyboard = window.keyboardView();
        View* focused = window.firstResponder();
        ASSERT_TRUE(keyboard && focused) << where;
        const double keyboardTop = keyboard->frame().minY();
        EXPECT_LE(focused->convertRect(focused->bounds(), nullptr).maxY(), keyboardTop) << where;
        View* hit = window.hitTestWindow(focused->convertPointToWindow(focused->bounds().center()));
        EXPECT_TRUE(hit && (hit == focused || hit->isDescendantOf(focused))) << where << ": the field is not under the finger";
        bool found = false;
        for (const auto& b : page.buttons()) {
            if (b.text != button) continue;
            found = true;
            const Point centre = page.convertPointToWindow(b.frame.center());
            hit = window.hitTestWindow(centre);
            EXPECT_TRUE(hit && hit->isDescendantOf(&page)) << where << ": the finger on \"" << button << "\" lands on "
                                                           << (hit == keyboard ? "the keyboard" : "another view");
            // A page that had to move moved only as far as the field and its button need, so that
            // the heading stays in sight: the button's fill reaches down to the keyboard's top.
            if (page.contentOffsetY() > 0) {
                const Rect frame = page.convertRect(b.frame, nullptr);
                const Bitmap& pixels = window.render();
                const Color fill = pixels.colorAt({frame.minX() + 2, frame.midY()});
                const Color last = pixels.colorAt({frame.minX() + 2, keyboardTop - 0.75});
                EXPECT_LT(std::abs(last.r - fill.r) + std::abs(last.g - fill.g) + std::abs(last.b - fill.b), 0.1)
                    << where << ": the page moved past its button, by " << page.contentOffsetY();
            }
        }
        EXPECT_TRUE(found) << where;
    };

    // QQ's page: number and password, then cancel.
    auto login = openLoginScreen();
    ASSERT_TRUE(login);
    settle(std::chrono::seconds(3));
    finger.tap(*login->qqLoginButton());
    std::shared_ptr<LiteHtmlWebView> qq;
    ASSERT_TRUE(waitFor([&] { return (qq = QQLoginClient::shownPage()) && qq->fields().size() == 2; }));
    settle();
    acrossTheScreen(*qq, "QQ");
    fillField(*qq, "number", "10001");
    inSight(*qq, "授权并登录", "QQ, number");
    fillField(*qq, "password", "qqpass");
    inSight(*qq, "授权并登录", "QQ, password");
    shoot("account-qq-login-typing");
    finger.tap(QQLoginClient::shownScreen()->cancelButton());
    ASSERT_TRUE(waitFor([&] { return login->qqLoginButton()->isEnabled(); }));
    settle();

    // The reset's two steps.
    auto reset = open<ForgotPasswordViewController>("ForgotPasswordViewController");
    auto resetPage = std::dynamic_pointer_cast<LiteHtmlWebView>(reset->webView);
    ASSERT_TRUE(resetPage && waitFor([&] { return resetPage->fields().size() == 1; }));
    settle();
    acrossTheScreen(*resetPage, "reset");
    fillField(*resetPage, "mobile", "13800138000");
    inSight(*resetPage, "获取验证码", "reset, number");
    tapButton(*resetPage, "获取验证码");
    ASSERT_TRUE(waitFor([&] { return resetPage->fields().size() == 2; }));
    settle();
    fillField(*resetPage, "code", "000000");
    inSight(*resetPage, "重置密码", "reset, code");
    fillField(*resetPage, "password", "new123");
    inSight(*resetPage, "重置密码", "reset, new password");
    shoot("account-forgot-password-typing");
    // The keyboard put away by its own key: the page's end comes back down to the view's bottom.
    EXPECT_GT(resetPage->contentOffsetY(), std::max(0.0, resetPage->contentHeight() - resetPage->bounds().height()));
    auto* keyboard = dynamic_cast<StandInKeyboard*>(window.keyboardView());
    ASSERT_TRUE(keyboard);
    finger.tap(*keyboard->hideButton());
    settle();
    EXPECT_FALSE(window.keyboardView());
    EXPECT_EQ(resetPage->keyboardInset(), 0);
    EXPECT_LE(resetPage->contentOffsetY(), std::max(0.0, resetPage->contentHeight() - resetPage->bounds().height()));

    // The sign-up: the button's tap registers; then Return in the password field.
    auto signUp = [&](const std::string& mobile, bool byReturn) {
        auto screen = open<SignUpViewController>("SignUpViewController");
        auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
        ASSERT_TRUE(page && waitFor([&] { return page->fields().size() == 2 && page->buttons().size() == 1; }));
        settle(std::chrono::seconds(3));
        acrossTheScreen(*page, "sign-up");
        // The note wraps on this class: its closing marks stay with the word before them.
        const auto lines = page->textLines();
        std::string whole;
        for (const auto& line : lines) {
            whole += line;
            for (const char* mark : {"，", "。", "）", "、", "：", "；"}) EXPECT_NE(line.rfind(mark, 0), 0u) << "\"" << line << "\"";
        }
        EXPECT_NE(whole.find("请输入手机号码并设置登录密码（3~12位）。"), std::string::npos) << whole;
        fillField(*page, "mobile", mobile);
        inSight(*page, "注册", "sign-up, number");
        // Return in the first field sends nothing: it moves on to the password, which the
        // keyboard then types into.
        const size_t sent = server_->journal().entriesFor(server::kAccountPages).size();
        window.pressReturn();
        MainLoop::shared().drain();
        EXPECT_EQ(server_->journal().entriesFor(server::kAccountPages).size(), sent);
        View* password = nullptr;
        for (const auto& field : page->fields())
            if (field.name == "password") password = field.editor.get();
        ASSERT_TRUE(password);
        EXPECT_EQ(window.firstResponder(), password) << "Return left the focus where it was";
        if (byReturn) {
            TouchDriver(window).type("pw1234");
            inSight(*page, "注册", "sign-up, password after Return");
            window.pressReturn();
        } else {
            fillField(*page, "password", "pw1234");
            inSight(*page, "注册", "sign-up, password");
            shoot("account-sign-up-typing");
            tapButton(*page, "注册");
        }
        ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("注册成功"); })) << mobile;
        EXPECT_TRUE(server_->users().findByName(mobile).has_value()) << mobile;
        settle(std::chrono::seconds(3));
    };
    signUp("13912340001", false);
    signUp("13912340002", true);
}

TEST_F(AccountPagesTest, AResetNeedsTheCodeFromTheServersConsoleAndLogsInWithTheNewPassword) {
    auto screen = open<ForgotPasswordViewController>("ForgotPasswordViewController");
    ASSERT_TRUE(screen);
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 1; }));
    settle();
    shoot("account-forgot-password");

    // A number without an account gets no code, but is not told so.
    fillField(*page, "mobile", "13911112222");
    tapButton(*page, "获取验证码");
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2; }));
    EXPECT_TRUE(consoleLines().empty());

    ASSERT_TRUE(reopenPage(*screen, *page, 1));
    fillField(*page, "mobile", "13800138000");
    tapButton(*page, "获取验证码");
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2; }));
    settle();
    shoot("account-forgot-password-code");
    ASSERT_EQ(consoleLines().size(), 1u);
    const std::string line = consoleLines().front();
    const std::string code = line.substr(line.size() - 6);
    // The code is on the console only: the page that asks for it does not show it.
    for (const auto& field : page->fields()) EXPECT_EQ(std::dynamic_pointer_cast<TextField>(field.editor)->text().find(code), std::string::npos);
    const std::string wrongCode = code == "000000" ? "111111" : "000000";

    // A wrong code changes nothing and leaves the user on the page; the right one logs in.
    fillField(*page, "code", wrongCode);
    fillField(*page, "password", "new123");
    tapButton(*page, "重置密码");
    ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("请求失败"); }));
    EXPECT_FALSE(loggedIn());
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2; }));
    settle(std::chrono::seconds(3));
    fillField(*page, "code", code);
    fillField(*page, "password", "new123");
    tapButton(*page, "重置密码");
    ASSERT_TRUE(waitFor([&] { return loggedIn(); }));
    settle();
    EXPECT_TRUE(mainTabBarIsCenter());
    EXPECT_EQ(UserAccountManager::sharedUserAccountManager().account()->userName(), "13800138000");
    for (const auto& entry : server_->journal().entriesFor(server::kAccountPages)) {
        EXPECT_EQ(entry.body.find(code), std::string::npos) << entry.body;
        EXPECT_EQ(entry.body.find("new123"), std::string::npos) << entry.body;
    }
}

TEST_F(AccountPagesTest, TheWindowsOverlayForAPageEndsWhateverThePageDoes) {
    auto screen = open<SignUpViewController>("SignUpViewController");
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2; }));
    auto window = delegate_->window();
    // A page that says it is busy and then never answers.
    page->loadHTMLString("<meta http-equiv=\"refresh\" content=\"0; url=" + callLink("OnCallLocalFunction", R"({"0":"1","1":"","2":""})") +
                             "\"><p>提交中</p>",
                         server_->baseUrl() + "/zentar/Account/regmobilewhite");
    MainLoop::shared().drain();
    auto overlay = test::loadingHub(*window);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->blocksTouches());
    settle(AccountWebViewController::kPageAnswerTimeout);
    EXPECT_EQ(toastText(), std::optional<std::string>("注册失败"));
    EXPECT_FALSE(test::loadingHub(*window));
    settle(std::chrono::seconds(3));
    EXPECT_FALSE(Overlay::find(*window));
    // Its answer after the failure toast is ignored: no success toast, nobody logged in.
    page->loadHTMLString("<meta http-equiv=\"refresh\" content=\"0; url=" +
                             callLink("OnCallLocalFunction", R"({"0":"0","1":"13800138000","2":"abc123"})") + "\"><p>注册成功</p>",
                         server_->baseUrl() + "/zentar/Account/regmobilewhite");
    MainLoop::shared().drain();
    EXPECT_NE(toastText(), std::optional<std::string>("注册成功"));
    EXPECT_FALSE(screen->loginViewModel()->loginCommand()->isExecuting());
    EXPECT_FALSE(loggedIn());
    // Shown anew, the page answers for itself again.
    screen->viewWillAppear(false);
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2; }));
    page->loadHTMLString("<meta http-equiv=\"refresh\" content=\"0; url=" +
                             callLink("OnCallLocalFunction", R"({"0":"0","1":"13800138000","2":"abc123"})") + "\"><p>注册成功</p>",
                         server_->baseUrl() + "/zentar/Account/regmobilewhite");
    ASSERT_TRUE(waitFor([&] { return loggedIn(); }));
    UserAccountManager::sharedUserAccountManager().logout();
    settle(std::chrono::seconds(3));

    // Busy again; a screen that goes away takes its overlay with it.
    auto navigation = std::make_shared<DrawerNavigationController>();
    auto login = InterfaceFiles::instantiate("Menu", "LoginViewController");
    auto signUp = std::dynamic_pointer_cast<SignUpViewController>(InterfaceFiles::instantiate("Menu", "SignUpViewController"));
    navigation->setViewControllers({login, signUp}, false);
    delegate_->drawerController()->setCenterViewController(navigation, false);
    settle();
    signUp->webviewJsBridge(*signUp->bridge(), "OnCallLocalFunction", {"1", "", ""});
    ASSERT_TRUE(test::loadingHub(*window));
    navigation->pop(true);
    settle();
    EXPECT_FALSE(test::loadingHub(*window));
    EXPECT_EQ(navigation->topViewController(), login.get());
}

// The sign-up page says twice that it is busy before it answers: one hub shows over the form, and
// the end of that wait takes it away, whichever way it ends (a failure, the account registered and
// logged in, the time-out), and for good.
TEST_F(AccountPagesTest, APageBusyTwiceShowsOneHubThatItsAnswerTakesAway) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;  // none: the page never answers
        const char* toast;  // none: the login that follows
        bool logsIn;
    } cases[] = {
        {"a failure", R"({"0":"2","1":"","2":""})", "注册失败", false},
        {"registered", R"({"0":"0","1":"13800138000","2":"abc123"})", nullptr, true},
        {"no answer", std::nullopt, "注册失败", false},
    };
    auto window = delegate_->window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open<SignUpViewController>("SignUpViewController");
        auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2; }));
        settle(std::chrono::seconds(3));
        // The page's calls, as its links make them.
        auto call = [&](const std::string& json) {
            EXPECT_FALSE(screen->bridge()->shouldStartLoadWithRequest(*page, callLink("OnCallLocalFunction", json), WebNavigationType::LinkClicked));
            MainLoop::shared().drain();
        };
        call(R"({"0":"1","1":"","2":""})");
        call(R"({"0":"1","1":"","2":""})");
        EXPECT_EQ(test::spinnerOverlays(*window), 1) << "a hub for each time the page said it was busy";
        ASSERT_TRUE(test::loadingHub(*window));

        if (c.answer) {
            call(*c.answer);
        } else {
            settle(AccountWebViewController::kPageAnswerTimeout);
        }
        if (c.toast) {
            ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>(c.toast); }));
        } else {
            ASSERT_TRUE(waitFor([&] { return loggedIn(); }));
        }
        EXPECT_FALSE(test::loadingHub(*window));
        EXPECT_EQ(loggedIn(), c.logsIn);
        settle(std::chrono::seconds(25));
        EXPECT_EQ(test::spinnerOverlays(*window), 0) << "a hub stayed";
        if (c.logsIn) UserAccountManager::sharedUserAccountManager().logout();
        settle(std::chrono::seconds(3));
    }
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
    EXPECT_EQ(sent["passwdnew"], server::maskedSecret("123456789012"));  // masked in the journal

    struct Login {
        const char* password;
        bool accepted;
    } logins[] = {{"abc123", false}, {"123456789012", true}};
    for (const auto& login : logins) EXPECT_EQ(!loginRefusal("13800138000", login.password), login.accepted) << login.password;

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
        const auto refusal = loginRefusal("13800138000", next);
        EXPECT_FALSE(refusal) << next << ": " << *refusal;
        current = next;
    }
}

// The change typed and tapped as a finger does, its answer lost after the server made it: it was
// sent once, the screen says it failed (not "原密码错误": abc123 is no longer the password) and keeps
// both fields; tapped again, the same change is answered as the change, and only xyz789 logs in.
TEST_F(AccountPagesTest, APasswordChangeWhoseAnswerIsLostFailsTrulyAndItsSecondTryIsTheChange) {
    bool ended = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    auto screen = open<EditPasswordViewController>("EditPasswordViewController");
    ASSERT_TRUE(screen);
    TouchDriver finger(*delegate_->window());
    finger.tap(*screen->oldPWDTextField);
    finger.type("abc123");
    finger.tap(*screen->passwordTextField);
    finger.type("xyz789");
    server_->faults().set(kServiceAlterPassword, server::Fault{.closeWithoutAnswer = true});
    finger.tap(*screen->sureButton);
    ASSERT_TRUE(waitFor([&] { return toastText().has_value(); }));
    EXPECT_EQ(toastText(), std::optional<std::string>("服务器没有返回数据"));
    EXPECT_EQ(server_->journal().entriesFor(kServiceAlterPassword).size(), 1u) << "sent once";
    EXPECT_EQ(screen->oldPWDTextField->text(), "abc123");
    EXPECT_EQ(screen->passwordTextField->text(), "xyz789");
    EXPECT_EQ(screen->navigationController()->viewControllers().back(), screen);
    settle(std::chrono::seconds(3));

    server_->faults().clearAll();
    finger.tap(*screen->sureButton);
    ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("密码修改成功"); })) << toastText().value_or("(none)");
    struct Login {
        const char* password;
        bool accepted;
    } logins[] = {{"abc123", false}, {"xyz789", true}};
    for (const auto& login : logins) EXPECT_EQ(!loginRefusal("13800138000", login.password), login.accepted) << login.password;
}

// The password change as the member makes it from the settings row 修改密码, its answer lost after
// the server made it: back, 修改密码 again, the same two passwords, 确定: the same act, answered as the
// change, and only xyz789 logs in. Set back and made once more on purpose, the change is done. A
// change lost and then a logout and a login: the form's act went with that login, so the same two
// passwords are a change of their own, which the server refuses (the password is already the new one).
TEST_F(AccountPagesTest, ALostPasswordChangeIsTheSameActOnAReopenedFormWhileTheLoginStays) {
    ASSERT_TRUE(logInMember("abc123"));
    auto change = [&](const std::string& oldPassword, const std::string& newPassword) {
        return changePasswordFromSettings(oldPassword, newPassword);
    };
    auto actsOfChanges = [&] { return actsOfPasswordChanges(); };

    server_->faults().set(kServiceAlterPassword, server::Fault{.closeWithoutAnswer = true});
    EXPECT_EQ(change("abc123", "xyz789"), "服务器没有返回数据");
    server_->faults().clearAll();
    EXPECT_EQ(change("abc123", "xyz789"), "密码修改成功") << "tried again from a new form";
    auto acts = actsOfChanges();
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0], acts[1]) << "one act, tried twice";
    EXPECT_EQ(change("xyz789", "abc123"), "密码修改成功");
    EXPECT_EQ(change("abc123", "xyz789"), "密码修改成功") << "made again on purpose: done";
    acts = actsOfChanges();
    ASSERT_EQ(acts.size(), 4u);
    EXPECT_NE(acts[3], acts[0]);
    EXPECT_TRUE(server_->users().checkDigest("13800138000", server::UserStore::loginDigest("13800138000", "xyz789")).has_value());

    server_->faults().set(kServiceAlterPassword, server::Fault{.closeWithoutAnswer = true});
    EXPECT_EQ(change("xyz789", "pw5678"), "服务器没有返回数据");
    server_->faults().clearAll();
    UserAccountManager::sharedUserAccountManager().logout();
    settle();
    ASSERT_TRUE(logInMember("pw5678")) << "the server made the change";
    EXPECT_EQ(change("xyz789", "pw5678"), "原密码错误") << "a new login's form: a change of its own";
    acts = actsOfChanges();
    ASSERT_EQ(acts.size(), 6u);
    EXPECT_NE(acts[5], acts[4]);
    struct Login {
        const char* password;
        bool accepted;
    } logins[] = {{"xyz789", false}, {"pw5678", true}};
    for (const auto& login : logins) EXPECT_EQ(!loginRefusal("13800138000", login.password), login.accepted) << login.password;
}

// A password change lost after the server made it, then a different change, then the first again,
// all from 修改密码. A different change the server refused changed nothing: the first tried again is
// the same act, answered as the change it made ("密码修改成功", not "原密码错误"). A different change
// whose answer was lost may have been made: the first tried again is a change of its own.
TEST_F(AccountPagesTest, AChangeTriedAgainAfterADifferentOneIsTheSameActOnlyIfThatOneWasRefused) {
    ASSERT_TRUE(logInMember("abc123"));
    struct Change {
        const char* oldPassword;
        const char* newPassword;
    };
    const struct Case {
        const char* what;
        Change first;
        Change between;
        bool betweenLost;            // else answered (refused: the first took the old password)
        const char* betweenAnswer;
        const char* firstAgainAnswer;
        bool sameAct;
        const char* password;        // the one that logs in after
    } cases[] = {
        {"a refused change between", {"abc123", "pw5678"}, {"abc123", "pw9999"}, false, "原密码错误", "密码修改成功", true, "pw5678"},
        {"a lost change between", {"pw5678", "xyz789"}, {"xyz789", "pw9999"}, true, "服务器没有返回数据", "原密码错误", false, "pw9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = actsOfPasswordChanges().size();
        server_->faults().set(kServiceAlterPassword, server::Fault{.closeWithoutAnswer = true});
        EXPECT_EQ(changePasswordFromSettings(c.first.oldPassword, c.first.newPassword), "服务器没有返回数据");
        if (!c.betweenLost) server_->faults().clearAll();
        EXPECT_EQ(changePasswordFromSettings(c.between.oldPassword, c.between.newPassword), c.betweenAnswer);
        server_->faults().clearAll();
        EXPECT_EQ(changePasswordFromSettings(c.first.oldPassword, c.first.newPassword), c.firstAgainAnswer);
        const auto acts = actsOfPasswordChanges();
        ASSERT_EQ(acts.size(), before + 3);
        EXPECT_NE(acts[before + 1], acts[before]) << "the change between is an act of its own";
        EXPECT_EQ(acts[before + 2] == acts[before], c.sameAct);
        for (const char* password : {c.first.oldPassword, c.first.newPassword, c.between.newPassword})
            EXPECT_EQ(!loginRefusal("13800138000", password), std::string(password) == c.password) << password;
        // The next case's form is of a login with the password the server holds.
        ASSERT_TRUE(logInMember(c.password));
    }
}

// The password change made from 修改密码, its answer lost after the server made it; the application
// is closed and started again, the stored login renewed at launch: the same two passwords typed into
// the form are the same act, answered as the change it made, never "原密码错误". Only the new password
// logs in, and the stored record holds neither password nor a fast digest of either.
TEST_F(AccountPagesTest, ALostPasswordChangeTriedAgainAfterTheAppRestartsIsTheSameAct) {
    ASSERT_TRUE(logInMember("abc123"));
    server_->faults().set(kServiceAlterPassword, server::Fault{.closeWithoutAnswer = true});
    EXPECT_EQ(changePasswordFromSettings("abc123", "xyz789"), "服务器没有返回数据");
    server_->faults().clearAll();
    const auto record = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getLoginAccount().value_or("");
    EXPECT_EQ(record.find("xyz789"), std::string::npos);
    EXPECT_EQ(record.find("abc123"), std::string::npos);
    // Nor, opened with the device's key kept beside it, anything that finds them faster than the
    // server's own store: no fast digest of either.
    const Value stored = parseJson(record).value_or(Value());
    const auto sealed = base64Decode(stored.value("passwordActs", std::string()));
    const auto kept = sealed ? openToken(*sealed) : std::nullopt;
    ASSERT_TRUE(kept && !kept->empty()) << "the lost change's act is not kept";
    for (const auto& digest : fastDigestsOf("13800138000", "xyz789", "abc123")) {
        EXPECT_EQ(record.find(digest), std::string::npos) << digest;
        EXPECT_EQ(kept->find(digest), std::string::npos) << digest;
    }

    // A new process: a guest until the stored member's renewal answers.
    delegate_.reset();
    setCurrentAccount(UserModel::guest());
    MainLoop::shared().drain();
    launch();
    ASSERT_TRUE(waitForMainTabBar());
    ASSERT_TRUE(waitFor([] { return UserAccountManager::sharedUserAccountManager().didLogin(); }));
    settle();
    EXPECT_EQ(changePasswordFromSettings("abc123", "xyz789"), "密码修改成功");
    const auto acts = actsOfPasswordChanges();
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0], acts[1]) << "one act, tried twice";
    struct Login {
        const char* password;
        bool accepted;
    } logins[] = {{"abc123", false}, {"xyz789", true}};
    for (const auto& login : logins) EXPECT_EQ(!loginRefusal("13800138000", login.password), login.accepted) << login.password;
}

// A form's answer lost after the server acted on it (the account made, the password set): the form
// was sent once, the page says it failed and keeps what was typed, nobody is logged in; tapped again,
// the same form is answered as it was and logs the member in.
TEST_F(AccountPagesTest, ASignUpOrResetWhoseAnswerIsLostKeepsItsFormAndItsSecondTryIsAnsweredAsTheFirst) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<LiteHtmlWebView>()> open;  // the page at the form
        std::function<std::vector<std::pair<std::string, std::string>>()> typed;
        const char* button;
        std::function<bool()> done;  // what the form does, done on the server
    } cases[] = {
        {"sign-up",
         [&] {
             auto screen = open<SignUpViewController>("SignUpViewController");
             auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
             return page && waitFor([&] { return page->fields().size() == 2; }) ? page : nullptr;
         },
         [] { return std::vector<std::pair<std::string, std::string>>{{"mobile", "13912345678"}, {"password", "pw1234"}}; },
         "注册",
         [&] { return server_->users().findByName("13912345678").has_value(); }},
        {"reset",
         [&] { return askForResetCode("13800138000"); },
         [&] {
             const std::string line = consoleLines().back();
             return std::vector<std::pair<std::string, std::string>>{{"code", line.substr(line.size() - 6)}, {"password", "new123"}};
         },
         "重置密码",
         [&] { return server_->users().checkDigest("13800138000", server::UserStore::loginDigest("13800138000", "new123")).has_value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = c.open();
        ASSERT_TRUE(page);
        settle();
        const auto typed = c.typed();
        for (const auto& [name, text] : typed) fillField(*page, name, text);
        auto posts = [&] {
            size_t count = 0;
            for (const auto& entry : server_->journal().entriesFor(server::kAccountPages)) count += entry.method == "POST";
            return count;
        };
        const size_t before = posts();
        server_->faults().set(server::kAccountPages, server::Fault{.closeWithoutAnswer = true});
        tapButton(*page, c.button);
        ASSERT_TRUE(waitFor([&] { return toastText().has_value(); }));
        EXPECT_EQ(toastText(), std::optional<std::string>("服务器没有返回数据"));
        EXPECT_EQ(posts(), before + 1) << "sent once";
        EXPECT_TRUE(c.done());
        EXPECT_FALSE(loggedIn());
        for (const auto& [name, text] : typed) {
            bool kept = false;
            for (const auto& field : page->fields())
                if (field.name == name) kept = std::dynamic_pointer_cast<TextField>(field.editor)->text() == text;
            EXPECT_TRUE(kept) << name;
        }
        settle(std::chrono::seconds(3));

        server_->faults().clearAll();
        tapButton(*page, c.button);
        ASSERT_TRUE(waitFor([&] { return loggedIn(); })) << toastText().value_or("(no toast)");
        EXPECT_EQ(posts(), before + 2);
        UserAccountManager::sharedUserAccountManager().logout();
        settle(std::chrono::seconds(3));
    }
}

TEST_F(AccountPagesTest, QQLoginIsType100AndItsFailuresAreSilent) {
    for (const char* script : {"cancel", "fail", "no-network"}) {
        QQLoginClient::setScript(script);
        auto viewModel = std::make_shared<LoginViewModel>();
        std::optional<Error> failure;
        viewModel->loginQQWithAuthorize().subscribe([](const std::string&) {}, [&](const Error& e) { failure = e; });
        ASSERT_TRUE(waitFor([&] { return failure.has_value(); }));
        EXPECT_EQ(failure->message(), "") << script;
    }
    QQLoginClient::setScript("not-installed");
    EXPECT_FALSE(QQLoginManager::installed());
    QQLoginClient::setScript("no-sso");
    EXPECT_FALSE(QQLoginManager::installed());
    QQLoginClient::setScript("installed");
    EXPECT_TRUE(QQLoginManager::installed());
    auto viewModel = std::make_shared<LoginViewModel>();
    bool done = false;
    viewModel->loginQQWithAuthorize().subscribe([&](const std::string&) { done = true; }, [&](const Error&) { done = true; });
    std::shared_ptr<LiteHtmlWebView> page;
    ASSERT_TRUE(waitFor([&] { return (page = QQLoginClient::shownPage()) && page->fields().size() == 2; }));
    signInOnQQPage(*page, "qqpass");
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(loggedIn());
    auto account = UserAccountManager::sharedUserAccountManager().account();
    EXPECT_EQ(account->accountType(), 100);
    EXPECT_EQ(account->userName(), "QQOPEN");
    Value sent = parseJson(server_->journal().entriesFor(kServiceLogin).back().body).value_or(Value());
    EXPECT_EQ(sent["t"], 100);
}

// Whether some pixel of `area` (window coordinates) is the page's error red.
bool showsErrorText(Window& window, const Rect& area) {
    const Bitmap& shot = window.render();
    for (double y = area.origin.y; y < area.origin.y + area.size.height; y += 1)
        for (double x = area.origin.x; x < area.origin.x + area.size.width; x += 1) {
            const Color c = shot.colorAt({x, y});
            if (c.r > 0.75 && c.g < 0.4 && c.b < 0.4) return true;
        }
    return false;
}

// QQ login as the user does it: the QQ button brings QQ's sign-in page over the window. Cancel
// takes it away and a wrong password keeps it up with its error, both leaving the account as it
// was and showing nothing; the member's own password comes back through the application's
// URL handler and logs in as a QQ member.
TEST_F(AccountPagesTest, TheQQButtonSignsInOnQQsPage) {
    auto login = openLoginScreen();
    ASSERT_TRUE(login);
    auto qq = login->qqLoginButton();
    ASSERT_TRUE(qq->superview());
    auto& window = *delegate_->window();
    TouchDriver finger(window);
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    const auto guest = accounts.account();
    settle(std::chrono::seconds(3));  // the screen's own toasts are gone

    auto openPage = [&]() -> std::shared_ptr<LiteHtmlWebView> {
        finger.tap(*qq);
        MainLoop::shared().drain();
        EXPECT_FALSE(qq->isEnabled());  // while the login runs
        std::shared_ptr<LiteHtmlWebView> page;
        if (!waitFor([&] { return (page = QQLoginClient::shownPage()) && page->fields().size() == 2; })) return nullptr;
        settle();
        return page;
    };
    auto expectUnchanged = [&](const char* where) {
        EXPECT_FALSE(QQLoginClient::shownScreen()) << where;
        EXPECT_TRUE(qq->isEnabled()) << where;
        EXPECT_EQ(toastText(), std::nullopt) << where;
        EXPECT_EQ(accounts.account(), guest) << where;
        EXPECT_FALSE(loggedIn()) << where;
        EXPECT_TRUE(server_->journal().entriesFor(kServiceLogin).empty()) << where;
    };

    // The page covers the login screen; cancel.
    auto page = openPage();
    ASSERT_TRUE(page);
    shoot("account-qq-login");
    // Its hidden fields draw nothing: above the first field no box stands (a border running down
    // more than a line of text at the fields' right edge).
    {
        const Bitmap& shot = window.render();
        const Rect first = page->fields().front().editor->convertRect(page->fields().front().editor->bounds(), nullptr);
        const Rect area = page->convertRect(page->bounds(), nullptr);
        double longest = 0;
        for (double x = first.origin.x + first.size.width - 2; x <= first.origin.x + first.size.width + 3; x += 0.5) {
            double run = 0;
            for (double y = area.origin.y; y < first.origin.y - 4; y += 0.5) {
                const Color c = shot.colorAt({x, y});
                run = c.r + c.g + c.b < 2.7 ? run + 0.5 : 0;
                longest = std::max(longest, run);
            }
        }
        EXPECT_LT(longest, 20) << "a box above the first field";
    }
    // A finger on the QQ button's place now lands on QQ's screen.
    View* hit = window.hitTestWindow(qq->convertPointToWindow(qq->bounds().center()));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOf(QQLoginClient::shownScreen().get()));
    finger.tap(QQLoginClient::shownScreen()->cancelButton());
    ASSERT_TRUE(waitFor([&] { return qq->isEnabled(); }));
    settle();
    expectUnchanged("cancel");

    // A wrong password: the page says so in red and stays; then cancel.
    page = openPage();
    ASSERT_TRUE(page);
    const Rect pageArea = page->convertRect(page->bounds(), nullptr);
    EXPECT_FALSE(showsErrorText(window, pageArea));
    signInOnQQPage(*page, "wrong");
    ASSERT_TRUE(waitFor([&] { return showsErrorText(window, pageArea); }));
    EXPECT_EQ(QQLoginClient::shownPage(), page);
    EXPECT_FALSE(qq->isEnabled());
    settle();
    shoot("account-qq-login-refused");
    finger.tap(QQLoginClient::shownScreen()->cancelButton());
    ASSERT_TRUE(waitFor([&] { return qq->isEnabled(); }));
    settle();
    expectUnchanged("wrong password");

    // The member's own password.
    page = openPage();
    ASSERT_TRUE(page);
    signInOnQQPage(*page, "qqpass");
    ASSERT_TRUE(waitFor(loggedIn));
    MainLoop::shared().drain();
    EXPECT_FALSE(QQLoginClient::shownScreen());
    EXPECT_EQ(toastText(), std::optional<std::string>("登录成功"));
    EXPECT_EQ(accounts.account()->accountType(), 100);
    EXPECT_EQ(accounts.account()->userName(), "QQOPEN");
    // The password stays out of the journal.
    for (const auto& entry : server_->journal().entriesFor(server::kQQPages)) EXPECT_EQ(entry.body.find("qqpass"), std::string::npos);
}

// Whether the page shows `text` on one of its lines.
bool pageShows(const LiteHtmlWebView& page, const std::string& text) {
    for (const auto& line : page.textLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The reset as the owner does it, while a stranger at another address (127.0.0.2) asks for a code
// for the same number and tries wrong ones: the owner's code stays the owner's. The owner's own
// fifth miss voids it: the page says so and shows the number's form again, whose button asks for a
// new code, which resets the password and logs in.
TEST_F(AccountPagesTest, AStrangerLeavesTheOwnersCodeAndAVoidedCodeLeadsBackToANewOne) {
    auto page = askForResetCode("13800138000");
    ASSERT_TRUE(page);
    ASSERT_EQ(consoleLines().size(), 1u);
    const std::string owners = codeOf(consoleLines());

    server::test::HttpClient stranger("127.0.0.2");
    const std::string url = server_->baseUrl() + "/zentar/Account/resetmobilewhite";
    EXPECT_EQ(stranger.post(url, "step=code&mobile=13800138000").status, 200);
    ASSERT_EQ(consoleLines().size(), 2u);
    std::string wrong = "000000";
    while (wrong == owners || wrong == codeOf(consoleLines())) wrong = std::string(6, static_cast<char>(wrong[0] + 1));
    for (int i = 0; i < 3 * server::ResetCodes::kMissesPerCode; ++i)
        stranger.post(url, "step=reset&mobile=13800138000&code=" + wrong + "&password=abc999");

    // All but one of the misses a code takes, the owner's own: the code form again each time, with
    // its error; then the right code, which the stranger left good.
    for (int miss = 1; miss < server::ResetCodes::kMissesPerCode; ++miss) {
        settle(std::chrono::seconds(3));  // the last toast goes
        fillField(*page, "code", wrong);
        fillField(*page, "password", "new123");
        tapButton(*page, "重置密码");
        ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("请求失败"); })) << "miss " << miss;
        ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2 && pageShows(*page, "验证码错误"); })) << "miss " << miss;
    }
    settle(std::chrono::seconds(3));
    fillField(*page, "code", owners);
    fillField(*page, "password", "new123");
    tapButton(*page, "重置密码");
    ASSERT_TRUE(waitFor([&] { return loggedIn(); })) << "the owner's code, after the stranger's misses and request";
    settle();
    UserAccountManager::sharedUserAccountManager().logout();
    settle(std::chrono::seconds(3));

    // Again, missed five times: void.
    page = askForResetCode("13800138000");
    ASSERT_TRUE(page);
    const std::string voided = codeOf(consoleLines());
    wrong = voided == "000000" ? "111111" : "000000";
    for (int miss = 1; miss <= server::ResetCodes::kMissesPerCode; ++miss) {
        settle(std::chrono::seconds(3));
        fillField(*page, "code", wrong);
        fillField(*page, "password", "new456");
        tapButton(*page, "重置密码");
        ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("请求失败"); })) << "miss " << miss;
    }
    // The page says so, in red, and shows the number's form with the number in it.
    ASSERT_TRUE(waitFor([&] { return pageShows(*page, "验证码已失效，请重新获取"); }));
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 1; }));
    settle();
    shoot("account-forgot-password-void");
    EXPECT_TRUE(showsErrorText(*delegate_->window(), page->convertRect(page->bounds(), nullptr)));
    EXPECT_EQ(page->fields().front().name, "mobile");
    EXPECT_EQ(std::dynamic_pointer_cast<TextField>(page->fields().front().editor)->text(), "13800138000");
    EXPECT_FALSE(loggedIn());
    // Its button asks for a new code, which resets the password.
    ASSERT_TRUE(askForANewCode(*page));
    resetWithTheLatestCode(*page, "new456");
    ASSERT_TRUE(waitFor([&] { return loggedIn(); }));
    settle();
    EXPECT_TRUE(mainTabBarIsCenter());
}

// A stranger at another address (127.0.0.2) pauses the number with wrong logins; the owner's reset
// through the page then logs the owner in at once, on the phone that keeps the key of its earlier
// login (which the reset revoked).
TEST_F(AccountPagesTest, AResetLetsTheOwnerInAfterAStrangersGuessesPausedTheNumber) {
    bool ended = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended && loggedIn(); }));
    ASSERT_FALSE(UserViewModel::storedDeviceKey("13800138000").empty());
    logoutAccount();
    settle(std::chrono::seconds(3));

    // A login without a key, as a phone that never logged in sends it: the number's pause.
    auto keylessLogin = [&](server::test::HttpClient& from, const std::string& password) {
        zt_pb::MessageCommon request, reply;
        request.set_msgdata(Value{{"a", server::UserStore::loginDigest("13800138000", password)}, {"t", 2}, {"u", "13800138000"}}.dump());
        reply.ParseFromString(from.post(server_->serviceUrl(kServiceLogin), request.SerializeAsString()).body);
        return parseJson(reply.msgdata()).value_or(Value()).value("message", "");
    };
    // The stranger guesses on past each pause, until the pause is the longest (a quarter of an hour).
    server::test::HttpClient stranger("127.0.0.2");
    for (int i = 0; i < 16; ++i) {
        server_->clock().step(std::chrono::minutes(16));
        keylessLogin(stranger, "guess" + std::to_string(i));
    }
    server::test::HttpClient owner("127.0.0.1");
    ASSERT_EQ(keylessLogin(owner, "abc123"), "登录失败次数过多，请稍后再试");

    auto page = askForResetCode("13800138000");
    ASSERT_TRUE(page);
    resetWithTheLatestCode(*page, "new123");
    ASSERT_TRUE(waitFor([&] { return loggedIn() || toastText() == std::optional<std::string>("登录失败次数过多，请稍后再试"); }));
    EXPECT_TRUE(loggedIn()) << toastText().value_or("");
    settle();
    EXPECT_TRUE(mainTabBarIsCenter());
    EXPECT_EQ(UserAccountManager::sharedUserAccountManager().account()->userName(), "13800138000");
    // The login sent the phone's old key, which the reset revoked; its reply gave a new one.
    Value sent = parseJson(server_->journal().entriesFor(kServiceLogin).back().body).value_or(Value());
    EXPECT_TRUE(sent.contains("deviceKey"));
}

// The login screen takes the keys as soon as it opens: the number typed at once goes to the user
// name, Return moves on to the password and logs in. Opened again after the logout, with the
// stored name in its field, the empty password takes them.
TEST_F(AccountPagesTest, TheLoginScreenTakesTheKeysWhenItOpens) {
    auto login = openLoginScreen();
    ASSERT_TRUE(login);
    auto& window = *delegate_->window();
    EXPECT_EQ(window.firstResponder(), login->userNameTextField.get());
    EXPECT_TRUE(window.keyboardView()) << "the keyboard comes with it";
    TouchDriver finger(window);
    finger.type("13800138000");
    EXPECT_EQ(login->userNameTextField->text(), "13800138000");
    window.pressReturn();
    MainLoop::shared().drain();
    finger.type("abc123");
    EXPECT_EQ(login->passwordTextField->text(), "abc123");
    window.pressReturn();
    ASSERT_TRUE(waitFor(loggedIn));
    settle(std::chrono::seconds(3));

    UserAccountManager::sharedUserAccountManager().logout();
    MainLoop::shared().drain();
    login = openLoginScreen();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->userNameTextField->text(), "13800138000");
    EXPECT_EQ(window.firstResponder(), login->passwordTextField.get());
    finger.type("abc123");
    EXPECT_EQ(login->passwordTextField->text(), "abc123");
    EXPECT_EQ(login->userNameTextField->text(), "13800138000");
}

// Strangers in four networks ask for the member's codes until none is left but the owner's phone's;
// the phone that logged in before, whose reset screen carries its device key, still gets its code on
// the page and resets the password. A page without the key, from the phone's own network, gets none.
TEST_F(AccountPagesTest, StrangersInOtherNetworksLeaveThePhoneItsResetCode) {
    bool ended = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended && loggedIn(); }));
    logoutAccount();
    settle(std::chrono::seconds(3));

    const std::string url = server_->baseUrl() + "/zentar/Account/resetmobilewhite";
    size_t sent = 0;
    for (int network = 1; network <= 4; ++network) {
        server::test::HttpClient stranger("127." + std::to_string(network) + ".0.2");
        for (int i = 0; i < 3; ++i) sent += stranger.post(url, "step=code&mobile=13800138000").body.find("验证码已发送至") != std::string::npos;
    }
    ASSERT_EQ(sent, server::ResetCodes::kSendsWithoutKey);
    server::test::HttpClient keyless("127.0.0.3");
    EXPECT_NE(keyless.post(url, "step=code&mobile=13800138000").body.find("今日获取验证码次数已达上限"), std::string::npos);

    auto page = askForResetCode("13800138000");
    ASSERT_TRUE(page) << "the phone's page got no code";
    resetWithTheLatestCode(*page, "new123");
    ASSERT_TRUE(waitFor([&] { return loggedIn(); }));
    settle();
    EXPECT_TRUE(mainTabBarIsCenter());
}

// The value of the field `name` on a page's HTML; empty when it has none.
std::string fieldOn(const std::string& html, const std::string& name) {
    const std::string mark = "name=\"" + name + "\" value=\"";
    const auto at = html.find(mark);
    if (at == std::string::npos) return {};
    const auto from = at + mark.size();
    return html.substr(from, html.find('"', from) - from);
}

// Strangers in three /16s ask for every code of the member that anyone may ask for, and each
// misses on its refused page to the end. The owner on a new phone (no key, at 127.0.0.1) is refused
// a new code, and the page says that the last code its phone got still serves: typed in, it resets
// the password and logs in.
TEST_F(AccountPagesTest, StrangersMissesLeaveTheOwnerOnANewPhoneTheLastCode) {
    const std::string url = server_->baseUrl() + "/zentar/Account/resetmobilewhite";
    std::vector<std::unique_ptr<server::test::HttpClient>> strangers;
    for (int wide = 1; wide <= 3; ++wide) strangers.push_back(std::make_unique<server::test::HttpClient>("127." + std::to_string(wide) + ".0.2"));
    for (size_t i = 0; i < server::ResetCodes::kSendsWithoutKey; ++i) {
        const std::string answer = strangers[i / server::ResetCodes::kSendsPerNetwork]->post(url, "step=code&mobile=13800138000").body;
        ASSERT_NE(answer.find("验证码已发送至"), std::string::npos) << i;
    }
    const std::string last = codeOf(consoleLines());
    const std::string wrong = last == "000000" ? "111111" : "000000";
    for (auto& stranger : strangers) {
        const std::string refused = stranger->post(url, "step=code&mobile=13800138000").body;
        ASSERT_NE(refused.find("今日获取验证码次数已达上限"), std::string::npos);
        std::string answer;
        for (int i = 0; i < server::ResetCodes::kMissesPerCode; ++i)
            answer = stranger->post(url, "step=reset&mobile=13800138000&form=" + fieldOn(refused, "form") + "&code=" + wrong + "&password=abc999").body;
        EXPECT_NE(answer.find("验证码已失效，请重新获取"), std::string::npos) << "the stranger's tries";
    }

    auto screen = open<ForgotPasswordViewController>("ForgotPasswordViewController");
    ASSERT_TRUE(screen);
    auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 1; }));
    settle();
    fillField(*page, "mobile", "13800138000");
    tapButton(*page, "获取验证码");
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 2 && pageShows(*page, "已收到的最新一条验证码"); }));
    EXPECT_TRUE(pageShows(*page, "今日获取验证码次数已达上限，请明天再试"));
    settle();
    shoot("account-forgot-password-used-up");
    settle(std::chrono::seconds(3));  // the refusal's toast goes
    fillField(*page, "code", last);
    fillField(*page, "password", "new123");
    tapButton(*page, "重置密码");
    ASSERT_TRUE(waitFor([&] { return loggedIn() || pageShows(*page, "验证码已失效"); }));
    EXPECT_TRUE(loggedIn()) << "the last code the owner's phone got";
    settle();
    EXPECT_TRUE(mainTabBarIsCenter());
}

// The server restarts between the request of a code and the owner typing it (codes live in its
// memory): the right code names nothing the server knows, and the page sends the owner for a new
// one rather than calling it wrong; the new one resets the password and logs in.
TEST_F(AccountPagesTest, ACodeAskedForBeforeARestartSendsTheOwnerForANewOne) {
    auto page = askForResetCode("13800138000");
    ASSERT_TRUE(page);
    const std::string code = codeOf(consoleLines());
    restartServer();
    settle(std::chrono::seconds(3));
    fillField(*page, "code", code);
    fillField(*page, "password", "new123");
    tapButton(*page, "重置密码");
    ASSERT_TRUE(waitFor([&] { return pageShows(*page, "验证码错误") || pageShows(*page, "验证码已失效，请重新获取"); }));
    EXPECT_TRUE(pageShows(*page, "验证码已失效，请重新获取"));
    ASSERT_TRUE(waitFor([&] { return page->fields().size() == 1; }));
    EXPECT_EQ(std::dynamic_pointer_cast<TextField>(page->fields().front().editor)->text(), "13800138000");
    EXPECT_FALSE(loggedIn());
    ASSERT_TRUE(askForANewCode(*page));
    resetWithTheLatestCode(*page, "new123");
    ASSERT_TRUE(waitFor([&] { return loggedIn(); }));
}

// QQ's page takes the keys as soon as it opens: the first typing goes to the number, Return moves on
// to the password and sends the form. After a wrong password the page gives the number back and its
// empty password takes the keys. The computer's keyboard alone signs in.
TEST_F(AccountPagesTest, QQsPageTakesTheKeysWhenItOpens) {
    auto login = openLoginScreen();
    ASSERT_TRUE(login);
    auto& window = *delegate_->window();
    TouchDriver finger(window);
    settle(std::chrono::seconds(3));  // the screen's own toasts are gone
    finger.tap(*login->qqLoginButton());
    std::shared_ptr<LiteHtmlWebView> page;
    ASSERT_TRUE(waitFor([&] { return (page = QQLoginClient::shownPage()) && page->fields().size() == 2; }));
    settle();
    auto field = [&](const std::string& name) -> TextField* {
        for (const auto& each : page->fields())
            if (each.name == name) return dynamic_cast<TextField*>(each.editor.get());
        return nullptr;
    };
    ASSERT_TRUE(field("number") && field("password"));
    EXPECT_EQ(window.firstResponder(), field("number"));
    EXPECT_TRUE(window.keyboardView()) << "the keyboard comes with it";
    finger.type("10001");
    EXPECT_EQ(field("number")->text(), "10001");
    window.pressReturn();
    MainLoop::shared().drain();
    finger.type("wrong");
    EXPECT_EQ(field("password")->text(), "wrong");
    window.pressReturn();
    ASSERT_TRUE(waitFor([&] { return field("number") && field("number")->text() == "10001" && field("password") &&
                                     window.firstResponder() == field("password"); }))
        << "the refused page, its password taking the keys";
    finger.type("qqpass");
    window.pressReturn();
    ASSERT_TRUE(waitFor(loggedIn));
    EXPECT_EQ(UserAccountManager::sharedUserAccountManager().account()->userName(), "QQOPEN");
}

}  // namespace
}  // namespace zt::test
