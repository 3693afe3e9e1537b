// The account's screens on the three screen classes, written as PNGs (png/<class>-<screen>.png):
// the login screen with and without the QQ button, the sign-up and reset pages, the password
// change and the member's side menu with the photo of its class.

#include "AppTestSupport.h"
#include "../ui/TouchDriver.h"

#include "account/AccountSession.h"
#include "account/AccountWebViewController.h"
#include "account/LoginViewController.h"
#include "account/LoginViewModel.h"
#include "account/QQLoginManager.h"
#include "clients/QQLoginClient.h"
#include "clients/QQLoginPage.h"
#include "account/UserAccountManager.h"
#include "app/DrawerNavigationController.h"
#include "app/MenuViewController.h"
#include "foundation/MainLoop.h"
#include "network/ImageManager.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "services/DeploymentProfile.h"
#include "ui/ScreenClass.h"
#include "web/LiteHtmlWebView.h"

#include "ui/ImageUtility.h"

#include <cairo.h>

#include <map>

namespace zt::test {
namespace {

class AccountPicturesTest : public AccountAppTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        AccountAppTest::SetUp();
        const std::string name = GetParam();
        DeviceProfile::setCurrent(name == "large" ? DeviceProfile::large() : name == "medium" ? DeviceProfile::medium() : DeviceProfile::base());
        auto profile = DeploymentProfile::current();
        profile.webBase = server_->baseUrl();
        profile.staticContentBase = server_->baseUrl();
        DeploymentProfile::setCurrent(profile);
    }
    void TearDown() override {
        QQLoginClient::setScript("installed");
        AccountAppTest::TearDown();
    }
    void shootAs(const std::string& screen) { shoot(std::string(GetParam()) + "-" + screen); }
    DrawerController& drawer() { return *delegate_->drawerController(); }
};

TEST_P(AccountPicturesTest, LoginPagesPasswordChangeAndMemberMenu) {
    launch();
    ASSERT_TRUE(waitForMainTabBar());
    settle();

    // With QQ: its button under the login button, the title 15 points (of the class) in.
    auto login = openLoginScreen();
    ASSERT_TRUE(login);
    ASSERT_TRUE(login->qqLoginButton()->superview());
    EXPECT_EQ(login->qqLoginButton()->titleEdgeInsets().left, scaledSize(15));
    auto registerTitle = login->registerButton->attributedTitleForState(ControlState::Normal);
    ASSERT_TRUE(registerTitle);
    EXPECT_EQ(registerTitle->text(), "立即注册");
    ASSERT_FALSE(registerTitle->runs().empty());
    EXPECT_EQ(registerTitle->runs().front().attributes.underline, UnderlineStyle::Single);
    shootAs("login-qq");

    // Its tap brings QQ's sign-in page over the window; its cancel takes it away.
    TouchDriver(*delegate_->window()).tap(*login->qqLoginButton());
    ASSERT_TRUE(waitFor([] {
        auto page = QQLoginClient::shownPage();
        return page && page->fields().size() == 2;
    }));
    settle();
    shootAs("qq-login");
    TouchDriver(*delegate_->window()).tap(QQLoginClient::shownScreen()->cancelButton());
    ASSERT_TRUE(waitFor([&] { return login->qqLoginButton()->isEnabled(); }));
    EXPECT_FALSE(QQLoginClient::shownScreen());

    // Without QQ installed there is no button.
    QQLoginClient::setScript("not-installed");
    delegate_->resetCenterViewController(false);
    settle();
    login = openLoginScreen();
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->qqLoginButton()->superview());
    shootAs("login");

    auto navigation = std::dynamic_pointer_cast<NavigationController>(drawer().centerViewController());
    ASSERT_TRUE(navigation);
    for (const auto& [identifier, name] : {std::pair<const char*, const char*>{"SignUpViewController", "sign-up"},
                                           {"ForgotPasswordViewController", "forgot-password"}}) {
        auto screen = std::dynamic_pointer_cast<AccountWebViewController>(InterfaceFiles::instantiate("Menu", identifier));
        ASSERT_TRUE(screen);
        navigation->push(screen, false);
        settle();
        auto page = std::dynamic_pointer_cast<LiteHtmlWebView>(screen->webView);
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return !page->fields().empty() && !page->buttons().empty(); })) << name;  // the form is in
        settle();
        shootAs(name);
        navigation->pop(false);
        settle();
    }

    bool ended = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    ASSERT_TRUE(loggedIn());
    navigation->push(InterfaceFiles::instantiate("Menu", "EditPasswordViewController"), false);
    settle();
    shootAs("edit-password");

    // The member's menu: the masked name and the photo as a bitmap of the class's pixels, cached.
    delegate_->resetCenterViewController(true);
    auto& menu = static_cast<MenuViewController&>(*drawer().leftDrawerViewController());
    const std::map<std::string, int> photoPixels = {{"base", 128}, {"medium", 144}, {"large", 249}};
    const int pixels = photoPixels.at(GetParam());
    // The login reply carries no photo number; the user-info reply that follows does, and the menu
    // then loads that photo: wait for the photo of the account as it stands.
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        auto image = menu.avatarImage->image();
        const auto url = getUserPhotoURL(*UserAccountManager::sharedUserAccountManager().account());
        auto cached = ImageManager::shared().cache()->imageFromMemory(url);
        return image && cairo_image_surface_get_width(image->surface()) == pixels && cached &&
               imageFromEncoded(*cached) && cairo_image_surface_get_width(imageFromEncoded(*cached)->surface()) == pixels;
    }));
    EXPECT_EQ(cairo_image_surface_get_height(menu.avatarImage->image()->surface()), pixels);
    EXPECT_EQ(menu.usernameLabel->text(), "138****8000");
    settle();
    shootAs("side-menu-member");
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, AccountPicturesTest, ::testing::Values("base", "medium", "large"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zt::test
