/*
 * Exercises StandardUserDefaultsManager over a real Preferences file. Each test writes to its own
 * JSON file, named after the running test, and deletes any leftover first. It then builds a
 * Preferences over that file and the store on top, sharing one TestAccounts instance. The Wi-Fi
 * check is routed to the fixture's wifi flag, so a test can switch networks between two reads.
 * Persistence is checked by opening a second Preferences over the same file, as the next launch
 * would.
 */
#include "services/StandardUserDefaultsManager.h"

#include "TestDirs.h"
#include "account/UserAccountManager.h"
#include "foundation/Preferences.h"
#include "services/StringUtility.h"
#include "services/WifiStatus.h"

#include <gtest/gtest.h>

#include <thread>

namespace zt {
namespace {

// Lets tests switch the logged-in member directly. loginAs fixes the account type and user name
// and varies only the id and token. This separates "same member, new token" from "another member".
class TestAccounts : public UserAccountManager {
public:
    using UserAccountManager::setAccount;
    void loginAs(std::int64_t accountId, std::string token) {
        auto member = std::make_shared<UserModel>();
        member->setAccountType(1);
        member->setUserName("13812345678");
        member->setAccountId(accountId);
        member->setToken(std::move(token));
        setAccount(member);
    }
};

class PreferencesStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the file after the current test keeps tests from sharing state. Removing it
        // clears leftovers from an earlier run, so every test starts with no stored keys.
        path = test::scratchPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json");
        std::filesystem::remove(path);
        prefs = std::make_unique<Preferences>(path);
        // The store keeps a raw Preferences pointer, so prefs must outlive it. This holds because
        // store is declared after prefs and is destroyed first.
        store = std::make_unique<StandardUserDefaultsManager>(prefs.get(), accounts);
        // The lambda reads wifi on every call, not once. Flipping the flag between two
        // getDataUpdateTimeInterval calls therefore changes the answer.
        setIsWifiProvider([this] { return wifi; });
    }
    // The provider captures this, so it is cleared before the fixture goes away and later tests
    // cannot reach a destroyed fixture.
    void TearDown() override { setIsWifiProvider({}); }

    // A second store over the same file, as the next run of the application sees it.
    std::unique_ptr<StandardUserDefaultsManager> reopened() {
        // Builds a fresh Preferences that reads the file as it is now, so it sees only what store
        // has already written to disk.
        prefs2 = std::make_unique<Preferences>(path);
        return std::make_unique<StandardUserDefaultsManager>(prefs2.get(), accounts);
    }

    std::filesystem::path path;
    TestAccounts accounts;
    bool wifi = true;
    std::unique_ptr<Preferences> prefs, prefs2;
    std::unique_ptr<StandardUserDefaultsManager> store;
};

// Builds a ValueArray of ints in the given order, for id lists.
ValueArray ids(std::initializer_list<int> list) {
    ValueArray out;
    for (int id : list) out.push_back(id);
    return out;
}

// An empty file yields empty optionals and isFirst reads as true. The default settings are wifi 12
// and noWifi 30.
TEST_F(PreferencesStoreTest, DefaultsWhenNothingIsStored) {
    EXPECT_FALSE(store->getBrowerServer());
    EXPECT_FALSE(store->getLastLBServer());
    EXPECT_FALSE(store->getLoginAccount());
    EXPECT_FALSE(store->getViewedGoodsIds());
    EXPECT_FALSE(store->getViewedNews());
    EXPECT_FALSE(store->getLocalPushMessages());
    EXPECT_FALSE(store->getLocalPushMessagesForUser());
    EXPECT_FALSE(store->getLocalOptionalStocks());
    EXPECT_FALSE(store->getPlayNumbers());
    EXPECT_FALSE(store->getPlayDic());
    EXPECT_FALSE(store->getMaxRecordId("1001"));
    EXPECT_TRUE(store->getIsAppFirstLoaded());
    EXPECT_TRUE(store->getPraisedGroupIds().empty());
    EXPECT_EQ(store->getDataUpdateTimeSettings(), (Value{{"wifi", 12}, {"noWifi", 30}}));
    wifi = true;
    // With nothing stored, the interval is 30 on both networks, even though the default settings
    // report 12 for wifi.
    EXPECT_EQ(store->getDataUpdateTimeInterval(), 30);
    wifi = false;
    EXPECT_EQ(store->getDataUpdateTimeInterval(), 30);
    EXPECT_FALSE(prefs->contains("updateTimeInterval"));  // reading the settings writes nothing
}

