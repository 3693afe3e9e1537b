/*
 * Checks TcpSocket against LoopbackListener peers. RecordingDelegate turns each callback into a
 * line of text, so the order of connect, write, read and disconnect events can be compared whole.
 * Covered are tagged writes and reads with one chunk per read, the socketOperationsUnderWay count,
 * and refused connections retried from inside the callback. So are attempts refused on the spot, a
 * peer that hangs up, read time-outs driven by TestClock, and silence once the socket or the
 * delegate is gone. connect returns an error only when the attempt cannot start; everything else
 * arrives later on the main loop, which waitOnMain spins.
 */
#include "LoopbackPeers.h"

#include "foundation/MainLoop.h"
#include "network/NetworkActivity.h"
#include "network/TcpSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>

using namespace zt;
using namespace zt::test;
using namespace std::chrono_literals;

namespace {

// Records every event as text, and lets a test react to events.
class RecordingDelegate : public TcpSocketDelegate {
public:
    // Every callback in arrival order, as "connect host:port", "write tag", "read tag data" or
    // "disconnect".
    std::vector<std::string> events;
    // Optional hooks let a test act from inside a callback, such as reading again or
    // disconnecting.
    std::function<void(TcpSocket&, const std::string&, std::uint16_t)> onConnect;
    std::function<void(TcpSocket&, const Bytes&, long)> onRead;
    std::function<void(TcpSocket&, const std::optional<Error>&)> onDisconnect;
    bool disconnected = false;

    // Connect and disconnect callbacks assert they run on the main thread.
    void didConnect(TcpSocket& socket, const std::string& host, std::uint16_t port) override {
        EXPECT_TRUE(isMainThread());
        events.push_back("connect " + host + ":" + std::to_string(port));
        if (onConnect) onConnect(socket, host, port);
    }
    void didWrite(TcpSocket&, long tag) override { events.push_back("write " + std::to_string(tag)); }
    void didRead(TcpSocket& socket, const Bytes& data, long tag) override {
        events.push_back("read " + std::to_string(tag) + " " + std::string(data.begin(), data.end()));
        if (onRead) onRead(socket, data, tag);
    }
    void didDisconnect(TcpSocket& socket, const std::optional<Error>& error) override {
        EXPECT_TRUE(isMainThread());
        // An error is logged with its numeric code, the form errorEvent builds.
        events.push_back(error ? "disconnect error " + std::to_string(error->code()) : "disconnect");
        disconnected = true;
        if (onDisconnect) onDisconnect(socket, error);
    }
};

std::string errorEvent(NetworkErrorCode code) { return "disconnect error " + std::to_string(static_cast<long>(code)); }

// Spins the main loop until the condition holds; false after 10 s.
bool waitOnMain(const std::function<bool()>& condition) { return MainLoop::shared().runUntil(condition, 10s); }

// A fixed 25-byte payload; peers read exactly its size before they reply.
const Bytes kRequest = {0x88, 0x99, 0x9B, 0x75, 0, 0, 0, 0, 9, 0, 0, 0, 0xF0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0x90, 0x1F, 0, 0};

TEST(TcpSocket, WritesAndReadsWithTagsOneChunkPerRead) {
    std::atomic<bool> firstChunkRead{false};
    std::string received;
    LoopbackListener peer([&](PeerConnection& connection) {
        // The peer sends "second" only after the client has read "first", so the two arrive as
        // separate chunks and each read gets exactly one.
        received = connection.readExactly(kRequest.size());
        connection.write("first");
        while (!firstChunkRead && !peer.stopping()) std::this_thread::sleep_for(1ms);
        connection.write("second");
        connection.readExactly(1);  // until the client closes
    });
    auto delegate = std::make_shared<RecordingDelegate>();
    auto socket = TcpSocket::create(delegate);
    delegate->onConnect = [&](TcpSocket& s, const std::string&, std::uint16_t) {
        EXPECT_TRUE(s.isConnected());
        // Write with tag 1 and a 60 s time-out, then a read with no length and tag 2, which takes
        // whatever arrives next.
        s.write(kRequest, 60s, 1);
        s.read(std::nullopt, 2);
    };
    delegate->onRead = [&](TcpSocket& s, const Bytes&, long tag) {
        // The tag 2 read asks for the next chunk under tag 3; the tag 3 read disconnects, which
        // logs a plain "disconnect".
        if (tag == 2) {
            firstChunkRead = true;
            s.read(std::nullopt, 3);
        } else {
            s.disconnect();
        }
    };

    // No error means the attempt started; the events follow on the main loop.
    ASSERT_FALSE(socket->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(waitOnMain([&] { return delegate->disconnected; }));

    EXPECT_EQ(received, std::string(kRequest.begin(), kRequest.end()));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"connect 127.0.0.1:" + std::to_string(peer.port()),
                                                          "write 1", "read 2 first", "read 3 second", "disconnect"}));
    EXPECT_TRUE(socket->isDisconnected());
}

