// What one client address, or many addresses of a few networks or of many wide prefixes, get when
// they open many connections, pipeline requests on each, hold logins in hand or hold connections
// that send nothing: at the connection cap a new client is let in, room is made from the wide
// prefix, network and address holding the most connections (never from a holder holding fewer
// than its share), an idle connection first; a login queued on a connection that goes is never
// hashed, and the quick workers take another wide prefix's request between the flood's.
// The flood comes from other loopback addresses (127.0.0.2 and on, 127.1.0.0/16 to 127.255.0.0/16)
// than the owner (127.0.0.1).

#include "ServerTestSupport.h"

#include "services/AccountServices.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zt::server::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

ServerOptions shareOptions(size_t maxConnections) {
    ServerOptions options = inProcessOptions();
    options.maxConnections = maxConnections;
    options.passwordHashIterations = 1000;  // the connections are what is tested, not the hashing
    return options;
}

std::string madeUpLogin(int n) { return loginRequest("1760" + std::to_string(1000000 + n), "guess").SerializeAsString(); }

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
    // Holds the requests of a server started next as it did at first (the last one has stopped).
    void reset() {
        std::lock_guard lock(mutex_);
        taken_.clear();
        inHand_ = mayEnd_ = 0;
        open_ = false;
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
public:
    ~ClientShareTest() override {
        gate.open();
        if (server_) server_->stop();
    }
    // Starts a server of `options`, once `prepare` has changed its services (the one before stops).
    QuoteServer& startServer(ServerOptions options, const std::function<void(QuoteServer&)>& prepare = {}) {
        if (server_) server_->stop();
        server_ = std::make_unique<QuoteServer>(std::move(options));
        if (prepare) prepare(*server_);
        server_->start();
        return *server_;
    }

protected:
    Gate gate;

private:
    std::unique_ptr<QuoteServer> server_;
};

