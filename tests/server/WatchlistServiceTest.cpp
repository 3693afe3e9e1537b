// The watchlist services over a stored watchlist per account: what they accept, what they refuse
// and what the load then shows.

#include "GlobalMessage.pb.h"
#include "market/Market.h"
#include "services/WatchlistService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <map>

namespace zt::server {
namespace {

using Json = nlohmann::json;

// [["id", "vol#cost"], ...] (a brace list of string pairs would make an object).
Json pairs(std::initializer_list<std::pair<const char*, const char*>> entries) {
    // Each pair becomes a two-element array, so the list comes out as [["1","1000#12.500000"],
    // ...] and never as a JSON object keyed by id.
    Json ids = Json::array();
    for (const auto& [id, holding] : entries) ids.push_back(Json::array({id, holding}));
    return ids;
}

class WatchlistServiceTest : public ::testing::Test {
protected:
    WatchlistServiceTest() : market_(20160301) {
        // Wires the services to three test callbacks: a token-to-account map, a read of `stored_`
        // and a write to `stored_` that `failSaves_` can make fail. The services' state therefore
        // lives in this fixture.
        registerWatchlistServices(dispatch_, market_,
                                  {[](const std::string& token) -> std::optional<int64_t> {
                                       // Two tokens give one account, so the tests can check that
                                       // two logins see one watchlist.
                                       if (token == "token-a" || token == "token-a2") return 1;
                                       if (token == "token-b") return 2;
                                       // Any other token resolves to no account, which the guest
                                       // test relies on.
                                       return std::nullopt;
                                   },
                                   [this](int64_t account) -> std::optional<std::string> {
                                       auto found = stored_.find(account);
                                       // An account with nothing saved yet reads as absent, not as
                                       // an empty string.
                                       if (found == stored_.end()) return std::nullopt;
                                       return found->second;
                                   },
                                   [this](int64_t account, const std::string& text, const InTransaction&) {
                                       // A failing save leaves `stored_` untouched, so the earlier
                                       // text stays what later loads see.
                                       if (failSaves_) return false;
                                       stored_[account] = text;
                                       return true;
                                   }});
    }

    std::string call(int service, Json parameters, const std::string& token = "token-a") {
        // The token travels inside the JSON parameters, set here after the caller's own keys.
        parameters["token"] = token;
        zt_pb::MessageCommon request;
        // The JSON text goes into the `msgdata` of a `MessageCommon`, and that message's
        // serialized bytes become the HTTP body.
        request.set_msgdata(parameters.dump());
        HttpRequest http;
        http.body = request.SerializeAsString();
        auto outcome = (*dispatch_.find(service))(http);
        auto* reply = dynamic_cast<zt_pb::MessageCommon*>(outcome.reply.get());
        // A reply that is not a `MessageCommon` gives an empty string.
        return reply ? reply->msgdata() : std::string();
    }
    int result(int service, Json parameters, const std::string& token = "token-a") {
        return Json::parse(call(service, std::move(parameters), token)).at("result").get<int>();
    }
    // A load is the dispatch of 4600 with only the token, parsed whole, so tests can compare every
    // category at once.
    Json load(const std::string& token = "token-a") { return Json::parse(call(4600, Json::object(), token)); }

