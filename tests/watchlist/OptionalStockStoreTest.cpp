// The watchlist store for a guest (the list kept in the preferences), its answer texts, and the
// reading and writing of the watchlist services' texts.

#include "watchlist/OptionalStockManager.h"
#include "watchlist/OptionalStockReplies.h"

#include "WatchlistTestSupport.h"

#include "foundation/AppDirectories.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "services/GoodsTableDBHelper.h"
#include "ui/StandardUserDefaultsManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace zt {
namespace {

using test::answer;
using test::ids;
using test::stock;

// Each test seeds the securities table and starts from fresh preferences, so a guest store reads
// only what the case itself writes under "localOptionalStocks".
class GuestStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::seedSecuritiesTable();
        test::freshPreferences();
    }
    // A default Value stands for "nothing stored": after it, stored() has no value, which the
    // check after the cases relies on.
    void store(const Value& value) { defaults().setUserData(value, "localOptionalStocks"); }
    static StandardUserDefaultsManager& defaults() { return StandardUserDefaultsManager::sharedStandardUserDefaultsManager(); }
    std::optional<Value> stored() { return defaults().getLocalOptionalStocks(); }
};

// Stored ids keep their stored order, and entries that are unknown to the table or are not plain
// ids are dropped. The two defaults appear only when nothing is stored or no stored id survives;
// an explicitly empty array stays empty. Any category name gives the same list, and a guest has
// the one category.
TEST_F(GuestStoreTest, LoadsTheStoredIdsOrTheTwoDefaults) {
    const struct {
        const char* what;
        std::optional<Value> stored;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"nothing stored", std::nullopt, {1, 1399001}},
        {"ids the table lacks", Value::array({999, 888}), {1, 1399001}},
        {"stored ids in order, unknown ones skipped", Value::array({1000001, 777, 600000}), {1000001, 600000}},
        {"junk among the ids", Value::array({"600000", -1, 1.5, 4294967297LL, 1000001}), {1000001}},
        {"an emptied list stays empty", Value::array(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.stored.value_or(Value()));
        // A new manager for each case, so it reads what this case stored.
        OptionalStockManager manager;
        EXPECT_EQ(ids(manager.getOptionalStocksByTypeName("any name")), c.expected);
        EXPECT_EQ(manager.getAllOptionalStockTypes(), std::vector<std::string>{"所有自选"});
    }
    store(Value());
    OptionalStockManager manager;
    EXPECT_FALSE(stored().has_value()) << "the defaults are not written back";
    EXPECT_EQ(manager.getOptionalStocksByTypeName("所有自选")->front()->goodsName(), std::optional<std::string>("上证指数"));
}

// Ids already present, or repeated in one call, are kept once. With [600000] stored, adding
// 1000001, then 1, 1 and 600000, gives [600000, 1000001, 1]. Deleting an absent id (42) still
// answers the deleted text. A category other than the default only changes the wording of the
// answer, not what is stored.
TEST_F(GuestStoreTest, AddsAndDeletesWithTheAnswerTextsAndKeepsTheIds) {
    store(Value::array({600000}));
    OptionalStockManager manager;
    EXPECT_EQ(answer(manager.addOptionalStock(stock(1000001))), "添加自选成功");
    EXPECT_EQ(answer(manager.addOptionalStocks({stock(1), stock(1), stock(600000)}, "科技")), "已添加到\"科技\"分类中");
    EXPECT_EQ(*stored(), Value::array({600000, 1000001, 1}));
    EXPECT_TRUE(manager.isExistInAllOptionalStocks(stock(1), "whatever"));
    EXPECT_EQ(answer(manager.deleteOptionalStock(stock(42))), "已从自选中删除");
    EXPECT_EQ(answer(manager.deleteOptionalStocks({stock(600000)}, "科技")), "已从\"科技\"分类中删除");
    EXPECT_EQ(*stored(), Value::array({1000001, 1}));
    OptionalStockManager reloaded;
    EXPECT_EQ(ids(reloaded.getOptionalStocksByTypeName("所有自选")), (std::vector<std::uint32_t>{1000001, 1}));
}

