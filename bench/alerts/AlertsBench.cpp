// alerts_bench: each goal printed as "<what> = <value> (goal: at most <goal>)".
// - An engine pass over 1,000 accounts with 20 securities each against reading those 20,000 quotes
//   from the quote model in the same run (at most 2 times); the p95 of quote-values requests (20200)
//   while passes run, against the server idle (at most 1.2 times).
// - A preferences write with 1 MB stored against writeFileAtomically of the same bytes (at most 1.2).
// - A push from the server's send to its toast on the application's window: p95 at most 50 ms.

#include "../support/SameRunComparison.h"

#include "QuoteServer.h"
#include "alerts/AlertCenter.h"
#include "app/AppDelegate.h"
#include "app/Application.h"
#include "clients/PushClient.h"
#include "foundation/AppDirectories.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "services/DeploymentProfile.h"
#include "foundation/AtomicFile.h"
#include "foundation/Json.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "market/QuoteFields.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "DynaValueDataRequest.pb.h"

namespace {

using namespace zt;
using namespace zt::server;
using Clock = std::chrono::steady_clock;

constexpr int kAccounts = 1000;
constexpr int kSecuritiesEach = 20;

std::filesystem::path scratch() {
    auto dir = std::filesystem::temp_directory_path() / ("alerts_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct EngineFixture {
    ServerOptions options;
    std::unique_ptr<QuoteServer> server;
    std::vector<const Security*> watched;

    EngineFixture() {
        options.port = 0;
        options.frozenAt = parseShanghaiTime("2026-03-02T10:30:00");
        server = std::make_unique<QuoteServer>(options);
        for (const auto& security : server->market().securities()) {
            if (security.isStock()) watched.push_back(&security);
            if (watched.size() == kSecuritiesEach) break;
        }
        // Settings that hold no condition, so every pass does the whole work and fires nothing.
        nlohmann::json data = nlohmann::json::array();
        for (const auto* security : watched)
            data.push_back({{"id", std::to_string(security->id)}, {"fp", "99999.00"}, {"bp", "1"}, {"zf", "0.9000"}, {"bzf", "1"},
                            {"df", "0.9000"}, {"bdf", "1"}, {"hsl", "0.9000"}, {"bhsl", "1"}, {"b_day", "1"}, {"s_day", "1"}});
        std::string value = nlohmann::json{{"ver", 3}, {"data", data}}.dump();
        server->stateStore().transaction([&](StateStore::Connection& db) {
            for (int user = 1; user <= kAccounts; ++user)
                db.run("INSERT OR REPLACE INTO user_entry VALUES (?, ?, ?)", {int64_t{user}, std::string(kAlarmsSettingKey), value});
        });
        server->alerts().evaluateAll();  // settings read once, as the running server keeps them
    }
};

EngineFixture& engine() {
    static EngineFixture fixture;
    return fixture;
}

void BM_EnginePass(benchmark::State& state) {
    auto& fixture = engine();
    for (auto _ : state) benchmark::DoNotOptimize(fixture.server->alerts().evaluateAll());
}
BENCHMARK(BM_EnginePass)->Unit(benchmark::kMillisecond);

void BM_ReadQuotes(benchmark::State& state) {
    auto& fixture = engine();
    const MarketMoment now = fixture.server->clock().moment();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int user = 0; user < kAccounts; ++user)
            for (const auto* security : fixture.watched) sum += fixture.server->quotes().dayQuote(*security, now.ordinal, now.points).price;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadQuotes)->Unit(benchmark::kMillisecond);

// ---- preferences

constexpr size_t kPreferencesBytes = 1 << 20;

std::string largeText() { return std::string(kPreferencesBytes, 'x'); }

void BM_PreferencesWrite(benchmark::State& state) {
    static auto dir = scratch();
    static Preferences preferences(dir / "Preferences.json");
    preferences.setValue("cache", largeText());
    int n = 0;
    for (auto _ : state) preferences.setValue("alarm", Value{{"maxid", ++n}, {"isviewed", 0}});
}
BENCHMARK(BM_PreferencesWrite)->Unit(benchmark::kMillisecond);

void BM_AtomicWrite(benchmark::State& state) {
    static auto dir = scratch();
    Preferences reference(dir / "Reference.json");
    reference.setValue("cache", largeText());
    reference.setValue("alarm", Value{{"maxid", 1}, {"isviewed", 0}});
    const std::string bytes = *readFile(dir / "Reference.json");
    for (auto _ : state) writeFileAtomically(dir / "Atomic.json", bytes);
}
BENCHMARK(BM_AtomicWrite)->Unit(benchmark::kMillisecond);

// ---- latencies outside Google Benchmark

double percentile95(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

size_t ignoreBody(char*, size_t size, size_t count, void*) { return size * count; }

// Times quote-values requests (20200) for the watched securities, one sample each.
class QuoteRequester {
public:
    QuoteRequester(QuoteServer& server, const std::vector<const Security*>& watched) : url_(server.serviceUrl(20200)) {
        zt_pb::DynaValueData_Request request;
        request.set_classtype(4);
        request.set_grouptype(0);
        for (const auto* security : watched) request.add_goodsid(security->id);
        for (int field : {-1, 4, -140, -162}) request.add_reqfields(field);
        request.set_sortfield(-9999);
        request.set_sortorder(false);
        request.set_reqbegin(0);
        request.set_reqsize(static_cast<uint32_t>(watched.size()));
        request.set_lastupdatemarketdate(0);
        request.set_lastupdatemarkettime(0);
        body_ = request.SerializeAsString();
        curl_ = curl_easy_init();
        curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body_.data());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, ignoreBody);
    }
    ~QuoteRequester() { curl_easy_cleanup(curl_); }
    void time(int count, std::vector<double>& samples) {
        for (int i = 0; i < count; ++i) {
            auto start = Clock::now();
            curl_easy_perform(curl_);
            samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }

private:
    std::string url_, body_;
    CURL* curl_ = nullptr;
};

// The p95 of 20200 while engine passes run back to back, over its p95 with the engine idle. The two
// are measured in alternating rounds, so that the rest of the machine's load weighs on both alike.
double quoteP95BusyOverIdle(EngineFixture& fixture) {
    QuoteRequester requester(*fixture.server, fixture.watched);
    std::vector<double> warmUp, idle, busy;
    requester.time(50, warmUp);
    for (int round = 0; round < 25; ++round) {
        requester.time(40, idle);
        std::atomic<bool> running{true};
        std::thread passes([&] {
            AlertCenter::enterBackgroundPriority();  // as the server's minute clock runs them
            while (running) fixture.server->alerts().evaluateAll();
        });
        requester.time(40, busy);
        running = false;
        passes.join();
    }
    return percentile95(busy) / percentile95(idle);
}

// The application as it runs: its delegate hands each payload to the active state's path (a local
// notification, then a toast on its window).
double sendToToastP95(int count) {
    ServerOptions options;
    options.port = 0;
    QuoteServer server(options);
    server.start();
    AppDirectories::setRoot(scratch() / "app");
    Preferences::reopenStandard();
    auto profile = DeploymentProfile::builtIn();
    profile.lbHosts = {"127.0.0.1"};
    profile.lbPort = server.port();
    profile.defaultServer = server.baseUrl();
    profile.pushEndpoint = server.baseUrl();
    DeploymentProfile::setCurrent(profile);
    registerAppInterfaceFiles();
    auto delegate = std::make_shared<AppDelegate>();
    delegate->willFinishLaunchingWithOptions(Value::object());
    auto window = delegate->window();
    auto toast = [&]() -> std::string {
        auto overlay = Overlay::find(*window);
        return overlay ? overlay->detailLabel().text() : std::string();
    };

    auto& client = PushClient::shared();
    client.setCallbacks({{}, [&](const Value& payload) { delegate->didReceiveRemoteNotification(payload); }});
    client.setTags({"GUEST", "MSG_ON"}, "");
    client.connect(server.baseUrl(), scratch() / "push-client.json");
    MainLoop::shared().runUntil([&] { return client.isRegistered(); }, std::chrono::seconds(10));
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const std::string text = "浦发银行(600000) 最新价达到 " + std::to_string(10 + i) + ".00";
        const auto sentAt = Clock::now();
        server.push().send({std::nullopt, {"MSG_ON"}}, Value{{"aps", {{"alert", text}, {"badge", 1}}}}.dump());
        if (MainLoop::shared().runUntil([&] { return toast() == text; }, std::chrono::seconds(10)))
            samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
    }
    client.reset();
    delegate.reset();
    MainLoop::shared().drain();
    server.stop();
    return percentile95(samples);
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    zt::bench::BestTimeReporter reporter;
    zt::bench::runSameRunComparison(argc, argv, reporter);

    if (auto pass = reporter.best("BM_EnginePass"), reads = reporter.best("BM_ReadQuotes"); pass && reads)
        std::printf("\nengine pass / quote reads = %.2f (goal: at most 2)\n", *pass / *reads);
    if (auto write = reporter.best("BM_PreferencesWrite"), atomic = reporter.best("BM_AtomicWrite"); write && atomic)
        std::printf("preferences write / writeFileAtomically at 1 MB = %.2f (goal: at most 1.2)\n", *write / *atomic);

    // 20200 while the engine runs pass after pass, against the server idle.
    auto& fixture = engine();
    fixture.server->start();
    const double ratio = quoteP95BusyOverIdle(fixture);
    fixture.server->stop();
    std::printf("20200 p95 during engine passes / idle = %.2f (goal: at most 1.2)\n", ratio);

    std::printf("send to toast p95 = %.2f (goal: at most 50)\n", sendToToastP95(100));
    std::error_code ignored;
    std::filesystem::remove_all(scratch(), ignored);
    return 0;
}