// Every slot holds a login being answered, so no connection is idle or waits on its client: the
// owner still gets in, the connection that goes is the one waiting longest of the neighbour
// holding the most in the owner's wide prefix, and the logins it had queued are never hashed.
TEST_F(ClientShareTest, AtTheCapTheBusiestAddressMakesRoomAndTheLoginItHadQueuedIsDropped) {
    QuoteServer& server = startServer(shareOptions(4), [&](QuoteServer& server) {
        server.services().add(kServiceLogin, gate.around(*server.services().find(kServiceLogin), [](const HttpRequest&) { return true; }));
    });

    // Both slow workers hold one login each of a stranger in another wide prefix; two more of a
    // neighbour wait for them, the first with a second login pipelined behind it.
    std::vector<int> flood;
    auto send = [&](const std::string& bytes) {
        flood.push_back(connectLoopback(server.port(), flood.size() < 2 ? "127.5.0.1" : "127.0.0.2"));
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
    EXPECT_TRUE(closedByServer(flood[2])) << "the neighbour's connection waiting longest made room";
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
// Room comes first from connections with nothing in hand: a flood connection not read yet, then the
// owner's and a bystander's, idle since their last answer (their clients open new ones as they need
// them); the rest from the flood's own. The owner's quote and login are answered within 2 s, and so
// is a new connection of the owner, and the bystander's next request.
TEST_F(ClientShareTest, APipeliningFloodFromManyAddressesMakesRoomFromItselfWhileTheOwnerIsServed) {
    constexpr int kCap = 16, kEach = 5;
    QuoteServer& server = startServer(shareOptions(kCap));
    ASSERT_TRUE(server.users().addMember(kOwner, kOwnerPassword));
    const std::string quote = quoteBody(server);
    HttpClient owner("127.0.0.1"), bystander("127.0.0.6");
    ASSERT_EQ(owner.post(server.serviceUrl(kServiceDynaValueData), quote).status, 200);
    ASSERT_EQ(bystander.post(server.serviceUrl(kServiceDynaValueData), quote).status, 200);

    PipelinedFlood flood(server.port(), {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, kEach, 40);
    ASSERT_TRUE(eventually([&] { return flood.settled() == flood.connections(); }, kAnswerBound))
        << flood.settled() << " flood connections answered or closed: the rest never got in";
    // Past the cap by six: the idle two among them at most.
    EXPECT_GE(flood.closed(), flood.connections() + 2 - kCap - 2);
    EXPECT_LE(flood.closed(), flood.connections() + 2 - kCap);

    HttpResult quoted, loggedIn;
    EXPECT_LT(timed([&] { quoted = owner.post(server.serviceUrl(kServiceDynaValueData), quote); }), 2s);
    EXPECT_EQ(quoted.status, 200);
    EXPECT_LT(timed([&] { loggedIn = owner.post(server.serviceUrl(kServiceLogin), loginRequest(kOwner, kOwnerPassword).SerializeAsString()); }), 2s);
    EXPECT_EQ(replyJson(loggedIn)["result"], 0);
    HttpClient fresh("127.0.0.1");
    EXPECT_LT(timed([&] { quoted = fresh.post(server.serviceUrl(kServiceDynaValueData), quote); }), 2s);
    EXPECT_EQ(quoted.status, 200) << "a new connection of the owner was not let in";
    EXPECT_LT(timed([&] { quoted = bystander.post(server.serviceUrl(kServiceDynaValueData), quote); }), 2s);
    EXPECT_EQ(quoted.status, 200) << "the bystander was not served";
}

// The largest quote page asked from `from` (a connection each) holds every quick worker and waits
// behind them; the owner's quote of one security is asked after them all. How many of theirs the
// workers take before it.
int quickFloodTakenBeforeTheOwner(ClientShareTest& test, Gate& gate, const std::vector<std::string>& from) {
    QuoteServer& server = test.startServer(inProcessOptions(), [&](QuoteServer& server) {
        server.services().add(kServiceDynaValueData, gate.around(*server.services().find(kServiceDynaValueData),
                                                                 [](const HttpRequest& request) { return request.peer != "127.0.0.1"; }));
    });
    const std::string largest = rawServiceRequest(kServiceDynaValueData, everySecurityRequest(server.market()).SerializeAsString());
    const std::string quote = quoteBody(server);

    std::vector<int> flood;
    for (const auto& address : from) {
        flood.push_back(connectLoopback(server.port(), address));
        EXPECT_GE(flood.back(), 0) << address;
        if (flood.back() >= 0) ::send(flood.back(), largest.data(), largest.size(), MSG_NOSIGNAL);
    }
    // Every quick worker holds one of them, and the rest wait for a worker.
    const int workers = static_cast<int>(SocketServer::quickWorkers());
    const size_t queued = from.size() - static_cast<size_t>(workers);
    EXPECT_TRUE(eventually([&] { return gate.inHand() == workers && server.network().quickRequestsWaiting() == queued; }, kAnswerBound));
    const size_t waiting = server.network().quickRequestsWaiting();
    const size_t before = gate.taken().size();
    auto owner = std::async(std::launch::async, [&] { return HttpClient("127.0.0.1").post(server.serviceUrl(kServiceDynaValueData), quote).status; });
    EXPECT_TRUE(eventually([&] { return server.network().quickRequestsWaiting() == waiting + 1; })) << "the owner's request never waited";

    int floodFirst = 0;
    while (gate.letOneEnd()) {
        const auto taken = gate.taken();
        if (std::find(taken.begin() + static_cast<long>(before), taken.end(), quote) != taken.end()) break;
        ++floodFirst;
    }
    // The flood's requests still waiting go with their connections, unanswered.
    for (int fd : flood) ::close(fd);
    gate.open();
    EXPECT_EQ(owner.get(), 200);
    server.stop();
    return floodFirst;
}

// The largest quote page asked on many connections of one address holds every quick worker and
// waits behind them: the owner's quote, asked after them all, is taken after at most one more of theirs.
TEST_F(ClientShareTest, TheQuickWorkersTakeTheOwnersRequestBetweenTheRequestsAFloodHasSent) {
    EXPECT_LE(quickFloodTakenBeforeTheOwner(*this, gate, std::vector<std::string>(24, "127.0.0.2")), 1)
        << "requests of the flood taken ahead of the owner's";
}

// The largest quote page asked from 250 addresses of five networks, one connection each: the
// owner's quote waits for one request of each network at most, not one of each address.
TEST_F(ClientShareTest, TheQuickWorkersTakeTheOwnersRequestAfterOneOfEachFloodingNetwork) {
    EXPECT_LE(quickFloodTakenBeforeTheOwner(*this, gate, strangerAddresses(250, 50)), 5)
        << "requests of the flood taken ahead of the owner's";
}

// The largest quote page asked from 250 networks of one wide prefix, and from 250 networks across
// five: the owner's quote waits for one request of each wide prefix at most, not one of each network.
TEST_F(ClientShareTest, TheQuickWorkersTakeTheOwnersRequestAfterOneOfEachFloodingWidePrefix) {
    EXPECT_LE(quickFloodTakenBeforeTheOwner(*this, gate, strangerAddresses(250, 1)), 1) << "250 networks of one wide prefix";
    gate.reset();
    EXPECT_LE(quickFloodTakenBeforeTheOwner(*this, gate, strangerNetworks(250, 5)), 5) << "250 networks across five wide prefixes";
}

// ---- Logins in hand from many networks ---------------------------------------------------------

// The server has closed `fd`, seen without waiting.
bool closedNow(int fd) {
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, 0) <= 0) return false;
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN);
}

