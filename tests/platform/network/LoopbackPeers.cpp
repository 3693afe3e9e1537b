#include "LoopbackPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zt::test {

// Receives in 4096-byte chunks until n bytes are buffered; on end of stream or error it returns
// what it has, and any excess stays buffered.
std::string PeerConnection::readExactly(std::size_t n) {
    while (buffered_.size() < n) {
        char chunk[4096];
        ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
    std::string out = buffered_.substr(0, std::min(n, buffered_.size()));
    buffered_.erase(0, out.size());
    return out;
}

// Bytes after the delimiter stay buffered for the next call; on end of stream it returns empty and
// keeps the partial data.
std::string PeerConnection::readUntil(const std::string& delimiter) {
    for (;;) {
        if (auto at = buffered_.find(delimiter); at != std::string::npos) {
            std::string out = buffered_.substr(0, at + delimiter.size());
            buffered_.erase(0, out.size());
            return out;
        }
        char chunk[4096];
        ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) return {};
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

// Loops because send may take part of the data; MSG_NOSIGNAL turns writing to a closed peer into
// an error return instead of SIGPIPE, and any error stops silently.
void PeerConnection::write(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// sin_port stays zero from the value-initialised address, so bind takes a free port, which
// getsockname then reads back.
LoopbackListener::LoopbackListener(std::function<void(PeerConnection&)> onConnection)
    : onConnection_(std::move(onConnection)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0) {
        throw std::runtime_error("loopback listener cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Writing a byte to this pipe is how the destructor wakes the poll in acceptLoop.
    if (::pipe(wakeFds_) != 0) throw std::runtime_error("pipe");
    // Started last, once port_ and the pipe exist, since the loop uses both.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The accept thread is joined first, so no new worker or descriptor appears while the rest is torn
// down.
LoopbackListener::~LoopbackListener() {
    stopping_ = true;
    char byte = 0;
    (void)!::write(wakeFds_[1], &byte, 1);
    acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        // shutdown rather than close: each worker still owns its descriptor and closes it itself,
        // while shutdown makes its blocked recv return 0.
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    // Joined outside the lock, because every worker takes mutex_ before it exits.
    for (auto& worker : workers_) worker.join();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

// Blocks on both descriptors; any event on the wake pipe ends the loop, even with a connection
// pending.
void LoopbackListener::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents != 0) return;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped and the loop polls again.
        if (fd < 0) continue;
        ++connections_;
        // mutex_ guards openFds_ and workers_ against workers removing their own descriptors at
        // the same time.
        std::lock_guard lock(mutex_);
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] {
            PeerConnection connection(fd);
            onConnection_(connection);
            std::lock_guard lock(mutex_);
            // The descriptor leaves the list before it is closed, so the destructor never shuts
            // down a number that has been closed and reused.
            openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
            ::close(fd);
        });
    }
}

ScriptedReply ScriptedReply::make(int status, const std::string& body,
                                  const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string raw = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    for (const auto& [name, value] : headers) raw += name + ": " + value + "\r\n";
    raw += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return {raw, false, false};
}

// listener_ is declared last, so handler_ and the record exist before any connection thread calls
// serve.
LoopbackHttpServer::LoopbackHttpServer(Handler handler)
    : handler_(std::move(handler)), listener_([this](PeerConnection& connection) { serve(connection); }) {}

std::string LoopbackHttpServer::url(const std::string& target) const {
    // The target is appended as given, so it should start with "/".
    return "http://127.0.0.1:" + std::to_string(port()) + target;
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so tests can poll it while connection threads append.
    return requests_;
}

void LoopbackHttpServer::serve(PeerConnection& connection) {
    // Numbers connections from 1 in the order their threads reach this line.
    const int number = ++connectionsServed_;
    // Loops to serve several requests on a kept-alive connection.
    for (int onConnection = 1;; ++onConnection) {
        std::string head = connection.readUntil("\r\n\r\n");
        // An empty head means the client closed before sending a full request.
        if (head.empty()) return;
        RecordedRequest request;
        request.connection = number;
        request.onConnection = onConnection;
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        std::size_t firstSpace = requestLine.find(' ');
        std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        request.method = requestLine.substr(0, firstSpace);
        // For "GET /avatar.png HTTP/1.1" the method is GET and the target is /avatar.png.
        request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        // The head ends in a blank line, whose empty text has no colon and is skipped like any
        // malformed line.
        for (std::size_t at = lineEnd + 2; at < head.size();) {
            std::size_t end = head.find("\r\n", at);
            std::string line = head.substr(at, end - at);
            at = end + 2;
            std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            // Names are lower-cased so the Content-Length lookup below matches whatever case the
            // client sent.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            // Only leading spaces are trimmed from the value.
            std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
            request.headers[name] = valueStart == std::string::npos ? "" : line.substr(valueStart);
        }
        if (auto length = request.headers.find("content-length"); length != request.headers.end()) {
            // Without Content-Length the body stays empty.
            request.body = connection.readExactly(std::stoul(length->second));
        }
        {
            std::lock_guard lock(mutex_);
            // Recorded before the handler runs, so a test waiting on requests().size() sees even a
            // request that is never answered.
            requests_.push_back(request);
        }
        ScriptedReply reply = handler_(request);
        if (reply.neverAnswer) {
            // Hold the connection until the client gives up or the server stops.
            connection.readExactly(1);
            return;
        }
        connection.write(reply.raw);
        // Without close, the loop waits for the next request on the same connection.
        if (reply.close) return;
    }
}

// Binds port 0 to learn a free port, then closes the socket so nothing listens there.
std::uint16_t refusingLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace zt::test
