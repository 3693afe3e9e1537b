// The account against the in-process server: the login screen's checks and its login of the demo
// member, the stored record, the re-login at launch, the failures of each, and the logout.

#include "AppTestSupport.h"
#include "../ui/TouchDriver.h"

#include "SecretMask.h"

#include "account/AccountSession.h"
#include "account/LoginViewController.h"
#include "account/LoginViewModel.h"
#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "app/DrawerNavigationController.h"
#include "app/MainViewController.h"
#include "app/MenuViewController.h"
#include "foundation/AtomicFile.h"
#include "graphics/Bitmap.h"
#include "foundation/Json.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "screens/DrawerController.h"
#include "services/ServiceCatalogue.h"
#include "services/GoodsTableDBHelper.h"
#include "services/StandardUserDefaultsManager.h"
#include "watchlist/OptionalStockManager.h"
#include "watchlist/OptionalStockViewController.h"

namespace zt::test {
namespace {

class AccountTest : public AccountAppTest {
protected:
    void launchToMainTabBar() {
        launch();
        ASSERT_TRUE(waitForMainTabBar());
        settle();
    }

    // The login screen, opened from the menu's "登录".
    std::shared_ptr<LoginViewController> openLogin() {
        menu().btns.at(0)->sendActions(ControlEvent::TouchUpInside);
        settle();
        auto navigation = std::dynamic_pointer_cast<DrawerNavigationController>(delegate_->drawerController()->centerViewController());
        if (!navigation) return nullptr;
        return std::dynamic_pointer_cast<LoginViewController>(navigation->viewControllers().front());
    }

    static Value storedRecord() {
        auto text = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getLoginAccount();
        return text ? parseJson(*text).value_or(Value()) : Value();
    }

    Value lastJsonSent(int32_t service) {
        auto entries = server_->journal().entriesFor(service);
        return entries.empty() ? Value() : parseJson(entries.back().body).value_or(Value());
    }

    // The account store, noting when the renewal's reply arrives (before the manager acts on it).
    struct NotingStore : UserAccountManager::Store {
        std::shared_ptr<Store> kept;
        std::shared_ptr<std::atomic<bool>> answered = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);  // answered or failed
        void save(const UserModel& account) override { kept->save(account); }
        void clear(const UserModel& account) override { kept->clear(account); }
        UserModelPtr load() override { return kept->load(); }
        Signal<UserModelPtr> requstRelogin(UserModelPtr account) override {
            return kept->requstRelogin(account)
                .doNext([flag = answered](const UserModelPtr&) { *flag = true; })
                .doEnded([flag = ended] { *flag = true; });
        }
        Signal<std::optional<Value>> requestMoreUserInfo() override { return kept->requestMoreUserInfo(); }
        void accountDidLogin() override { kept->accountDidLogin(); }
        void accountDidChange() override { kept->accountDidChange(); }
        void accountDidLogout() override { kept->accountDidLogout(); }
    };

    // The relaunch: a guest current while the stored member's renewal, held by `renewal`, is out;
    // the returned store notes its reply (setStore(noting->kept) puts the real one back).
    std::shared_ptr<NotingStore> relaunchWithRenewalHeld(const server::Fault& renewal) {
        auto& manager = UserAccountManager::sharedUserAccountManager();
        auto noting = std::make_shared<NotingStore>();
        noting->kept = manager.store();
        manager.setStore(noting);
        setCurrentAccount(UserModel::guest());
        settle();
        server_->faults().set(kServiceRelogin, renewal);
        const auto renewals = server_->journal().entriesFor(kServiceRelogin).size();
        delegate_->mainViewController()->loadUserInfo();
        EXPECT_TRUE(waitFor([&] { return server_->journal().entriesFor(kServiceRelogin).size() > renewals; }));
        return noting;
    }

