// The load-balancer lookup: the request bytes, the reply rules, and lookups against the local
// server and against scripted peers.

#include "NetTestSupport.h"

#include "services/SocketService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace zt::test {
namespace {

// The exact bytes the lookup request must serialize to, and how many bytes ScriptedPeer reads
// before it answers.
const Bytes kRequest = {0x88, 0x99, 0x9B, 0x75, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0xF0,
                        0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x1F, 0x00, 0x00};

// A reply: header whose data length is `declaredLength` (by default the bytes after the header),
// flag, host length, host bytes, port bytes, then `extra`.
Bytes makeReply(const std::string& host, std::uint16_t port, std::int16_t hostLength, std::uint8_t flag = 1,
                Bytes extra = {}, std::optional<std::int32_t> declaredLength = std::nullopt) {
    // The host length is written little-endian as 16 bits, so -5 goes out in two's complement for
    // the negative-length case.
    Bytes body{flag, static_cast<std::uint8_t>(hostLength & 0xFF), static_cast<std::uint8_t>((hostLength >> 8) & 0xFF)};
    body.insert(body.end(), host.begin(), host.end());
    body.push_back(static_cast<std::uint8_t>(port & 0xFF));
    body.push_back(static_cast<std::uint8_t>(port >> 8));
    // By default the header declares the true length. For host11 that is 3 + 11 + 2 = 16 body
    // bytes, so the whole reply is 16 + 16 = 32 bytes.
    std::int32_t length = declaredLength.value_or(static_cast<std::int32_t>(body.size() + extra.size()));
    Bytes reply(16, 0);
    // The data length goes little-endian into header bytes 8 to 11; the rest of the header is
    // zero.
    for (int i = 0; i < 4; ++i) reply[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    reply.insert(reply.end(), body.begin(), body.end());
    reply.insert(reply.end(), extra.begin(), extra.end());
    return reply;
}

TEST(LookupRequest, IsTheFixed25BytesWithItsChecksum) {
    auto service = std::make_shared<SocketService>();
    // The checksum and the whole byte sequence are both pinned, so a change to either shows up
    // here.
    EXPECT_EQ(service->calChecksum(), 0x0AF0);
    auto bytes = service->request().bytes();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), kRequest);
}

TEST(LookupReply, Rules) {
    const std::string host11 = "quote.local";  // 11 characters
    struct Case {
        const char* what;
        Bytes reply;
        std::optional<std::string> host;
        std::uint16_t port = 0;
    };
    Bytes zeroInHost = makeReply("ab\0cd", 8080, 5);
    std::string withZero("ab\0cd", 5);
    // The reply is rejected unless the declared length equals the bytes after the header. In
    // "trailing byte", 17 bytes follow but 16 are declared; in "header longer", 16 bytes follow
    // but 17 are declared.
    Case cases[] = {
        {"32 bytes naming a host of 11", makeReply(host11, 8080, 11), host11, 8080},
        {"port above 32767 stays positive", makeReply(host11, 40000, 11), host11, 40000},
        {"trailing byte", makeReply(host11, 8080, 11, 1, {0}, 16), std::nullopt},
        {"flag other than 1", makeReply(host11, 8080, 11, 0), std::nullopt},
        {"header longer than the reply", makeReply(host11, 8080, 11, 1, {}, 17), std::nullopt},
        {"host length zero", makeReply("", 8080, 0), std::nullopt},
        {"host length negative", makeReply(host11, 8080, -5), std::nullopt},
        {"host length past the reply", makeReply(host11, 8080, 12), std::nullopt},
        {"host length beyond the 254-byte buffer", makeReply(std::string(300, 'a'), 8080, 300), std::nullopt},
        {"host that is no host name", makeReply("evil.com/x?", 8080, 11), std::nullopt},
        {"host that is no UTF-8", makeReply("\xff\xfe", 8080, 2), std::nullopt},
        {"only a header", Bytes(16, 0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = SocketService::decodeReply(c.reply);
        // Each case either decodes to its host and port or gives nothing.
        ASSERT_EQ(answer.has_value(), c.host.has_value());
        if (!answer) continue;
        EXPECT_EQ(answer->host, *c.host);
        EXPECT_EQ(answer->port, c.port);
    }
    // The host text ends at its first zero byte.
    auto answer = SocketService::decodeReply(makeReply(withZero, 8080, 5));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->host, "ab");
}

// A lookup peer on its own address (the same port as the server): answers the request with the
// scripted pieces, pausing between them.
class ScriptedPeer {
public:
    // Listens on another loopback address but on the server's port, so the lookup reaches it
    // through the same port setting. A backlog of 0 is used for the peer that drops connections.
    ScriptedPeer(const char* address, std::uint16_t port, int backlog = 1) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &addr.sin_addr);
        // SO_REUSEADDR lets consecutive tests bind the same address and port again.
        int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(fd_, backlog), 0);
        addr_ = addr;
    }
    ~ScriptedPeer() {
        // Joined before fd_ is closed, because the answering thread accepts on fd_; it is not
        // joinable if answerWith was never called.
        if (thread_.joinable()) thread_.join();
        for (int fd : fillers_) ::close(fd);
        ::close(fd_);
    }

    void answerWith(std::vector<Bytes> pieces) {
        // Serves one connection on a thread, so the test's main loop stays free to drive the
        // service.
        thread_ = std::thread([this, pieces = std::move(pieces)] {
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            std::uint8_t buffer[64];
            std::size_t got = 0;
            // Reads until the 25-byte request has arrived, or until the client closes or fails.
            while (got < kRequest.size()) {
                ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                // The 200 ms gap makes each piece arrive in a separate read on the service side.
                if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
                (void)!::write(client, pieces[i].data(), pieces[i].size());
            }
            // Keeps the connection open after the last piece, so the service cannot treat a close
            // as the end of the reply.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::close(client);
        });
    }

    // Fills the accept queue so that further connection attempts get no answer at all.
    void dropFurtherConnections() {
        // Nobody accepts these four connections, so they take up the accept queue of the
        // zero-backlog socket.
        for (int i = 0; i < 4; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&addr_), sizeof addr_);
            fillers_.push_back(fd);
        }
        // Gives the connects time to land in the queue before the lookup starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

