#pragma once
// The application under test: scratch folders, the test clock, an in-process quote server that the
// deployment profile points at, and a launched application delegate.

#include "QuoteServer.h"
#include "app/AppDelegate.h"
#include "app/StartupManager.h"
#include "foundation/Clock.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "views/DeviceProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zt {
class Button;
class LoginViewController;
class MenuViewController;
}

namespace zt::test {

// A scratch folder of the test program (ZT_TEST_TMPDIR), made on first use.
std::filesystem::path scratchDirectory(const std::string& name);

// The texts `view` and its visible subviews show (labels, button titles, field placeholders),
// leaving out web pages' own text (the server's) and the system keyboard's.
void collectTexts(const View& view, std::vector<std::string>& texts);
// Marks every text the string table gives for the life of the object (StringTableMark.h), and
// tells the texts that do not carry the mark.
class StringTableMarking {
public:
    StringTableMarking();
    ~StringTableMarking();
    // The non-empty texts of `texts` without the mark, each after "`where`: ".
    std::vector<std::string> unmarked(const std::vector<std::string>& texts, const std::string& where) const;
    // The same for what `view` shows.
    std::vector<std::string> unmarkedIn(const View& view, const std::string& where) const;
    static std::string join(const std::vector<std::string>& texts);

    static constexpr const char* kMark = "\u2063";  // invisible, so the layout stays as it is
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the local quote server on a free port and points the lookup at it.
    server::QuoteServer& startServer(server::ServerOptions options = {});
    // Points the lookup at a port where nothing listens.
    void pointLookupNowhere();

    // Launches the application (the window shows the splash screen, start-up begins).
    AppDelegate& launch();
    // Waits (real time) until the main tab bar is the drawer's centre.
    // The first sync of a run fills the whole table, which takes a while under the sanitizers.
    bool waitForMainTabBar(std::chrono::seconds timeout = std::chrono::seconds(120));
    bool mainTabBarIsCenter() const;
    // Runs animations and timers to their end on the test clock.
    void settle(Duration time = std::chrono::seconds(1));
    // The text of the toast on the application window, if one shows.
    std::optional<std::string> toastText() const;
    // The side menu in the drawer.
    MenuViewController& menu();
    // The side menu opened as a finger opens it, and its entry titled `title` (null when none shows).
    Button* openMenuEntry(const std::string& title);
    // Checks the layout of the window (tests/ui/Rendering.h), then writes it to <scratch>/<name>.png.
    void shoot(const std::string& name);

    TestClock clock_;
    std::filesystem::path root_;
    std::unique_ptr<server::QuoteServer> server_;
    std::shared_ptr<AppDelegate> delegate_;
};

// The application with the account's services: the stored account read and written through the
// account store, and the demo member 13800138000 / abc123 (photo 3) on the started server.
class AccountAppTest : public AppTest {
protected:
    void SetUp() override;

    // Runs the main loop until `done` or 20 seconds of real time.
    static bool waitFor(const std::function<bool()>& done);
    static bool loggedIn();
    // The login screen, opened as the side menu's row opens it (the drawer's centre); none when it
    // did not open.
    std::shared_ptr<LoginViewController> openLoginScreen();
    // The lines the server wrote to its console.
    std::vector<std::string> consoleLines() const;
    // The server stopped and started again on its port: what it held in memory is gone, and the demo
    // member is there again, as its state folder would keep it.
    server::QuoteServer& restartServer();

private:
    server::ServerOptions withConsole() const;

    struct Console {
        mutable std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Console> console_ = std::make_shared<Console>();
};

}  // namespace zt::test