    // Types the name and the password into the login screen and taps its button, as a finger does.
    void typeLogin(TouchDriver& finger, LoginViewController& login, const std::string& user, const std::string& password) {
        finger.tap(*login.userNameTextField);
        login.userNameTextField->setText("");
        finger.type(user);
        finger.tap(*login.passwordTextField);
        finger.type(password);
        finger.tap(*login.loginButton);
    }
};

TEST_F(AccountTest, TheLoginScreenChecksItsFieldsInOrder) {
    launchToMainTabBar();
    auto login = openLogin();
    ASSERT_TRUE(login);
    struct Case {
        const char* userName;
        const char* password;
        const char* toast;
    } cases[] = {
        {"", "abc123", "请输入手机号码或邮箱"},
        {"", "", "请输入手机号码或邮箱"},
        {"13800138000", "", "请输入密码"},
        {"zhangsan", "abc123", "手机号码或邮箱错误"},
        {"1380013800", "abc123", "手机号码或邮箱错误"},
    };
    for (const auto& c : cases) {
        login->userNameTextField->setText(c.userName);
        login->passwordTextField->setText(c.password);
        login->loginButton->sendActions(ControlEvent::TouchUpInside);
        MainLoop::shared().drain();
        EXPECT_EQ(toastText(), std::optional<std::string>(c.toast)) << c.userName << "/" << c.password;
        settle(std::chrono::seconds(3));
    }
    EXPECT_TRUE(server_->journal().entriesFor(kServiceLogin).empty());

    // Typing past the limits cuts to 35 and 12 characters.
    login->userNameTextField->setText(std::string(36, 'a'));
    login->textFieldDidChange(*login->userNameTextField);
    EXPECT_EQ(login->userNameTextField->text().size(), 35u);
    login->passwordTextField->setText("1234567890123");
    login->textFieldDidChange(*login->passwordTextField);
    EXPECT_EQ(login->passwordTextField->text(), "123456789012");
    shoot("account-login");
}

// The login screen's layout: the "注册" bar button's title ends at its right edge, and the links'
// row keeps clear of the QQ button above it.
TEST_F(AccountTest, TheLoginScreensRegisterTitleIsRightAlignedAndItsLinksClearTheQQButton) {
    launchToMainTabBar();
    auto login = openLogin();
    ASSERT_TRUE(login);
    settle();
    auto& window = *delegate_->window();
    const Bitmap& shot = window.render();
    auto signUp = login->navigationItem().rightBarButtonItem()->customView();
    ASSERT_TRUE(signUp);
    const Rect frame = signUp->convertRect(signUp->bounds(), nullptr);
    const Color background = shot.colorAt({frame.origin.x + 1, frame.origin.y + 1});
    double inkRight = 0;
    for (double x = frame.origin.x; x < frame.origin.x + frame.size.width; x += 0.5)
        for (double y = frame.origin.y; y < frame.origin.y + frame.size.height; y += 0.5) {
            const Color c = shot.colorAt({x, y});
            if (std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 0.3) inkRight = x;
        }
    EXPECT_GT(inkRight, frame.origin.x + frame.size.width - 4) << "the title ends at " << inkRight;

    auto qq = login->qqLoginButton();
    ASSERT_TRUE(qq->superview());
    const double qqBottom = qq->frame().origin.y + qq->frame().size.height;
    EXPECT_GE(login->registerButton->frame().origin.y, qqBottom + 10);
    shoot("account-login");
}

// Every member of the demo accounts file can log in through the login screen.
TEST_F(AccountTest, EveryDemoAccountLogsInThroughTheLoginScreen) {
    const char* source = std::getenv("ZT_SOURCE_DIR");
    ASSERT_TRUE(source);
    const auto file = std::filesystem::path(source) / "server" / "demo-accounts.json";
    server_->users().seedFile(file);
    auto accounts = parseJson(readFile(file.string()).value_or("")).value_or(Value());
    ASSERT_TRUE(accounts["users"].is_array());
    launchToMainTabBar();
    for (const auto& user : accounts["users"]) {
        const std::string name = user["user"];
        if (loggedIn()) logoutAccount();
        settle(std::chrono::seconds(3));
        auto login = openLogin();
        ASSERT_TRUE(login) << name;
        login->userNameTextField->setText(name);
        login->passwordTextField->setText(user["password"].get<std::string>());
        login->loginButton->sendActions(ControlEvent::TouchUpInside);
        MainLoop::shared().drain();
        EXPECT_NE(toastText(), std::optional<std::string>("手机号码或邮箱错误")) << name;
        ASSERT_TRUE(waitFor(loggedIn)) << name;
        EXPECT_EQ(UserAccountManager::sharedUserAccountManager().account()->userName(), name);
    }
}

TEST_F(AccountTest, TheDemoMemberLogsInWithItsDigestAndIsStoredAndShown) {
    launchToMainTabBar();
    auto login = openLogin();
    ASSERT_TRUE(login);
    login->userNameTextField->setText("13800138000");
    login->passwordTextField->setText("abc123");
    login->loginButton->sendActions(ControlEvent::TouchUpInside);
    ASSERT_TRUE(waitFor(loggedIn));
    MainLoop::shared().drain();
    EXPECT_EQ(toastText(), std::optional<std::string>("登录成功"));

    Value sent = lastJsonSent(kServiceLogin);
    // The journal keeps the digest as its mark only (the server keeps no secret it was sent).
    EXPECT_EQ(sent["a"], server::maskedSecret("754e2728297c061d360ba58d04fad850"));
    EXPECT_EQ(sent["t"], 2);
    EXPECT_EQ(sent["u"], "13800138000");
    EXPECT_FALSE(sent.contains("token"));

    auto account = UserAccountManager::sharedUserAccountManager().account();
    EXPECT_EQ(account->userName(), "13800138000");
    EXPECT_EQ(account->accountType(), 2);
    // The drawer's centre is the main tab bar again and the menu shows the member.
    settle();
    EXPECT_TRUE(mainTabBarIsCenter());
    ASSERT_TRUE(waitFor([this] { return !server_->journal().entriesFor(kServiceMoreUserInfo).empty(); }));
    ASSERT_TRUE(waitFor([&] { return account->headId() == 3; }));
    MainLoop::shared().drain();
    EXPECT_EQ(menu().usernameLabel->text(), "138****8000");

    // The stored record: the member's keys, the token not readable in it.
    Value record = storedRecord();
    EXPECT_EQ(record["userName"], "13800138000");
    EXPECT_EQ(record["type"], 2);
    EXPECT_EQ(record["headId"], 3);
    ASSERT_TRUE(record["token"].is_string());
    EXPECT_FALSE(record["token"].get<std::string>().empty());
    auto rawFile = Preferences::standard().file();
    EXPECT_EQ(readFile(rawFile).value_or("").find(account->token()), std::string::npos);
    EXPECT_EQ(UserAccountManager::sharedUserAccountManager().load()->token(), account->token());

    // The device key the server gave is kept sealed like the token.
    const std::string deviceKey = account->deviceKey();
    ASSERT_EQ(deviceKey.size(), 64u);
    ASSERT_TRUE(record["deviceKey"].is_string());
    EXPECT_EQ(readFile(rawFile).value_or("").find(deviceKey), std::string::npos);
    EXPECT_FALSE(sent.contains("deviceKey")) << "the first login has none to send";

    // Logout keeps the user name, which the login screen offers next time, and the device key.
    logoutAccount();
    MainLoop::shared().drain();
    EXPECT_FALSE(loggedIn());
    Value kept = storedRecord();
    EXPECT_EQ(kept["userName"], "13800138000");
    EXPECT_FALSE(kept.contains("token"));
    EXPECT_EQ(UserViewModel::storedDeviceKey("13800138000"), deviceKey);
    EXPECT_EQ(UserViewModel::storedDeviceKey("13900139000"), "") << "another account's login sends none";
    auto again = openLogin();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->userNameTextField->text(), "13800138000");

