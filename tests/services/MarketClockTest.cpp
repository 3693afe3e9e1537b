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
};

TEST_F(MarketClockTest, AsksAtOnceAndEvery600Seconds) {
    TestClock clock;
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
    TestClock clock;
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
    TestClock clock;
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
    TestClock clock(*server::parseShanghaiTime("2026-03-02T13:00:00"));  // the same day for the next hour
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

}  // namespace
}  // namespace zt::test
