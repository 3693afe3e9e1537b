// zt_chart_gallery [--port N] OUT     loads the charts from the quote server on 127.0.0.1:N (else one
//                                     started in this process) and writes OUT/<kind>-<class>.png
// zt_chart_gallery [--port N] --show KIND [base|medium|large]   shows one kind in a window

#include "QuoteServer.h"
#include "foundation/MainLoop.h"
#include "gallery/ChartGallery.h"
#include "gallery/GalleryIds.h"
#include "market/Market.h"
#include "market/MarketCalendar.h"
#include "services/DeploymentProfile.h"
#include "views/SdlHost.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Prints the accepted forms to stderr. Exit status 2 marks a command-line error, apart from the 1
// used when loading or opening a window fails.
int usage() {
    std::fprintf(stderr, "usage: zt_chart_gallery [--port N] OUT | [--port N] --show KIND [base|medium|large]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string out, showKind, showClass = "base";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value takes one only when another argument follows. A trailing
        // "--port" or "--show" starts with '-', so it falls through to usage.
        if (a == "--port" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which then acts as if no port was given,
            // so a server is started in this process.
            port = std::atoi(argv[++i]);
        } else if (a == "--show" && i + 1 < argc) {
            showKind = argv[++i];
            // The screen class is optional. The next argument counts as the class only when it
            // does not start with '-', so "--show KIND --port 9" keeps "base"; any text other than
            // "large" or "medium" also ends up as base below.
            if (i + 1 < argc && argv[i + 1][0] != '-') showClass = argv[++i];
        } else if (out.empty() && a[0] != '-') {
            out = a;
        } else {
            return usage();
        }
    }
    if (out.empty() && showKind.empty()) return usage();

    // The same market whether served here or by a zentar-server started with its default seed.
    zt::server::ServerOptions options;
    options.port = 0;
    options.frozenAt = zt::server::parseShanghaiTime("2026-03-02T14:30");
    // The server object is built even when --port names another server, because galleryIds reads
    // its market() to choose the ids to request. It is only started, and its port read back, when
    // no port was given.
    zt::server::QuoteServer market(options);
    if (port == 0) {
        market.start();
        port = market.port();
    }
    zt::DeploymentProfile profile = zt::DeploymentProfile::builtIn();
    // setCurrent makes the profile current for the whole process, pointing its default server at
    // the same host and port the charts are loaded from.
    profile.defaultServer = "http://127.0.0.1:" + std::to_string(port);
    zt::DeploymentProfile::setCurrent(profile);

    auto data = zt::chartgallery::loadChartData("127.0.0.1", port, zt::chartgallery::galleryIds(market.market()));
    if (!data) {
        std::fprintf(stderr, "cannot load the charts from 127.0.0.1:%d\n", port);
        return 1;
    }
    if (!showKind.empty()) {
        zt::DeviceProfile p = showClass == "large"    ? zt::DeviceProfile::large()
                              : showClass == "medium" ? zt::DeviceProfile::medium()
                                                      : zt::DeviceProfile::base();
        auto window = zt::chartgallery::makeChartWindow(showKind, p, *data);
        zt::SdlHost host(window, 1, "Zentar charts");
        if (!host.isOpen()) {
            std::fprintf(stderr, "cannot open a window\n");
            return 1;
        }
        host.attach();
        // run() blocks here for as long as the window's loop runs; the process then exits with 0.
        zt::MainLoop::shared().run();
        return 0;
    }
    auto written = zt::chartgallery::writeChartGallery(out, *data);
    for (const auto& path : written) std::printf("%s\n", path.c_str());
    // Exit status 1 when no file was written.
    return written.empty() ? 1 : 0;
}
