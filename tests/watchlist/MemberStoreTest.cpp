// The watchlist store of a member against the local quote server: what goes out, what the store
// holds after each accepted change, refusals, and a fresh load equal to the store.

#include "watchlist/OptionalStockManager.h"

#include "NetTestSupport.h"
#include "SecretMask.h"
#include "market/Security.h"
#include "WatchlistTestSupport.h"

#include "account/UserAccountManager.h"
#include "foundation/Json.h"

#include <set>

namespace zt {
namespace {

using test::answer;
using test::ids;
using test::stock;

UserModelPtr member(const std::string& token) {
    auto account = std::make_shared<UserModel>();
    account->setToken(token);
    account->setAccountType(1);
    account->setUserName("member");
    account->setAccountId(7);
    return account;
}

class MemberStoreTest : public test::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        test::seedSecuritiesTable();
        storeLocalServer();
        server().setAccountOfToken([](const std::string& token) -> std::optional<int64_t> {
            if (token == "device-a" || token == "device-b") return 7;
            return std::nullopt;
        });
        UserAccountManager::sharedUserAccountManager().login(member("device-a"));
        for (const auto& security : server().market().securities())
            if (security.kind == server::SecurityKind::Stock && stocks_.size() < 3) stocks_.push_back(security.id);
        ASSERT_EQ(stocks_.size(), 3u);
    }
    std::vector<std::uint32_t> stocks_;  // three stocks of the server's market
    std::string idText(int i) const { return std::to_string(stocks_[i]); }
    void TearDown() override {
        UserAccountManager::sharedUserAccountManager().logout();
        NetTest::TearDown();
    }
    // The JSON of the last request to `service`.
    Value lastSent(int service) {
        Value sent;
        for (const auto& entry : server().journal().entries())
            if (entry.service == service) sent = *parseJson(entry.body);
        return sent;
    }
    // A store of its own (loaded for the current account), waited for.
    std::unique_ptr<OptionalStockManager> loadedStore() {
        auto store = std::make_unique<OptionalStockManager>();
        test::waitFor([&] { return !store->viewModel()->optionalStockTypes().empty(); });
        return store;
    }
    // Every category with its entries as the server writes them: "id", and "id#vol#cost" in 持仓.
    static std::vector<std::pair<std::string, std::vector<std::string>>> snapshot(const OptionalStockManager& store) {
        std::vector<std::pair<std::string, std::vector<std::string>>> result;
        for (const auto& [name, list] : store.viewModel()->optionalStockTypes().entries()) {
            std::vector<std::string> entries;
            for (const auto& r : list) {
                char cost[32];
                std::snprintf(cost, sizeof cost, "%g", r->chiCangCostPrice());
                entries.push_back(std::to_string(r->goodsId()) + (name == "持仓" ? "#" + std::to_string(r->vol()) + "#" + cost : ""));
            }
            result.emplace_back(name, entries);
        }
        return result;
    }
    static std::map<std::string, std::vector<std::uint32_t>> contents(const OptionalStockManager& store) {
        std::map<std::string, std::vector<std::uint32_t>> result;
        for (const auto& [name, list] : store.viewModel()->optionalStockTypes().entries()) result[name] = ids(list);
        return result;
    }
};

