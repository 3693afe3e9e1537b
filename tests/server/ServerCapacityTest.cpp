// What keeps one client's load from reaching the others: answers worked out off the network
// thread (a slow request never holds up a quick one), a bound on the answers kept for a client
// that does not read them, and caches that keep what is read most.

#include "ServerTestSupport.h"

#include "market/LruCache.h"
#include "services/ServiceCatalogue.h"

#include "DynaValueDataReply.pb.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

namespace zt::server::test {
namespace {

using ServerCapacityTest = ServerTest;

// A request whose handler cannot finish until the test lets it: every other request is answered
// meanwhile, whichever pool it goes to.
TEST_F(ServerCapacityTest, ASlowAnswerHoldsUpNoOtherRequest) {
    std::promise<void> release, entered;
    std::shared_future<void> released = release.get_future().share();
    server.services().add(99002, ServiceHandler([released, &entered](const std::string&) {
        entered.set_value();
        released.wait();
        ServiceOutcome outcome;
        outcome.status = 204;
        return outcome;
    }));
    std::thread held([&] {
        HttpClient slow;
        EXPECT_EQ(slow.post(server.serviceUrl(99002), "").status, 204);
    });
    entered.get_future().wait();
    for (int32_t service : {kServiceMarketClock, kServiceMarketClock, kServiceLogin}) {
        HttpClient other;
        auto result = other.post(server.serviceUrl(service), "");
        EXPECT_EQ(result.code, CURLE_OK) << service << " waited for the held request";
    }
    release.set_value();
    held.join();
}

const std::string kQuoteRequest = "POST /?protoID=20000 HTTP/1.1\r\nContent-Length: 0\r\n\r\n";

class SmallServerTest : public ServerTest {
protected:
    static std::filesystem::path filesFolder() {
        const char* tmp = std::getenv("ZT_TEST_TMPDIR");
        return std::filesystem::path(tmp ? tmp : "/tmp") / "server-capacity-files";
    }
    static ServerOptions options() {
        auto options = defaultOptions();
        options.maxConnections = 4;
        std::filesystem::create_directories(filesFolder());
        options.filesRoot = filesFolder();
        return options;
    }
    SmallServerTest() : ServerTest(options()) {}
};

TEST_F(SmallServerTest, UnfinishedRequestsAtTheCapMakeRoomForANewClient) {
    // Every slot holds a request that has begun and will never end.
    std::vector<int> slow;
    for (int i = 0; i < 4; ++i) {
        int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0);
        const std::string begun = "POST / HTTP/1.1\r\n";
        ASSERT_EQ(::send(fd, begun.data(), begun.size(), MSG_NOSIGNAL), static_cast<ssize_t>(begun.size()));
        slow.push_back(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the first begins first
    }
    RawResult quote = exchangeRaw(server.port(), {kQuoteRequest});
    EXPECT_EQ(quote.bytes.rfind("HTTP/1.1 200", 0), 0u) << "a new client waited behind unfinished requests";
    char byte;
    EXPECT_EQ(::recv(slow.front(), &byte, 1, 0), 0) << "the request that began first made room";
    for (int fd : slow) ::close(fd);
}

class RequestDeadlineTest : public ServerTest {
protected:
    static constexpr auto kDeadline = std::chrono::milliseconds(400);
    static ServerOptions options() {
        auto options = defaultOptions();
        options.requestDeadline = kDeadline;
        return options;
    }
    RequestDeadlineTest() : ServerTest(options()) {}
};

// Each byte comes well within the deadline, but the head as a whole would take a minute: the
// deadline runs from the request's first byte, not from the latest.
TEST_F(RequestDeadlineTest, ARequestTricklingInIsClosedAtTheDeadlineWhileAFreshClientIsServed) {
    using SteadyClock = std::chrono::steady_clock;
    const std::string head = "POST /?protoID=20000 HTTP/1.1\r\nX-Padding: " + std::string(6000, 'x') +
                             "\r\nContent-Length: 0\r\n\r\n";
    int fd = connectLoopback(server.port());
    ASSERT_GE(fd, 0);
    const auto start = SteadyClock::now();
    std::string answer;
    bool closed = false;
    size_t sent = 0;
    std::future<RawResult> fresh;
    while (!closed && sent < head.size() && SteadyClock::now() - start < std::chrono::seconds(10)) {
        if (::send(fd, &head[sent], 1, MSG_NOSIGNAL) == 1) ++sent;
        else closed = true;  // the server has closed the connection (reset)
        // A fresh client while the bytes keep coming.
        if (sent == 5) fresh = std::async(std::launch::async, [&] {
            return exchangeRaw(server.port(), {"POST /?protoID=20000 HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
        });
        pollfd readable{fd, POLLIN, 0};
        while (!closed && ::poll(&readable, 1, 10) > 0) {
            char buffer[512];
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) closed = true;
            else answer.append(buffer, static_cast<size_t>(got));
        }
    }
    const auto lasted = SteadyClock::now() - start;
    ::close(fd);
    ASSERT_TRUE(fresh.valid());
    EXPECT_EQ(fresh.get().bytes.rfind("HTTP/1.1 200", 0), 0u) << "a fresh client waited behind the trickling one";
    ASSERT_TRUE(closed) << "still open after " << sent << " of " << head.size() << " bytes";
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    EXPECT_GE(lasted, kDeadline) << "closed before its deadline";
}

TEST_F(SmallServerTest, AFileLargerThanOnePieceArrivesWholeAndInOrder) {
    std::string content;
    for (int i = 0; content.size() < 3 * 1024 * 1024; ++i) content += std::to_string(i) + ",";
    std::ofstream(filesFolder() / "large.txt", std::ios::binary) << content;
    const std::string get = "GET /large.txt HTTP/1.1\r\nHost: x\r\n\r\n";
    RawResult result = exchangeRaw(server.port(), {get + kQuoteRequest}, wholeAnswers(2));
    auto bodyStart = result.bytes.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos);
    EXPECT_NE(result.bytes.find("Content-Length: " + std::to_string(content.size())), std::string::npos);
    EXPECT_EQ(result.bytes.compare(bodyStart + 4, content.size(), content), 0);
    EXPECT_EQ(result.bytes.find("HTTP/1.1 200", bodyStart + 4 + content.size()), bodyStart + 4 + content.size())
        << "the pipelined request is answered after the file";
}

// A request of a hundred bytes with an answer of some kilobytes: day candles with their averages.
std::string bulkyRequest(const QuoteServer& server) {
    uint32_t stock = 0;
    for (const auto& security : server.market().securities())
        if (security.isStock()) {
            stock = security.id;
            break;
        }
    const std::string body = candleRequest(stock, 100).SerializeAsString();
    return "POST /?protoID=" + std::to_string(kServiceCandleStick) + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// A socket connected to the server whose receive buffer is `receiveBuffer` bytes (0: the system's
// own): a small one keeps the kernel from taking up what the server holds for a client that does not read.
int connectWithReceiveBuffer(uint16_t port, int receiveBuffer) {
    if (receiveBuffer == 0) return connectLoopback(port);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "no connection";
    return fd;
}

// A client that pipelines copies of one request and reads nothing until told to.
class NonReader {
public:
    NonReader(uint16_t port, const std::string& request, size_t count, int receiveBuffer = 0)
        : fd_(connectWithReceiveBuffer(port, receiveBuffer)), unsent_(count * request.size()) {
        for (size_t i = 0; i < count; ++i) bytes_ += request;
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~NonReader() { ::close(fd_); }
    NonReader(const NonReader&) = delete;
    NonReader& operator=(const NonReader&) = delete;

    // Sends until all is sent or the server has taken nothing for a while; whether all went.
    bool sendUntilRefused() {
        auto lastProgress = std::chrono::steady_clock::now();
        while (unsent_ > 0 && std::chrono::steady_clock::now() - lastProgress < std::chrono::milliseconds(500)) {
            if (sendSome()) lastProgress = std::chrono::steady_clock::now();
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return unsent_ == 0;
    }
    // Reads at last, sending what is left, until `answers` answers have come or the server closes
    // (at most 30 s); the answers' status codes in order.
    std::vector<int> readAnswers(size_t answers) {
        std::vector<int> statuses;
        std::string in;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (statuses.size() < answers && std::chrono::steady_clock::now() < until) {
            sendSome();
            pollfd readable{fd_, POLLIN, 0};
            if (::poll(&readable, 1, 10) <= 0) continue;
            char buffer[64 * 1024];
            ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            closed_ = got == 0 || (got < 0 && errno == ECONNRESET);
            if (got <= 0) break;
            in.append(buffer, static_cast<size_t>(got));
            for (size_t length; (length = wholeAnswerLength(in)) != 0;) {
                statuses.push_back(std::stoi(in.substr(9, 3)));
                in.erase(0, length);
            }
        }
        return statuses;
    }
    bool closedByServer() const { return closed_; }

private:
    bool sendSome() {
        if (unsent_ == 0) return false;
        ssize_t sent = ::send(fd_, bytes_.data() + bytes_.size() - unsent_, unsent_, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        unsent_ -= static_cast<size_t>(sent);
        return true;
    }
    int fd_;
    std::string bytes_;
    size_t unsent_;
    bool closed_ = false;
};

// The most the server's connections held while it worked through what it had been sent, until
// that stopped changing.
size_t mostBufferedUntilSettled(const QuoteServer& server) {
    size_t most = 0, last = SIZE_MAX;
    auto changed = std::chrono::steady_clock::now();
    for (auto until = changed + std::chrono::seconds(20); std::chrono::steady_clock::now() < until;) {
        const size_t now = server.network().bufferedBytes();
        most = std::max(most, now);
        if (now != last) changed = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - changed > std::chrono::milliseconds(500)) break;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return most;
}

// What one connection may hold at most: the bound on unsent answers, the answer that passed it,
// and what it read before that.
constexpr size_t kHeldPerConnection = kMaxUnsentBytes + 128 * 1024;

TEST_F(ServerCapacityTest, AClientThatNeverReadsIsReadNoFurtherWhileAnotherReadsQuotes) {
    const std::string request = bulkyRequest(server);
    constexpr size_t kRequests = 1000;
    NonReader stuck(server.port(), request, kRequests);
    stuck.sendUntilRefused();
    EXPECT_LE(mostBufferedUntilSettled(server), kHeldPerConnection) << "bytes kept for a client that does not read";
    HttpClient other;
    for (int i = 0; i < 3; ++i) {
        auto quote = other.post(server.serviceUrl(kServiceDynaValueData), quoteRequest(server.market().securities().front().id, {4}).SerializeAsString());
        EXPECT_EQ(quote.status, 200) << "another client waited behind the one that does not read";
    }
    // Once it reads, it is read again, and every answer comes in order.
    auto statuses = stuck.readAnswers(kRequests);
    EXPECT_EQ(statuses.size(), kRequests);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), static_cast<long>(statuses.size()));
}

TEST_F(SmallServerTest, ClientsThatNeverReadFillingTheCapMakeRoomForANewClient) {
    const std::string request = bulkyRequest(server);
    std::vector<std::unique_ptr<NonReader>> stuck;
    for (int i = 0; i < 4; ++i) {
        stuck.push_back(std::make_unique<NonReader>(server.port(), request, 1000));
        stuck.back()->sendUntilRefused();
        mostBufferedUntilSettled(server);
    }
    EXPECT_LE(mostBufferedUntilSettled(server), 4 * kHeldPerConnection) << "bytes kept for clients that do not read";
    RawResult quote = exchangeRaw(server.port(), {"POST /?protoID=20000 HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    EXPECT_EQ(quote.bytes.rfind("HTTP/1.1 200", 0), 0u) << "a new client waited behind clients that do not read";
    // One of them made room (which one depends on how many requests each had sent when the kernel's
    // buffers filled); the others are served to the end.
    int closed = 0;
    for (size_t i = 0; i < stuck.size(); ++i) {
        auto statuses = stuck[i]->readAnswers(1000);
        if (stuck[i]->closedByServer()) {
            ++closed;
            continue;
        }
        EXPECT_EQ(statuses.size(), 1000u) << i;
    }
    EXPECT_EQ(closed, 1);
}

// The largest answer a client can ask for, over and over, by a client that never reads: what the
// server keeps for it stays within the bound on unsent answers, inside an answer as between them.
TEST_F(ServerCapacityTest, TheUnreadBoundHoldsWithinTheLargestAnswer) {
    const std::string body = everySecurityRequest(server.market()).SerializeAsString();
    const std::string request = "POST /?protoID=" + std::to_string(kServiceDynaValueData) + " HTTP/1.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    constexpr size_t kRequests = 40;
    NonReader stuck(server.port(), request, kRequests, 16 * 1024);
    stuck.sendUntilRefused();
    // Not settled before its first answer has been built (a slow one under the sanitizers).
    ASSERT_TRUE(server.journal().waitForSize(1, std::chrono::seconds(60)));
    EXPECT_LE(mostBufferedUntilSettled(server), kHeldPerConnection) << "bytes kept for a client that does not read";
    HttpClient owner;
    auto quote = owner.post(server.serviceUrl(kServiceDynaValueData), quoteRequest(server.market().securities().front().id, {4}).SerializeAsString());
    EXPECT_EQ(quote.status, 200) << "the owner waited behind the client that does not read";
    auto statuses = stuck.readAnswers(kRequests);
    EXPECT_EQ(statuses.size(), kRequests);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), static_cast<long>(statuses.size()));
}

// A page of every security with 256 fields would be megabytes: it ends at the bound of one answer,
// and a client paging on from where each page ends gets every row once.
TEST_F(ServerCapacityTest, ThePageOfEverySecurityEndsAtTheAnswerBoundAndTheRestFollows) {
    const size_t securities = server.market().securities().size();
    std::set<uint32_t> seen;
    size_t pages = 0;
    for (uint32_t held = 0; held < securities && pages < 1000; ++pages) {
        HttpResult result = client.post(server.serviceUrl(kServiceDynaValueData), everySecurityRequest(server.market(), held + 1).SerializeAsString());
        ASSERT_EQ(result.status, 200);
        EXPECT_LE(result.body.size(), kMaxAnswerBytes) << "page " << pages;
        zt_pb::DynaValueData_Reply reply;
        ASSERT_TRUE(reply.ParseFromString(result.body));
        EXPECT_EQ(reply.totalsize(), securities);
        ASSERT_GT(reply.quotavalue_size(), 0) << "page " << pages;
        for (const auto& row : reply.quotavalue()) {
            EXPECT_TRUE(seen.insert(row.goodsid()).second) << row.goodsid() << " twice";
            EXPECT_EQ(row.repfieldvalue_size(), 256);
        }
        held += static_cast<uint32_t>(reply.quotavalue_size());
    }
    EXPECT_EQ(seen.size(), securities);
    EXPECT_GT(pages, 1u);
}

// Answers that clients do not read, from many connections at once, pass a small memory budget: the
// connections holding the most unsent bytes are closed until the rest fit, while the owner, who
// reads, is served on the one connection it keeps. A client that does not read has one answer made
// for it, so the answers are the largest, more than the system takes ahead of a client.
class AnswerBudgetTest : public ServerTest {
protected:
    static constexpr size_t kBudget = 512 * 1024;
    static ServerOptions options() {
        auto options = defaultOptions();
        options.memoryBudget = kBudget;
        return options;
    }
    AnswerBudgetTest() : ServerTest(options()) {}
};

TEST_F(AnswerBudgetTest, ClientsThatNeverReadAreClosedMostUnsentFirstWhileTheOwnerIsServed) {
    const std::string body = everySecurityRequest(server.market()).SerializeAsString();
    const std::string request = rawServiceRequest(kServiceDynaValueData, body);
    constexpr size_t kRequests = 4;
    std::vector<std::unique_ptr<NonReader>> stuck;
    HttpClient owner;
    const std::string quote = quoteRequest(server.market().securities().front().id, {4, -1, 0}).SerializeAsString();
    // A request with a worker counts until its answer is made, with what decoding it may take, and
    // is not given way for: the total may pass the budget by the one being answered (the newest
    // client's first; each waits for it before the next comes, and the others' next requests are not
    // taken while their answers wait).
    const size_t inHand = request.size() + decodingBytes(request.size());
    size_t most = 0;
    for (int i = 0; i < 8; ++i) {
        const size_t answered = server.journal().size();
        stuck.push_back(std::make_unique<NonReader>(server.port(), request, kRequests, 2048));
        stuck.back()->sendUntilRefused();
        ASSERT_TRUE(server.journal().waitForSize(answered + 1, std::chrono::seconds(60))) << i;
        most = std::max(most, mostBufferedUntilSettled(server));
        EXPECT_EQ(owner.post(server.serviceUrl(kServiceDynaValueData), quote).status, 200) << i;
    }
    EXPECT_LE(most, kBudget + inHand) << "answers kept past the budget";
    EXPECT_GT(server.network().connectionsClosedForMemory(), 0u);
    size_t closed = 0;
    for (auto& each : stuck) {
        each->readAnswers(kRequests);
        if (each->closedByServer()) ++closed;
    }
    EXPECT_EQ(closed, server.network().connectionsClosedForMemory());
    EXPECT_EQ(owner.post(server.serviceUrl(kServiceDynaValueData), quote).newConnections, 0) << "the owner's connection was closed";
}

TEST(LruCacheTest, TheLeastRecentlyUsedGoFirst) {
    LruCache<int, int> cache(16);
    for (int key = 0; key < 16; ++key) cache.insert(key, key * 10);
    for (int key = 0; key < 4; ++key) EXPECT_EQ(cache.find(key), key * 10);  // read again: kept
    cache.insert(100, 1000);  // full: room is made
    EXPECT_LE(cache.size(), 16u);
    for (int key = 0; key < 4; ++key) EXPECT_EQ(cache.find(key), key * 10) << key;
    EXPECT_EQ(cache.find(100), 1000);
    EXPECT_FALSE(cache.find(4).has_value());  // the oldest unread entry made the room
    EXPECT_EQ(cache.insert(100, 5), 1000);    // the first value kept stays
}

}  // namespace
}  // namespace zt::server::test
