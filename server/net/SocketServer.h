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
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace zt::server {

inline constexpr unsigned char kLookupFirstByte = 0x88;
inline constexpr size_t kLookupRequestSize = 25;

class HeldAnswer;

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
    // A held answer: the connection waits (reading nothing more) until `held` is completed from any
    // thread, or, when `delay` has passed first, takes this answer itself. Long polls use it.
    std::shared_ptr<HeldAnswer> held;
};

// The slot through which a held answer is given later. Completing it twice, or after the
// connection has gone, does nothing.
class HeldAnswer {
public:
    // Hands over the answer and wakes the server. False when an answer was already given or the
    // connection has gone.
    bool complete(Answer answer);
    // Whether the connection still waits for this answer.
    bool isWaiting() const;

private:
    friend class SocketServer;
    std::optional<Answer> take();
    void attach(std::function<void()> wake);
    void abandon();

    mutable std::mutex mutex_;
    std::optional<Answer> answer_;
    std::function<void()> wake_;
    bool done_ = false;
};

class SocketServer {
public:
    struct Handlers {
        std::function<Answer(std::string_view request)> lookup;  // the 25 request bytes
        std::function<Answer(const HttpRequest&)> http;
        std::function<Answer(int status)> httpError;  // a request that could not be read
    };

    // At `maxConnections` open connections a new client closes the connection that has been idle
    // longest (no request in progress, nothing to send, no held answer); only when none is idle does
    // the server stop accepting until one closes.
    explicit SocketServer(Handlers handlers, HttpLimits limits = {}, size_t maxConnections = 256);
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
    void wake();
    static bool hasIdle(const std::list<Connection>& connections);
    static bool closeOldestIdle(std::list<Connection>& connections);

    Handlers handlers_;
    HttpLimits limits_;
    size_t maxConnections_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace zt::server