    // The next login of the account sends it, and a stranger's failures meanwhile do not keep the
    // member out.
    const std::string guess = R"({"a":"0","t":2,"u":"13800138000"})";
    server::HttpRequest stranger;
    stranger.method = "POST";
    stranger.target = "/?protoID=3003";
    stranger.path = "/";
    stranger.query = "protoID=3003";
    stranger.body = std::string("\x0a") + static_cast<char>(guess.size()) + guess;  // MessageCommon's msgData
    for (int i = 0; i < 6; ++i) server_->answerHttp(stranger);
    again->passwordTextField->setText("abc123");
    again->loginButton->sendActions(ControlEvent::TouchUpInside);
    ASSERT_TRUE(waitFor(loggedIn));
    EXPECT_EQ(lastJsonSent(kServiceLogin)["deviceKey"], server::maskedSecret(deviceKey));
}

// A refused or failed login, even while a member is current, leaves a new guest.
TEST_F(AccountTest, LoginFailuresShowTheirMessageAndLeaveANewGuest) {
    launchToMainTabBar();
    struct Case {
        const char* password;
        server::Fault fault;
        const char* message;
    } cases[] = {
        {"wrong", {}, "用户名或密码错误"},
        {"abc123", server::Fault{.resultNotZero = true}, "登录成功"},  // the reply's own message
        {"abc123", server::Fault{.nonJsonText = true}, "登录失败"},
        {"abc123", server::Fault{.undecodableBody = true}, "未知错误"},
    };
    for (const auto& c : cases) {
        server_->faults().clearAll();
        bool member = false;
        loginMember("13800138000", "abc123").subscribe([&](const std::string&) { member = true; }, [&](const Error&) {});
        ASSERT_TRUE(waitFor([&] { return member && loggedIn(); }));
        server_->faults().set(kServiceLogin, c.fault);
        std::optional<Error> failure;
        bool ended = false;
        loginMember("13800138000", c.password).subscribe([&](const std::string&) { ended = true; }, [&](const Error& e) {
            failure = e;
            ended = true;
        });
        ASSERT_TRUE(waitFor([&] { return ended; }));
        ASSERT_TRUE(failure) << c.password;
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_FALSE(loggedIn());
    }
    server_->faults().clearAll();

    // Handling the reply raises (here: the account cannot be stored): "未知错误".
    struct UnwritableStore : UserAccountManager::Store {
        std::shared_ptr<Store> kept;
        void save(const UserModel&) override { throw std::runtime_error("the account store is unavailable"); }
        void clear(const UserModel& account) override { kept->clear(account); }
        UserModelPtr load() override { return kept->load(); }
        Signal<UserModelPtr> requstRelogin(UserModelPtr account) override { return kept->requstRelogin(account); }
        Signal<std::optional<Value>> requestMoreUserInfo() override { return kept->requestMoreUserInfo(); }
    };
    auto& manager = UserAccountManager::sharedUserAccountManager();
    auto unwritable = std::make_shared<UnwritableStore>();
    unwritable->kept = manager.store();
    manager.setStore(unwritable);
    const Value recordBefore = storedRecord();
    std::optional<Error> failure;
    bool ended = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error& e) {
        failure = e;
        ended = true;
    });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    manager.setStore(unwritable->kept);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), -1000);
    EXPECT_EQ(failure->message(), "未知错误");
    EXPECT_EQ(storedRecord(), recordBefore);
}

