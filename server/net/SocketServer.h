#pragma once
// The listening socket of the local server and its poll loop on a thread of its own. One port
// serves both the load-balancer lookup (a request whose first byte is 0x88) and HTTP/1.1 (which
// never starts with that byte). Answers may be delayed without holding up other connections.

#include "HttpMessage.h"
#include "HttpParser.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace zt::server {

inline constexpr unsigned char kLookupFirstByte = 0x88;
inline constexpr size_t kLookupRequestSize = 25;

struct Answer {
    enum class Action {
        Send,   // write `bytes`
        Close,  // close the connection without a word
        Reset,  // abort the connection (the peer sees a reset)
    };
    Action action = Action::Send;
    std::string bytes;
    std::chrono::milliseconds delay{0};
    bool closeAfterSend = false;
};

class SocketServer {
public:
    struct Handlers {
        std::function<Answer(std::string_view request)> lookup;  // the 25 request bytes
        std::function<Answer(const HttpRequest&)> http;
        std::function<Answer(int status)> httpError;  // a request that could not be read
    };

    explicit SocketServer(Handlers handlers, HttpLimits limits = {});
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    // Binds `host`:`port` and starts serving. Port 0 picks a free port below 32768, so that the
    // lookup reply, which carries the port as a signed 16-bit number, can name it. Throws
    // std::system_error when no port can be bound.
    void start(const std::string& host, uint16_t port);
    void stop();
    uint16_t port() const { return port_; }

private:
    struct Connection;
    void run();
    void process(Connection& connection);
    void schedule(Connection& connection, Answer answer);
    void apply(Connection& connection, Answer answer);

    Handlers handlers_;
    HttpLimits limits_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace zt::server