TEST_F(MemberStoreTest, ChangesGoOutAsTheServerReadsThemAndAFreshLoadEqualsTheStore) {
    test::NotificationLog refreshes("OptionalViewReFresh");
    auto store = loadedStore();
    EXPECT_EQ(refreshes.notifications.size(), 1u);
    EXPECT_EQ(store->getAllOptionalStockTypes(), (std::vector<std::string>{"所有自选", "持仓"}));

    EXPECT_EQ(answer(store->addOptionalStocks({stock(stocks_[0]), stock(stocks_[1]), stock(stocks_[0])}, "所有自选")), "添加自选成功");
    EXPECT_EQ(lastSent(4200)["ids"], Value::array({Value::array({idText(0)}), Value::array({idText(1)})}));
    EXPECT_EQ(lastSent(4200)["cls"], ".");
    EXPECT_EQ(answer(store->alterOptionalStockType("科技", 1, std::nullopt)), "分类添加成功");
    // The journal keeps the token masked, as it keeps every secret.
    EXPECT_EQ(lastSent(4000), Value::parse(R"({"op":1,"cls":"科技","recls":"","token":")" + server::maskedSecret("device-a") + "\"}"));
    EXPECT_EQ(answer(store->addOptionalStock(stock(stocks_[2]), "科技")), "已添加到\"科技\"分类中");
    EXPECT_EQ(answer(store->addOptionalStock(stock(stocks_[0], 1000, 12.5f), "持仓")), "已添加到\"持仓\"分类中");
    EXPECT_EQ(lastSent(4200)["ids"], Value::array({Value::array({idText(0), "1000#12.500000"})}));
    EXPECT_EQ(answer(store->alterChiCangStocks({stock(stocks_[0], 100, 1234.56f)})), "修改成功");
    EXPECT_EQ(lastSent(4400)["ids"], Value::array({Value::array({idText(0), "100#1234.560000"})}));
    EXPECT_EQ(answer(store->reorderOptionalStock({stock(stocks_[2])}, "所有自选")), "修改成功");
    EXPECT_EQ(lastSent(4500)["sort"], Value::array({Value{{"id", idText(2)}, {"to", 0}}}));
    EXPECT_EQ(answer(store->deleteOptionalStocks({stock(stocks_[0]), stock(stocks_[1])}, "所有自选")), "已从自选中删除");
    EXPECT_EQ(lastSent(4300)["ids"], idText(0) + ";" + idText(1) + ";");

    const std::map<std::string, std::vector<std::uint32_t>> expected{{"所有自选", {stocks_[2]}}, {"持仓", {}}, {"科技", {stocks_[2]}}};
    EXPECT_EQ(contents(*store), expected);
    EXPECT_EQ(contents(*loadedStore()), expected);
    EXPECT_EQ(store->getAllOptionalStockTypes(), (std::vector<std::string>{"所有自选", "持仓", "科技"}));
}

TEST_F(MemberStoreTest, AStaleStoreIsRefusedAndReloadsToTheOther) {
    auto a = loadedStore();
    ASSERT_EQ(answer(a->alterOptionalStockType("科技", 1, std::nullopt)), "分类添加成功");
    auto b = loadedStore();  // the second device of the same member
    ASSERT_EQ(answer(a->alterOptionalStockType("科技", 2, std::nullopt)), "分类删除成功");
    bool failed = false;
    EXPECT_EQ(answer(b->addOptionalStock(stock(stocks_[0]), "科技"), &failed), "添加自选失败");
    EXPECT_TRUE(failed);
    EXPECT_EQ(answer(b->alterOptionalStockType("科技", 3, std::string("银行")), &failed), "分类修改失败");
    ASSERT_TRUE(test::waitFor([&] { return !b->viewModel()->hasRequestsInFlight(); }));
    EXPECT_EQ(contents(*b).count("科技"), 0u) << "a refused change loads what the server holds";
    EXPECT_EQ(contents(*b), contents(*a));
    EXPECT_EQ(contents(*loadedStore()), contents(*a));
}

TEST_F(MemberStoreTest, TwoDevicesAddingAtSixKeepSeven) {
    auto a = loadedStore();
    for (const char* name : {"A", "B", "C", "D"}) ASSERT_EQ(answer(a->alterOptionalStockType(name, 1, std::nullopt)), "分类添加成功");
    auto b = loadedStore();
    std::optional<std::string> first, second;
    a->alterOptionalStockType("E", 1, std::nullopt).subscribe([&](const std::string& t) { first = t; }, [&](const Error& e) { first = e.message(); });
    b->alterOptionalStockType("F", 1, std::nullopt).subscribe([&](const std::string& t) { second = t; }, [&](const Error& e) { second = e.message(); });
    ASSERT_TRUE(test::waitFor([&] { return first && second; }));
    const std::multiset<std::string> answers{*first, *second};
    EXPECT_EQ(answers, (std::multiset<std::string>{"分类添加成功", "分类修改失败"}));
    EXPECT_EQ(loadedStore()->getAllOptionalStockTypes().size(), 7u);
}

