/*
 * Runs the whole application in this process and walks its screens in a fixed order, part by part,
 * writing a PNG of each step into a folder. Tour ties every shot to the list from
 * tourPictureNames. Names must come in list order, skipped names are reported with the setback a
 * part noted, and layout problems or a misplaced toast fail the walk. runHeadlessTour returns 1 on
 * any failure. runHeadlessTourOnEveryScreenClass starts this program once per device profile and
 * fails when any run fails.
 */
#include "HeadlessTour.h"
#include "AlertsTour.h"
#include "CommentTour.h"
#include "WatchlistTour.h"
#include "EquipmentTour.h"

#include "AppDelegate.h"
#include "DrawerNavigationController.h"
#include "MainViewController.h"
#include "CommunityTour.h"
#include "MarketTour.h"
#include "StockDetailTour.h"
#include "TourMember.h"
#include "TourPictures.h"
#include "TourSettle.h"
#include "NewsTour.h"
#include "SettingsViewController.h"
#include "AccountTour.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/LayoutCheck.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "views/DeviceProfile.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// The process environment, passed on unchanged to each spawned run.
extern char** environ;

namespace zt {

namespace {

void settle() { settleScreens(); }

// Writes the walk's pictures under the numbers of their places in the walk's list, and fails the
// walk for every picture of the list it does not write.
class Tour {
public:
    explicit Tour(std::filesystem::path directory) : directory_(std::move(directory)) {}

    // Checks the screen's layout (a problem fails the tour) and writes it as a PNG.
    bool shoot(const std::string& name) {
        const auto& names = tourPictureNames();
        // The search starts at the next expected place, so a name found only earlier in the list,
        // or shot twice in a row, counts as unknown and writes nothing.
        const auto at = std::find(names.begin() + static_cast<long>(next_), names.end(), name);
        if (at == names.end()) {
            failed_ = true;
            std::fprintf(stderr, "the walk names no picture \"%s\" at this point: none written\n", name.c_str());
            return false;
        }
        const auto place = static_cast<std::size_t>(at - names.begin());
        // Names the walk jumped over are missed: with next_ at 3 and the name at place 5, places 3
        // and 4 are reported and next_ becomes 6 below.
        missUpTo(place, "the walk went on to " + fileName(place) + " without it");
        next_ = place + 1;
        // A setback noted for this part is dropped once its picture is reached, so it cannot
        // explain a later miss.
        takeTourSetback();

        auto& window = *AppDelegate::sharedDelegate().window();
        const auto path = directory_ / fileName(place);
        const auto problems = checkLayout(window);
        if (!problems.empty()) {
            failed_ = true;
            std::fprintf(stderr, "layout of %s:\n%s", path.string().c_str(), describeLayoutProblems(problems).c_str());
        }
        // Each picture shows its own screen: a toast belongs to the pictures named for it, and is
        // never left over from an earlier step.
        const auto overlay = Overlay::find(window);
        const bool toast = overlay && overlay->mode() == Overlay::Mode::Text;
        // A toast must show exactly when the name ends in "toast". A toast left over fails the
        // walk with its text, and a missing one fails it as "no toast"; either way the picture is
        // still written.
        if (toast != name.ends_with("toast")) {
            failed_ = true;
            std::fprintf(stderr, "%s: %s\n", path.string().c_str(),
                         toast ? ("a toast left over: " + overlay->detailLabel().text()).c_str() : "no toast");
        }
        const bool written = window.writePNG(path.string());
        failed_ = failed_ || !written;
        if (written) ++written_;
        std::printf("%s %s\n", written ? "wrote" : "could not write", path.string().c_str());
        return written;
    }

    // At the walk's end: the pictures it never reached fail it.
    void finish() { missUpTo(tourPictureNames().size(), "the walk ended without it"); }

    bool failed() const { return failed_; }
    std::size_t written() const { return written_; }

private:
    static std::string fileName(std::size_t place) {
        char number[16];
        // Place 0 becomes "01-" and place 11 becomes "12-".
        std::snprintf(number, sizeof number, "%02zu-", place + 1);
        return number + tourPictureNames()[place] + ".png";
    }

    // Reports the pictures from the next one up to `place` (not included) as not written, for the
    // reason the part that gave them up noted, else `otherwise`.
    void missUpTo(std::size_t place, const std::string& otherwise) {
        // There is nothing to report when `place` is not past the next expected one, as when a
        // picture directly follows the one before it.
        if (place <= next_) return;
        std::string why = takeTourSetback();
        if (why.empty()) why = otherwise;
        for (std::size_t missed = next_; missed < place; ++missed)
            std::fprintf(stderr, "%s not written: %s\n", (directory_ / fileName(missed)).string().c_str(), why.c_str());
        failed_ = true;
        next_ = place;
    }

