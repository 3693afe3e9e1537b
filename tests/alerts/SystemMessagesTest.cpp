// System messages: the request after what is held, merging a reply into the cached list, the cache
// of the newest 25 per kind, the day groups, and the reload on a login change.

#include "../services/NetTestSupport.h"

#include "account/AccountSession.h"
#include "account/UserAccountManager.h"
#include "alerts/MessageViewModel.h"
#include "signals/PropertySignals.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

namespace zt::test {
namespace {

// Freezes the local server's clock, so the set of messages it holds (ids up to 86 for members, 85
// for guests) is the same on every run.
server::ServerOptions march2() {
    return test::serverFrozenAt("2026-03-02T10:30:00");
}


// Builds a message in the stored cache's shape: newsId, title, summary, time, url.
Value record(std::int64_t id, const std::string& time, const std::string& url, const std::string& title = "缓存") {
    return Value{{"newsId", id}, {"title", title}, {"summary", "s"}, {"time", time}, {"url", url}};
}

class SystemMessagesTest : public NetTest {
protected:
    // Starts as a guest and ends as one, so a member login in one test does not carry into the
    // next.
    SystemMessagesTest() : NetTest(march2()) {}
    void SetUp() override {
        NetTest::SetUp();
        storeLocalServer();
        setCurrentAccount(UserModel::guest());
    }
    void TearDown() override {
        setCurrentAccount(UserModel::guest());
        NetTest::TearDown();
    }
    // The 7001 requests so far, "token" left out.
    std::vector<nlohmann::json> requests() {
        // Collects the journal's push-message request bodies. Unparsable bodies do not throw, and
        // the token is removed so bodies compare without the issued value.
        std::vector<nlohmann::json> bodies;
        for (auto& entry : server().journal().entriesFor(kServicePushMessages)) {
            auto body = nlohmann::json::parse(entry.body, nullptr, false);
            if (body.is_object()) body.erase("token");
            bodies.push_back(body);
        }
        return bodies;
    }
    static ValueArray cached(const char* kind) {
        auto stored = Preferences::standard().value("pushMessages");
        // An absent "pushMessages" or an absent kind both read as an empty list.
        if (!stored || !stored->contains(kind)) return {};
        return (*stored)[kind].get<ValueArray>();
    }
    // Makes a view model and waits until its first request has been answered: a reply with messages
    // until it has been applied (its lists grouped again), an empty one for a moment, as it changes
    // nothing to wait for.
    std::shared_ptr<MessageViewModel> made(bool replyHasMessages) {
        auto model = MessageViewModel::create();
        int regrouped = 0;
        // Counts regroupings to tell when a reply has been applied.
        auto grouping = observeChanges(model->messageGroupsProperty()).subscribe([&](const MessageGroups&) { ++regrouped; });
        EXPECT_TRUE(waitFor([&] { return !requests().empty() && (!replyHasMessages || regrouped > 0); }));
        // Disposed before returning, because the handler writes to a local counter that is gone
        // once this method returns.
        grouping->dispose();
        settle();
        return model;
    }
    std::string url(int id) { return server().baseUrl() + "/messages/" + std::to_string(id) + ".html"; }
    // A member as a login leaves it: with a token the server issued.
    UserModelPtr member() {
        auto& users = server().users();
        // Adds the member only once, so repeated calls within a test reuse the same account.
        if (!users.findByName("13800138000")) users.addMember("13800138000", "abc123");
        auto account = std::make_shared<UserModel>();
        account->setAccountType(2);
        account->setAccountId(users.findByName("13800138000")->id);
        account->setUserName("13800138000");
        // The token comes from the server's own user store, so requests made as this member are
        // accepted.
        account->setToken(users.issueToken(account->accountId()));
        return account;
    }
};

TEST_F(SystemMessagesTest, RequestsAfterWhatIsHeldAndCachesTheNewest25) {
    // Members' messages are even ids, one a trading day from 2026-01-01 (id 2) to 2026-03-02 (id 86);
    // guests' odd ids (1 to 85).
    ValueArray memberCache;
    // Caches the 25 member ids 50, 48, ..., 2, all dated 2025-12-01, newest first.
    for (int id = 50; id >= 2; id -= 2) memberCache.push_back(record(id, "2025-12-01 08:00:00.000", "http://cache/" + std::to_string(id)));
    struct Case {
        const char* what;
        bool isMember;
        std::optional<Value> cache;  // the stored "pushMessages"
        int from;
        size_t inMemory, groups;
        std::int64_t newestCached;
    } cases[] = {
        {"no cache: the newest", false, std::nullopt, 0, 25, 25, 85},
        {"an empty cached list asks from 1", false, Value{{"guestPushMessages", ValueArray{}}}, 1, 25, 25, 49},
        {"25 cached up to id 50", true, Value{{"memberPushMessages", memberCache}}, 51, 25 + 18, 18 + 1, 86},
    };
    // Without a cache, "from" is 0 and the newest 25 guest ids come back (85 down). An empty
    // cached list asks from 1 and gets ids 1 to 49, newest 49. A member holding up to id 50 asks
    // from 51 and gets the 18 even ids 52 to 86. That makes 43 in memory and 18 day groups plus
    // one for the cached day, with 86 newest.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        server().journal().clear();
        if (each.cache) Preferences::standard().setValue("pushMessages", *each.cache);
        else Preferences::standard().removeValue("pushMessages");
        setCurrentAccount(each.isMember ? member() : UserModel::guest());
        auto model = made(true);
        ASSERT_EQ(requests().size(), 1u);
        // "type" is the member flag as a boolean, and "size" is always 25 here.
        EXPECT_EQ(requests()[0], (nlohmann::json{{"type", each.isMember}, {"from", each.from}, {"size", 25}}));
        ASSERT_TRUE(model->localMessages());
        EXPECT_EQ(model->localMessages()->size(), each.inMemory);
        EXPECT_EQ(model->messageGroups()->size(), each.groups);
        auto stored = cached(each.isMember ? "memberPushMessages" : "guestPushMessages");
        // However many are in memory, the stored list is cut to the newest 25.
        ASSERT_EQ(stored.size(), 25u) << "the cache keeps the newest 25 only";
        EXPECT_EQ(stored.front()["newsId"], each.newestCached);
        EXPECT_EQ(model->getMaxNewsId(), each.newestCached);
        // The other kind's cache, written by earlier cases, must still hold no more than 25.
        EXPECT_TRUE(cached(each.isMember ? "guestPushMessages" : "memberPushMessages").size() <= 25u);
    }
}

TEST_F(SystemMessagesTest, AReplyReplacesTheCachedCopyOfTheSameArticle) {
    // Cached: id 1 holding the address of message 3, one without an address, one whose address is no
    // web address.
    Preferences::standard().setValue(
        "pushMessages",
        Value{{"guestPushMessages", ValueArray{record(1, "2026-01-02 09:00:00.000", url(3), "旧标题"),
                                               record(0, "2025-06-01 10:00:00.000", ""),
                                               record(0, "2025-06-01 09:00:00.000", "file:///etc/passwd")}}});
    // The cached max id is 1, so the request asks from 2. The reply's odd ids 3 to 51 include
    // message 3, whose address the cached id 1 also holds.
    auto model = made(true);
    EXPECT_EQ(requests().back()["from"], 2);
    const auto all = model->getAllMessages();
    // The cached copy sharing an address with a reply message is replaced. The two cached records
    // without a web address are both kept.
    ASSERT_EQ(all.size(), 25u + 2) << "the reply's 25 and the two without an address";
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const NewsModelPtr& m) { return m->contentUrl() == url(3); }), 1);
    auto third = std::find_if(all.begin(), all.end(), [&](const NewsModelPtr& m) { return m->contentUrl() == url(3); });
    EXPECT_EQ((*third)->title(), "系统公告 2026-01-02") << "the reply's copy stays";
    EXPECT_EQ((*third)->newsId(), 3);
    // The oldest record, whose address was not a web address, is kept with an empty address and
    // sorts last.
    EXPECT_EQ(all.back()->contentUrl(), "") << "an address that is no web address is dropped";
    for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1]->publishTime(), all[i]->publishTime()) << "newest first";
}

