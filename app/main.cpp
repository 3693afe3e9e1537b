// The application's entry point on Linux. The application itself takes no arguments; the host
// takes one: `--headless-tour <dir>` walks the screens without a display and writes PNGs there.
// Without a display the host takes that walk by itself.

#include "AppDelegate.h"
#include "HeadlessTour.h"
#include "foundation/MainLoop.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/ScreenWindow.h"
#include "ui/DeviceUtility.h"
#include "views/SdlHost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// "tour" beside the folder of the executable (build/release/tour for build/release/app/zentar).
std::filesystem::path defaultTourDirectory(const char* argv0) {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) exe = std::filesystem::absolute(argv0);
    return exe.parent_path().parent_path() / "tour";
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> tourDirectory;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--headless-tour" && i + 1 < argc) {
            tourDirectory = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--headless-tour <dir>]\n", argv[0]);
            return 2;
        }
    }

    zt::setMainBundleInfo(zt::Value{
        {"CFBundleDisplayName", "Zentar"}, {"CFBundleVersion", "1"}, {"CFBundleShortVersionString", "1.0.0"}});
    zt::registerAppInterfaceFiles();

    if (tourDirectory) return zt::runHeadlessTour(*tourDirectory);

    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        auto directory = defaultTourDirectory(argv[0]);
        std::fprintf(stderr, "zentar: no display; walking the screens headless into %s\n", directory.string().c_str());
        return zt::runHeadlessTour(directory);
    }

    auto delegate = std::make_shared<zt::AppDelegate>();
    delegate->willFinishLaunchingWithOptions(zt::Value::object());
    zt::SdlHost host(delegate->window());
    if (!host.isOpen()) {
        delegate.reset();
        auto directory = defaultTourDirectory(argv[0]);
        std::fprintf(stderr, "zentar: the display cannot be opened; walking the screens headless into %s\n",
                     directory.string().c_str());
        return zt::runHeadlessTour(directory);
    }
    host.attach();
    delegate->didFinishLaunchingWithOptions(zt::Value::object());
    zt::MainLoop::shared().run();
    return 0;
}