    std::filesystem::path directory_;
    std::size_t next_ = 0;
    std::size_t written_ = 0;
    bool failed_ = false;
};

// Null when the drawer's centre is not a navigation controller.
NavigationController* centerNavigation(DrawerController& drawer) {
    return dynamic_cast<NavigationController*>(drawer.centerViewController().get());
}

}  // namespace

int runHeadlessTour(const std::filesystem::path& directory) {
    std::error_code error;
    // An existing folder is not an error; only a failure to make it ends the run, before anything
    // launches.
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "cannot make %s: %s\n", directory.string().c_str(), error.message().c_str());
        return 1;
    }
    Tour tour(directory);
    WalkClock clock;

    auto delegate = std::make_shared<AppDelegate>();
    // Both launch steps run, in this order, with empty option objects.
    delegate->willFinishLaunchingWithOptions(Value::object());
    delegate->didFinishLaunchingWithOptions(Value::object());
    auto drawer = delegate->drawerController();
    // Taken straight after launch, before the wait for the main tab bar below.
    tour.shoot("splash");

    // Start-up ends at the latest with its 5-second time-out.
    waitUntil([&] { return drawer->centerViewController() == delegate->mainViewController(); }, std::chrono::seconds(8));
    settle();
    tour.shoot("main-tab-bar");
    // A visible update alert would cover the tabs, so only then is its second button clicked.
    if (auto alert = delegate->mainViewController()->updateAlert(); alert && alert->isVisible()) {
        alert->clickButton(1);  // "稍后再说"
        settle();
    }
    // These parts take shooters that drop the written flag; the parts below return it.
    runMarketTour(*delegate, [&](const std::string& name) { tour.shoot(name); });
    runStockDetailTour(*delegate, [&](const std::string& name) { tour.shoot(name); });

    tourNews(*delegate, [&](const std::string& name) { return tour.shoot(name); });
    tourWatchlist(*delegate, [&](const std::string& name) { return tour.shoot(name); }, [] { settle(); });
    // A toast from the watchlist's last step would otherwise show in the equipment's first picture
    // and fail it.
    waitForToastToGo();
    tourEquipment(*delegate, [&](const std::string& name) { return tour.shoot(name); }, [] { settle(); });

    drawer->openDrawerSide(DrawerSide::Left, true);
    settle();
    tour.shoot("side-menu");

    auto menu = drawer->leftDrawerViewController();
    // Each destination replaces the drawer's centre through PresentingSegue, as a menu entry does,
    // and is pictured at once.
    auto openFromMenu = [&](const std::string& destination, const std::string& name) {
        PresentingSegue::perform(*menu, InterfaceFiles::instantiate("Menu", destination));
        settle();
        tour.shoot(name);
    };
    openFromMenu("Settings", "settings");

    auto* navigation = centerNavigation(*drawer);
    auto settings = navigation ? std::dynamic_pointer_cast<SettingsViewController>(navigation->viewControllers().front())
                               : nullptr;
    // Each pushed screen is popped again, so the next one is pushed on top of the settings screen.
    auto pushAndShoot = [&](ViewControllerPtr screen, const std::string& name) {
        if (!navigation) return noteTourSetback("the settings show no navigation");
        navigation->push(std::move(screen), true);
        settle();
        tour.shoot(name);
        navigation->pop(true);
        settle();
    };
    pushAndShoot(InterfaceFiles::instantiate("Menu", "RefreshSetting"), "refresh-interval");
    pushAndShoot(InterfaceFiles::instantiate("Menu", "PushSetting"), "push-settings");
    // settings is non-null only when navigation is, so the pop below has a stack to pop from.
    if (settings) {
        settings->showUserGuide();
        settle();
        tour.shoot("user-guide");
        navigation->pop(true);
        settle();
    } else {
        noteTourSetback("the side menu opened no settings");
    }
    pushAndShoot(InterfaceFiles::instantiate("Menu", "ResetServerDebug"), "server-debug");

    // Each menu destination starts with the main tab bar back in the centre.
    delegate->resetCenterViewController();
    settle();
    openFromMenu("AboutUs", "about");
    delegate->resetCenterViewController();
    settle();
    openFromMenu("FeedBack", "feedback");

    // Reset without animation, so the tab bar is in place before the member's parts start.
    delegate->resetCenterViewController(false);
    settle();
    // The member's screens, then the account's: its stand-in QQ login stays the tour's last login.
    // What a part leaves showing (a toast of its last step) goes before the next part's pictures.
    asTourMember(
        [&] {
            tourAlerts(*delegate, [&](const std::string& name) { return tour.shoot(name); }, [] { settle(); });
            waitForToastToGo();
            tourComments(*delegate, [&](const std::string& name) { return tour.shoot(name); }, [] { settle(); });
            waitForToastToGo();
            runCommunityTour(*delegate, [&](const std::string& name) { tour.shoot(name); }, [] { settle(); });
            waitForToastToGo();
        },
        [] { settle(); });
    delegate->resetCenterViewController(false);
    settle();
    runAccountTour(*delegate, [&](const std::string& name) { tour.shoot(name); }, [] { settle(); });
    // Pictures the walk never reached, from the next expected place to the end of the list, fail
    // the walk here.
    tour.finish();
    std::printf("tour written to %s: %zu of %zu pictures%s\n", directory.string().c_str(), tour.written(),
                tourPictureNames().size(), tour.failed() ? ", with the problems above" : "");
    return tour.failed() ? 1 : 0;
}

int runHeadlessTourOnEveryScreenClass(const std::filesystem::path& directory, const std::filesystem::path& walkData) {
    std::error_code error;
    // The program's own path, read from the /proc/self/exe link, so each run starts the same
    // binary.
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "cannot find this program: %s\n", error.message().c_str());
        return 1;
    }
    // One process per class: the application's singletons live for a whole run. The base class
    // writes into the folder itself, the others into sub-folders named after them.
    int status = 0;
    for (const auto& profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
        const auto folder = profile.name == DeviceProfile::base().name ? directory : directory / profile.name;
        // Each child runs the tour for one profile, with the same walk data.
        std::vector<std::string> arguments = {self.string(), "--headless-tour", folder.string(), "--screen", profile.name,
                                              "--tour-data", walkData.string()};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start the tour on the %s screen\n", profile.name.c_str());
            status = 1;
            continue;
        }
        int childStatus = 0;
        // waitpid is called again only when a signal interrupted it.
        while (waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
        }
        // A run that was killed or exited non-zero fails the whole call, but the remaining
        // profiles still run.
        if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) status = 1;
    }
    return status;
}

}  // namespace zt