TEST_F(SystemMessagesTest, AnEmptyReplyChangesNothing) {
    // Cached id 121 is above anything the server holds, so the request from 122 comes back empty.
    Preferences::standard().setValue("pushMessages",
                                     Value{{"guestPushMessages", ValueArray{record(121, "2026-03-02 09:00:00.000", url(121))}}});
    auto model = made(false);
    EXPECT_EQ(requests().back()["from"], 122);
    int values = 0;
    bool completed = false;
    // A further request completes without emitting a value and leaves the list and the cache as
    // they were.
    auto subscription = model->requestMessages().subscribe([&](const Unit&) { ++values; }, [](const Error&) {}, [&] { completed = true; });
    ASSERT_TRUE(waitFor([&] { return completed; }));
    EXPECT_EQ(values, 0);
    EXPECT_EQ(model->localMessages()->size(), 1u);
    EXPECT_EQ(cached("guestPushMessages").size(), 1u);
}

TEST_F(SystemMessagesTest, ALoginSwapsToTheMembersListAndAsksForMembersMessages) {
    // Guests have one cached message (121); members have two (122 and 120) on different days.
    Preferences::standard().setValue(
        "pushMessages", Value{{"guestPushMessages", ValueArray{record(121, "2026-03-02 09:00:00.000", url(121))}},
                              {"memberPushMessages", ValueArray{record(122, "2026-03-02 09:00:00.000", url(122)),
                                                                record(120, "2026-03-01 09:00:00.000", url(120))}}});
    auto model = made(false);
    EXPECT_FALSE(model->isMember());
    ASSERT_EQ(model->localMessages()->size(), 1u);
    // Logging in switches at once to the member's cached list and its two day groups. A request of
    // type true from 123 then follows.
    setCurrentAccount(member());
    ASSERT_TRUE(waitFor([&] { return model->isMember(); }));
    ASSERT_EQ(model->localMessages()->size(), 2u) << "the member's cached list at once";
    EXPECT_EQ(model->localMessages()->front()->newsId(), 122);
    EXPECT_EQ(model->messageGroups()->size(), 2u);
    ASSERT_TRUE(waitFor([&] { return requests().size() == 2; }));
    EXPECT_EQ(requests().back(), (nlohmann::json{{"type", true}, {"from", 123}, {"size", 25}}));
    // Logging out returns to the guest list, with 121 newest again.
    setCurrentAccount(UserModel::guest());
    ASSERT_TRUE(waitFor([&] { return !model->isMember(); }));
    EXPECT_EQ(model->localMessages()->front()->newsId(), 121);
}

