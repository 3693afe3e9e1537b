/*
 * Wraps chosen service and page handlers of a QuoteServer so that each request first passes
 * through take, which records in taken_ the order in which workers start requests and parks those
 * that isFlood picks. The client threads from start keep the slow workers busy. floodTurnsBefore
 * waits until every slow worker holds a flood request, sends one request through act, then
 * releases held requests one at a time until a non-flood entry appears in taken_. mutex_ and
 * changed_ are shared between the handler threads and the test thread. The destructor releases
 * everything before it joins.
 */
#include "HeldFlood.h"

#include "net/SocketServer.h"

#include <algorithm>
#include <future>

namespace zt::server::test {

namespace {
// Only for a server that has stopped taking turns: far past any wait on a busy machine.
constexpr auto kStuck = std::chrono::seconds(60);
}  // namespace

HeldFlood::HeldFlood(QuoteServer& server, const std::vector<int32_t>& serviceIds, const std::vector<std::string>& pagePrefixes,
                     IsFlood isFlood)
    : server_(server), isFlood_(std::move(isFlood)) {
    for (int32_t id : serviceIds) {
        // The handler is dereferenced, so each id must already be registered. The wrapper then
        // calls take before the original handler runs.
        const RequestHandler answer = *server.services().find(id);
        // The wrapper is re-added with the route's own body bound, so the size limits stay as they
        // were.
        server.services().add(id,
                              RequestHandler([this, answer](const HttpRequest& request) {
                                  take(isFlood_(request));
                                  return answer(request);
                              }),
                              server.services().maxBodyBytes(id));
    }
    for (const auto& prefix : pagePrefixes) {
        const PageRoute route = *server.services().findPage(prefix);
        server.services().addPages(prefix, route.id, PageRequestHandler([this, answer = route.handler](const HttpRequest& request) {
                                       take(isFlood_(request));
                                       return answer(request);
                                   }));
    }
}

// open_ frees the parked handlers, stopping the server ends the queued requests, and only then can
// the client threads see stopped_ and be joined.
HeldFlood::~HeldFlood() {
    stopped_ = true;
    open();
    server_.stop();
    for (auto& thread : threads_) thread.join();
}

void HeldFlood::start(const std::string& url, int connections, const std::vector<std::string>& addresses,
                      std::function<std::string(int, int)> body) {
    connections_ += connections;
    for (int c = 0; c < connections; ++c) {
        // Connections take addresses round-robin: for example, 5 connections over 2 addresses use
        // 0, 1, 0, 1, 0.
        threads_.emplace_back([this, c, url, body, address = addresses[static_cast<size_t>(c) % addresses.size()]] {
            HttpClient client(address);
            for (int i = 0; !stopped_; ++i) client.post(url, body(c, i));
        });
    }
}

void HeldFlood::take(bool flood) {
    std::unique_lock lock(mutex_);
    taken_.push_back(flood);
    // A flood request counts in held_ while parked. Each release by letOneEnd is consumed by
    // exactly one request, unless open_ frees them all.
    if (flood) {
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_ || mayEnd_ > 0; });
        if (!open_) --mayEnd_;
        --held_;
    }
    // This wakes letOneEnd, which waits for taken_ to grow, and settle, which watches held_.
    changed_.notify_all();
}

void HeldFlood::open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

bool HeldFlood::letOneEnd(std::unique_lock<std::mutex>& lock) {
    const size_t seen = taken_.size();
    ++mayEnd_;
    changed_.notify_all();
    // The predicate waits for a later request to be started by a worker, not only for the released
    // one to finish; false after kStuck.
    return changed_.wait_for(lock, kStuck, [&] { return taken_.size() > seen; });
}

std::optional<size_t> HeldFlood::floodTurnsBefore(const std::function<void()>& act, size_t turnsFirst) {
    auto& network = server_.network();
    // Connections beyond the slow workers should each have a request queued.
    const size_t others = static_cast<size_t>(connections_) - kSlowWorkers;
    const auto settle = [&] {
        const bool settled = eventually(
            [&] {
                std::lock_guard lock(mutex_);
                return held_ == static_cast<int>(kSlowWorkers) && network.slowRequestsWaiting() >= others;
            },
            kStuck);
        EXPECT_TRUE(settled) << "the flood never filled the workers and their queue";
        return settled;
    };
    if (!settle()) return std::nullopt;
    if (turnsFirst > 0) {
        {
            std::unique_lock lock(mutex_);
            for (size_t turn = 0; turn < turnsFirst; ++turn)
                if (!letOneEnd(lock)) break;
        }
        if (!settle()) return std::nullopt;
    }
    // A snapshot of the queue length, so the request from act shows up as growth beyond it.
    const size_t queued = network.slowRequestsWaiting();
    size_t from = 0;
    {
        std::lock_guard lock(mutex_);
        from = taken_.size();
    }
    auto acting = std::async(std::launch::async, act);
    EXPECT_TRUE(eventually([&] { return network.slowRequestsWaiting() > queued; }, kStuck)) << "the request never reached the queue";
    // The requests in hand end one at a time; the worker each one frees takes the next turn.
    std::optional<size_t> floodTurns;
    {
        std::unique_lock lock(mutex_);
        // Counts the flood entries after `from` that precede the first non-flood entry. For
        // example, true, true, false gives 2. If no such entry exists yet, one more request is
        // released.
        while (!floodTurns) {
            const auto begin = taken_.begin() + static_cast<long>(from);
            const auto other = std::find(begin, taken_.end(), false);
            if (other != taken_.end()) {
                floodTurns = static_cast<size_t>(other - begin);
                break;
            }
            if (!letOneEnd(lock)) break;
        }
    }
    if (!floodTurns) {
        ADD_FAILURE() << "the request never took a turn";
        // This lets the request from act finish, so acting.get() below returns.
        open();  // so that it and the flood's requests end
    }
    acting.get();
    return floodTurns;
}

}  // namespace zt::server::test