// What lets a walk through the screens wait for a lookup: a socket is at work while it connects or
// awaits a read or write, and not while it stays connected with nothing asked of it.
TEST(TcpSocket, CountsAsNetworkWorkWhileAReplyIsAwaited) {
    std::atomic<bool> answer{false};
    LoopbackListener peer([&](PeerConnection& connection) {
        connection.readExactly(kRequest.size());
        while (!answer && !peer.stopping()) std::this_thread::sleep_for(1ms);
        connection.write("reply");
        connection.readExactly(1);  // until the client closes
    });
    auto delegate = std::make_shared<RecordingDelegate>();
    auto socket = TcpSocket::create(delegate);
    bool read = false;
    delegate->onConnect = [](TcpSocket& s, const std::string&, std::uint16_t) {
        s.write(kRequest, 60s, 1);
        s.read(std::nullopt, 2);
    };
    delegate->onRead = [&](TcpSocket&, const Bytes&, long) { read = true; };

    // The count is process-wide, so it must start at zero for the checks below to mean anything.
    ASSERT_EQ(socketOperationsUnderWay(), 0);
    ASSERT_FALSE(socket->connect("127.0.0.1", peer.port()));
    // Two events: the connect and "write 1".
    ASSERT_TRUE(waitOnMain([&] { return delegate->events.size() == 2; }));  // connected and written
    EXPECT_EQ(socketOperationsUnderWay(), 1);  // the reply awaited

    answer = true;
    ASSERT_TRUE(waitOnMain([&] { return read; }));
    EXPECT_TRUE(socket->isConnected());
    // Connected with nothing asked of it counts as no work.
    EXPECT_EQ(socketOperationsUnderWay(), 0);

    socket->disconnect();
    ASSERT_TRUE(waitOnMain([&] { return delegate->disconnected; }));
    EXPECT_EQ(socketOperationsUnderWay(), 0);
}

TEST(TcpSocket, RefusedConnectionIsADisconnectBeforeAnyConnectAndTheSocketCanTryAgain) {
    LoopbackListener peer([](PeerConnection& connection) { connection.readExactly(1); });
    auto delegate = std::make_shared<RecordingDelegate>();
    auto socket = TcpSocket::create(delegate);
    int disconnects = 0;
    // The first disconnect is the refusal; a new connect on the same socket from inside the
    // callback must start without error.
    delegate->onDisconnect = [&](TcpSocket& s, const std::optional<Error>&) {
        // As a load-balancer lookup does: the next host, on the same socket, from the callback.
        if (++disconnects == 1) {
            EXPECT_FALSE(s.connect("localhost", peer.port()));
        }
    };
    // Disconnecting on connect produces the second disconnect, which ends the wait.
    delegate->onConnect = [](TcpSocket& s, const std::string&, std::uint16_t) { s.disconnect(); };

    // A refused port still returns no error here; the refusal arrives later as a disconnect.
    ASSERT_FALSE(socket->connect("127.0.0.1", refusingLoopbackPort()));
    ASSERT_TRUE(waitOnMain([&] { return disconnects == 2; }));

    ASSERT_EQ(delegate->events.size(), 3u);
    // The refusal comes as a disconnect with CannotConnectToHost and no connect before it.
    EXPECT_EQ(delegate->events[0], errorEvent(NetworkErrorCode::CannotConnectToHost));
    EXPECT_EQ(delegate->events[1], "connect localhost:" + std::to_string(peer.port()));
    EXPECT_EQ(delegate->events[2], "disconnect");
}

