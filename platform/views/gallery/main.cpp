// zt_gallery [output-folder]            writes gallery-base.png, gallery-medium.png, gallery-large.png
// zt_gallery --show [base|medium|large] opens the gallery in a window (mouse as finger, wheel as pinch)

#include "foundation/MainLoop.h"
#include "gallery/Gallery.h"
#include "views/SdlHost.h"

#include <cstdio>
#include <string>

// With no argument, the PNGs go to the current folder. With --show, the named profile (base when
// absent or unrecognised) becomes the current one before the window is built, and the main loop
// then runs. The exit status is 1 when the window cannot open or no PNG was written.
int main(int argc, char** argv) {
    std::string first = argc > 1 ? argv[1] : ".";
    if (first == "--show") {
        std::string which = argc > 2 ? argv[2] : "base";
        zt::DeviceProfile profile = which == "large"    ? zt::DeviceProfile::large()
                                    : which == "medium" ? zt::DeviceProfile::medium()
                                                        : zt::DeviceProfile::base();
        zt::DeviceProfile::setCurrent(profile);
        auto window = zt::gallery::makeGalleryWindow(profile);
        zt::SdlHost host(window, 1, "Zentar gallery");
        if (!host.isOpen()) {
            std::fprintf(stderr, "cannot open a window\n");
            return 1;
        }
        host.attach();
        zt::MainLoop::shared().run();
        return 0;
    }
    auto written = zt::gallery::writeGalleryPNGs(first);
    for (const auto& path : written) std::printf("%s\n", path.c_str());
    return written.empty() ? 1 : 0;
}
