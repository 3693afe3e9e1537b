/*
 * Runs a crowd of client connections to the loopback server on one background thread, which the
 * constructor starts and the destructor stops and joins. Each address gets one nonblocking socket
 * bound to it as source. run() loops: it opens, resends or closes each stranger whose due time has
 * passed, then waits on epoll until the soonest due time, or kLongestWait at most. Socket events
 * complete connects, flush pending bytes and read answers, which wholeAnswerLength splits off. The
 * counters are atomics, so other threads can read them while the loop runs.
 */
#include "StrangerCrowd.h"

#include "AnswerLength.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zt::server::test {

namespace {

using Clock = std::chrono::steady_clock;
// A due of kNever means the time scan never acts on that stranger; only a socket event moves it
// on.
constexpr auto kNever = Clock::time_point::max();
// How long the thread waits for its sockets when nothing is due sooner.
constexpr auto kLongestWait = std::chrono::milliseconds(5);
// A connection the system refused (no port or address free for a moment) is tried again after this.
constexpr auto kRetry = std::chrono::milliseconds(10);

}  // namespace

// A stranger with fd -1 has no socket, and the next pass that finds it due opens one.
struct StrangerCrowd::Stranger {
    sockaddr_in from{};
    int fd = -1;
    bool connected = false;
    std::string in;
    std::string out;  // what is still to be sent
    // sent counts across all of a stranger's connections and becomes n for request_, so numbering
    // goes on after a reconnect; sentHere restarts at 0 on each close.
    uint64_t sent = 0;
    uint64_t sentHere = 0;  // on the connection it has now
    Clock::time_point due = Clock::now();  // when it connects, sends again or leaves
};

StrangerCrowd::StrangerCrowd(uint16_t port, std::vector<std::string> addresses, Mode mode, Request request,
                             std::chrono::milliseconds pause)
    : port_(port), addresses_(std::move(addresses)), mode_(mode), request_(std::move(request)), pause_(pause),
      thread_([this] { run(); }) {}

// stopped_ is read once per loop pass, so join waits for at most one epoll wait plus the pass in
// progress.
StrangerCrowd::~StrangerCrowd() {
    stopped_ = true;
    thread_.join();
}

