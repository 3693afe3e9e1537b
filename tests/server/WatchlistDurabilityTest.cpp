// The watchlist of a member survives the server being killed: every change the server
// acknowledged is there once after a restart on the same state folder.

#include "GlobalMessage.pb.h"
#include "ProgramLaunch.h"
#include "ServerTestSupport.h"
#include "market/Market.h"
#include "services/ServiceCatalogue.h"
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

// The reply text of a watchlist service, or none when no reply came; `act`: the act the request
// names (empty: none).
std::optional<std::string> callWatchlist(HttpClient& client, const std::string& base, int service, Json parameters,
                                         const std::string& act = {}) {
    zt_pb::MessageCommon request;
    request.set_msgdata(parameters.dump());
    std::vector<std::string> headers;
    if (!act.empty()) headers.push_back(std::string(kActHeader) + ": " + act);
    HttpResult result = client.post(base + "?protoID=" + std::to_string(service), request.SerializeAsString(), headers);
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

// A category added, its answer lost; the server restarts and the member's other device adds a stock:
// the add tried again (its act) is answered as the add it was, and the category is there once. The
// same add made again (another act) is refused, as the name is taken; a rename tried again after a
// later change of the book is answered as the rename.
TEST(WatchlistRepeats, AChangeTriedAgainIsAnsweredAsItWasAcrossARestartAndOtherChanges) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    ServerOptions options = inProcessOptions();
    options.stateDir = std::filesystem::path(root ? root : "/tmp/zt-server-tests") / "watchlist-repeats";
    std::filesystem::remove_all(options.stateDir);
    HttpClient client;
    std::string phone, laptop;
    auto result = [&](QuoteServer& server, int service, Json parameters, const std::string& token, const std::string& act) {
        parameters["token"] = token;
        auto reply = callWatchlist(client, server.baseUrl(), service, parameters, act);
        return reply ? Json::parse(*reply, nullptr, false).value("result", -1) : -1;
    };
    const Json add = {{"op", 1}, {"cls", "医药"}, {"recls", ""}}, rename = {{"op", 3}, {"cls", "医药"}, {"recls", "医疗"}};
    {
        QuoteServer server(options);
        server.start();
        ASSERT_TRUE(server.users().addMember("13800000000", "secret"));
        const auto id = server.users().findByName("13800000000")->id;
        phone = server.users().issueToken(id);
        laptop = server.users().issueToken(id);
        server.faults().set(4000, Fault{.closeWithoutAnswer = true});
        EXPECT_EQ(result(server, 4000, add, phone, "add-medicine"), -1);
    }
    QuoteServer restarted(options);
    restarted.start();
    const uint32_t stock = [&] {
        for (const auto& security : restarted.market().securities())
            if (security.kind == SecurityKind::Stock) return security.id;
        return 0u;
    }();
    const Json ids = {{"cls", "."}, {"ids", Json::array({Json::array({std::to_string(stock)})})}};
    EXPECT_EQ(result(restarted, 4200, ids, laptop, "laptop-add"), 0);
    EXPECT_EQ(result(restarted, 4000, add, phone, "add-medicine"), 0);
    EXPECT_EQ(result(restarted, 4000, add, phone, "add-medicine-again"), 1) << "the name is taken";
    EXPECT_EQ(result(restarted, 4000, rename, phone, "rename"), 0);
    EXPECT_EQ(result(restarted, 4200, {{"cls", "医疗"}, {"ids", ids["ids"]}}, laptop, "laptop-add-2"), 0);
    EXPECT_EQ(result(restarted, 4000, rename, phone, "rename"), 0);
    auto loaded = callWatchlist(client, restarted.baseUrl(), 4600, {{"token", phone}});
    ASSERT_TRUE(loaded);
    const Json book = Json::parse(*loaded);
    EXPECT_FALSE(book.contains("医药"));
    EXPECT_EQ(book.value("医疗", ""), std::to_string(stock));
}

}  // namespace
}  // namespace zt::server::test
