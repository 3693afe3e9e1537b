/*
 * Builds the environment each application test runs in and the helpers that drive it. SetUp gives
 * each test its own scratch root, reopens preferences there, and fixes the device, network, push
 * client, application and account, with no push endpoint in the profile. startServer runs an
 * in-process quote server and points every address of the profile at it; launch then creates the
 * delegate and runs both launch callbacks. settle advances the test clock between two drains of
 * the main loop. TearDown releases the delegate and drains the loop before stopping the server and
 * restoring the profile.
 */
#include "AppTestSupport.h"
#include "../ui/Rendering.h"
#include "../ui/Toast.h"

#include "LoopbackPeers.h"

#include "account/LoginViewController.h"
#include "account/UserModel.h"
#include "account/AccountSession.h"
#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "app/Application.h"
#include "app/DrawerNavigationController.h"
#include "app/MainViewController.h"
#include "app/MenuViewController.h"
#include "clients/PushClient.h"
#include "foundation/AppDirectories.h"
#include "foundation/StringTableMark.h"
#include "views/Button.h"
#include "views/Label.h"
#include "views/StandInKeyboard.h"
#include "views/TextField.h"
#include "web/WebView.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "network/Reachability.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "services/DeploymentProfile.h"
#include "ui/DeviceUtility.h"
#include "services/WifiStatus.h"

#include <cstdlib>

namespace zt::test {

void collectTexts(const View& view, std::vector<std::string>& texts) {
    // Returning here skips the whole subtree, so a visible child of a hidden or fully transparent
    // view adds nothing.
    if (view.isHidden() || view.alpha() <= 0) return;
    if (auto* label = dynamic_cast<const Label*>(&view)) texts.push_back(label->attributedText() ? label->attributedText()->text() : label->text());
    if (auto* button = dynamic_cast<const Button*>(&view)) {
        const auto title = button->attributedTitleForState(button->state());
        texts.push_back(title ? title->text() : button->currentTitle());
    }
    if (auto* field = dynamic_cast<const TextField*>(&view)) texts.push_back(field->placeholder());
    if (dynamic_cast<const WebView*>(&view)) return;  // the page's own text is the server's
    if (dynamic_cast<const StandInKeyboard*>(&view)) return;  // the system keyboard's, not the app's
    for (const auto& sub : view.subviews()) collectTexts(*sub, texts);
}

// The mark is process-wide state: it is set for the life of this object, and the destructor clears
// it, so two markings must not overlap.
StringTableMarking::StringTableMarking() { setStringTableMark(kMark); }

StringTableMarking::~StringTableMarking() { setStringTableMark(""); }

std::vector<std::string> StringTableMarking::unmarked(const std::vector<std::string>& texts, const std::string& where) const {
    std::vector<std::string> found;
    for (const auto& text : texts)
        if (!text.empty() && text.rfind(kMark, 0) != 0) found.push_back(where + ": " + text);
    return found;
}

std::vector<std::string> StringTableMarking::unmarkedIn(const View& view, const std::string& where) const {
    std::vector<std::string> texts;
    collectTexts(view, texts);
    return unmarked(texts, where);
}

std::string StringTableMarking::join(const std::vector<std::string>& texts) {
    std::string all;
    // Every text is followed by a newline; an empty list gives an empty string.
    for (const auto& text : texts) all += text + "\n";
    return all;
}

std::filesystem::path scratchDirectory(const std::string& name) {
    const char* base = std::getenv("ZT_TEST_TMPDIR");
    // Without ZT_TEST_TMPDIR every test run shares /tmp/zt-app-test; create_directories does
    // nothing when the folder already exists.
    std::filesystem::path path = std::filesystem::path(base ? base : "/tmp/zt-app-test") / name;
    std::filesystem::create_directories(path);
    return path;
}

void AppTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests carry '/' in their names, which would make nested folders: "A/B.C/0"
    // becomes "A_B.C_0".
    for (auto& c : name) {
        if (c == '/') c = '_';
    }
    root_ = scratchDirectory(name);
    // Only the data folder is removed, so each test starts without stored data while other files
    // under the root, such as screenshots, stay.
    std::filesystem::remove_all(root_ / "data");
    // The root must be set before preferences are reopened, so they are read from this test's
    // folder.
    AppDirectories::setRoot(root_);
    Preferences::reopenStandard();
    registerAppInterfaceFiles();
    setMainBundleInfo(Value{{"CFBundleDisplayName", "Zentar"}, {"CFBundleVersion", "1"}, {"CFBundleShortVersionString", "1.0.0"}});
    DeviceProfile::setCurrent(DeviceProfile::base());
    NetworkConditions::shared().setReachable(true);
    NetworkConditions::shared().setWifi(true);
    PushClient::shared().reset();
    // No push channel unless a test starts a server for it.
    auto profile = DeploymentProfile::builtIn();
    profile.pushEndpoint.clear();
    DeploymentProfile::setCurrent(profile);
    Application::sharedApplication().reset();
    setCurrentAccount(UserModel::guest());
}

void AppTest::TearDown() {
    // The delegate goes first, then the push client is reset and the queued work is drained while
    // the server is still running.
    delegate_.reset();
    PushClient::shared().reset();
    MainLoop::shared().drain();
    if (server_) server_->stop();
    DeploymentProfile::reset();
    setIsWifiProvider({});
    setCurrentAccount(UserModel::guest());
    DeviceProfile::setCurrent(DeviceProfile::base());
}