void StrangerCrowd::run() {
    const int waiting = ::epoll_create1(EPOLL_CLOEXEC);
    // A stranger's index is also its epoll user data, so an event leads straight back to its
    // entry.
    std::vector<Stranger> strangers(addresses_.size());
    for (size_t i = 0; i < strangers.size(); ++i) {
        strangers[i].from.sin_family = AF_INET;
        ::inet_pton(AF_INET, addresses_[i].c_str(), &strangers[i].from.sin_addr);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // A stranger that never reads waits only for the server to close its connection.
    const uint32_t reads = mode_ == Mode::Unread ? EPOLLRDHUP : EPOLLIN;
    // Uses EPOLL_CTL_MOD, so it relies on open having added the fd first.
    const auto watch = [&](size_t i, uint32_t events) {
        epoll_event event{events, {.u64 = i}};
        ::epoll_ctl(waiting, EPOLL_CTL_MOD, strangers[i].fd, &event);
    };
    const auto closeOf = [&](Stranger& stranger, Clock::time_point again) {
        ::close(stranger.fd);
        stranger.fd = -1;
        stranger.connected = false;
        stranger.in.clear();
        stranger.out.clear();
        stranger.sentHere = 0;
        stranger.due = again;
    };
    // Sends what is left of its request; false when the server has closed the connection.
    const auto flush = [&](size_t i) {
        Stranger& stranger = strangers[i];
        while (!stranger.out.empty()) {
            const ssize_t sent = ::send(stranger.fd, stranger.out.data(), stranger.out.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno != EAGAIN) return false;
            if (sent < 0) break;
            stranger.out.erase(0, static_cast<size_t>(sent));
        }
        if (stranger.out.empty()) std::string().swap(stranger.out);
        // EPOLLOUT is asked for only while bytes remain, so a writable socket with nothing to send
        // does not keep waking the loop.
        watch(i, reads | (stranger.out.empty() ? 0u : static_cast<uint32_t>(EPOLLOUT)));
        return true;
    };
    const auto sendRequest = [&](size_t i, Clock::time_point now) {
        Stranger& stranger = strangers[i];
        // One that never reads sends no more while the server takes nothing of what it sent.
        const int requests = mode_ != Mode::Unread ? 1 : stranger.sentHere == 0 ? kUnreadPipelined : stranger.out.empty() ? 1 : 0;
        for (int r = 0; r < requests; ++r, ++stranger.sentHere) stranger.out += request_ ? request_(i, stranger.sent++) : std::string();
        // Abandoning uses this due time to close; Unread uses it to send again. Repeating waits at
        // kNever until an answer sets it.
        stranger.due = mode_ == Mode::Abandoning || mode_ == Mode::Unread ? now + pause_ : kNever;
        return flush(i);
    };
    const auto connected = [&](size_t i, Clock::time_point now) {
        Stranger& stranger = strangers[i];
        stranger.connected = true;
        ++opened_;
        if (mode_ == Mode::Idle) {
            stranger.due = kNever;
            watch(i, EPOLLIN);
            return true;
        }
        return sendRequest(i, now);
    };
    const auto open = [&](size_t i, Clock::time_point now) {
        Stranger& stranger = strangers[i];
        stranger.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (mode_ == Mode::Unread) {
            // What it sends waits in the system, not here, while the server reads none of it.
            const int receive = kUnreadReceiveBuffer, send = 256 * 1024;
            ::setsockopt(stranger.fd, SOL_SOCKET, SO_RCVBUF, &receive, sizeof receive);
            ::setsockopt(stranger.fd, SOL_SOCKET, SO_SNDBUF, &send, sizeof send);
        }
        // A failed bind, for example with no free port for this source address, is tried again
        // after kRetry.
        if (::bind(stranger.fd, reinterpret_cast<const sockaddr*>(&stranger.from), sizeof stranger.from) != 0) {
            closeOf(stranger, now + kRetry);
            return;
        }
        epoll_event event{EPOLLOUT, {.u64 = i}};
        ::epoll_ctl(waiting, EPOLL_CTL_ADD, stranger.fd, &event);
        const int made = ::connect(stranger.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        stranger.due = kNever;
        // EINPROGRESS leaves the socket waiting for EPOLLOUT, which the event loop handles as
        // connect completion. An immediate connect whose first send fails reopens at once.
        if (made != 0 && errno != EINPROGRESS) closeOf(stranger, now + kRetry);
        else if (made == 0 && !connected(i, now)) closeOf(stranger, now);
    };

    std::vector<epoll_event> events(1024);
    char buffer[64 * 1024];
    while (!stopped_) {
        auto now = Clock::now();
        auto next = now + kLongestWait;
        for (size_t i = 0; i < strangers.size(); ++i) {
            Stranger& stranger = strangers[i];
            // next gathers the earliest future due time, to bound the wait below.
            if (stranger.due > now) {
                next = std::min(next, stranger.due);
                continue;
            }
            if (stranger.fd < 0) {
                open(i, now);
            } else if (mode_ == Mode::Abandoning) {
                ++left_;
                closeOf(stranger, now);  // and opened again at once
            } else if (!sendRequest(i, now)) {
                ++closedByServer_;
                closeOf(stranger, now);
            }
        }
        // Rounds up so a due time 0.3 ms away waits 1 ms instead of 0, which would spin without
        // sleeping.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, Clock::duration::zero()));
        const int count = ::epoll_wait(waiting, events.data(), static_cast<int>(events.size()), static_cast<int>(wait.count()));
        now = Clock::now();
        for (int e = 0; e < count; ++e) {
            const size_t i = events[e].data.u64;
            Stranger& stranger = strangers[i];
            // The stranger may have been closed earlier in this same batch of events.
            if (stranger.fd < 0) continue;
            // The first event on a socket that is not yet connected is the end of its connect;
            // SO_ERROR tells success from failure.
            if (!stranger.connected) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(stranger.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error != 0) closeOf(stranger, now + kRetry);
                else if (!connected(i, now)) closeOf(stranger, now);
                continue;
            }
            if ((events[e].events & EPOLLOUT) && !flush(i)) {
                ++closedByServer_;
                closeOf(stranger, now);
                continue;
            }
            if (!(events[e].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) continue;
            // Unread never calls recv, so any read-side or hang-up event counts as the server
            // closing.
            if (mode_ == Mode::Unread) {
                ++closedByServer_;
                closeOf(stranger, now);
                continue;
            }
            const ssize_t got = ::recv(stranger.fd, buffer, sizeof buffer, 0);
            // got 0 is an orderly close; a negative result other than EAGAIN is an error.
            if (got <= 0 && !(got < 0 && errno == EAGAIN)) {
                ++closedByServer_;
                closeOf(stranger, now);
                continue;
            }
            if (got < 0) continue;
            stranger.in.append(buffer, static_cast<size_t>(got));
            // Takes every complete answer in the buffer; a length of 0 means the next answer is
            // still partial. In Repeating mode each answer pushes the next request to pause after
            // the latest one.
            for (size_t length; (length = wholeAnswerLength(stranger.in)) != 0;) {
                stranger.in.erase(0, length);
                ++answered_;
                if (mode_ == Mode::Repeating) stranger.due = now + pause_;
            }
        }
    }
    // Stops on stopped_; closes whatever sockets are still open, then the epoll descriptor.
    for (auto& stranger : strangers)
        if (stranger.fd >= 0) ::close(stranger.fd);
    ::close(waiting);
}

}  // namespace zt::server::test