TEST(PushMessageNewsTest, DatePartsAndDayGroups) {
    // A full time with or without milliseconds gives HH:mm, a date alone gives no hour, and
    // anything shorter than a date gives every part empty.
    struct Case {
        const char* time;
        const char* hourAndMinutes;
        const char* date;
        const char* day;
        const char* yearAndMonth;
    } cases[] = {
        {"2015-12-30 14:05:00.000", "14:05", "2015-12-30", "30", "2015.12"},
        {"2015-12-30 14:05", "14:05", "2015-12-30", "30", "2015.12"},
        {"2015-12-29", "", "2015-12-29", "29", "2015.12"},
        {"2015-12", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& each : cases) {
        NewsModel news;
        news.setPublishTime(each.time);
        EXPECT_EQ(getHourAndMinutesTime(news), each.hourAndMinutes) << each.time;
        EXPECT_EQ(getDate(news), each.date) << each.time;
        EXPECT_EQ(getDay(news), each.day) << each.time;
        EXPECT_EQ(getYearAndMonth(news), each.yearAndMonth) << each.time;
    }
    // A cache record and back.
    Value stored{{"newsId", "42"}, {"title", "t"}, {"summary", "s"}, {"time", "2015-12-30 14:05:00.000"}, {"url", "http://a/1"}};
    // A newsId given as the text "42" is read as the number 42. Writing the model back yields the
    // number, hence the change before the comparison.
    auto news = newsModelWithDictionary(stored);
    EXPECT_EQ(news->newsId(), 42);
    // Every message read this way gets the same sort class, "系统消息".
    EXPECT_EQ(news->sortClass(), "系统消息");
    stored["newsId"] = 42;
    EXPECT_EQ(toDictionary(*news), stored);
}

}  // namespace
}  // namespace zt::test