TEST_F(AccountTest, ARelaunchRenewsTheStoredTokenAndFailuresMakeAGuest) {
    launchToMainTabBar();
    bool ended = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    const std::string first = UserAccountManager::sharedUserAccountManager().account()->token();
    ASSERT_FALSE(first.empty());

    // The relaunch: a guest until the reply; the stored token only under "n".
    setCurrentAccount(UserModel::guest());
    delegate_->mainViewController()->loadUserInfo();
    ASSERT_TRUE(waitFor(loggedIn));
    auto entries = server_->journal().entriesFor(kServiceRelogin);
    ASSERT_EQ(entries.size(), 1u);
    Value sent = parseJson(entries[0].body).value_or(Value());
    EXPECT_EQ(sent["n"], server::maskedSecret(first));
    EXPECT_EQ(sent["token"], "LMVJP_CHMIE");
    EXPECT_EQ(sent["c"], 2);
    EXPECT_EQ(sent["p"], 99);
    bool guestHeader = false;
    for (const auto& [name, value] : entries[0].headers) {
        if (name == "Authorization") guestHeader = value == "LMVJP_CHMIE";
    }
    EXPECT_TRUE(guestHeader);
    const std::string renewed = UserAccountManager::sharedUserAccountManager().account()->token();
    EXPECT_NE(renewed, first);
    MainLoop::shared().drain();
    EXPECT_EQ(UserAccountManager::sharedUserAccountManager().load()->token(), renewed);

    // A failed request: a guest for this launch, the record left for the next one.
    setCurrentAccount(UserModel::guest());
    server_->faults().set(kServiceRelogin, server::Fault{.closeWithoutAnswer = true});
    delegate_->mainViewController()->loadUserInfo();
    ASSERT_TRUE(waitFor([this] { return server_->journal().entriesFor(kServiceRelogin).size() >= 2; }));
    settle();
    MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(loggedIn());
    EXPECT_EQ(UserAccountManager::sharedUserAccountManager().load()->token(), renewed);

    // The server no longer knows the token ("LMVJP_CHMIE"): a guest, the record keeps the name
    // with an empty token, and later launches send nothing.
    server_->faults().clearAll();
    auto stale = UserAccountManager::sharedUserAccountManager().load();
    stale->setToken(first);  // retired by the renewal
    UserAccountManager::sharedUserAccountManager().relogin(stale);
    ASSERT_TRUE(waitFor([] { return storedRecord()["token"] == ""; }));
    EXPECT_FALSE(loggedIn());
    EXPECT_EQ(storedRecord()["userName"], "13800138000");
    EXPECT_EQ(UserAccountManager::sharedUserAccountManager().load()->token(), "LMVJP_CHMIE");
    const auto sentSoFar = server_->journal().entriesFor(kServiceRelogin).size();
    delegate_->mainViewController()->loadUserInfo();
    MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(server_->journal().entriesFor(kServiceRelogin).size(), sentSoFar);
}