json loginReplyOf(const RawResult& result) {
    const size_t head = result.bytes.find("\r\n\r\n");
    if (result.bytes.rfind("HTTP/1.1 200", 0) != 0 || head == std::string::npos) return json();
    return replyJson({CURLE_OK, 200, result.bytes.substr(head + 4)});
}

// Strangers' connections, each sending `depth` logins of made-up names at once.
class StrangersLogins {
public:
    ~StrangersLogins() {
        for (int fd : fds_) ::close(fd);
    }
    void open(uint16_t port, const std::vector<std::string>& addresses, int depth) {
        for (const auto& address : addresses) {
            const int fd = connectLoopback(port, address);
            ASSERT_GE(fd, 0) << address;
            fds_.push_back(fd);
            std::string logins;
            for (int i = 0; i < depth; ++i) logins += rawServiceRequest(kServiceLogin, madeUpLogin(next_++));
            ASSERT_EQ(::send(fd, logins.data(), logins.size(), MSG_NOSIGNAL), static_cast<ssize_t>(logins.size()));
        }
    }
    size_t closed() const { return static_cast<size_t>(std::count_if(fds_.begin(), fds_.end(), closedNow)); }

private:
    std::vector<int> fds_;
    int next_ = 0;
};

// Strangers hold the connection cap with logins in hand (held on the slow workers or queued for
// them) while more of theirs come. The owner keeps a connection open, idle since its last answer,
// and opens a new one that has sent nothing yet; then it sends its login on both, and more strangers
// come while those wait. Room comes from the holder of the most connections, while the owner holds
// fewer than its share: its new connection stays open and its login is answered, and so is its kept
// connection's. Closures are counted, not waited out.
TEST_F(ClientShareTest, StrangersLoginsInHandAtTheCapNeverCloseTheOwnersLogins) {
    struct Case {
        const char* what;
        std::vector<std::string> strangers;  // the cap's first (all but the owner's kept connection), then two waves
        size_t cap;
        size_t secondWave, thirdWave;
        int depth;
    } cases[] = {
        {"320 networks across the 99 wide prefixes of 127.1-127.99", strangerNetworks(320), 256, 33, 32, 1},
        {"a neighbour in the owner's network pipelining from one address", std::vector<std::string>(48, "127.0.0.2"), 32, 8, 8, 2},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        QuoteServer& server = startServer(shareOptions(each.cap), [&](QuoteServer& server) {
            server.services().add(kServiceLogin, gate.around(*server.services().find(kServiceLogin),
                                                             [](const HttpRequest& request) { return request.peer != "127.0.0.1"; }));
        });
        ASSERT_TRUE(server.users().addMember(kOwner, kOwnerPassword));
        const std::string key = server.users().issueLogin(server.users().findByName(kOwner)->id, std::nullopt)->deviceKey;
        const std::string ownersLogin = rawServiceRequest(kServiceLogin, loginRequest(kOwner, kOwnerPassword, key).SerializeAsString());

        const int kept = connectLoopback(server.port(), "127.0.0.1");
        ASSERT_GE(kept, 0);
        const std::string quote = rawServiceRequest(kServiceDynaValueData, quoteBody(server));
        ASSERT_EQ(::send(kept, quote.data(), quote.size(), MSG_NOSIGNAL), static_cast<ssize_t>(quote.size()));
        ASSERT_EQ(receive(kept).bytes.rfind("HTTP/1.1 200", 0), 0u);

        auto wave = [&](size_t from, size_t count) {
            return std::vector<std::string>(each.strangers.begin() + static_cast<long>(from),
                                            each.strangers.begin() + static_cast<long>(from + count));
        };
        StrangersLogins strangers;
        strangers.open(server.port(), wave(0, each.cap - 1), each.depth);
        ASSERT_TRUE(eventually([&] { return gate.inHand() == 2 && server.network().slowRequestsWaiting() == each.cap - 3; }, kAnswerBound));

        const int fresh = connectLoopback(server.port(), "127.0.0.1");
        ASSERT_GE(fresh, 0);
        strangers.open(server.port(), wave(each.cap - 1, each.secondWave), each.depth);
        const auto closedInAll = [&] { return strangers.closed() + closedNow(kept) + closedNow(fresh); };
        ASSERT_TRUE(eventually([&] { return closedInAll() == 1 + each.secondWave; }, kAnswerBound)) << closedInAll() << " closed";
        EXPECT_TRUE(openAndQuiet(fresh)) << "the owner's new connection was closed before its first request";
        EXPECT_TRUE(openAndQuiet(kept)) << "the owner's kept connection was closed";

        // Its logins, sent, hold something (read or not, they wait behind the held ones) while more
        // strangers come.
        const bool onKept = openAndQuiet(kept);
        const auto sendLogin = [&](int fd) {
            return ::send(fd, ownersLogin.data(), ownersLogin.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ownersLogin.size());
        };
        ASSERT_TRUE(sendLogin(fresh));
        ASSERT_TRUE(!onKept || sendLogin(kept));
        strangers.open(server.port(), wave(each.cap - 1 + each.secondWave, each.thirdWave), each.depth);
        ASSERT_TRUE(eventually([&] { return closedInAll() == 1 + each.secondWave + each.thirdWave; }, kAnswerBound))
            << closedInAll() << " closed";
        EXPECT_TRUE(openAndQuiet(fresh)) << "the owner's new connection was closed with its login in hand";
        EXPECT_TRUE(!onKept || openAndQuiet(kept)) << "the owner's kept connection was closed with its login in hand";

        gate.open();
        EXPECT_EQ(loginReplyOf(receive(fresh))["result"], 0) << "the owner's login on a new connection";
        EXPECT_TRUE(!onKept || loginReplyOf(receive(kept))["result"] == 0) << "the owner's login on its kept connection";
        ::close(fresh);
        ::close(kept);
        EXPECT_EQ(HttpClient("127.0.0.1").post(server.serviceUrl(kServiceDynaValueData), quoteBody(server)).status, 200)
            << "the owner's quote on a new connection";
        server.stop();
        gate.reset();
    }
}

