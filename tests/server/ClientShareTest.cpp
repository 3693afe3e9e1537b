// What one client address gets when it opens many connections and pipelines requests on each: at
// the connection cap a new client is let in, room is made from the address holding the most
// connections (never from one holding few), a login queued on the connection that goes is never
// hashed, and the quick workers take another client's request between the flood's.
// The flood comes from other loopback addresses (127.0.0.2 and on) than the owner (127.0.0.1).

#include "ServerTestSupport.h"

#include "services/AccountServices.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zt::server::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kOwner = "13800138000";
constexpr const char* kOwnerPassword = "abc123";

ServerOptions shareOptions(size_t maxConnections) {
    ServerOptions options = inProcessOptions();
    options.maxConnections = maxConnections;
    options.passwordHashIterations = 1000;  // the connections are what is tested, not the hashing
    return options;
}

std::string madeUpLogin(int n) { return loginRequest("1760" + std::to_string(1000000 + n), "guess").SerializeAsString(); }

json replyOf(const HttpResult& result) {
    zt_pb::MessageCommon reply;
    if (!reply.ParseFromString(result.body)) return json();
    return json::parse(reply.msgdata(), nullptr, false);
}

std::string quoteBody(const QuoteServer& server) {
    return quoteRequest(server.market().securities().front().id, {4}).SerializeAsString();
}

// Whether the server has closed `fd` (an end of stream or a reset), waiting at most `bound`.
bool closedByServer(int fd, std::chrono::milliseconds bound = kAnswerBound) {
    const RawResult result = receive(fd, [](std::string_view) { return false; }, bound);
    return result.closed || result.reset;
}

