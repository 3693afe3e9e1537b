// Start-up of the application to the first frame of the market tab, against the in-process quote
// server: the lookup, the market clock and a securities table of 10,000 change items in pages of
// 1,000. Each launch runs in a process of its own (the application's singletons live for a whole
// process, as on a phone), started by this program with `--launch <root> <port>`; the child times
// itself from the delegate's creation to the first frame drawn with the main tab bar in the centre
// and writes the seconds to its standard output.
//
//   first launch (a fresh documents folder) against the same-run cost of fetching the same pages
//   with the HTTP client alone and inserting their rows with raw SQLite; a second launch (the same
//   folder, nothing new) against the first. Both ratios are printed as figures to watch, with no
//   goal: a launch includes opening the CJK faces in a new process, which the reference does not.

#include "app/AppDelegate.h"
#include "app/MainViewController.h"
#include "app/StartupManager.h"
#include "foundation/AppDirectories.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "messages/GoodsTableRequest.h"
#include "network/HttpClient.h"
#include "network/Reachability.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/DrawerController.h"
#include "screens/ScreenWindow.h"
#include "server/QuoteServer.h"
#include "server/market/Market.h"
#include "services/BaseViewModel.h"
#include "services/DeploymentProfile.h"
#include "services/GoodsTableViewModel.h"
#include "services/ServiceCatalogue.h"
#include "support/RawGoodsInsert.h"
#include "support/SameRunComparison.h"
#include "ui/DeviceUtility.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

using namespace zt;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kTableItems = 10000;
// The version a first launch asks for changes since: the shipped table carries none, so the sync
// fetches the whole table.
constexpr std::uint32_t kFirstLaunchVersion = 0;
constexpr std::uint32_t kPageSize = 1000;

fs::path benchFolder() { return fs::temp_directory_path() / ("zt-app-bench-" + std::to_string(getpid())); }

DeploymentProfile profileFor(std::uint16_t port) {
    auto profile = DeploymentProfile::builtIn();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    profile.lbHosts = {"127.0.0.1"};
    profile.lbPort = port;
    profile.defaultServer = base;
    profile.webBase = base;
    profile.staticContentBase = base;
    profile.commentServiceBase = base + "/motif/";
    profile.pushEndpoint = base;
    return profile;
}

// The child: one launch of the application in `root`, timed to its first frame of the market tab.
int launchOnce(const fs::path& root, std::uint16_t port) {
    AppDirectories::setRoot(root);
    AppDirectories::setResourcesDirectory(ZT_APP_RESOURCES_DIR);
    Preferences::reopenStandard();
    DeploymentProfile::setCurrent(profileFor(port));
    setMainBundleInfo(Value{{"CFBundleDisplayName", "Zentar"}, {"CFBundleVersion", "1"}, {"CFBundleShortVersionString", "1.0.0"}});
    registerAppInterfaceFiles();
    NetworkConditions::shared().setReachable(true);
    NetworkConditions::shared().setWifi(true);

    const auto start = std::chrono::steady_clock::now();
    auto delegate = std::make_shared<AppDelegate>(std::make_shared<StartupManager>());
    delegate->willFinishLaunchingWithOptions(Value::object());
    delegate->didFinishLaunchingWithOptions(Value::object());
    const bool reached = MainLoop::shared().runUntil(
        [&] { return delegate->drawerController()->centerViewController() == delegate->mainViewController(); },
        std::chrono::seconds(20));
    delegate->window()->render();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!reached) return 1;
    std::printf("%.9f\n", took.count());
    std::fflush(stdout);
    // What the application does after its first frame is not timed; leave without tearing it down.
    std::_Exit(0);
}

// Runs this program as a child launching the application in `root`; the seconds it took, or none.
std::optional<double> launchInChild(const fs::path& root, std::uint16_t port) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments = {self, "--launch", root.string(), std::to_string(port)};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[128];
    for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) return std::nullopt;
    return std::stod(output);
}

struct Server {
    Server() {
        server::ServerOptions options;
        options.port = 0;
        options.goodsTablePageSize = kPageSize;
        // The market's whole table, which a first launch fetches, made up to 10,000 with bonds.
        const auto own = server::Market(options.seed).changesSince(kFirstLaunchVersion);
        options.extraTableRows = kTableItems - static_cast<std::uint32_t>(own.modified.size() + own.removed.size());
        quotes = std::make_unique<server::QuoteServer>(options);
        quotes->start();
    }
    std::unique_ptr<server::QuoteServer> quotes;
};

