/*
 * Drives the shared NetworkConditions by hand and checks what ReachabilityMonitor reports once its
 * notifier runs. Reachable reports name Wi-Fi or mobile, and unreachable ones say none. A " on
 * main" suffix would show a report delivered on the main thread, which must not happen. A repeated
 * value, or a Wi-Fi change while unreachable, gives no report. After stopNotifier nothing more
 * arrives. Reports gathers reports from the monitor's thread and lets the test wait for a count.
 */
#include "network/Reachability.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <vector>

using namespace zt;
using namespace std::chrono_literals;

namespace {

// Collects what the monitor reports, from its queue.
struct Reports {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> seen;

    void add(std::string report) {
        std::lock_guard lock(mutex);
        seen.push_back(std::move(report));
        // Notifies under the lock, so a waiter cannot miss an addition between its check and its
        // wait.
        arrived.notify_all();
    }
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        // Waits at most 5 s and returns whatever has come, so a missing report fails the
        // comparison instead of hanging.
        arrived.wait_for(lock, 5s, [&] { return seen.size() >= count; });
        return seen;
    }
};

TEST(Reachability, ReportsEachChangeOfTheDeviceNetworkOnItsOwnQueue) {
    auto& conditions = NetworkConditions::shared();
    // The conditions are process-wide, so the starting state is set rather than assumed.
    conditions.setReachable(true);
    conditions.setWifi(true);

    Reports reports;
    auto monitor = ReachabilityMonitor::forInternetConnection();
    EXPECT_TRUE(monitor->isReachableViaWifi());
    monitor->setReachableCallback([&](ReachabilityMonitor& m) {
        reports.add(std::string(m.isReachableViaWifi() ? "wifi" : "mobile") + (isMainThread() ? " on main" : ""));
    });
    monitor->setUnreachableCallback([&](ReachabilityMonitor& m) {
        reports.add(std::string(m.isReachable() ? "?" : "none") + (isMainThread() ? " on main" : ""));
    });
    monitor->startNotifier();

    conditions.setWifi(false);
    conditions.setWifi(false);  // no change, no report
    conditions.setReachable(false);
    conditions.setWifi(true);  // still unreachable: Wi-Fi does not count
    conditions.setReachable(true);

    // Trace: Wi-Fi off gives "mobile", the repeat nothing, unreachable "none", Wi-Fi on while
    // unreachable nothing, reachable again "wifi".
    EXPECT_EQ(reports.waitFor(3), (std::vector<std::string>{"mobile", "none", "wifi"}));

    monitor->stopNotifier();
    conditions.setReachable(false);
    conditions.setReachable(true);
    conditions.setWifi(true);
    std::this_thread::sleep_for(20ms);  // a report would have had its chance; none must come
    // Still exactly the three reports from before the notifier stopped.
    EXPECT_EQ(reports.waitFor(3).size(), 3u);
}

}  // namespace