// The renewal at launch is held while the user mistypes the stored member's password on the login
// screen. Only a successful login or a logout decides who the user is: the refusal leaves the
// renewal standing, so the member is logged in with the token the server rotated to and stored
// with it, whether the refusal comes before the renewal's reply or after it, and the next launch
// logs the member in again; a renewal that fails leaves a guest and the record as it was, which
// the next launch renews.
TEST_F(AccountTest, AMistypedPasswordDuringTheRenewalLeavesItStanding) {
    launchToMainTabBar();
    bool ended = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended && loggedIn(); }));
    auto& manager = UserAccountManager::sharedUserAccountManager();
    const struct {
        const char* what;
        bool refuseRenewal;
        bool renewalFirst;  // the renewal answers while the refused login is still out
        bool member;        // logged in afterwards
    } cases[] = {
        {"the refusal, then the renewal", false, false, true},
        {"the renewal, then the refusal", false, true, true},
        // The server renews before it refuses: the renewal asked for again gives that token.
        {"the refusal, then the renewal refused", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string storedToken = manager.load()->token();
        ASSERT_FALSE(storedToken.empty());
        if (c.renewalFirst) server_->faults().set(kServiceLogin, server::Fault{.hold = true});
        auto noting = relaunchWithRenewalHeld(server::Fault{.hold = true, .refuse = c.refuseRenewal});

        // "wrong1" typed for the stored member on the login screen.
        auto login = openLogin();
        ASSERT_TRUE(login);
        settle();
        TouchDriver finger(*delegate_->window());
        const auto logins = server_->journal().entriesFor(kServiceLogin).size();
        typeLogin(finger, *login, "13800138000", "wrong1");
        auto refused = [&] { return toastText() == std::optional<std::string>("用户名或密码错误"); };
        if (c.renewalFirst) {
            ASSERT_TRUE(waitFor([&] { return server_->journal().entriesFor(kServiceLogin).size() > logins; }));
            ASSERT_FALSE(*noting->ended) << "the renewal ended before it was let go";
            server_->faults().clear(kServiceRelogin);
            ASSERT_TRUE(waitFor([&] { return noting->ended->load(); }));
            settle();
            ASSERT_FALSE(refused()) << "the login was refused before the renewal answered";
            EXPECT_TRUE(loggedIn());
            server_->faults().clear(kServiceLogin);
            ASSERT_TRUE(waitFor(refused));
        } else {
            ASSERT_TRUE(waitFor(refused));
            ASSERT_FALSE(*noting->ended) << "the renewal ended before it was let go";
            server_->faults().clear(kServiceRelogin);
            ASSERT_TRUE(waitFor([&] { return noting->ended->load(); }));
        }
        settle();
        manager.setStore(noting->kept);
        server_->faults().clearAll();
        EXPECT_EQ(loggedIn(), c.member);
        if (c.member) {
            EXPECT_EQ(manager.account()->userName(), "13800138000");
            EXPECT_NE(manager.account()->token(), storedToken);
            EXPECT_EQ(manager.load()->token(), manager.account()->token()) << "the rotated token is stored";
        } else {
            EXPECT_EQ(manager.load()->token(), storedToken) << "the record is kept for the next launch";
        }
        settle(std::chrono::seconds(3));  // the toast goes

        // The next launch renews the stored member.
        setCurrentAccount(UserModel::guest());
        delegate_->mainViewController()->loadUserInfo();
        ASSERT_TRUE(waitFor(loggedIn)) << "the next launch starts as a guest";
        EXPECT_EQ(manager.account()->userName(), "13800138000");
    }
}