// Strangers in four wide prefixes hold two connections each, each trickling a request it never
// ends, beside the owner's one login in hand, sent before any of theirs: a stranger's trickle waiting
// longest gives way, and the owner's login, older but of a holder holding fewer than its share,
// stays and is answered.
TEST_F(ClientShareTest, AtTheCapARequestTricklingInGivesWayBeforeTheOwnersLoginInHand) {
    constexpr size_t kCap = 8;
    QuoteServer& server = startServer(shareOptions(kCap), [&](QuoteServer& server) {
        server.services().add(kServiceLogin, gate.around(*server.services().find(kServiceLogin), [](const HttpRequest&) { return true; }));
    });
    ASSERT_TRUE(server.users().addMember(kOwner, kOwnerPassword));
    const int owner = connectLoopback(server.port(), "127.0.0.1");
    ASSERT_GE(owner, 0);
    const std::string login = rawServiceRequest(kServiceLogin, loginRequest(kOwner, kOwnerPassword).SerializeAsString());
    ASSERT_EQ(::send(owner, login.data(), login.size(), MSG_NOSIGNAL), static_cast<ssize_t>(login.size()));
    ASSERT_TRUE(eventually([&] { return gate.inHand() == 1; }, kAnswerBound));
    const size_t held = login.size() + decodingBytes(login.size());  // the owner's login, with a worker

    const std::string begun = "POST /?protoID=20000 HTTP/1.1\r\n";
    const auto addresses = strangerNetworks(kCap, 4);
    std::vector<int> strangers;
    auto trickle = [&](const std::string& address) {
        strangers.push_back(connectLoopback(server.port(), address));
        ASSERT_GE(strangers.back(), 0);
        ASSERT_EQ(::send(strangers.back(), begun.data(), begun.size(), MSG_NOSIGNAL), static_cast<ssize_t>(begun.size()));
    };
    for (size_t i = 0; i + 1 < kCap; ++i) trickle(addresses[i]);
    // Every stranger's bytes are read: its request is partly in.
    ASSERT_TRUE(eventually([&] { return server.network().bufferedBytes() == held + (kCap - 1) * begun.size(); }, kAnswerBound))
        << server.network().bufferedBytes();
    trickle(addresses.back());
    ASSERT_TRUE(eventually([&] { return closedNow(owner) + std::count_if(strangers.begin(), strangers.end(), closedNow) == 1; },
                           kAnswerBound));
    EXPECT_TRUE(openAndQuiet(owner)) << "the owner's login in hand made room for a stranger's trickle";
    EXPECT_TRUE(closedNow(strangers.front())) << "the trickle waiting longest of a wide prefix holding two";
    gate.open();
    EXPECT_EQ(loginReplyOf(receive(owner))["result"], 0);
    ::close(owner);
    for (int fd : strangers) ::close(fd);
}

