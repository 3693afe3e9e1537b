// The application's entry point on Linux. The application itself takes no arguments; the host
// takes `--headless-tour <dir>`: it walks the screens without a display on the three screen
// classes and writes PNGs there; `--screen base|medium|large` picks one class (for the walk or
// the window); `--tour-data <dir>` names the walk's data folder (scripts/run's, beside its server's
// store). Without a display the host takes that walk by itself. ZT_PROFILE may name a JSON
// file with the deployment profile to use (see services/DeploymentProfile.h).

#include "AppDelegate.h"
#include "Application.h"
#include "HeadlessTour.h"
#include "foundation/AppDirectories.h"
#include "foundation/MainLoop.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/ScreenHostCommands.h"
#include "screens/ScreenWindow.h"
#include "services/DeploymentProfile.h"
#include "ui/DeviceUtility.h"
#include "views/DeviceProfile.h"
#include "views/SdlHost.h"

#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The build folder: the one above the executable's (build/release for build/release/app/zentar).
std::filesystem::path buildDirectory(const char* argv0) {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) exe = std::filesystem::absolute(argv0);
    return exe.parent_path().parent_path();
}

std::filesystem::path defaultTourDirectory(const char* argv0) { return buildDirectory(argv0) / "tour"; }

// The walk logs in and out and writes preferences, caches and the securities table, never in the
// user's folders: in a walk folder, one sub-folder per screen class. scripts/run makes that folder
// (it keeps the walk's server store there too) and names it with --tour-data; without one the walk
// makes a fresh folder of its own under the build folder and removes it at its end, so two walks
// at once never share one.
class WalkFolder {
public:
    WalkFolder(const char* argv0, std::optional<std::filesystem::path> given) {
        if (given) {
            path_ = std::move(*given);
            return;
        }
        const auto parent = buildDirectory(argv0) / "tour-data";
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        std::string pattern = (parent / "walk.XXXXXX").string();
        if (!error && ::mkdtemp(pattern.data())) {
            path_ = pattern;
            owned_ = true;
        } else {
            std::fprintf(stderr, "zentar: cannot make a walk folder under %s\n", parent.string().c_str());
        }
    }
    ~WalkFolder() {
        std::error_code error;
        if (owned_) std::filesystem::remove_all(path_, error);
    }
    WalkFolder(const WalkFolder&) = delete;
    WalkFolder& operator=(const WalkFolder&) = delete;

    bool ready() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

    // The application's data of the current screen class: a folder no walk has used yet.
    bool useForCurrentScreen() const {
        const auto folder = path_ / zt::DeviceProfile::current().name;
        std::error_code error;
        if (!std::filesystem::create_directory(folder, error)) {
            std::fprintf(stderr, "zentar: cannot make %s: %s\n", folder.string().c_str(),
                         error ? error.message().c_str() : "another walk uses it");
            return false;
        }
        zt::AppDirectories::setRoot(folder);
        return true;
    }

private:
    std::filesystem::path path_;
    bool owned_ = false;
};

std::optional<zt::DeviceProfile> screenNamed(const std::string& name) {
    for (const auto& profile : {zt::DeviceProfile::base(), zt::DeviceProfile::medium(), zt::DeviceProfile::large()})
        if (profile.name == name) return profile;
    return std::nullopt;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--headless-tour <dir>] [--screen base|medium|large] [--tour-data <dir>]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> tourDirectory;
    std::optional<zt::DeviceProfile> screen;
    std::optional<std::filesystem::path> tourData;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--headless-tour" && i + 1 < argc) {
            tourDirectory = argv[++i];
        } else if (argument == "--screen" && i + 1 < argc) {
            screen = screenNamed(argv[++i]);
            if (!screen) return usage(argv[0]);
        } else if (argument == "--tour-data" && i + 1 < argc) {
            tourData = std::filesystem::absolute(argv[++i]);
        } else {
            return usage(argv[0]);
        }
    }
    if (screen) zt::DeviceProfile::setCurrent(*screen);
    // The addresses: the built-in profile, or the JSON file ZT_PROFILE names.
    if (!zt::DeploymentProfile::loadFromEnvironment()) return 1;

    zt::setMainBundleInfo(zt::Value{
        {"CFBundleDisplayName", "Zentar"}, {"CFBundleVersion", "1"}, {"CFBundleShortVersionString", "1.0.0"}});
    zt::registerAppInterfaceFiles();

    // One class when asked for (in a process of its own), else all three, in one walk folder.
    auto tour = [&](const std::filesystem::path& directory) {
        WalkFolder folder(argv[0], tourData);
        if (!folder.ready()) return 1;
        if (!screen) return zt::runHeadlessTourOnEveryScreenClass(directory, folder.path());
        return folder.useForCurrentScreen() ? zt::runHeadlessTour(directory) : 1;
    };
    if (tourDirectory) return tour(*tourDirectory);

    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        auto directory = defaultTourDirectory(argv[0]);
        std::fprintf(stderr, "zentar: no display; walking the screens headless into %s\n", directory.string().c_str());
        return tour(directory);
    }

    auto delegate = std::make_shared<zt::AppDelegate>();
    delegate->willFinishLaunchingWithOptions(zt::Value::object());
    // The phone's screen, twice its size in points where the display has room.
    zt::SdlHost host(delegate->window(), zt::SdlHost::kFitDisplay);
    if (!host.isOpen()) {
        delegate.reset();
        auto directory = defaultTourDirectory(argv[0]);
        std::fprintf(stderr, "zentar: the display cannot be opened; walking the screens headless into %s\n",
                     directory.string().c_str());
        return tour(directory);
    }
    host.attach();
    host.setCommands(zt::screenHostCommands(delegate->window()));
    // The window's focus and minimise are the application's state; its title carries the badge.
    host.setStateHandler([&delegate](zt::HostState state) {
        delegate->applicationStateChanged(state == zt::HostState::Active     ? zt::ApplicationState::Active
                                          : state == zt::HostState::Inactive ? zt::ApplicationState::Inactive
                                                                             : zt::ApplicationState::Background);
    });
    zt::Application::sharedApplication().setIconBadgeHandler([&host](long) { host.setTitle(zt::AppDelegate::windowTitle()); });
    delegate->didFinishLaunchingWithOptions(zt::Value::object());
    zt::MainLoop::shared().run();
    zt::Application::sharedApplication().setIconBadgeHandler({});
    return 0;
}
