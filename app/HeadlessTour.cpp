#include "HeadlessTour.h"

#include "AppDelegate.h"
#include "DrawerNavigationController.h"
#include "MainViewController.h"
#include "NewsTour.h"
#include "SettingsViewController.h"
#include "foundation/MainLoop.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/ScreenWindow.h"

#include <cstdio>

namespace zt {

namespace {

// Runs the main loop for a while of real time, so that animations and replies settle.
void settle(std::chrono::milliseconds time = std::chrono::milliseconds(700)) {
    MainLoop::shared().runUntil([] { return false; }, time);
}

class Tour {
public:
    explicit Tour(std::filesystem::path directory) : directory_(std::move(directory)) {}

    bool shoot(const std::string& name) {
        auto& window = *AppDelegate::sharedDelegate().window();
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", ++count_);
        const auto path = directory_ / (number + name + ".png");
        const bool written = window.writePNG(path.string());
        std::printf("%s %s\n", written ? "wrote" : "could not write", path.string().c_str());
        return written;
    }

private:
    std::filesystem::path directory_;
    int count_ = 0;
};

NavigationController* centerNavigation(DrawerController& drawer) {
    return dynamic_cast<NavigationController*>(drawer.centerViewController().get());
}

}  // namespace

int runHeadlessTour(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "cannot make %s: %s\n", directory.string().c_str(), error.message().c_str());
        return 1;
    }
    Tour tour(directory);

    auto delegate = std::make_shared<AppDelegate>();
    delegate->willFinishLaunchingWithOptions(Value::object());
    delegate->didFinishLaunchingWithOptions(Value::object());
    auto drawer = delegate->drawerController();
    tour.shoot("splash");

    // Start-up ends at the latest with its 5-second time-out.
    MainLoop::shared().runUntil([&] { return drawer->centerViewController() == delegate->mainViewController(); },
                                std::chrono::seconds(8));
    settle(std::chrono::milliseconds(1500));
    tour.shoot("main-tab-bar");
    if (auto alert = delegate->mainViewController()->updateAlert(); alert && alert->isVisible()) {
        alert->clickButton(1);  // "稍后再说"
        settle();
    }

    tourNews(*delegate, [&](const std::string& name) { return tour.shoot(name); });

    drawer->openDrawerSide(DrawerSide::Left, true);
    settle();
    tour.shoot("side-menu");

    auto menu = drawer->leftDrawerViewController();
    auto openFromMenu = [&](const std::string& destination, const std::string& name) {
        PresentingSegue::perform(*menu, InterfaceFiles::instantiate("Menu", destination));
        settle();
        tour.shoot(name);
    };
    openFromMenu("Settings", "settings");

    auto* navigation = centerNavigation(*drawer);
    auto settings = navigation ? std::dynamic_pointer_cast<SettingsViewController>(navigation->viewControllers().front())
                               : nullptr;
    auto pushAndShoot = [&](ViewControllerPtr screen, const std::string& name) {
        if (!navigation) return;
        navigation->push(std::move(screen), true);
        settle();
        tour.shoot(name);
        navigation->pop(true);
        settle();
    };
    pushAndShoot(InterfaceFiles::instantiate("Menu", "RefreshSetting"), "refresh-interval");
    pushAndShoot(InterfaceFiles::instantiate("Menu", "PushSetting"), "push-settings");
    if (settings) {
        settings->showUserGuide();
        settle();
        tour.shoot("user-guide");
        navigation->pop(true);
        settle();
    }
    pushAndShoot(InterfaceFiles::instantiate("Menu", "ResetServerDebug"), "server-debug");

    delegate->resetCenterViewController();
    settle();
    openFromMenu("AboutUs", "about");
    delegate->resetCenterViewController();
    settle();
    openFromMenu("FeedBack", "feedback");

    delegate->resetCenterViewController(false);
    settle();
    std::printf("tour written to %s\n", directory.string().c_str());
    return 0;
}

}  // namespace zt
