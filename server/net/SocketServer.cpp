#include "SocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

namespace zt::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kIdleTimeout = std::chrono::seconds(120);
constexpr uint16_t kLowestFreePort = 20000;
constexpr uint16_t kHighestFreePort = 32767;

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool bindTo(int fd, const in_addr& address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = address;
    sa.sin_port = htons(port);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

}  // namespace

struct SocketServer::Connection {
    enum class Mode { Unknown, Lookup, Http };
    int fd = -1;
    Mode mode = Mode::Unknown;
    std::string in;
    bool requestStarted() const { return !in.empty(); }
    std::string out;
    std::optional<Answer> pending;
    SteadyClock::time_point pendingDue{};
    SteadyClock::time_point lastActivity = SteadyClock::now();
    bool closeAfterWrite = false;
    bool continueSent = false;
    bool dead = false;
    bool fromLoopback = false;

    // Nothing in progress: no partial request, no answer waiting or being written.
    bool idle() const { return !dead && in.empty() && out.empty() && !pending && !closeAfterWrite; }
};

bool SocketServer::hasIdle(const std::list<Connection>& connections) {
    for (const auto& connection : connections)
        if (connection.idle()) return true;
    return false;
}

bool SocketServer::closeOldestIdle(std::list<Connection>& connections) {
    auto oldest = connections.end();
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        if (it->idle() && (oldest == connections.end() || it->lastActivity < oldest->lastActivity)) oldest = it;
    }
    if (oldest == connections.end()) return false;
    ::close(oldest->fd);
    connections.erase(oldest);
    return true;
}

bool HeldAnswer::complete(Answer answer) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (done_ || answer_) return false;
        answer.held.reset();
        answer.delay = {};
        answer_ = std::move(answer);
        wake = wake_;
    }
    if (wake) wake();
    return true;
}

bool HeldAnswer::isWaiting() const {
    std::lock_guard lock(mutex_);
    return !done_ && !answer_;
}

std::optional<Answer> HeldAnswer::take() {
    std::lock_guard lock(mutex_);
    if (!answer_) return std::nullopt;
    done_ = true;
    auto answer = std::move(answer_);
    answer_.reset();
    return answer;
}

void HeldAnswer::attach(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void HeldAnswer::abandon() {
    std::lock_guard lock(mutex_);
    done_ = true;
    answer_.reset();
    wake_ = nullptr;
}

SocketServer::SocketServer(Handlers handlers, HttpLimits limits, size_t maxConnections)
    : handlers_(std::move(handlers)), limits_(limits), maxConnections_(std::max<size_t>(1, maxConnections)) {}

SocketServer::~SocketServer() { stop(); }

void SocketServer::start(const std::string& host, uint16_t port) {
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) throw std::system_error(EINVAL, std::generic_category(), "host");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throwErrno("socket");
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);

    bool bound = false;
    if (port != 0) {
        bound = bindTo(listenFd_, address, port);
    } else {
        std::random_device random;
        uint32_t span = kHighestFreePort - kLowestFreePort + 1;
        uint32_t first = random() % span;
        for (uint32_t i = 0; i < span && !bound; ++i) {
            port = static_cast<uint16_t>(kLowestFreePort + (first + i) % span);
            bound = bindTo(listenFd_, address, port);
        }
    }
    if (!bound || ::listen(listenFd_, 64) != 0) {
        int saved = errno;
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::system_error(saved, std::generic_category(), "bind");
    }
    setNonBlocking(listenFd_);
    port_ = port;
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throwErrno("eventfd");
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void SocketServer::wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

void SocketServer::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    wake();
    thread_.join();
    ::close(wakeFd_);
    ::close(listenFd_);
    wakeFd_ = listenFd_ = -1;
}

void SocketServer::apply(Connection& connection, Answer answer) {
    switch (answer.action) {
    case Answer::Action::Send:
        connection.out += answer.bytes;
        connection.closeAfterWrite = connection.closeAfterWrite || answer.closeAfterSend;
        break;
    case Answer::Action::Reset: {
        linger hard{1, 0};
        setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        connection.dead = true;
        break;
    }
    case Answer::Action::Close:
        connection.dead = true;
        break;
    }
}

void SocketServer::schedule(Connection& connection, Answer answer) {
    if (answer.held) {
        // The wake-up may come from any thread; the eventfd outlives every connection.
        answer.held->attach([this] { wake(); });
        connection.pendingDue = SteadyClock::now() + answer.delay;
        connection.pending = std::move(answer);
    } else if (answer.delay.count() > 0) {
        connection.pendingDue = SteadyClock::now() + answer.delay;
        connection.pending = std::move(answer);
    } else {
        apply(connection, std::move(answer));
    }
}