// With no Preferences, every write reports false and reads fall back to defaults instead of
// failing.
TEST_F(PreferencesStoreTest, WithoutPreferencesGettersAnswerDefaultsAndNothingIsWritten) {
    StandardUserDefaultsManager none(nullptr, accounts);
    EXPECT_FALSE(none.setUserData(Value(1), "isFirst"));
    EXPECT_FALSE(none.setUserData({{"isFirst", Value(1)}, {"bs", std::nullopt}}));
    EXPECT_EQ(none.getDataUpdateTimeInterval(), 30);
    EXPECT_TRUE(none.getIsAppFirstLoaded());
    EXPECT_TRUE(none.getPraisedGroupIds().empty());
    EXPECT_EQ(none.getMaxRecordId("7"), Value("0"));
    EXPECT_EQ(none.getDataUpdateTimeSettings(), (Value{{"wifi", 12}, {"noWifi", 30}}));
    EXPECT_FALSE(none.getBrowerServer());
    none.setViewedGoodsIds(ids({1}));  // does nothing, fails nothing
}

TEST_F(PreferencesStoreTest, KeysAndTypesPersistAcrossANewStore) {
    Value bs{{"ip", "127.0.0.1"}, {"port", 8090}};
    Value lb{{"host", "lb.example"}, {"port", 8080}};
    // The map overload writes several keys in one call and reports success once.
    EXPECT_TRUE(store->setUserData({{"bs", bs}, {"lastLBServer", lb}}));  // several keys, one write
    EXPECT_TRUE(store->setUserData(false, "isFirst"));
    EXPECT_TRUE(store->setUserData(Value("{\"userName\":\"a\"}"), "account"));
    EXPECT_TRUE(store->setUserData(Value(ids({600000, 1})), "localOptionalStocks"));
    EXPECT_TRUE(store->setUserData(Value(3), "PlayOrvantisNumber"));
    EXPECT_TRUE(store->setUserData(Value{{"win", 2}}, "kOrvantis"));
    // A max record id is stored under its own id as the key, so getMaxRecordId("1001") reads key
    // "1001".
    EXPECT_TRUE(store->setUserData(Value(88), "1001"));
    store->setViewedGoodsIds(ids({5, 4}));
    store->setViewedNews(ValueArray{"article-1"});
    store->setPushMessages(ValueArray{Value{{"id", 1}}}, false);

    auto again = reopened();
    EXPECT_EQ(again->getBrowerServer(), bs);
    EXPECT_EQ(again->getLastLBServer(), lb);
    EXPECT_FALSE(again->getIsAppFirstLoaded());
    EXPECT_EQ(again->getLoginAccount(), "{\"userName\":\"a\"}");
    EXPECT_EQ(again->getLocalOptionalStocks(), Value(ids({600000, 1})));
    EXPECT_EQ(again->getPlayNumbers(), Value(3));
    EXPECT_EQ(again->getPlayDic(), (Value{{"win", 2}}));
    EXPECT_EQ(again->getMaxRecordId("1001"), Value(88));
    EXPECT_EQ(again->getViewedGoodsIds(), Value(ids({5, 4})));
    // Viewed news is stored as MD5 digests, not raw text. isNewsViewed digests its argument before
    // looking it up.
    EXPECT_EQ(again->getViewedNews(), Value(ValueArray{MD5("article-1")}));
    EXPECT_TRUE(again->isNewsViewed("article-1"));
    EXPECT_EQ(again->getLocalPushMessagesForUser(), Value(ValueArray{Value{{"id", 1}}}));

    // No value removes the key, on disk too.
    EXPECT_TRUE(store->setUserData(std::nullopt, "bs"));
    EXPECT_FALSE(reopened()->getBrowerServer());
    // In one call, a nullopt entry removes its key while the other entry is written.
    EXPECT_TRUE(store->setUserData({{"lastLBServer", std::nullopt}, {"isFirst", Value(true)}}));
    EXPECT_FALSE(reopened()->getLastLBServer());
    EXPECT_TRUE(reopened()->getIsAppFirstLoaded());
}