Server& localServer() {
    static Server instance;
    return instance;
}

void BM_FirstLaunch(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        const fs::path root = benchFolder() / ("first-" + std::to_string(run++));
        fs::remove_all(root);
        auto seconds = launchInChild(root, localServer().quotes->port());
        if (!seconds) {
            state.SkipWithError("the launch did not reach the market tab");
            break;
        }
        state.SetIterationTime(*seconds);
        fs::remove_all(root);
    }
}
BENCHMARK(BM_FirstLaunch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_SecondLaunch(benchmark::State& state) {
    const fs::path root = benchFolder() / "second";
    fs::remove_all(root);
    if (!launchInChild(root, localServer().quotes->port())) {  // the first launch, not timed
        state.SkipWithError("the first launch did not reach the market tab");
        return;
    }
    for (auto _ : state) {
        auto seconds = launchInChild(root, localServer().quotes->port());
        if (!seconds) {
            state.SkipWithError("the launch did not reach the market tab");
            break;
        }
        state.SetIterationTime(*seconds);
    }
}
BENCHMARK(BM_SecondLaunch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The reference: the same pages fetched one after another with the HTTP client, decoded, and their
// rows (made before the clock starts, as the sync makes them while pages arrive) inserted with raw
// SQLite into a copy of the shipped table.
Bytes fetchPage(const std::string& url, std::uint32_t position) {
    auto request = GoodsTable_Request::builder()
                       .setLastModDateVer(kFirstLaunchVersion)
                       .setRecvPos(position)
                       .build();
    std::promise<Bytes> reply;
    HttpClient::shared().send(HttpRequest::post(url, messageBytes(request)),
                              [&reply](std::optional<HttpResponse> response, std::optional<Error>) {
                                  reply.set_value(response ? std::move(response->body) : Bytes{});
                              });
    return reply.get_future().get();
}

void BM_Reference_FetchAndInsert(benchmark::State& state) {
    const std::string url = localServer().quotes->baseUrl() + "?protoID=" + std::to_string(kServiceGoodsTable);
    std::vector<GoodsTable_ReplyGoodsTable> items;
    for (std::uint32_t position = 0;;) {
        auto reply = GoodsTable_Reply::parseFromData(
            [&] { auto b = fetchPage(url, position); return std::string(b.begin(), b.end()); }());
        items.insert(items.end(), reply.itemMod().begin(), reply.itemMod().end());
        position += static_cast<std::uint32_t>(reply.itemMod().size() + reply.itemDel().size());
        if (reply.remainSize() == 0) break;
    }
    const auto rows = GoodsTableViewModel::makeRows(items);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = benchFolder() / ("raw-" + std::to_string(run++));
        fs::create_directories(folder);
        fs::copy_file(fs::path(ZT_APP_RESOURCES_DIR) / "Zentar.sqlite", folder / "Zentar.sqlite");
        state.ResumeTiming();
        std::size_t received = 0;
        for (std::uint32_t position = 0;;) {
            const Bytes page = fetchPage(url, position);
            const auto reply = GoodsTable_Reply::parseFromData(std::string_view(reinterpret_cast<const char*>(page.data()), page.size()));
            received += reply.itemMod().size() + reply.itemDel().size();
            position = static_cast<std::uint32_t>(received);
            if (reply.remainSize() == 0) break;
        }
        bench::insertRowsWithRawSqlite(folder / "Zentar.sqlite", rows, server::Market::kCurrentVersion);
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
        benchmark::DoNotOptimize(received);
    }
}
BENCHMARK(BM_Reference_FetchAndInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

void printRatios(const bench::BestTimeReporter& times) {
    auto first = times.best("BM_FirstLaunch");
    auto second = times.best("BM_SecondLaunch");
    auto reference = times.best("BM_Reference_FetchAndInsert");
    if (first && reference)
        std::printf("\nfirst launch / fetching and inserting the pages = %.2f\n", *first / *reference);
    if (first && second) std::printf("second launch / first launch = %.2f\n", *second / *first);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--launch") return launchOnce(argv[2], static_cast<std::uint16_t>(std::stoi(argv[3])));
    localServer();
    bench::BestTimeReporter times;
    bench::runSameRunComparison(argc, argv, times);
    printRatios(times);
    localServer().quotes->stop();
    fs::remove_all(benchFolder());
    return 0;
}