// A neighbour opens connection after connection, each with a login, past a small cap: each one
// that goes has its login taken (queued behind the held ones), never hashed. What such logins hold
// is let go of once enough of them have gone, not when their turns come behind the work still
// wanted, so the memory they hold stays bounded however many come.
TEST_F(ClientShareTest, LoginsOfConnectionsClosedToMakeRoomAreLetGoOfWithoutWaitingForTheirTurn) {
    constexpr size_t kCap = 8, kConnections = 400;
    QuoteServer& server = startServer(shareOptions(kCap), [&](QuoteServer& server) {
        server.services().add(kServiceLogin, gate.around(*server.services().find(kServiceLogin), [](const HttpRequest&) { return true; }));
    });
    StrangersLogins strangers;
    for (size_t i = 0; i < kConnections; ++i) {
        strangers.open(server.port(), {"127.0.0.2"}, 1);
        const size_t closed = i + 1 > kCap ? i + 1 - kCap : 0;
        ASSERT_TRUE(eventually([&] { return strangers.closed() == closed; }, kAnswerBound)) << i;
    }
    const size_t login = rawServiceRequest(kServiceLogin, madeUpLogin(0)).size() + 8;
    // The cap's logins, and at most as many of those gone as wait beside them, or a sweep's worth.
    const size_t most = (2 * kCap + 64) * login;
    EXPECT_TRUE(eventually([&] { return server.network().bufferedBytes() <= most; }, kAnswerBound))
        << server.network().bufferedBytes() << " bytes held for " << server.network().slowRequestsWaiting() << " logins waiting";
    EXPECT_LE(server.network().slowRequestsWaiting(), 2 * kCap + 64);
}

// Strangers in ten wide prefixes each send a login and leave while it waits behind two held on the
// slow workers: each connection is closed as soon as its client's leaving is seen, holding nothing
// beside the others, and its login, answered to nobody, is never hashed.
TEST_F(ClientShareTest, LoginsWhoseClientsHaveLeftAreNeitherHeldNorHashed) {
    QuoteServer& server = startServer(shareOptions(kDefaultMaxConnections), [&](QuoteServer& server) {
        server.services().add(kServiceLogin, gate.around(*server.services().find(kServiceLogin), [](const HttpRequest&) { return true; }));
    });
    StrangersLogins holding;
    holding.open(server.port(), {"127.200.0.1", "127.201.0.1"}, 1);
    ASSERT_TRUE(eventually([&] { return gate.inHand() == 2; }, kAnswerBound));
    for (const auto& address : strangerNetworks(10, 10)) {
        const int fd = connectLoopback(server.port(), address);
        ASSERT_GE(fd, 0) << address;
        const std::string login = rawServiceRequest(kServiceLogin, madeUpLogin(100));
        ASSERT_EQ(::send(fd, login.data(), login.size(), MSG_NOSIGNAL), static_cast<ssize_t>(login.size()));
        ::close(fd);
    }
    EXPECT_TRUE(eventually([&] { return server.network().openConnections() == 2; }, kAnswerBound))
        << server.network().openConnections() << " connections open";
    gate.open();
    ASSERT_TRUE(eventually([&] { return server.network().slowRequestsWaiting() == 0 && gate.inHand() == 0; }, kAnswerBound));
    auto taken = gate.taken();
    std::sort(taken.begin(), taken.end());
    auto holders = std::vector<std::string>{madeUpLogin(0), madeUpLogin(1)};
    std::sort(holders.begin(), holders.end());
    EXPECT_EQ(taken, holders) << "logins of clients that had left were hashed";
}