// A child process loops adds and deletes on the shared manager and is killed mid-loop. Whatever
// write the kill interrupts, the list read back must be one of the two whole lists, never missing
// or cut.
TEST_F(GuestStoreTest, AKillWhileTheListIsWrittenLeavesTheOldOrTheNewList) {
    const Value shorter = Value::array({600000}), longer = Value::array({600000, 600036});
    store(shorter);
    OptionalStockManager::sharedOptionalStockManager().loadOptionalStocks();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Adds and deletes as a guest until killed: every write is the shorter or the longer list.
        auto& manager = OptionalStockManager::sharedOptionalStockManager();
        for (;;) {
            manager.addOptionalStock(stock(600036)).subscribe([](const std::string&) {});
            manager.deleteOptionalStock(stock(600036)).subscribe([](const std::string&) {});
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Reopened so that stored() reads what the killed child left behind.
    Preferences::reopenStandard();
    const auto kept = stored();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(*kept == shorter || *kept == longer) << kept->dump();
}

// For a guest, these four operations answer the hint as a value, not as an error, and leave the
// default list untouched.
TEST_F(GuestStoreTest, CategoryHoldingsAndOrderOnlyAnswerTheLoginHint) {
    OptionalStockManager manager;
    const Signal<std::string> signals[] = {
        manager.alterOptionalStockType("科技", 1, std::nullopt),
        manager.alterOptionalStockType("", 2, std::nullopt),
        manager.alterChiCangStocks({stock(1)}),
        manager.reorderOptionalStock({stock(1399001)}, "所有自选"),
    };
    for (const auto& signal : signals) {
        // Starts true, so the check passes only if answer sets it to false.
        bool failed = true;
        EXPECT_EQ(answer(signal, &failed), "登录后即可使用自选股分类功能");
        EXPECT_FALSE(failed);
    }
    EXPECT_EQ(ids(manager.getOptionalStocksByTypeName("所有自选")), (std::vector<std::uint32_t>{1, 1399001}));
}

TEST_F(GuestStoreTest, RejectedArgumentsCompleteWithoutAnAnswer) {
    OptionalStockManager manager;
    EXPECT_EQ(answer(manager.addOptionalStock(nullptr)), "<none>");
    EXPECT_EQ(answer(manager.addOptionalStock(stock(1), "")), "<none>");
    EXPECT_EQ(answer(manager.deleteOptionalStocks({}, "所有自选")), "<none>");
    EXPECT_EQ(answer(manager.alterChiCangStocks({})), "<none>");
    EXPECT_FALSE(stored().has_value());
}

// The "." key is renamed to the all category and keeps the first place, while the other keys keep
// the server's order. Entries split on ";", with "#" fields read as volume and cost. A trailing
// ";" makes no record. Anything other than a whole JSON object gives no value.
TEST(OptionalStockTexts, LoadReplyKeepsTheServerOrderAndMapsTheAllCategory) {
    auto types = readOptionalStockTypes(R"({".":"1#0#0;1399001","持仓":"600000#1000#12.5","b":"","a":"5;"})");
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 4u);
    EXPECT_EQ(types->entries()[0].first, "所有自选");
    EXPECT_EQ(types->entries()[2].first, "b");
    EXPECT_EQ(ids(*types->find("所有自选")), (std::vector<std::uint32_t>{1, 1399001}));
    const auto& holding = types->find("持仓")->front();
    EXPECT_EQ(holding->vol(), 1000);
    EXPECT_FLOAT_EQ(holding->chiCangCostPrice(), 12.5f);
    EXPECT_TRUE(types->find("b")->empty());
    EXPECT_EQ(ids(*types->find("a")), (std::vector<std::uint32_t>{5}));  // no record for the empty entry
    for (const char* junk : {"", "[]", "not json", "{\"result\":1}x"}) EXPECT_FALSE(readOptionalStockTypes(junk)) << junk;
}

// Only a JSON object with a "result" member parses; "message" may be absent.
TEST(OptionalStockTexts, OnlyAResultObjectIsAnAnswer) {
    EXPECT_EQ(readOptionalStockOperationResult(R"({"result":0,"message":"ok"})")->result, 0);
    EXPECT_EQ(readOptionalStockOperationResult(R"({"result":3})")->result, 3);
    for (const char* junk : {"", "ok", "[0]", R"({"message":"ok"})"}) EXPECT_FALSE(readOptionalStockOperationResult(junk)) << junk;
}

// The cost goes out with six decimals of the value as typed, so 1234.56f gives 1234.560000, not
// the float's binary expansion.
TEST(OptionalStockTexts, HoldingsGoOutAsTypedDecimals) {
    EXPECT_EQ(OptionalStockManagerViewModel::holdingText(1000, 12.5f), "1000#12.500000");
    EXPECT_EQ(OptionalStockManagerViewModel::holdingText(100, 1234.56f), "100#1234.560000");
    EXPECT_EQ(OptionalStockManagerViewModel::holdingText(0, 0), "0#0.000000");
}

}  // namespace
}  // namespace zt
