// Who gives way at a full connection cap, case by case: the wide prefix (then network, then
// address) holding the most connections gives one up, its idle one first; a holder holding fewer
// than its share (the cap over the holders) is always let in; a connection whose client has left
// holds nothing.

#include "net/ClientNetwork.h"
#include "net/ConnectionRoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::server {
namespace {

using Hold = RoomRecord::Hold;

// A connection of the case: a name for it, its client's address, what it holds, since when (seconds
// into the case) and whether its client has left.
struct Held {
    // Matched against `goes` by name once whoGivesWay returns an index, so each name in a case
    // should be unique.
    const char* name;
    const char* address;
    Hold hold;
    // Seconds added to `start`; a smaller value is an older time, so it wins both "idle longest"
    // and "waiting longest" (second case: b at 1 goes before a at 3).
    int since;
    // Left false in every case but the last two, where a gone client's connection is expected to
    // go before any holder's.
    bool clientGone = false;
};

struct Case {
    const char* what;
    // The room is full by exactly one: each case lists cap + 1 connections, checked before
    // whoGivesWay runs.
    size_t cap;
    std::vector<Held> connections;  // the last one just accepted
    // Name of the connection expected to give way, which may be the one just accepted only if the
    // case says so.
    const char* goes;
};

// Each case is turned into one RoomRecord per connection in listed order, and the index
// whoGivesWay returns is mapped back to a name through the same order.
TEST(ConnectionRoom, TheHolderHoldingTheMostGivesOneUpItsIdleOneFirst) {
    const Case cases[] = {
        {"the wide prefix holding the most gives one up, its idle one first",
         3,
         {{"a", "127.1.0.1", Hold::Request, 1}, {"b", "127.1.0.2", Hold::Nothing, 2}, {"c", "127.2.0.1", Hold::Nothing, 0},
          {"new", "127.3.0.1", Hold::Request, 9}},
         "b"},
        {"of its idle ones the one idle longest",
         3,
         {{"a", "127.1.0.1", Hold::Nothing, 3}, {"b", "127.1.0.1", Hold::Nothing, 1}, {"c", "127.1.0.1", Hold::Request, 0},
          {"new", "127.2.0.1", Hold::Request, 9}},
         "b"},
        {"none idle: the request waiting longest",
         3,
         {{"a", "127.1.0.1", Hold::Request, 2}, {"b", "127.1.0.1", Hold::Request, 1}, {"c", "127.1.0.1", Hold::Request, 3},
          {"new", "127.2.0.1", Hold::Request, 9}},
         "b"},
        {"wide prefixes holding as many: an idle one of either before the other's request waiting longer",
         4,
         {{"a", "127.1.0.1", Hold::Request, 1}, {"b", "127.1.0.2", Hold::Request, 2}, {"c", "127.2.0.1", Hold::Request, 0},
          {"d", "127.2.0.2", Hold::Nothing, 3}, {"new", "127.3.0.1", Hold::Request, 9}},
         "d"},
        {"inside the wide prefix, the network holding the most, though another network of it holds an idle one",
         4,
         {{"a", "127.1.0.1", Hold::Request, 2}, {"b", "127.1.0.2", Hold::Request, 1}, {"c", "127.1.1.1", Hold::Nothing, 0},
          {"d", "127.2.0.1", Hold::Nothing, 0}, {"new", "127.3.0.1", Hold::Request, 9}},
         "b"},
        {"inside the network, the address holding the most: a neighbour's requests before the owner's idle kept connection",
         4,
         {{"owner", "127.0.0.1", Hold::Nothing, 0}, {"a", "127.0.0.2", Hold::Request, 1}, {"b", "127.0.0.2", Hold::Request, 2},
          {"c", "127.0.0.2", Hold::Request, 3}, {"new", "127.0.0.1", Hold::Request, 9}},
         "a"},
        {"the connection just accepted counts: a stranger opening one more gives one of its own up, not another's idle one",
         4,
         {{"a", "127.1.0.1", Hold::Request, 1}, {"b", "127.1.0.1", Hold::Request, 2}, {"c", "127.2.0.1", Hold::Nothing, 0},
          {"d", "127.2.0.1", Hold::Request, 3}, {"new", "127.1.0.1", Hold::Request, 9}},
         "a"},
        {"a holder holding fewer than its share is let in though it then holds the most, and keeps its idle kept connection",
         4,
         {{"kept", "127.0.0.1", Hold::Nothing, 0}, {"a", "127.1.0.1", Hold::Request, 1}, {"b", "127.1.0.1", Hold::Request, 2},
          {"c", "127.2.0.1", Hold::Request, 3}, {"new", "127.0.0.1", Hold::Request, 9}},
         "a"},
        {"a new wide prefix is always let in: the holder of the most gives its request waiting longest",
         3,
         {{"a", "127.1.0.1", Hold::Request, 2}, {"b", "127.1.0.2", Hold::Request, 1}, {"c", "127.1.1.1", Hold::Request, 3},
          {"new", "127.9.0.1", Hold::Request, 9}},
         "b"},
        {"one holder alone: its idle one, the one just accepted stays",
         2,
         {{"a", "127.0.0.1", Hold::Request, 1}, {"b", "127.0.0.1", Hold::Nothing, 5}, {"new", "127.0.0.1", Hold::Request, 9}},
         "b"},
        {"one holder alone, none idle: its request waiting longest, the one just accepted waits from its accept",
         2,
         {{"a", "127.0.0.1", Hold::Request, 4}, {"b", "127.0.0.1", Hold::Request, 1}, {"new", "127.0.0.1", Hold::Request, 9}},
         "b"},
        {"every holder holding one, as many as the cap: an idle one goes, a new connection that has sent nothing among them",
         3,
         {{"a", "127.1.0.1", Hold::Request, 1}, {"fresh", "127.0.0.1", Hold::Nothing, 8}, {"c", "127.2.0.1", Hold::Request, 2},
          {"new", "127.3.0.1", Hold::Request, 9}},
         "fresh"},
        {"a connection whose client has left holds nothing, its request in hand or not: it goes before any holder's",
         4,
         {{"a", "127.1.0.1", Hold::Request, 1}, {"b", "127.1.0.1", Hold::Nothing, 2}, {"c", "127.1.0.1", Hold::Request, 3},
          {"left", "127.0.0.1", Hold::Request, 5, true}, {"new", "127.0.0.1", Hold::Request, 9}},
         "left"},
        {"of those whose clients have left, the longest since",
         3,
         {{"a", "127.1.0.1", Hold::Request, 1}, {"left", "127.2.0.1", Hold::Nothing, 2, true}, {"first", "127.2.0.2", Hold::Request, 1, true},
          {"new", "127.3.0.1", Hold::Request, 9}},
         "first"},
    };
    // Starts an hour after the clock's zero point, so every record's time, `since` seconds on, is
    // a distinct point after it.
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // A fresh HolderNumbers per case, so numbers held by one case's records do not carry into
        // the next.
        HolderNumbers numbers;
        std::vector<RoomRecord> records;
        for (const auto& connection : each.connections) {
            const ClientOrigin origin = originOf(connection.address);
            records.push_back({connection.hold, numbers.hold(origin.widePrefix), numbers.hold(origin.network),
                               numbers.hold(origin.address), start + std::chrono::seconds(connection.since), connection.clientGone});
        }
        // Catches case data whose connection count does not match its cap.
        ASSERT_EQ(records.size(), each.cap + 1);
        // The last record is passed as the one just accepted, so it counts toward its holders'
        // totals though it may itself stay.
        const size_t goes = whoGivesWay(records, records.size() - 1, each.cap);
        // Checked before indexing `connections`, so an out-of-range answer fails here rather than
        // reading past the array.
        ASSERT_LT(goes, records.size());
        EXPECT_STREQ(each.connections[goes].name, each.goes);
    }
}