// Strangers from a thousand networks (fewer where the system queues fewer) start their connections
// all at once. The queue of connections the server has not accepted yet still has room for the
// owner's handshake, which the kernel would else drop, the owner's client trying again only a
// second or more later: its connection is made at once (the bound only ends a failing test) and
// its quote answered.
TEST_F(ClientShareTest, AStrangersBurstOfConnectionsLeavesRoomForTheOwnersHandshake) {
    QuoteServer& server = startServer(shareOptions(256));
    const sockaddr_in to = loopbackAddress(server.port());
    const auto from = [](const std::string& address) {
        sockaddr_in local = loopbackAddress();
        ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        return local;
    };
    // As many as the system lets such a queue hold, less a few.
    size_t queueBound = 128;
    std::ifstream("/proc/sys/net/core/somaxconn") >> queueBound;
    std::vector<int> burst;
    for (const auto& address : strangerNetworks(std::min<size_t>(1000, queueBound - 32))) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_in local = from(address);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0) << address;
        ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);  // under way
        burst.push_back(fd);
    }
    const int owner = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in local = from("127.0.0.1");
    ASSERT_EQ(::bind(owner, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    const timeval bound{0, 500000};  // a dropped handshake is sent again after a second
    setsockopt(owner, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    EXPECT_EQ(::connect(owner, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0) << "the owner's handshake was dropped";
    const std::string quote = rawServiceRequest(kServiceDynaValueData, quoteBody(server));
    ASSERT_EQ(::send(owner, quote.data(), quote.size(), MSG_NOSIGNAL), static_cast<ssize_t>(quote.size()));
    EXPECT_EQ(receive(owner).bytes.rfind("HTTP/1.1 200", 0), 0u);
    ::close(owner);
    for (int fd : burst) ::close(fd);
}

// ---- Connections that send nothing --------------------------------------------------------------

// Strangers' connections that send nothing, opened by a thread of their own: one from each address
// (Once), or the same opened again whenever the server closes it (Reopen), or one from the next
// address of the cycle every 5 ms, each left open until the server closes it (Cycle).
class StrangerConnections {
public:
    enum class Mode { Once, Reopen, Cycle };
    StrangerConnections(uint16_t port, std::vector<std::string> addresses, Mode mode)
        : port_(port), addresses_(std::move(addresses)), mode_(mode), thread_([this] { run(); }) {}
    ~StrangerConnections() {
        stopped_ = true;
        thread_.join();
    }
    // Connections opened, and those the server has closed.
    int opened() const { return opened_; }
    int closed() const { return closed_; }

private:
    void run() {
        std::vector<std::pair<int, size_t>> open;  // each with the address it came from
        auto connectFrom = [&](size_t address) {
            const int fd = connectLoopback(port_, addresses_[address]);
            if (fd < 0) return;
            open.emplace_back(fd, address);
            ++opened_;
        };
        std::vector<pollfd> polled;
        for (size_t next = 0; !stopped_;) {
            const bool opening = next < addresses_.size() || mode_ == Mode::Cycle;
            if (opening) connectFrom(next++ % addresses_.size());
            // Connections the server has closed are closed here too (and opened again, when asked).
            polled.clear();
            for (const auto& [fd, address] : open) polled.push_back({fd, POLLIN, 0});
            const int wait = mode_ == Mode::Cycle ? 5 : opening ? 0 : 10;
            if (::poll(polled.data(), polled.size(), wait) <= 0) continue;
            std::vector<size_t> reopen;
            for (size_t i = polled.size(); i-- > 0;) {
                if (!polled[i].revents) continue;
                char byte;
                if (::recv(polled[i].fd, &byte, 1, MSG_DONTWAIT) > 0) continue;
                ::close(polled[i].fd);
                ++closed_;
                reopen.push_back(open[i].second);
                open.erase(open.begin() + static_cast<long>(i));
            }
            if (mode_ == Mode::Reopen)
                for (size_t address : reopen) connectFrom(address);
        }
        for (const auto& [fd, address] : open) ::close(fd);
    }

    const uint16_t port_;
    const std::vector<std::string> addresses_;
    const Mode mode_;
    std::atomic<bool> stopped_{false};
    std::atomic<int> opened_{0};
    std::atomic<int> closed_{0};
    std::thread thread_;
};

// Strangers fill the cap from 300 addresses with connections that send nothing, reopened as soon
// as they are closed, or opened without pause from a cycle of 300 addresses: room comes from them,
// never from a connection whose login the server has taken. The owner's keyed logins are all
// answered, on a connection kept open from before (which stays open) and on new ones.
TEST_F(ClientShareTest, StrangersIdleConnectionsFromManyAddressesNeverCloseTheOwnersLogins) {
    struct Case {
        const char* what;
        StrangerConnections::Mode mode;
    } cases[] = {
        {"300 addresses each holding a connection, opened again once closed", StrangerConnections::Mode::Reopen},
        {"connections opened one after another from a cycle of 300 addresses", StrangerConnections::Mode::Cycle},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        QuoteServer& server = startServer(shareOptions(256));
        ASSERT_TRUE(server.users().addMember(kOwner, kOwnerPassword));
        const std::string key = server.users().issueLogin(server.users().findByName(kOwner)->id, std::nullopt)->deviceKey;
        const std::string login = loginRequest(kOwner, kOwnerPassword, key).SerializeAsString();
        HttpClient kept("127.0.0.1");
        ASSERT_EQ(replyJson(kept.post(server.serviceUrl(kServiceLogin), login))["result"], 0);

        StrangerConnections strangers(server.port(), strangerAddresses(300), each.mode);
        ASSERT_TRUE(eventually([&] { return strangers.closed() > 0; }, kAnswerBound)) << "the strangers never filled the cap";
        int answeredOnKept = 0, answeredOnNew = 0;
        for (int i = 0; i < 20; ++i) {
            const HttpResult onKept = kept.post(server.serviceUrl(kServiceLogin), login);
            answeredOnKept += replyJson(onKept)["result"] == 0 && onKept.newConnections == 0;
            HttpClient fresh("127.0.0.1");
            answeredOnNew += replyJson(fresh.post(server.serviceUrl(kServiceLogin), login))["result"] == 0;
        }
        EXPECT_EQ(answeredOnKept, 20) << "logins answered on the connection the owner kept open";
        EXPECT_EQ(answeredOnNew, 20) << "logins answered on new connections";
        EXPECT_GT(strangers.closed(), 0);
    }
}

// A thousand addresses of four networks each open one connection and send nothing: the owner's
// four connections, open from before, stay open.
TEST_F(ClientShareTest, AThousandIdleConnectionsFromAThousandAddressesLeaveTheOwnersKeptConnectionsOpen) {
    QuoteServer& server = startServer(shareOptions(256));
    const std::string quote = quoteBody(server);
    std::vector<std::unique_ptr<HttpClient>> owner;
    for (int i = 0; i < 4; ++i) {
        owner.push_back(std::make_unique<HttpClient>("127.0.0.1"));
        ASSERT_EQ(owner.back()->post(server.serviceUrl(kServiceDynaValueData), quote).status, 200);
    }
    StrangerConnections strangers(server.port(), strangerAddresses(1000), StrangerConnections::Mode::Once);
    ASSERT_TRUE(eventually([&] { return strangers.opened() == 1000 && strangers.closed() >= 1000 - 256; }, kAnswerBound))
        << strangers.opened() << " opened, " << strangers.closed() << " closed";
    for (auto& each : owner) {
        const HttpResult again = each->post(server.serviceUrl(kServiceDynaValueData), quote);
        EXPECT_EQ(again.status, 200);
        EXPECT_EQ(again.newConnections, 0) << "an owner's connection kept open was closed";
    }
}

// ---- One connection from each wide prefix ------------------------------------------------------

// One connection from each of the 255 wide prefixes beside the owner's (127.1.0.0/16 to
// 127.255.0.0/16) beside the owner's kept connection. The owner's login is in hand on the kept
// connection (or its quote there has just been answered, its next request still to come) when it
// opens a new one for another login, so that it holds two connections where every stranger holds
// one. The strangers' connections hold nothing (idle since their answer, or never having sent a
// byte) or a made-up login each in hand. The server's own cap holds them all: none is closed, and
// the owner's logins are answered.
TEST_F(ClientShareTest, OneConnectionFromEachOtherWidePrefixNeverClosesTheOwnersLoginsOnAKeptAndANewConnection) {
    enum class Strangers { Answered, SentNothing, LoginInHand };
    struct Case {
        const char* what;
        Strangers strangers;
        bool keptLogsIn;  // else its quote is answered just before the new connection opens
    } cases[] = {
        {"idle since their answer", Strangers::Answered, true},
        {"never having sent a byte", Strangers::SentNothing, true},
        {"a made-up login each in hand", Strangers::LoginInHand, true},
        {"a made-up login each in hand, the kept connection just answered", Strangers::LoginInHand, false},
    };
    constexpr size_t kStrangers = 255;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        QuoteServer& server = startServer(shareOptions(kDefaultMaxConnections), [&](QuoteServer& server) {
            server.services().add(kServiceLogin, gate.around(*server.services().find(kServiceLogin), [](const HttpRequest&) { return true; }));
        });
        ASSERT_TRUE(server.users().addMember(kOwner, kOwnerPassword));
        const std::string key = server.users().issueLogin(server.users().findByName(kOwner)->id, std::nullopt)->deviceKey;
        const std::string ownersLogin = rawServiceRequest(kServiceLogin, loginRequest(kOwner, kOwnerPassword, key).SerializeAsString());
        const std::string quote = rawServiceRequest(kServiceDynaValueData, quoteBody(server));
        const auto sendAll = [](int fd, const std::string& bytes) {
            return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
        };

        const int kept = connectLoopback(server.port(), "127.0.0.1");
        ASSERT_GE(kept, 0);
        ASSERT_TRUE(sendAll(kept, quote));
        ASSERT_EQ(receive(kept).bytes.rfind("HTTP/1.1 200", 0), 0u);

        const auto addresses = strangerNetworks(kStrangers, kStrangers);
        StrangersLogins logins;
        std::vector<int> idle;
        if (each.strangers == Strangers::LoginInHand) {
            logins.open(server.port(), addresses, 1);
            ASSERT_TRUE(eventually([&] { return gate.inHand() == 2 && server.network().slowRequestsWaiting() == kStrangers - 2; },
                                   kAnswerBound));
        } else {
            for (const auto& address : addresses) {
                idle.push_back(connectLoopback(server.port(), address));
                ASSERT_GE(idle.back(), 0) << address;
                if (each.strangers == Strangers::SentNothing) continue;
                ASSERT_TRUE(sendAll(idle.back(), quote));
                ASSERT_EQ(receive(idle.back()).bytes.rfind("HTTP/1.1 200", 0), 0u) << address;
            }
        }
        ASSERT_TRUE(eventually([&] { return server.network().openConnections() == kStrangers + 1; }, kAnswerBound))
            << server.network().openConnections() << " connections open";
        // On a slow worker, or queued behind the strangers' held there.
        const auto loginsInHand = [&] { return static_cast<size_t>(gate.inHand()) + server.network().slowRequestsWaiting(); };
        const size_t before = loginsInHand();
        ASSERT_TRUE(sendAll(kept, each.keptLogsIn ? ownersLogin : quote));
        if (each.keptLogsIn)
            ASSERT_TRUE(eventually([&] { return loginsInHand() == before + 1; }, kAnswerBound))
                << "the owner's login on its kept connection never came in hand";
        else
            ASSERT_EQ(receive(kept).bytes.rfind("HTTP/1.1 200", 0), 0u);
        const size_t ownersLogins = each.keptLogsIn ? 2 : 1;

        const int fresh = connectLoopback(server.port(), "127.0.0.1");
        ASSERT_GE(fresh, 0);
        ASSERT_TRUE(sendAll(fresh, ownersLogin));
        const auto ownersClosed = [&] { return closedNow(kept) || closedNow(fresh); };
        ASSERT_TRUE(eventually([&] { return loginsInHand() == before + ownersLogins || ownersClosed(); }, kAnswerBound))
            << "the owner's login on its new connection never came in hand";
        EXPECT_EQ(server.network().openConnections(), kStrangers + 2);
        EXPECT_EQ(logins.closed() + static_cast<size_t>(std::count_if(idle.begin(), idle.end(), closedNow)), 0u)
            << "strangers' connections closed";
        EXPECT_TRUE(openAndQuiet(kept)) << "the owner's kept connection was closed";
        EXPECT_TRUE(openAndQuiet(fresh)) << "the owner's new connection was closed with its login in hand";

        gate.open();
        EXPECT_TRUE(!each.keptLogsIn || loginReplyOf(receive(kept))["result"] == 0) << "the owner's login on its kept connection";
        EXPECT_EQ(loginReplyOf(receive(fresh))["result"], 0) << "the owner's login on its new connection";
        EXPECT_TRUE(sendAll(kept, quote) && receive(kept).bytes.rfind("HTTP/1.1 200", 0) == 0)
            << "the owner's kept connection afterwards";
        ::close(fresh);
        ::close(kept);
        for (int fd : idle) ::close(fd);
        server.stop();
        gate.reset();
    }
}

}  // namespace
}  // namespace zt::server::test
