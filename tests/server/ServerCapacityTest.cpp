// What keeps one client's load from reaching the others: answers worked out off the network
// thread (a slow request never holds up a quick one), and caches that keep what is read most.

#include "ServerTestSupport.h"

#include "market/LruCache.h"
#include "services/ServiceCatalogue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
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
    RawResult quote = exchangeRaw(server.port(), {kQuoteRequest}, 5000);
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
            return exchangeRaw(server.port(), {"POST /?protoID=20000 HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}, 5000);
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
    RawResult result = exchangeRaw(server.port(), {get + kQuoteRequest}, 1000);
    auto bodyStart = result.bytes.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos);
    EXPECT_NE(result.bytes.find("Content-Length: " + std::to_string(content.size())), std::string::npos);
    EXPECT_EQ(result.bytes.compare(bodyStart + 4, content.size(), content), 0);
    EXPECT_EQ(result.bytes.find("HTTP/1.1 200", bodyStart + 4 + content.size()), bodyStart + 4 + content.size())
        << "the pipelined request is answered after the file";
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
