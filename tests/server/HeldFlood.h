#pragma once
// A flood of slow requests whose handling is held on the slow workers and let end one at a time,
// so that a test counts the turns the workers give (which requests they take, in order) rather
// than the answers that happen to arrive while another client waits.

#include "ServerTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zt::server::test {

class HeldFlood {
public:
    using IsFlood = std::function<bool(const HttpRequest&)>;
    // Holds the requests to the services `serviceIds` and the pages under `pagePrefixes` of
    // `server`, which has not started yet, that `isFlood` picks; the others run as they come.
    HeldFlood(QuoteServer& server, const std::vector<int32_t>& serviceIds, const std::vector<std::string>& pagePrefixes,
              IsFlood isFlood);
    // Lets every held request end and stops the server, so that the flood's requests still waiting
    // for a turn go unanswered, then stops the flood's connections.
    ~HeldFlood();
    HeldFlood(const HeldFlood&) = delete;
    HeldFlood& operator=(const HeldFlood&) = delete;

    // `connections` clients, from `addresses` in turn (an empty address: any), each posting
    // `body(connection, i)` to `url` until the flood stops.
    void start(const std::string& url, int connections, const std::vector<std::string>& addresses,
               std::function<std::string(int connection, int i)> body);

    // How many of the flood's requests the workers take before the one request that `act` sends,
    // letting the held ones end one at a time. `act` runs on a thread of its own once every slow
    // worker holds a flood request and every other connection has one queued; returns when `act`
    // has its answer. None when that request never takes a turn (the failure is reported).
    // `turnsFirst` flood requests are let end before `act`, so that the turns the flood takes
    // meanwhile weigh what the acting client's earlier requests took beyond a turn each.
    std::optional<size_t> floodTurnsBefore(const std::function<void()>& act, size_t turnsFirst = 0);

private:
    // On a slow worker, as a request's handling starts: a flood request waits there until let end.
    void take(bool flood);
    void open();
    // Lets one held flood request end and waits until a worker has taken the next request; false
    // when none came.
    bool letOneEnd(std::unique_lock<std::mutex>& lock);

    QuoteServer& server_;
    const IsFlood isFlood_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> taken_;  // the requests in the order the workers took them: true for the flood's
    int held_ = 0;             // flood requests in hand, waiting to be let end
    int mayEnd_ = 0;           // flood requests let end and not yet ended
    bool open_ = false;        // every flood request may end
    int connections_ = 0;
    std::atomic<bool> stopped_{false};
    std::vector<std::thread> threads_;
};

}  // namespace zt::server::test