server::QuoteServer& AppTest::startServer(server::ServerOptions options) {
    // Port 0 picks a free port; the caller's other options are kept, but the port and page size
    // are always replaced.
    options.port = 0;
    options.goodsTablePageSize = 1000;  // the table in several pages, so the sync pages here too
    server_ = std::make_unique<server::QuoteServer>(options);
    server_->start();
    auto profile = DeploymentProfile::builtIn();
    profile.lbHosts = {"127.0.0.1"};
    profile.lbPort = server_->port();
    // Every address of the profile names the test's server, so no request reaches whatever may
    // (or may not) listen on the built-in port.
    const std::string base = server_->baseUrl();
    profile.defaultServer = base;
    profile.webBase = base;
    profile.gameWebBase = base;
    profile.staticContentBase = base;
    // The comment service is the only address that gets a path after the base.
    profile.commentServiceBase = base + "/motif/";
    profile.pushEndpoint = base;
    DeploymentProfile::setCurrent(profile);
    return *server_;
}

void AppTest::pointLookupNowhere() {
    // Only the lookup goes nowhere: the other addresses stay where the test put them.
    auto profile = DeploymentProfile::current();
    profile.lbHosts = {"127.0.0.1"};
    profile.lbPort = test::refusingLoopbackPort();
    profile.pushEndpoint.clear();
    DeploymentProfile::setCurrent(profile);
}

AppDelegate& AppTest::launch() {
    // A new delegate with a fresh StartupManager replaces any earlier one; the drain runs the work
    // that both launch callbacks queued before the caller sees the delegate.
    delegate_ = std::make_shared<AppDelegate>(std::make_shared<StartupManager>());
    delegate_->willFinishLaunchingWithOptions(Value::object());
    delegate_->didFinishLaunchingWithOptions(Value::object());
    MainLoop::shared().drain();
    return *delegate_;
}

bool AppTest::mainTabBarIsCenter() const {
    // False before launch, when there is no delegate.
    return delegate_ && delegate_->drawerController()->centerViewController() == delegate_->mainViewController();
}

bool AppTest::waitForMainTabBar(std::chrono::seconds timeout) {
    return MainLoop::shared().runUntil([this] { return mainTabBarIsCenter(); }, timeout);
}

void AppTest::settle(Duration time) {
    MainLoop::shared().drain();
    // The first drain lets pending work schedule its timers before the clock moves, and the second
    // runs the timers that came due; settle(3s), for example, outlasts the start-up toast.
    clock_.advance(time);
    MainLoop::shared().drain();
}

MenuViewController& AppTest::menu() {
    // The left drawer is assumed to hold the menu; the cast is not checked.
    return static_cast<MenuViewController&>(*delegate_->drawerController()->leftDrawerViewController());
}

Button* AppTest::openMenuEntry(const std::string& title) {
    // The drawer opens animated, and settle lets the animation finish; only the menu view's direct
    // subviews are searched, by current title.
    delegate_->drawerController()->openDrawerSide(DrawerSide::Left, true);
    settle();
    for (const auto& view : menu().view()->subviews())
        if (auto* button = dynamic_cast<Button*>(view.get()); button && button->currentTitle() == title) return button;
    return nullptr;
}

std::optional<std::string> AppTest::toastText() const {
    return test::toastText(*delegate_->window());
}

void AppTest::shoot(const std::string& name) {
    // The layout is checked before the window is written to <scratch>/png/<name>.png, and the path
    // is reported if the write fails.
    expectLayoutPasses(*delegate_->window(), name);
    auto path = scratchDirectory("png") / (name + ".png");
    EXPECT_TRUE(delegate_->window()->writePNG(path.string())) << path;
}

void AccountAppTest::SetUp() {
    AppTest::SetUp();
    UserViewModel::install();
    // The console-collecting options are passed to startServer, so the server's lines land in
    // console_ from its first start.
    startServer(withConsole()).users().addMember("13800138000", "abc123", "", 3);
}

server::ServerOptions AccountAppTest::withConsole() const {
    server::ServerOptions options;
    // The sink captures the shared Console and not this; lines are appended under the mutex that
    // consoleLines also takes.
    options.console = [console = console_](const std::string& line) {
        std::lock_guard lock(console->mutex);
        console->lines.push_back(line);
    };
    return options;
}

server::QuoteServer& AccountAppTest::restartServer() {
    server::ServerOptions options = withConsole();
    // Same port and page size as the running server, so the profile's addresses stay valid without
    // being rewritten.
    options.port = server_->port();
    options.goodsTablePageSize = server_->context().options.goodsTablePageSize;
    server_->stop();
    server_.reset();
    server_ = std::make_unique<server::QuoteServer>(options);
    server_->start();
    // The new server keeps nothing in memory, so the demo member must be added again.
    server_->users().addMember("13800138000", "abc123", "", 3);
    return *server_;
}

std::vector<std::string> AccountAppTest::consoleLines() const {
    std::lock_guard lock(console_->mutex);
    // A copy taken under the lock, so the caller never reads lines while the server appends to
    // them.
    return console_->lines;
}

bool AccountAppTest::waitFor(const std::function<bool()>& done) {
    return MainLoop::shared().runUntil(done, std::chrono::seconds(20));
}

bool AccountAppTest::loggedIn() { return UserAccountManager::sharedUserAccountManager().didLogin(); }

std::shared_ptr<LoginViewController> AccountAppTest::openLoginScreen() {
    auto& drawer = *delegate_->drawerController();
    // Performs the menu's segue from the left drawer; after settle the centre should be a
    // navigation controller with the login screen first, and null is returned otherwise.
    PresentingSegue::perform(*drawer.leftDrawerViewController(), InterfaceFiles::instantiate("Menu", "LoginViewController"));
    settle();
    auto navigation = std::dynamic_pointer_cast<NavigationController>(drawer.centerViewController());
    return navigation ? std::dynamic_pointer_cast<LoginViewController>(navigation->viewControllers().front()) : nullptr;
}

}  // namespace zt::test