TEST(TcpSocket, AttemptsThatCannotStartAreRefusedAtOnce) {
    LoopbackListener peer([](PeerConnection& connection) { connection.readExactly(1); });
    auto delegate = std::make_shared<RecordingDelegate>();
    auto socket = TcpSocket::create(delegate);

    // An empty host is refused at once, with an error in kNetworkErrorDomain.
    auto emptyHost = socket->connect("", 8080);
    ASSERT_TRUE(emptyHost);
    EXPECT_EQ(emptyHost->domain(), kNetworkErrorDomain);

    ASSERT_FALSE(socket->connect("127.0.0.1", peer.port()));
    // A second attempt while the first is in flight is refused with AlreadyConnected.
    auto second = socket->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->code(), static_cast<long>(NetworkErrorCode::AlreadyConnected));

    ASSERT_TRUE(waitOnMain([&] { return !delegate->events.empty(); }));
    socket->disconnect();
    ASSERT_TRUE(waitOnMain([&] { return delegate->disconnected; }));
    EXPECT_EQ(delegate->events.size(), 2u);  // one connect, one disconnect: the refused attempts left no trace
}

TEST(TcpSocket, PeerClosingEndsTheConnectionWithAnError) {
    // The peer returns at once, so the listener closes the connection straight after accepting it.
    LoopbackListener peer([](PeerConnection&) {});
    auto delegate = std::make_shared<RecordingDelegate>();
    auto socket = TcpSocket::create(delegate);
    delegate->onConnect = [](TcpSocket& s, const std::string&, std::uint16_t) { s.read(std::nullopt, 2); };

    ASSERT_FALSE(socket->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(waitOnMain([&] { return delegate->disconnected; }));
    // A read pending when the peer hangs up ends in ConnectionLost.
    EXPECT_EQ(delegate->events.back(), errorEvent(NetworkErrorCode::ConnectionLost));
}

TEST(TcpSocket, ReadTimeOutRunsOnTheClock) {
    // The read time-out follows this clock, not wall time: 4 s of a 5 s time-out gives nothing,
    // one more second gives TimedOut.
    TestClock clock;
    LoopbackListener peer([&](PeerConnection& connection) { connection.readExactly(1); });
    auto delegate = std::make_shared<RecordingDelegate>();
    auto socket = TcpSocket::create(delegate);
    ASSERT_FALSE(socket->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(waitOnMain([&] { return !delegate->events.empty(); }));

    socket->read(5s, 9);
    clock.advance(4s);
    // Gives the loop 50 ms in which an early time-out would have shown up.
    MainLoop::shared().runUntil([] { return false; }, 50ms);
    EXPECT_FALSE(delegate->disconnected);

    clock.advance(1s);
    ASSERT_TRUE(waitOnMain([&] { return delegate->disconnected; }));
    EXPECT_EQ(delegate->events.back(), errorEvent(NetworkErrorCode::TimedOut));
}

TEST(TcpSocket, GoingAwayWithIoPendingDeliversNothing) {
    std::atomic<bool> peerSawClose{false};
    LoopbackListener peer([&](PeerConnection& connection) {
        connection.readExactly(1);
        peerSawClose = true;
    });
    auto delegate = std::make_shared<RecordingDelegate>();
    {
        // The socket is destroyed at the end of this scope with its read still pending.
        auto socket = TcpSocket::create(delegate);
        delegate->onConnect = [](TcpSocket& s, const std::string&, std::uint16_t) { s.read(std::nullopt, 2); };
        ASSERT_FALSE(socket->connect("127.0.0.1", peer.port()));
        ASSERT_TRUE(waitOnMain([&] { return !delegate->events.empty(); }));
    }
    // The peer's read returns once the socket is gone, showing the connection was closed.
    ASSERT_TRUE(waitOnMain([&] { return peerSawClose.load(); }));
    MainLoop::shared().runUntil([] { return false; }, 50ms);
    EXPECT_EQ(delegate->events.size(), 1u);  // the connect only
}

TEST(TcpSocket, EventsForADelegateThatHasGoneAreDropped) {
    LoopbackListener peer([](PeerConnection& connection) { connection.readExactly(1); });
    auto delegate = std::make_shared<RecordingDelegate>();
    auto socket = TcpSocket::create(delegate);
    ASSERT_FALSE(socket->connect("127.0.0.1", peer.port()));
    // The delegate goes while the connect is in flight; its connect and disconnect events must be
    // dropped, not delivered.
    delegate.reset();
    // The socket still reaches the connected state without a delegate.
    ASSERT_TRUE(waitOnMain([&] { return socket->isConnected(); }));
    socket->disconnect();
    MainLoop::shared().runUntil([] { return false; }, 50ms);
}

}  // namespace