    Market market_;
    ServiceDispatch dispatch_;
    // Keyed by account, so the tokens that share account 1 share one entry here.
    std::map<int64_t, std::string> stored_;
    // Stays false until a test sets it, so saves succeed by default.
    bool failSaves_ = false;
};

TEST_F(WatchlistServiceTest, ChangesFollowTheClientRulesAndShowInTheNextLoad) {
    EXPECT_EQ(result(4000, {{"op", 1}, {"cls", "科技"}, {"recls", ""}}), 0);
    EXPECT_EQ(result(4200, {{"cls", "科技"}, {"ids", {{"1"}, {"1399001"}}}}), 0);
    EXPECT_EQ(result(4200, {{"cls", "持仓"}, {"ids", pairs({{"1", "1000#12.500000"}})}}), 0);
    EXPECT_EQ(result(4500, {{"cls", "科技"}, {"sort", {{{"id", "1399001"}, {"to", 0}}}}}), 0);
    // "." holds every id in the order added ("1;1399001"). The sort moved 1399001 to position 0 in
    // 科技, and the holding "1000#12.500000" reads back as "1#1000#12.5".
    EXPECT_EQ(load(), Json::parse(R"({".":"1;1399001","持仓":"1#1000#12.5","科技":"1399001;1"})"));
    EXPECT_EQ(result(4400, {{"cls", "持仓"}, {"ids", pairs({{"1", "200#9.750000"}, {"1399001", "5#1.000000"}})}}), 0);
    // The replacement named 1 and 1399001, but 1399001 was never in the holdings, so only 1's new
    // volume and cost remain.
    EXPECT_EQ(load()["持仓"], "1#200#9.75");  // only what the holdings hold
    // Deleting from "." deletes everywhere; from a user category only there.
    EXPECT_EQ(result(4300, {{"cls", "科技"}, {"ids", "1399001;"}}), 0);
    EXPECT_EQ(load()["."], "1;1399001");
    EXPECT_EQ(result(4300, {{"cls", "."}, {"ids", "1;"}}), 0);
    // Removing 1 from "." also empties 科技 and 持仓, while 1399001 stays in "." because its earlier
    // removal was from 科技 only.
    EXPECT_EQ(load(), Json::parse(R"({".":"1399001","持仓":"","科技":""})"));
    EXPECT_EQ(result(4000, {{"op", 3}, {"cls", "科技"}, {"recls", "银行"}}), 0);
    EXPECT_EQ(result(4000, {{"op", 2}, {"cls", "银行"}, {"recls", ""}}), 0);
    // The renamed and then deleted category is gone, and "." and 持仓 are unchanged.
    EXPECT_EQ(load(), Json::parse(R"({".":"1399001","持仓":""})"));
}

TEST_F(WatchlistServiceTest, RefusesWhatNoLongerFitsAndChangesNothing) {
    ASSERT_EQ(result(4000, {{"op", 1}, {"cls", "科技"}, {"recls", ""}}), 0);
    // With 科技, A to D, "." and 持仓, the load holds seven entries, which is why the case below calls
    // another one an eighth.
    for (auto name : {"A", "B", "C", "D"}) ASSERT_EQ(result(4000, {{"op", 1}, {"cls", name}, {"recls", ""}}), 0);
    const Json before = load();
    const struct {
        const char* what;
        int service;
        Json parameters;
    } refusals[] = {
        {"an eighth category", 4000, {{"op", 1}, {"cls", "E"}, {"recls", ""}}},
        {"a taken name", 4000, {{"op", 3}, {"cls", "A"}, {"recls", "科技"}}},
        {"the server's all-name", 4000, {{"op", 3}, {"cls", "A"}, {"recls", "."}}},
        {"the all category's name", 4000, {{"op", 3}, {"cls", "A"}, {"recls", "所有自选"}}},
        {"the holdings' name", 4000, {{"op", 3}, {"cls", "A"}, {"recls", "持仓"}}},
        {"deleting the holdings", 4000, {{"op", 2}, {"cls", "持仓"}, {"recls", ""}}},
        {"a vanished category", 4200, {{"cls", "Z"}, {"ids", {{"1"}}}}},
        {"an id outside the market", 4200, {{"cls", "."}, {"ids", {{"999999"}}}}},
        {"a malformed entry", 4200, {{"cls", "持仓"}, {"ids", pairs({{"1", "12.5"}})}}},
        {"an empty entry", 4300, {{"cls", "."}, {"ids", "1;;"}}},
        {"holdings elsewhere", 4400, {{"cls", "A"}, {"ids", pairs({{"1", "1#1"}})}}},
        {"a sort without positions", 4500, {{"cls", "."}, {"sort", {{{"id", "1"}}}}}},
        {"no operation", 4000, {{"cls", "F"}}},
        {"a name longer than a category's", 4000, {{"op", 3}, {"cls", "A"}, {"recls", std::string(800000, 'n')}}},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        EXPECT_NE(result(refusal.service, refusal.parameters), 0);
    }
    // Every refusal had to leave the stored watchlist exactly as loaded before the loop.
    EXPECT_EQ(load(), before);
}

TEST_F(WatchlistServiceTest, GuestsAndUnknownTokensGetNothingAndChangeNothing) {
    for (const char* token : {"LMVJP_CHMIE", "nobody"}) {
        // Neither token resolves to an account, so the load comes back as an empty object.
        EXPECT_EQ(load(token), Json::object());
        EXPECT_NE(result(4200, {{"cls", "."}, {"ids", {{"1"}}}}, token), 0);
    }
    // No refused change may reach the save callback.
    EXPECT_TRUE(stored_.empty());
}

TEST_F(WatchlistServiceTest, TwoLoginsShareOneWatchlistAndAFailedStoreIsARefusal) {
    ASSERT_EQ(result(4200, {{"cls", "."}, {"ids", {{"1"}}}}, "token-a"), 0);
    EXPECT_EQ(load("token-a2")["."], "1");
    // Account 2 has nothing stored, yet its "." still reads as an empty string.
    EXPECT_EQ(load("token-b")["."], "");
    failSaves_ = true;
    EXPECT_NE(result(4200, {{"cls", "."}, {"ids", {{"1399001"}}}}, "token-a"), 0);
    // The failed save refused the change, so account 1 still shows only 1.
    EXPECT_EQ(load("token-a")["."], "1");
}

TEST(WatchlistStorageTest, AStoredWatchlistOutlivesTheServer) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    auto folder = std::filesystem::path(root ? root : "/tmp/zt-server-tests") / "watchlist-state";
    // Starts from an empty folder, so nothing from an earlier run can satisfy the load checks.
    std::filesystem::remove_all(folder);
    auto member = [](const std::string& token) -> std::optional<int64_t> { return token == "t" ? std::optional<int64_t>(7) : std::nullopt; };
    {
        StateStore store(folder);
        auto storage = makeWatchlistStorage(store, member);
        // A fresh store has nothing for account 7.
        EXPECT_FALSE(storage.load(7));
        ASSERT_TRUE(storage.save(7, "first", {}));
        // A second save replaces the first, so the reopened store must show "second".
        ASSERT_TRUE(storage.save(7, "second", {}));
    }
    // One database for what users write: the watchlist sits beside the accounts.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
              std::count_if(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator(),
                            [](const auto& entry) { return entry.path().filename().string().starts_with("state.sqlite"); }));
    StateStore reopenedStore(folder);
    auto reopened = makeWatchlistStorage(reopenedStore, member);
    // The value survives the first store's destruction and is read back through a new `StateStore`
    // on the same folder.
    EXPECT_EQ(reopened.load(7), std::optional<std::string>("second"));
    EXPECT_EQ(reopened.accountForToken("t"), std::optional<int64_t>(7));
}

}  // namespace
}  // namespace zt::server