// Each name has its number while a connection holds it; numbers let go of are given again, so
// they stay as few as the names held.
TEST(ConnectionRoom, HolderNumbersStayFewWhileNamesComeAndGo) {
    HolderNumbers numbers;
    const uint32_t first = numbers.hold("127.1.0.0/16");
    // Holding a name again returns its number and adds a hold, so one release later still leaves
    // it held.
    EXPECT_EQ(numbers.hold("127.1.0.0/16"), first);
    const uint32_t other = numbers.hold("127.2.0.0/16");
    EXPECT_NE(other, first);
    numbers.release(first);
    EXPECT_EQ(numbers.hold("127.1.0.0/16"), first) << "still held by one connection";
    // Three holds were taken on this name, so only after the third release is its number free.
    numbers.release(first);
    numbers.release(first);
    // Each new name is held and let go at once; with `other` still held, freed numbers are reused,
    // so none goes past 1 across a thousand distinct names.
    for (int i = 0; i < 1000; ++i) {
        const uint32_t number = numbers.hold("127.3." + std::to_string(i) + ".0/24");
        EXPECT_LE(number, 1u) << "a number let go of is given again";
        numbers.release(number);
    }
    // `other` was never released, so its name keeps its number through all the churn above.
    EXPECT_EQ(numbers.hold("127.2.0.0/16"), other);
}

}  // namespace
}  // namespace zt::server
