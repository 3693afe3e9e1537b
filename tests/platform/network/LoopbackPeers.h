#pragma once
// Peers on 127.0.0.1 for the network tests: a tiny HTTP/1.1 server with scripted replies and a TCP
// peer that runs a script on each accepted connection. Both listen on a free port and stop (closing
// every connection) when they go away.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zt::test {

// A connection accepted by a peer; blocking I/O with helpers for scripts.
class PeerConnection {
public:
    explicit PeerConnection(int fd) : fd_(fd) {}
    int fd() const { return fd_; }
    // Reads exactly `n` bytes; fewer when the connection ends first.
    std::string readExactly(std::size_t n);
    // Reads up to and including `delimiter`; empty when the connection ends first.
    std::string readUntil(const std::string& delimiter);
    void write(const std::string& bytes);

private:
    int fd_;
    std::string buffered_;
};

class LoopbackListener {
public:
    // `onConnection` runs on a thread of its own for each accepted connection; the connection is
    // closed when it returns or when the listener stops.
    explicit LoopbackListener(std::function<void(PeerConnection&)> onConnection);
    ~LoopbackListener();
    std::uint16_t port() const { return port_; }
    int connectionCount() const { return connections_.load(); }
    // True once the listener is stopping: scripts that wait should give up.
    bool stopping() const { return stopping_.load(); }

private:
    void acceptLoop();

    std::function<void(PeerConnection&)> onConnection_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<int> openFds_;
    std::vector<std::thread> workers_;
};

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    int connection = 0;    // which connection it came on: 1 for the first the server accepted
    int onConnection = 0;  // 1 for the first request on that connection
};

// What the server does with a request.
struct ScriptedReply {
    std::string raw;          // bytes written back as they stand
    bool close = false;       // close the connection after writing
    bool neverAnswer = false; // hold the connection open without writing anything

    // A complete response with a Content-Length.
    static ScriptedReply make(int status, const std::string& body,
                              const std::vector<std::pair<std::string, std::string>>& headers = {});
};

class LoopbackHttpServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;
    explicit LoopbackHttpServer(Handler handler);
    std::uint16_t port() const { return listener_.port(); }
    std::string url(const std::string& target = "/") const;
    std::vector<RecordedRequest> requests() const;
    int connectionCount() const { return listener_.connectionCount(); }

private:
    void serve(PeerConnection& connection);

    Handler handler_;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::atomic<int> connectionsServed_{0};
    LoopbackListener listener_;  // last: its threads use the members above
};

// A port on 127.0.0.1 that nothing listens on (free a moment ago): connecting to it is refused.
std::uint16_t refusingLoopbackPort();

}  // namespace zt::test
