// The market clock against the local server on the test clock.

#include "NetTestSupport.h"

#include "foundation/DispatchQueue.h"
#include "services/MarketDateTimeManager.h"
#include "services/ServiceCatalogue.h"

namespace zt::test {
namespace {

class MarketClockTest : public NetTest {
protected:
    std::size_t clockRequests() { return server().journal().entriesFor(kServiceMarketClock).size(); }
    bool waitForRequests(std::size_t count) { return waitFor([&] { return clockRequests() >= count; }); }
    // A moment of trading far from the open, where the server's clock runs with the test clock.
    static WallTime afternoon() { return *server::parseShanghaiTime("2026-03-02T13:00:00"); }
};

TEST_F(MarketClockTest, AsksAtOnceAndEvery600Seconds) {
    TestClock clock(afternoon());
    storeLocalServer();
    MarketDateTimeManager manager;
    EXPECT_EQ(manager.currentMarketDate(), 0);
    manager.heart();
    ASSERT_TRUE(waitFor([&] { return manager.currentMarketDate() != 0; }));
    EXPECT_EQ(clockRequests(), 1u);
    EXPECT_GT(manager.currentMarketDate(), 20000000);  // yyyymmdd
    EXPECT_NE(manager.currentSysDate(), 0);

    clock.advance(std::chrono::seconds(599));
    settle(std::chrono::milliseconds(100));
    EXPECT_EQ(clockRequests(), 1u);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitForRequests(2));
    clock.advance(MarketDateTimeManager::kRefreshInterval);
    ASSERT_TRUE(waitForRequests(3));
    // Answered requests are not kept: a whole run holds at most the one in flight.
    ASSERT_TRUE(waitFor([&] { return manager.requestsInFlight() == 0; }));
}

TEST_F(MarketClockTest, ASecondHeartAsksAgainButArmsNoSecondTimer) {
    TestClock clock(afternoon());
    storeLocalServer();
    MarketDateTimeManager manager;
    manager.heart();
    auto timer = manager.timer();
    manager.heart();
    EXPECT_EQ(manager.timer(), timer);
    ASSERT_TRUE(waitForRequests(2));
    clock.advance(MarketDateTimeManager::kRefreshInterval);
    ASSERT_TRUE(waitForRequests(3));
    settle(std::chrono::milliseconds(200));
    EXPECT_EQ(clockRequests(), 3u);
}

TEST_F(MarketClockTest, AFailedReplyKeepsTheValues) {
    TestClock clock(afternoon());
    storeLocalServer();
    MarketDateTimeManager manager;
    manager.heart();
    ASSERT_TRUE(waitFor([&] { return manager.currentMarketDate() != 0; }));
    manager.setCurrentMarketDate(1);
    server().faults().set(kServiceMarketClock, {.missingRequiredField = true});
    clock.advance(MarketDateTimeManager::kRefreshInterval);
    ASSERT_TRUE(waitForRequests(2));
    settle(std::chrono::milliseconds(200));
    EXPECT_EQ(manager.currentMarketDate(), 1);
    ASSERT_TRUE(waitFor([&] { return manager.requestsInFlight() == 0; }));
}

// The lists of one market day follow the clock's day-changed signal: it sends each date the clock
// comes to hold once, on the main thread, and nothing for an answer of the date it holds already.
TEST_F(MarketClockTest, TheDayChangedSignalSendsEachNewDateOnce) {
    TestClock clock(afternoon());  // the same day for the next hour
    storeLocalServer();
    MarketDateTimeManager manager;
    std::vector<std::int64_t> sent;
    auto following = manager.marketDateChanged().subscribe([&](std::int64_t date) {
        EXPECT_TRUE(isMainThread());
        sent.push_back(date);
    });
    manager.heart();
    ASSERT_TRUE(waitFor([&] { return manager.currentMarketDate() != 0 && manager.requestsInFlight() == 0; }));
    const std::int64_t today = manager.currentMarketDate();
    EXPECT_EQ(sent, std::vector<std::int64_t>{today});
    clock.advance(MarketDateTimeManager::kRefreshInterval);
    ASSERT_TRUE(waitFor([&] { return clockRequests() == 2 && manager.requestsInFlight() == 0; }));
    EXPECT_EQ(sent, std::vector<std::int64_t>{today}) << "the same date sent again";

    manager.setCurrentMarketDate(today - 1);  // as if asked before the open
    clock.advance(MarketDateTimeManager::kRefreshInterval);
    ASSERT_TRUE(waitFor([&] { return clockRequests() == 3 && manager.requestsInFlight() == 0; }));
    EXPECT_EQ(sent, (std::vector<std::int64_t>{today, today - 1, today}));
    following->dispose();
}

// A reply naming a later market date than the clock's asks the clock at once, once while that
// request is out; the same or an earlier date asks nothing. A clock whose first ask failed asks at
// the first dated reply, and again at the next while its asks keep failing; a reply naming no
// date asks nothing.
TEST_F(MarketClockTest, ALaterMarketDateInAReplyAsksAtOnceOneAtATime) {
    TestClock clock;
    storeLocalServer();
    MarketDateTimeManager manager;
    server().faults().set(kServiceMarketClock, {.refuse = true});
    manager.heart();
    ASSERT_TRUE(waitFor([&] { return clockRequests() == 1 && manager.requestsInFlight() == 0; }));
    ASSERT_EQ(manager.currentMarketDate(), 0);
    manager.marketDateSeen(0);
    EXPECT_EQ(manager.requestsInFlight(), 0u);
    manager.marketDateSeen(20260302);
    manager.marketDateSeen(20260302);
    EXPECT_EQ(manager.requestsInFlight(), 1u);
    ASSERT_TRUE(waitFor([&] { return clockRequests() == 2 && manager.requestsInFlight() == 0; }));
    EXPECT_EQ(manager.currentMarketDate(), 0);
    server().faults().clearAll();
    manager.marketDateSeen(20260302);
    ASSERT_TRUE(waitFor([&] { return manager.currentMarketDate() != 0 && manager.requestsInFlight() == 0; }));
    EXPECT_EQ(clockRequests(), 3u);
    const std::int64_t today = manager.currentMarketDate();
    manager.marketDateSeen(today);
    manager.marketDateSeen(today - 1);
    EXPECT_EQ(manager.requestsInFlight(), 0u);

    manager.setCurrentMarketDate(today - 1);  // asked before the open
    const std::size_t asked = clockRequests();
    manager.marketDateSeen(today);
    manager.marketDateSeen(today);
    EXPECT_EQ(manager.requestsInFlight(), 1u);
    ASSERT_TRUE(waitFor([&] { return manager.currentMarketDate() == today && manager.requestsInFlight() == 0; }));
    EXPECT_EQ(clockRequests(), asked + 1);
}

// The clock asks for the date at the open (09:30 Shanghai, Monday to Friday), by the server's time
// of its last answer, not ten minutes on, and ticks once a minute. An ask at the open that fails is
// made again at each tick after it, one at a time (none while one is out), until one is answered;
// then nothing more is asked until the next open.
TEST_F(MarketClockTest, AsksAtTheOpenAndAtEachTickUntilThatAskIsAnswered) {
    struct Case {
        const char* name;
        const char* answeredAt;
        const char* open;
        std::int64_t before, after;  // the market dates then
    } cases[] = {
        {"a Monday before the open", "2026-03-02T09:25:00", "2026-03-02T09:30:00", 20260227, 20260302},
        {"a Friday after the close", "2026-02-27T15:30:20", "2026-03-02T09:30:00", 20260227, 20260302},
        {"a Saturday", "2026-02-28T11:00:00", "2026-03-02T09:30:00", 20260227, 20260302},
        {"a Monday at its open", "2026-03-02T09:30:00", "2026-03-03T09:30:00", 20260302, 20260303},
    };
    storeLocalServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock(*server::parseShanghaiTime(c.answeredAt));  // the server's clock runs with it
        MarketDateTimeManager manager;
        std::size_t ticks = 0;
        auto counting = manager.ticked().subscribe([&](const Unit&) { ++ticks; });
        auto answered = [&] {
            return waitFor([&] {
                MainLoop::shared().drain();
                return manager.requestsInFlight() == 0;
            });
        };
        const std::size_t asked = clockRequests();
        manager.requestMarketDateTime();
        ASSERT_TRUE(answered());
        ASSERT_EQ(manager.currentMarketDate(), c.before);

        const Duration untilOpen = *server::parseShanghaiTime(c.open) - *server::parseShanghaiTime(c.answeredAt);
        clock.advance(untilOpen - std::chrono::seconds(1));
        settle(std::chrono::milliseconds(100));
        EXPECT_EQ(clockRequests(), asked + 1) << "asked before the open";
        EXPECT_EQ(ticks, static_cast<std::size_t>((untilOpen - std::chrono::seconds(1)) / MarketDateTimeManager::kTickInterval));

        server().faults().set(kServiceMarketClock, {.refuse = true});
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(waitForRequests(asked + 2)) << "not asked at the open";
        ASSERT_TRUE(answered());
        EXPECT_EQ(manager.currentMarketDate(), c.before);
        // Held across two ticks: none asked while it is out.
        server().faults().set(kServiceMarketClock, {.hold = true});
        clock.advance(MarketDateTimeManager::kTickInterval - std::chrono::seconds(1));
        settle(std::chrono::milliseconds(100));
        EXPECT_EQ(clockRequests(), asked + 2) << "asked again before the next tick";
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(waitFor([&] { return server().faults().heldCount(kServiceMarketClock) == 1; }));
        clock.advance(2 * MarketDateTimeManager::kTickInterval);
        settle(std::chrono::milliseconds(100));
        EXPECT_EQ(clockRequests(), asked + 3) << "asked while an ask was out";
        server().faults().clearAll();
        ASSERT_TRUE(answered());
        EXPECT_EQ(manager.currentMarketDate(), c.after);

        clock.advance(std::chrono::hours(3));
        settle(std::chrono::milliseconds(100));
        EXPECT_EQ(clockRequests(), asked + 3) << "asked after the ask at the open was answered";
        counting->dispose();
    }
}

}  // namespace
}  // namespace zt::test