void SocketServer::process(Connection& connection) {
    while (!connection.dead && !connection.pending && !connection.closeAfterWrite && !connection.in.empty()) {
        if (connection.mode == Connection::Mode::Unknown)
            connection.mode = static_cast<unsigned char>(connection.in[0]) == kLookupFirstByte ? Connection::Mode::Lookup
                                                                                               : Connection::Mode::Http;
        if (connection.mode == Connection::Mode::Lookup) {
            if (connection.in.size() < kLookupRequestSize) return;
            std::string request = connection.in.substr(0, kLookupRequestSize);
            connection.in.erase(0, kLookupRequestSize);
            schedule(connection, handlers_.lookup(request));
            continue;
        }
        auto parsed = parseHttpRequest(connection.in, limits_);
        if (parsed.state == HttpParseResult::State::NeedMore) {
            if (parsed.expectsContinue && !connection.continueSent) {
                connection.out += "HTTP/1.1 100 Continue\r\n\r\n";
                connection.continueSent = true;
            }
            return;
        }
        connection.continueSent = false;
        if (parsed.state == HttpParseResult::State::Error) {
            connection.in.clear();
            Answer answer = handlers_.httpError(parsed.errorStatus);
            answer.closeAfterSend = true;
            schedule(connection, std::move(answer));
            return;
        }
        connection.in.erase(0, parsed.consumed);
        parsed.request.fromLoopback = connection.fromLoopback;
        Answer answer = handlers_.http(parsed.request);
        if (!parsed.request.keepAlive()) answer.closeAfterSend = true;
        schedule(connection, std::move(answer));
    }
}

void SocketServer::run() {
    std::list<Connection> connections;
    std::vector<pollfd> fds;
    std::vector<Connection*> polled;
    char chunk[64 * 1024];

    while (!stopping_) {
        auto now = SteadyClock::now();
        auto timeout = std::chrono::milliseconds(1000);
        fds.clear();
        polled.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({listenFd_, static_cast<short>(connections.size() < maxConnections_ || hasIdle(connections) ? POLLIN : 0), 0});
        for (auto& connection : connections) {
            short events = 0;
            if (!connection.pending && !connection.closeAfterWrite) events |= POLLIN;
            if (!connection.out.empty()) events |= POLLOUT;
            if (connection.pending && connection.pending->held && !connection.pending->held->isWaiting()) {
                timeout = std::chrono::milliseconds(0);
            } else if (connection.pending) {
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(connection.pendingDue - now);
                timeout = std::max(std::chrono::milliseconds(0), std::min(timeout, wait + std::chrono::milliseconds(1)));
            }
            fds.push_back({connection.fd, events, 0});
            polled.push_back(&connection);
        }
        if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) < 0 && errno != EINTR) break;
        if (stopping_) break;
        now = SteadyClock::now();

        if (fds[0].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] auto got = ::read(wakeFd_, &value, sizeof value);
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            Connection& connection = *polled[i];
            short revents = fds[i + 2].revents;
            if (revents & (POLLERR | POLLNVAL)) connection.dead = true;
            // The peer has gone: a delayed answer has no one to go to (and polling on would spin).
            if ((revents & POLLHUP) && connection.pending) connection.dead = true;
            if (!connection.dead && (revents & (POLLIN | POLLHUP)) && !connection.pending) {
                ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
                if (got > 0) {
                    connection.lastActivity = now;
                    // Bound what a connection may buffer before it makes a whole request.
                    if (connection.in.size() + got > limits_.maxHeaderBytes + limits_.maxBodyBytes) connection.dead = true;
                    else connection.in.append(chunk, static_cast<size_t>(got));
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    connection.dead = true;
                }
            }
            if (!connection.dead && connection.pending && connection.pending->held) {
                if (auto given = connection.pending->held->take()) {
                    connection.pending.reset();
                    apply(connection, std::move(*given));
                }
            }
            if (!connection.dead && connection.pending && now >= connection.pendingDue) {
                Answer answer = std::move(*connection.pending);
                connection.pending.reset();
                if (answer.held) {
                    // Too late for the holder: its answer, if one comes, goes nowhere.
                    answer.held->abandon();
                    answer.held.reset();
                }
                apply(connection, std::move(answer));
            }
            if (!connection.dead) process(connection);
            if (!connection.dead && !connection.out.empty()) {
                ssize_t sent = ::send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
                if (sent > 0) {
                    connection.out.erase(0, static_cast<size_t>(sent));
                    connection.lastActivity = now;
                } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                    connection.dead = true;
                }
            }
            if (connection.out.empty() && connection.closeAfterWrite) connection.dead = true;
            if (!connection.pending && now - connection.lastActivity > kIdleTimeout) connection.dead = true;
        }

        for (auto it = connections.begin(); it != connections.end();) {
            if (it->dead) {
                if (it->pending && it->pending->held) it->pending->held->abandon();
                ::close(it->fd);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
        // Accepted after the sweep: making room may close a connection, and nothing points at them now.
        if (fds[1].revents & POLLIN) {
            while (true) {
                sockaddr_in peer{};
                socklen_t peerSize = sizeof peer;
                int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto& added = connections.emplace_back();
                added.fd = fd;
                added.fromLoopback = peer.sin_family == AF_INET && (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
                // Over the cap the longest idle one goes (the new one only when all others are busy).
                if (connections.size() > maxConnections_) closeOldestIdle(connections);
                if (connections.size() >= maxConnections_ && !hasIdle(connections)) break;
            }
        }

    }
    for (auto& connection : connections) {
        if (connection.pending && connection.pending->held) connection.pending->held->abandon();
        ::close(connection.fd);
    }
}

}  // namespace zt::server