TEST_F(MemberStoreTest, AChangeAcceptedWhileTheClientLeftShowsInTheNextLoad) {
    auto store = loadedStore();
    server::Fault slow;
    slow.delay = std::chrono::milliseconds(300);
    server().faults().set(4200, slow);
    auto subscription = store->addOptionalStock(stock(stocks_[1])).subscribe([](const std::string&) {});
    // Gone once the server has the request, before its answer.
    ASSERT_TRUE(test::waitFor([&] { return !lastSent(4200).is_null(); }));
    subscription->dispose();
    store.reset();
    server().faults().clear(4200);
    auto reloaded = loadedStore();
    test::waitFor([&] { return !ids(reloaded->getOptionalStocksByTypeName("所有自选")).empty(); });
    EXPECT_EQ(ids(reloaded->getOptionalStocksByTypeName("所有自选")), std::vector<std::uint32_t>{stocks_[1]});
}

TEST_F(MemberStoreTest, RefusalsAndValidationAnswerTheirTexts) {
    auto store = loadedStore();
    const struct {
        const char* name;
        int operation;
        std::optional<std::string> newName;
        const char* text;
    } cases[] = {
        {"", 1, std::nullopt, "分类名不能为空"},        {"", 2, std::nullopt, "分类名不能为空"},
        {"A", 3, std::string(), "分类名不能为空"},      {"持仓", 1, std::nullopt, "分类已经存在"},
        {"A", 3, std::string("所有自选"), "分类已经存在"}, {".", 1, std::nullopt, "分类已经存在"},
        {"不存在", 2, std::nullopt, "分类修改失败"},
    };
    for (const auto& c : cases) {
        bool failed = false;
        EXPECT_EQ(answer(store->alterOptionalStockType(c.name, c.operation, c.newName), &failed), c.text) << c.name;
        EXPECT_TRUE(failed);
    }
    // A change reply that is no result object is a refusal. The server made the change, though:
    // once the store is quiet (the load that follows such a reply answered), it shows the stock.
    server::Fault fault;
    fault.nonJsonText = true;
    server().faults().set(4200, fault);
    EXPECT_EQ(answer(store->addOptionalStock(stock(stocks_[0]))), "添加自选失败");
    ASSERT_TRUE(test::waitFor([&] { return !store->viewModel()->hasRequestsInFlight(); }));
    EXPECT_EQ(ids(store->getOptionalStocksByTypeName("所有自选")), std::vector<std::uint32_t>{stocks_[0]});
}

TEST_F(MemberStoreTest, AReplyForThePreviousAccountLeavesTheNextOneAlone) {
    auto store = loadedStore();
    server::Fault slow;
    slow.delay = std::chrono::milliseconds(300);
    server().faults().set(4200, slow);
    std::optional<std::string> text;
    store->addOptionalStock(stock(stocks_[0])).subscribe([&](const std::string& t) { text = t; });
    // Out before the account changes (a change still waiting its turn then is refused unsent),
    // and its reply held back until after.
    ASSERT_TRUE(test::waitFor([&] { return !lastSent(4200).is_null(); }));
    UserAccountManager::sharedUserAccountManager().logout();
    test::waitFor([&] { return text.has_value(); });
    EXPECT_EQ(text, std::optional<std::string>("添加自选成功"));
    EXPECT_EQ(ids(store->getOptionalStocksByTypeName("所有自选")), (std::vector<std::uint32_t>{1, 1399001}));
}