// A renewal whose reply never arrives (the connection dropped, or refused after the server renewed)
// leaves a guest for that launch and the record as it was; the next launch asks for the renewal
// again and is the member, and so is the one after it. The fault stays on until the renewal has
// failed, so that the HTTP client's own retry on a dropped connection is lost too.
TEST_F(AccountTest, ARenewalWhoseReplyIsLostLogsTheMemberInAtTheNextLaunch) {
    launchToMainTabBar();
    bool ended = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended && loggedIn(); }));
    auto& manager = UserAccountManager::sharedUserAccountManager();
    struct Case {
        const char* what;
        server::Fault lost;
    } cases[] = {
        {"the reply dropped", server::Fault{.closeWithoutAnswer = true}},
        {"the reply refused", server::Fault{.refuse = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stored = manager.load()->token();
        ASSERT_FALSE(stored.empty());
        auto noting = relaunchWithRenewalHeld(c.lost);
        ASSERT_TRUE(waitFor([&] { return noting->ended->load(); }));
        settle();
        manager.setStore(noting->kept);
        server_->faults().clear(kServiceRelogin);
        ASSERT_FALSE(*noting->answered);
        EXPECT_FALSE(loggedIn());
        EXPECT_EQ(manager.load()->token(), stored) << "the record is kept for the next launch";

        // The next launch, and the one after it.
        for (int launch = 0; launch < 2; ++launch) {
            const std::string before = manager.load()->token();
            setCurrentAccount(UserModel::guest());
            delegate_->mainViewController()->loadUserInfo();
            ASSERT_TRUE(waitFor(loggedIn)) << "launch " << launch << " starts as a guest";
            EXPECT_EQ(manager.account()->userName(), "13800138000");
            EXPECT_NE(manager.account()->token(), before);
            MainLoop::shared().drain();
            EXPECT_EQ(manager.load()->token(), manager.account()->token()) << "the renewed token is stored";
        }
    }
}

// The renewal at launch is held while the user logs in by hand as another member: its late reply
// is dropped, so the user stays who they logged in as, with their record and their watchlist.
TEST_F(AccountTest, ALateRenewalLeavesTheMemberWhoLoggedInByHand) {
    launchToMainTabBar();
    server_->users().addMember("13911112222", "xyz789", "", 5);
    std::vector<GoodsModelPtr> picked;
    for (const auto& security : server_->market().securities())
        if (security.isStock() && picked.size() < 2)
            if (auto rows = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsBeansWithGoodsIds({security.id}); rows && !rows->empty())
                picked.push_back(rows->front());
    ASSERT_EQ(picked.size(), 2u);
    // Each member watches one stock of their own; the record stored last is 13800138000's.
    auto watch = [&](const char* user, const char* password, const GoodsModelPtr& stock) {
        bool done = false;
        loginMember(user, password).subscribe([&](const std::string&) { done = true; }, [&](const Error&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done && loggedIn(); }));
        ASSERT_TRUE(waitFor([] { return !OptionalStockManager::sharedOptionalStockManager().viewModel()->hasRequestsInFlight(); }));
        std::optional<std::string> added;
        OptionalStockManager::sharedOptionalStockManager().addOptionalStock(stock).subscribe(
            [&](const std::string& text) { added = text; }, [&](const Error& e) { added = e.message(); });
        ASSERT_TRUE(waitFor([&] { return added.has_value(); }));
        ASSERT_EQ(*added, "添加自选成功");
    };
    watch("13911112222", "xyz789", picked[1]);
    logoutAccount();
    watch("13800138000", "abc123", picked[0]);
    ASSERT_EQ(storedRecord()["userName"], "13800138000");

    auto& manager = UserAccountManager::sharedUserAccountManager();
    auto noting = relaunchWithRenewalHeld(server::Fault{.hold = true});

    // By hand, through the login screen, as 13911112222.
    auto login = openLogin();
    ASSERT_TRUE(login);
    settle();
    TouchDriver finger(*delegate_->window());
    typeLogin(finger, *login, "13911112222", "xyz789");
    ASSERT_TRUE(waitFor([&] { return loggedIn() && manager.account()->userName() == "13911112222"; }));
    ASSERT_FALSE(*noting->answered) << "the renewal answered before the login by hand";

    // The renewal's reply lands.
    server_->faults().clear(kServiceRelogin);
    ASSERT_TRUE(waitFor([&] { return noting->answered->load(); }));
    settle();
    manager.setStore(noting->kept);
    server_->faults().clearAll();
    EXPECT_EQ(manager.account()->userName(), "13911112222");
    EXPECT_EQ(storedRecord()["userName"], "13911112222");
    EXPECT_EQ(manager.load()->token(), manager.account()->token());

    // The watchlist tab shows 13911112222's stock, not 13800138000's.
    ASSERT_TRUE(waitFor([] { return !OptionalStockManager::sharedOptionalStockManager().viewModel()->hasRequestsInFlight(); }));
    auto& main = *delegate_->mainViewController();
    delegate_->drawerController()->closeDrawer(false);  // the menu the login was opened from
    settle();
    const Rect tab = main.tabBar().tabRect(1);
    finger.tap(main.tabBar().convertPointToWindow({tab.midX(), tab.midY()}));
    settle();
    delegate_->window()->layoutIfNeeded();
    ASSERT_EQ(main.selectedIndex(), 1);
    auto navigation = std::dynamic_pointer_cast<NavigationController>(main.viewControllers().at(1));
    ASSERT_TRUE(navigation);
    auto watchlist = std::dynamic_pointer_cast<OptionalStockViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(watchlist);
    auto shownIds = [&] {
        std::vector<std::uint32_t> ids;
        if (!watchlist->multiSortTableView()) return ids;
        for (const auto& row : watchlist->multiSortTableView()->goodsModels()) ids.push_back(row->goodsId());
        return ids;
    };
    ASSERT_TRUE(waitFor([&] { return !shownIds().empty(); }));
    EXPECT_EQ(shownIds(), std::vector<std::uint32_t>{picked[1]->goodsId()});
}

}  // namespace
}  // namespace zt::test