private:
    int fd_ = -1;
    sockaddr_in addr_{};
    std::vector<int> fillers_;
    std::thread thread_;
};

class LookupTest : public NetTest {
protected:
    // A fresh service for each test; both logs start recording before any lookup.
    std::shared_ptr<SocketService> service = std::make_shared<SocketService>();
    NotificationLog got{kDidGotLBHostAndIpNotification};
    NotificationLog unGot{kDidUnGotLBHostAndIpNotification};

    void TearDown() override {
        // Disconnects the service before the server stops, so the next test starts with no lookup
        // open.
        service->disconnected();
        NetTest::TearDown();
    }
};

TEST_F(LookupTest, TheServerNamesItself) {
    service->readBaseURL();
    ASSERT_TRUE(waitFor([&] { return !got.notifications.empty(); }));
    const Notification& n = got.notifications.front();
    EXPECT_EQ(n.sender, service.get());
    // The local server names its own address and port, and the notification's sender is the
    // service that asked.
    EXPECT_EQ(n.userInfo, (Value{{"host", "127.0.0.1"}, {"port", server().port()}}));
    auto lookups = server().journal().entriesFor(server::kLookupService);
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_TRUE(lookups[0].bodyDecoded);
    EXPECT_TRUE(unGot.notifications.empty());
}

TEST_F(LookupTest, AReplyWithATrailingBytePostsNothing) {
    // The server adds a byte beyond the declared length, so the reply fails the length rule.
    server().faults().set(server::kLookupService, {.wrongLookupLength = true});
    service->readBaseURL();
    ASSERT_TRUE(waitFor([&] { return server().journal().size() >= 1; }));
    settle();
    // A reply that breaks the rules posts neither the success nor the failure notification.
    EXPECT_TRUE(got.notifications.empty());
    EXPECT_TRUE(unGot.notifications.empty());
}

TEST_F(LookupTest, AReplySplitOverTwoReadsPostsNothing) {
    ScriptedPeer peer("127.0.0.9", server().port());
    Bytes reply = makeReply("127.0.0.1", server().port(), 9);
    peer.answerWith({Bytes(reply.begin(), reply.begin() + 10), Bytes(reply.begin() + 10, reply.end())});
    setLookupHosts({"127.0.0.9", "127.0.0.1"});
    service->readBaseURL();
    // 800 ms covers the peer's 200 ms gap and its 300 ms hold before closing.
    settle(std::chrono::milliseconds(800));
    EXPECT_TRUE(got.notifications.empty());
    EXPECT_TRUE(unGot.notifications.empty());
    // The first host connected, so the local server at the second host was never asked.
    EXPECT_TRUE(server().journal().entriesFor(server::kLookupService).empty());  // no second host after a connection
}

TEST_F(LookupTest, ARefusingFirstHostFallsToTheSecond) {
    setLookupHosts({"", "127.0.0.2", "127.0.0.1"});  // one that cannot start, one that refuses
    service->readBaseURL();
    ASSERT_TRUE(waitFor([&] { return !got.notifications.empty(); }));
    EXPECT_EQ(got.notifications.front().userInfo["port"], server().port());
    EXPECT_TRUE(unGot.notifications.empty());
}

TEST_F(LookupTest, BothHostsRefusingPostsUnGotOnce) {
    setLookupHosts({"127.0.0.2", "127.0.0.3"});
    service->readBaseURL();
    ASSERT_TRUE(waitFor([&] { return !unGot.notifications.empty(); }));
    // Waits on so that a second failure notification would be caught.
    settle();
    EXPECT_EQ(unGot.notifications.size(), 1u);
    EXPECT_EQ(unGot.notifications.front().sender, service.get());
    EXPECT_TRUE(got.notifications.empty());
}

TEST_F(LookupTest, AHostThatDropsPacketsIsGivenUpAfterTheConnectTimeOut) {
    TestClock clock;
    // Backlog 0 plus the filled queue leaves the service's connect hanging instead of refused.
    ScriptedPeer silent("127.0.0.9", server().port(), 0);
    silent.dropFurtherConnections();
    setLookupHosts({"127.0.0.9", "127.0.0.1"});
    service->readBaseURL();
    settle();
    EXPECT_TRUE(got.notifications.empty());
    // Moving the test clock past the connect time-out makes the service give up on the first host
    // and try the local server.
    clock.advance(SocketService::kConnectTimeout);
    ASSERT_TRUE(waitFor([&] { return !got.notifications.empty(); }));
    EXPECT_EQ(got.notifications.front().userInfo["host"], "127.0.0.1");
}

TEST_F(LookupTest, ASilentServerIsDisconnectedAfterTheReplyTimeOut) {
    TestClock clock;
    // 30 seconds of delay keeps the reply from arriving within the test.
    server().faults().set(server::kLookupService, {.delay = std::chrono::seconds(30)});
    service->readBaseURL();
    ASSERT_TRUE(waitFor([&] { return server().journal().size() >= 1; }));
    settle();
    // After the reply time-out the service disconnects without posting either notification.
    clock.advance(SocketService::kReplyTimeout);
    settle();
    EXPECT_TRUE(got.notifications.empty());
    EXPECT_TRUE(unGot.notifications.empty());
}

}  // namespace
}  // namespace zt::test