// Whether `fd` is still open with nothing to read.
bool openAndQuiet(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

// A service whose requests wait in hand until the test lets them end, one at a time or all,
// recording the order in which the workers took them.
class Gate {
public:
    // `inner` answers once the gate lets the request end; `held(request)` says whether it waits.
    RequestHandler around(RequestHandler inner, std::function<bool(const HttpRequest&)> held) {
        return [this, inner = std::move(inner), held = std::move(held)](const HttpRequest& request) {
            std::unique_lock lock(mutex_);
            taken_.push_back(request.body);
            if (held(request)) {
                ++inHand_;
                changed_.notify_all();
                changed_.wait(lock, [&] { return open_ || mayEnd_ > 0; });
                if (!open_) --mayEnd_;
                --inHand_;
            }
            changed_.notify_all();
            lock.unlock();
            return inner(request);
        };
    }
    int inHand() {
        std::lock_guard lock(mutex_);
        return inHand_;
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex_);
        return taken_;
    }
    // Lets one request end and waits until a worker has taken the next; false when none came.
    bool letOneEnd() {
        std::unique_lock lock(mutex_);
        const size_t seen = taken_.size();
        ++mayEnd_;
        changed_.notify_all();
        return changed_.wait_for(lock, kAnswerBound, [&] { return taken_.size() > seen; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> taken_;
    int inHand_ = 0;
    int mayEnd_ = 0;
    bool open_ = false;
};

// A server run in the test, with a gate for the requests it chooses to hold; every held request is
// let end before the server stops, however the test ends.
class ClientShareTest : public ::testing::Test {
protected:
    ~ClientShareTest() override {
        gate.open();
        if (server_) server_->stop();
    }
    // Starts a server of `options`, once `prepare` has changed its services.
    QuoteServer& start(ServerOptions options, const std::function<void(QuoteServer&)>& prepare = {}) {
        server_ = std::make_unique<QuoteServer>(std::move(options));
        if (prepare) prepare(*server_);
        server_->start();
        return *server_;
    }

    Gate gate;

private:
    std::unique_ptr<QuoteServer> server_;
};

// Every slot holds a login being answered, so no connection is idle or waits on its client: the
// owner still gets in, the connection that goes is the flood's with the most requests sent, and
// the login it had queued is never hashed.
TEST_F(ClientShareTest, AtTheCapTheBusiestAddressMakesRoomAndTheLoginItHadQueuedIsDropped) {
    QuoteServer& server = start(shareOptions(4), [&](QuoteServer& server) {
        server.services().add(kServiceLogin, gate.around(*server.services().find(kServiceLogin), [](const HttpRequest&) { return true; }));
    });

    // Both slow workers hold one login each; two more wait for them, one of them with a second
    // login pipelined behind it.
    std::vector<int> flood;
    auto send = [&](const std::string& bytes) {
        flood.push_back(connectLoopback(server.port(), "127.0.0.2"));
        ASSERT_GE(flood.back(), 0);
        ASSERT_EQ(::send(flood.back(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    };
    send(rawServiceRequest(kServiceLogin, madeUpLogin(0)));
    ASSERT_TRUE(eventually([&] { return gate.inHand() == 1; }));
    send(rawServiceRequest(kServiceLogin, madeUpLogin(1)));
    ASSERT_TRUE(eventually([&] { return gate.inHand() == 2; }));
    send(rawServiceRequest(kServiceLogin, madeUpLogin(2)) + rawServiceRequest(kServiceLogin, madeUpLogin(3)));
    send(rawServiceRequest(kServiceLogin, madeUpLogin(4)));
    ASSERT_TRUE(eventually([&] { return server.network().slowRequestsWaiting() == 2; }));

    HttpClient owner("127.0.0.1");
    EXPECT_EQ(owner.post(server.serviceUrl(kServiceMarketClock), "").status, 200) << "the owner was not let in";
    EXPECT_TRUE(closedByServer(flood[2])) << "the connection with a login pipelined behind its queued one made room";
    for (int i : {0, 1, 3}) EXPECT_TRUE(openAndQuiet(flood[i])) << i;

    gate.open();
    for (int i : {0, 1, 3}) EXPECT_EQ(receive(flood[i]).bytes.rfind("HTTP/1.1 200", 0), 0u) << i;
    const auto taken = gate.taken();
    EXPECT_EQ(taken, (std::vector<std::string>{madeUpLogin(0), madeUpLogin(1), madeUpLogin(4)})) << "a login of the closed connection was hashed";
    for (int fd : flood) ::close(fd);
}

// Connections from `addresses`, `each` per address, each keeping `depth` logins of made-up names
// sent ahead of the answers it has read, until stopped or closed by the server.
class PipelinedFlood {
public:
    PipelinedFlood(uint16_t port, const std::vector<std::string>& addresses, int each, int depth) {
        for (const auto& address : addresses)
            for (int c = 0; c < each; ++c) threads_.emplace_back([this, port, address, depth] { pipeline(port, address, depth); });
    }
    ~PipelinedFlood() {
        stopped_ = true;
        for (auto& thread : threads_) thread.join();
    }
    int connections() const { return static_cast<int>(threads_.size()); }
    // Connections that have had an answer or were closed by the server before one, and those the
    // server has closed.
    int settled() const { return settled_; }
    int closed() const { return closed_; }

private:
    void pipeline(uint16_t port, const std::string& address, int depth) {
        const int fd = connectLoopback(port, address);
        if (fd < 0) {
            ADD_FAILURE() << "no connection from " << address;
            return;
        }
        auto sendOne = [&] {
            const std::string request = rawServiceRequest(kServiceLogin, madeUpLogin(next_++));
            return ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
        };
        bool open = true;
        for (int i = 0; i < depth && open; ++i) open = sendOne();
        bool seenAnswer = false;
        std::string in;
        char buffer[16 * 1024];
        while (open && !stopped_) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0) continue;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            in.append(buffer, static_cast<size_t>(got));
            for (size_t length; open && (length = wholeAnswerLength(in)) != 0;) {
                in.erase(0, length);
                if (!seenAnswer) ++settled_;
                seenAnswer = true;
                open = sendOne();  // another in place of the one answered
            }
        }
        if (!stopped_) {
            ++closed_;
            if (!seenAnswer) ++settled_;
        }
        ::close(fd);
    }

    std::atomic<bool> stopped_{false};
    std::atomic<int> next_{0};
    std::atomic<int> settled_{0};
    std::atomic<int> closed_{0};
    std::vector<std::thread> threads_;
};

// How long `act` took.
std::chrono::steady_clock::duration timed(const std::function<void()>& act) {
    const auto start = std::chrono::steady_clock::now();
    act();
    return std::chrono::steady_clock::now() - start;
}

// Four addresses open more connections than the cap and pipeline logins on each without pause.
// The owner's connection and a bystander's, open before, are kept; the owner's quote and login
// are answered within 2 s, and so is a new connection of the owner, which takes its room from the
// flood too.
TEST_F(ClientShareTest, APipeliningFloodFromManyAddressesMakesRoomFromItselfWhileTheOwnerIsServed) {
    constexpr int kCap = 16, kEach = 5;
    QuoteServer& server = start(shareOptions(kCap));
    ASSERT_TRUE(server.users().addMember(kOwner, kOwnerPassword));
    const std::string quote = quoteBody(server);
    HttpClient owner("127.0.0.1"), bystander("127.0.0.6");
    ASSERT_EQ(owner.post(server.serviceUrl(kServiceDynaValueData), quote).status, 200);
    ASSERT_EQ(bystander.post(server.serviceUrl(kServiceDynaValueData), quote).status, 200);

    PipelinedFlood flood(server.port(), {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, kEach, 40);
    const int floodSlots = kCap - 2;
    ASSERT_TRUE(eventually([&] { return flood.settled() == flood.connections(); }, kAnswerBound))
        << flood.settled() << " flood connections answered or closed: the rest never got in";
    EXPECT_EQ(flood.closed(), flood.connections() - floodSlots);

    HttpResult quoted, loggedIn;
    EXPECT_LT(timed([&] { quoted = owner.post(server.serviceUrl(kServiceDynaValueData), quote); }), 2s);
    EXPECT_EQ(quoted.status, 200);
    EXPECT_LT(timed([&] { loggedIn = owner.post(server.serviceUrl(kServiceLogin), loginRequest(kOwner, kOwnerPassword).SerializeAsString()); }), 2s);
    EXPECT_EQ(replyOf(loggedIn)["result"], 0);
    HttpClient fresh("127.0.0.1");
    EXPECT_LT(timed([&] { quoted = fresh.post(server.serviceUrl(kServiceDynaValueData), quote); }), 2s);
    EXPECT_EQ(quoted.status, 200) << "a new connection of the owner was not let in";
    EXPECT_TRUE(eventually([&] { return flood.closed() == flood.connections() - floodSlots + 1; }))
        << "the new connection's room came from the flood";
    for (HttpClient* kept : {&owner, &bystander}) {
        const HttpResult again = kept->post(server.serviceUrl(kServiceDynaValueData), quote);
        EXPECT_EQ(again.status, 200);
        EXPECT_EQ(again.newConnections, 0) << (kept == &owner ? "the owner's" : "the bystander's") << " connection was closed";
    }
}

// Requests of one address hold every quick worker and wait on many connections behind them: the
// owner's request, sent after them all, is taken after at most one more of theirs.
TEST_F(ClientShareTest, TheQuickWorkersTakeTheOwnersRequestBetweenTheRequestsAFloodHasSent) {
    constexpr int32_t kHeldService = 99101;
    constexpr int kFlood = 24;
    QuoteServer& server = start(inProcessOptions(), [&](QuoteServer& server) {
        const RequestHandler noContent = [](const HttpRequest&) {
            ServiceOutcome outcome;
            outcome.status = 204;
            return outcome;
        };
        server.services().add(kHeldService, gate.around(noContent, [](const HttpRequest&) { return true; }));
        server.services().add(kServiceMarketClock,
                              gate.around(*server.services().find(kServiceMarketClock), [](const HttpRequest&) { return false; }));
    });

    std::vector<int> flood;
    for (int i = 0; i < kFlood; ++i) {
        flood.push_back(connectLoopback(server.port(), "127.0.0.2"));
        ASSERT_GE(flood.back(), 0);
        const std::string request = rawServiceRequest(kHeldService, "flood");
        ASSERT_EQ(::send(flood.back(), request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    }
    // Every quick worker holds one of them, and the rest wait for a worker.
    const int workers = static_cast<int>(SocketServer::quickWorkers());
    ASSERT_TRUE(eventually([&] { return gate.inHand() == workers && server.network().quickRequestsWaiting() == size_t{kFlood} - workers; }));
    const size_t waiting = server.network().quickRequestsWaiting();
    const size_t before = gate.taken().size();
    auto owner = std::async(std::launch::async, [&] { return HttpClient("127.0.0.1").post(server.serviceUrl(kServiceMarketClock), "").status; });
    ASSERT_TRUE(eventually([&] { return server.network().quickRequestsWaiting() == waiting + 1; })) << "the owner's request never waited";

    int floodFirst = 0;
    while (gate.letOneEnd()) {
        const auto taken = gate.taken();
        if (std::find(taken.begin() + static_cast<long>(before), taken.end(), "") != taken.end()) break;
        ++floodFirst;
    }
    EXPECT_LE(floodFirst, 1) << "requests of the flood taken ahead of the owner's";
    gate.open();
    EXPECT_EQ(owner.get(), 200);
    for (int fd : flood) ::close(fd);
}

}  // namespace
}  // namespace zt::server::test
