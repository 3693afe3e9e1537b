#pragma once
// Strangers' connections to the local server, thousands at once on one thread of plain sockets,
// each bound to an address of its own (127.N.x.y) before it connects: idle, asking again a while
// after each answer, sending a request and leaving a while after, or asking and never reading. A
// connection the server closes, or one its stranger leaves, is opened again at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zt::server::test {

class StrangerCrowd {
public:
    enum class Mode {
        Idle,        // sends nothing
        Repeating,   // sends its request, and again `pause` after each answer (0: at once)
        Abandoning,  // sends its request and leaves `pause` after, whether answered or not
        // Sends kUnreadPipelined requests at once and one more every `pause` (while the server takes
        // what it sends), and reads nothing,
        // with a receive buffer of kUnreadReceiveBuffer bytes.
        Unread,
    };
    static constexpr int kUnreadPipelined = 4;
    static constexpr int kUnreadReceiveBuffer = 2048;
    // The request of connection `connection` (its index in the addresses), its `n`th.
    using Request = std::function<std::string(size_t connection, uint64_t n)>;

    // One connection from each of `addresses` (an address may come again: a connection each time).
    StrangerCrowd(uint16_t port, std::vector<std::string> addresses, Mode mode, Request request = {},
                  std::chrono::milliseconds pause = {});
    // Closes every connection.
    ~StrangerCrowd();
    StrangerCrowd(const StrangerCrowd&) = delete;
    StrangerCrowd& operator=(const StrangerCrowd&) = delete;

    // Connections made, those the server closed, the strangers' answers and how many they left.
    uint64_t opened() const { return opened_; }
    uint64_t closedByServer() const { return closedByServer_; }
    uint64_t answered() const { return answered_; }
    uint64_t left() const { return left_; }

private:
    struct Stranger;
    void run();

    const uint16_t port_;
    const std::vector<std::string> addresses_;
    const Mode mode_;
    const Request request_;
    const std::chrono::milliseconds pause_;
    std::atomic<bool> stopped_{false};
    std::atomic<uint64_t> opened_{0};
    std::atomic<uint64_t> closedByServer_{0};
    std::atomic<uint64_t> answered_{0};
    std::atomic<uint64_t> left_{0};
    std::thread thread_;
};

}  // namespace zt::server::test