// Replies that cross: the user's changes go out while a reply of the store is held back with the
// server's delay switch. However the replies come back, the store must end equal to a fresh load,
// with each change made once.
TEST_F(MemberStoreTest, RepliesThatCrossLeaveTheStoreEqualToAFreshLoad) {
    using Step = std::function<Signal<std::string>(OptionalStockManager&)>;
    const std::string s0 = idText(0), s1 = idText(1);
    auto add = [this](int i, std::string type, std::int64_t vol = 0, float cost = 0) -> Step {
        return [this, i, type, vol, cost](OptionalStockManager& store) { return store.addOptionalStock(stock(stocks_[i], vol, cost), type); };
    };
    auto remove = [this](int i, std::string type) -> Step {
        return [this, i, type](OptionalStockManager& store) { return store.deleteOptionalStock(stock(stocks_[i]), type); };
    };
    auto category = [](std::string name, int operation, std::optional<std::string> newName = std::nullopt) -> Step {
        return [name, operation, newName](OptionalStockManager& store) { return store.alterOptionalStockType(name, operation, newName); };
    };
    auto holdings = [this](int i, std::int64_t vol, float cost) -> Step {
        return [this, i, vol, cost](OptionalStockManager& store) { return store.alterChiCangStocks({stock(stocks_[i], vol, cost)}); };
    };
    Step load = [](OptionalStockManager& store) {
        store.loadOptionalStocks();
        return Signal<std::string>::empty();
    };
    using Snapshot = std::vector<std::pair<std::string, std::vector<std::string>>>;
    const struct {
        const char* what;
        std::vector<Step> before;  // answered one by one
        int held;                  // the service whose replies come late
        std::vector<Step> crossing;  // asked for at once, while the replies are held
        Snapshot expected;
        std::size_t sent;          // requests of the held service that went out
    } cases[] = {
        {"a load in flight, then an add", {add(0, "所有自选")}, 4600, {load, add(1, "所有自选")},
         {{"所有自选", {s0, s1}}, {"持仓", {}}}, 1},
        {"an add, then a rename of its category", {category("科技", 1)}, 4200, {add(0, "科技"), category("科技", 3, "银行")},
         {{"所有自选", {s0}}, {"持仓", {}}, {"银行", {s0}}}, 1},
        {"an add, then a delete of its category", {category("科技", 1)}, 4200, {add(0, "科技"), category("科技", 2)},
         {{"所有自选", {s0}}, {"持仓", {}}}, 1},
        {"two adds of one stock", {category("科技", 1)}, 4200, {add(0, "科技"), add(0, "科技")},
         {{"所有自选", {s0}}, {"持仓", {}}, {"科技", {s0}}}, 1},
        {"a delete after duplicate adds", {category("科技", 1)}, 4200, {add(0, "科技"), add(0, "科技"), remove(0, "科技")},
         {{"所有自选", {s0}}, {"持仓", {}}, {"科技", {}}}, 1},
        {"two holdings changes of one stock", {add(0, "持仓", 1000, 12.5f)}, 4400, {holdings(0, 1000, 20), holdings(0, 2000, 20)},
         {{"所有自选", {s0}}, {"持仓", {s0 + "#2000#20"}}}, 2},
    };
    int account = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A member of their own for each case.
        const std::string token = "case-" + std::to_string(++account);
        server().setAccountOfToken([token, account](const std::string& t) -> std::optional<int64_t> {
            return t == token ? std::optional<int64_t>(account) : std::nullopt;
        });
        UserAccountManager::sharedUserAccountManager().login(member(token));
        auto store = loadedStore();
        for (const auto& step : c.before) ASSERT_NE(answer(step(*store)), "<none>");
        const auto sentBefore = server().journal().entriesFor(c.held).size();

        server().faults().set(c.held, server::Fault{.delay = std::chrono::milliseconds(300)});
        std::vector<bool> ended(c.crossing.size(), false);
        for (std::size_t i = 0; i < c.crossing.size(); ++i)
            c.crossing[i](*store).subscribe([](const std::string&) {}, [&ended, i](const Error&) { ended[i] = true; },
                                            [&ended, i] { ended[i] = true; });
        ASSERT_TRUE(test::waitFor([&] { return std::all_of(ended.begin(), ended.end(), [](bool e) { return e; }); }));
        // A load's step ends as soon as it is asked for: its held reply is let in before the
        // comparison, so that a stale load that lands last is seen.
        if (c.held == 4600) test::waitFor([] { return false; }, std::chrono::seconds(1));
        server().faults().clear(c.held);
        EXPECT_EQ(server().journal().entriesFor(c.held).size() - sentBefore, c.sent);

        auto fresh = loadedStore();
        EXPECT_TRUE(test::waitFor([&] { return snapshot(*store) == snapshot(*fresh); }))
            << "the store and a fresh load differ";
        EXPECT_EQ(snapshot(*fresh), c.expected);
    }
}

}  // namespace
}  // namespace zt