// A missing wifi value takes the noWifi value, and a missing noWifi is 30. Doubles become
// integers. Text is read for its leading integer after skipping spaces, so " 6s" gives 6 and
// "often" gives 0. The settings getter returns what was stored, unchanged.
TEST_F(PreferencesStoreTest, RefreshIntervalFollowsTheNetworkAndTheStoredSettings) {
    struct Case {
        Value stored;
        long onWifi, onMobile;
    } cases[] = {
        {Value{{"noWifi", 6}}, 6, 6},
        {Value{{"wifi", 12}, {"noWifi", 30}}, 12, 30},
        {Value{{"wifi", 32767}}, 32767, 30},
        {Value{{"wifi", 6.0}, {"noWifi", 12.0}}, 6, 12},
        // Stored as text, the interval is its integer value; junk is 0.
        {Value{{"wifi", "12"}, {"noWifi", "30"}}, 12, 30},
        {Value{{"wifi", "often"}, {"noWifi", " 6s"}}, 0, 6},
        {Value::object(), 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // Each case overwrites the whole key, so nothing from an earlier case carries over.
        store->setUserData(c.stored, "updateTimeInterval");
        wifi = true;
        EXPECT_EQ(store->getDataUpdateTimeInterval(), c.onWifi);
        wifi = false;
        EXPECT_EQ(store->getDataUpdateTimeInterval(), c.onMobile);
        EXPECT_EQ(store->getDataUpdateTimeSettings(), c.stored);
    }
}

TEST_F(PreferencesStoreTest, ViewedGoodsHistoryMergesNewestFirstUpToTwenty) {
    // Passing nullopt writes nothing; the history stays absent.
    store->setViewedGoodsIds(std::nullopt);
    EXPECT_FALSE(store->getViewedGoodsIds());

    store->setUserData(Value(ids({5, 4, 3})), "historyGoodsIds");
    store->setViewedGoodsIds(ids({4, 9}));
    // New ids come first, then the old history minus any id already in the new list. For example,
    // [5,4,3] merged with [4,9] gives [4,9,5,3].
    EXPECT_EQ(store->getViewedGoodsIds(), Value(ids({4, 9, 5, 3})));

    // Repeats in the given list stay; the old history fills up to 20.
    ValueArray many;
    for (int i = 100; i < 118; ++i) many.push_back(i);
    many.push_back(100);
    // The 19 new entries, including the repeated 100, are kept as given. Only one old entry (4)
    // fits before the cap of 20.
    store->setViewedGoodsIds(many);
    auto merged = store->getViewedGoodsIds()->get<ValueArray>();
    ASSERT_EQ(merged.size(), 20u);
    EXPECT_EQ(merged[18], Value(100));
    EXPECT_EQ(merged[19], Value(4));

    ValueArray twentyFive;
    for (int i = 0; i < 25; ++i) twentyFive.push_back(1000 + i);
    store->setViewedGoodsIds(twentyFive);
    // The cap limits only the appended old history. A new list of 25 is kept whole and replaces
    // everything.
    EXPECT_EQ(store->getViewedGoodsIds(), Value(twentyFive));
}

TEST_F(PreferencesStoreTest, ViewedNewsKeepsTheHundredNewestDigests) {
    // 150 single-digest writes. Only the 100 newest remain, newest first, so news-0 through
    // news-49 are forgotten.
    for (int i = 0; i < 150; ++i) store->setViewedNews(ValueArray{"news-" + std::to_string(i)});
    auto news = store->getViewedNews()->get<ValueArray>();
    ASSERT_EQ(news.size(), 100u);
    EXPECT_EQ(news.front(), Value(MD5("news-149")));
    for (int i = 0; i < 150; ++i) EXPECT_EQ(store->isNewsViewed("news-" + std::to_string(i)), i >= 50) << i;
    EXPECT_FALSE(store->isNewsViewed(""));

    // news-60 is still within the 100, so it moves to the front without growing the list.
    store->setViewedNews(ValueArray{"news-60"});  // seen again: moves to the front, no duplicate
    news = store->getViewedNews()->get<ValueArray>();
    EXPECT_EQ(news.size(), 100u);
    EXPECT_EQ(news.front(), Value(MD5("news-60")));
}

TEST_F(PreferencesStoreTest, PushMessagesKeepTheOtherListAndFollowTheLogin) {
    // Writing nullopt to the member list still leaves the guest list in place. The stored object
    // then holds both lists, with the member list empty.
    store->setPushMessages(ValueArray{"g1"}, false);
    store->setPushMessages(std::nullopt, true);
    EXPECT_EQ(store->getLocalPushMessages(), (Value{{"memberPushMessages", ValueArray{}}, {"guestPushMessages", ValueArray{"g1"}}}));
    EXPECT_EQ(store->getLocalPushMessagesForUser(), Value(ValueArray{"g1"}));
    // Once someone logs in, the per-user getter switches to the member list, which is empty here.
    accounts.loginAs(42, "token-a");
    EXPECT_EQ(store->getLocalPushMessagesForUser(), Value(ValueArray{}));
}

TEST_F(PreferencesStoreTest, PraisedPortfoliosBelongToTheAccountNotItsToken) {
    store->setPraiseGroupIds(std::nullopt);
    // Merges put new ids first and skip duplicates: [1,2] then [3,2] gives [3,2,1].
    store->setPraiseGroupIds(ids({1, 2}));
    store->setPraiseGroupIds(ids({3, 2}));
    EXPECT_EQ(Value(store->getPraisedGroupIds()), Value(ids({3, 2, 1})));  // guest list

    accounts.loginAs(42, "token-a");
    EXPECT_TRUE(store->getPraisedGroupIds().empty());
    store->setPraiseGroupIds(ids({7}));

    accounts.loginAs(43, "token-b");  // another member
    EXPECT_TRUE(store->getPraisedGroupIds().empty());

    // Lists are keyed by account id, so a renewed token for member 42 still finds [7], while
    // member 43 sees none.
    accounts.loginAs(42, "token-renewed");  // the same member with a renewed token
    EXPECT_EQ(Value(store->getPraisedGroupIds()), Value(ids({7})));

    accounts.setAccount(nullptr);  // logout: back to the guest's list
    EXPECT_EQ(Value(store->getPraisedGroupIds()), Value(ids({3, 2, 1})));

    // No token is written to the preferences file.
    auto dump = prefs->dictionary().dump();
    EXPECT_EQ(dump.find("token-a"), std::string::npos);
    EXPECT_EQ(dump.find(kGuestToken), std::string::npos);
}

TEST_F(PreferencesStoreTest, ConcurrentMergesLoseNoEntry) {
    constexpr int kThreads = 4, kEach = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            // Ids t*1000+i are distinct across all threads. 80 entries at the end means no
            // concurrent merge overwrote another's result.
            for (int i = 0; i < kEach; ++i) store->setPraiseGroupIds(ids({t * 1000 + i}));
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(store->getPraisedGroupIds().size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace zt
