// The watchlist of a member survives the server being killed: every change the server
// acknowledged is there once after a restart on the same state folder.

#include "GlobalMessage.pb.h"
#include "ProgramLaunch.h"
#include "ServerTestSupport.h"
#include "market/Market.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace zt::server::test {
namespace {

using Json = nlohmann::json;

constexpr const char* kSeed = "7";

// The reply text of a watchlist service, or none when no reply came.
std::optional<std::string> callWatchlist(HttpClient& client, const std::string& base, int service, Json parameters) {
    zt_pb::MessageCommon request;
    request.set_msgdata(parameters.dump());
    HttpResult result = client.post(base + "?protoID=" + std::to_string(service), request.SerializeAsString());
    zt_pb::MessageCommon reply;
    if (result.code != CURLE_OK || result.status != 200 || !reply.ParseFromString(result.body)) return std::nullopt;
    return reply.msgdata();
}

TEST(WatchlistDurability, EveryAcknowledgedAddIsThereOnceAfterAKill) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    const auto state = std::filesystem::path(root ? root : "/tmp/zt-server-tests") / "watchlist-kill";
    std::filesystem::remove_all(state);
    std::string token;
    {
        StateStore store(state);
        UserStore users(store, 1);
        ASSERT_TRUE(users.addMember("13800000000", "secret"));
        token = users.issueToken(users.findByName("13800000000")->id);
    }
    std::vector<uint32_t> stocks;
    const Market market(std::strtoull(kSeed, nullptr, 10));
    for (const auto& security : market.securities())
        if (security.kind == SecurityKind::Stock && stocks.size() < 400) stocks.push_back(security.id);

    Program program = launch({"--port", "0", "--seed", kSeed, "--state", state.string()});
    const std::string base = announcedBase(program);
    ASSERT_FALSE(base.empty());
    // Two devices add one stock each at a time; the server is killed while they are at it.
    std::mutex mutex;
    std::vector<uint32_t> acknowledged;
    std::atomic<std::size_t> next{0};
    auto device = [&] {
        HttpClient client;
        for (std::size_t i; (i = next++) < stocks.size();) {
            const Json ids = Json::array({Json::array({std::to_string(stocks[i])})});
            auto reply = callWatchlist(client, base, 4200, {{"token", token}, {"cls", "."}, {"ids", ids}});
            if (!reply) return;  // the server is gone
            if (Json::parse(*reply, nullptr, false).value("result", 1) == 0) {
                std::lock_guard lock(mutex);
                acknowledged.push_back(stocks[i]);
            }
        }
    };
    std::thread a(device), b(device);
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(mutex);
        if (acknowledged.size() >= 20) break;
    }
    ::kill(program.pid, SIGKILL);
    a.join();
    b.join();
    EXPECT_EQ(exitStatus(program), -1);

    Program restarted = launch({"--port", "0", "--seed", kSeed, "--state", state.string()});
    const std::string again = announcedBase(restarted);
    ASSERT_FALSE(again.empty());
    HttpClient client;
    auto loaded = callWatchlist(client, again, 4600, {{"token", token}});
    ASSERT_TRUE(loaded);
    const std::string all = Json::parse(*loaded).value(".", "");
    std::multiset<uint32_t> kept;
    for (std::size_t start = 0; start < all.size();) {
        auto end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        kept.insert(static_cast<uint32_t>(std::stoul(all.substr(start, end - start))));
        start = end + 1;
    }
    for (auto id : acknowledged) EXPECT_EQ(kept.count(id), 1u) << id;
    for (auto id : kept) EXPECT_EQ(kept.count(id), 1u) << id << " twice";
    ::kill(restarted.pid, SIGTERM);
    EXPECT_EQ(exitStatus(restarted), 0);
}

}  // namespace
}  // namespace zt::server::test
