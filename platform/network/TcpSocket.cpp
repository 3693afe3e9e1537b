/*
 * Implements TcpSocket with one Session per connect() call. The Session is shared by the socket, a
 * detached I/O thread running run(), the time-out timers and a global list; the last two hold it
 * weakly. Caller threads queue read and write operations under the session mutex and wake the
 * thread through an eventfd. The thread resolves the host, connects without blocking, then moves
 * bytes with poll and posts each event to the delegate queue. A disconnect, the destructor or a
 * time-out sets closeRequested with its error. The thread notices it, and finish() closes the
 * descriptor, marks the session Closed and posts didDisconnect.
 */
#include "TcpSocket.h"

#include "NetworkActivity.h"

#include <cerrno>
#include <deque>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zt {

namespace {

// Maps an errno value to a network error category, for example ECONNREFUSED to
// CannotConnectToHost. Any code not listed becomes Unknown.
Error errorForErrno(int code) {
    switch (code) {
        case ECONNREFUSED:
        case ENETUNREACH:
        case EHOSTUNREACH:
        case EADDRNOTAVAIL: return networkError(NetworkErrorCode::CannotConnectToHost);
        case ETIMEDOUT: return networkError(NetworkErrorCode::TimedOut);
        case ECONNRESET:
        case EPIPE: return networkError(NetworkErrorCode::ConnectionLost);
        default: return networkError(NetworkErrorCode::Unknown);
    }
}

// Reads SO_ERROR, which POSIX also clears. A result of 0 after POLLOUT on a non-blocking connect
// means it succeeded. If getsockopt itself fails, the result is the errno of that failure.
int pendingSocketError(int fd) {
    int code = 0;
    socklen_t length = sizeof code;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0) return errno;
    return code;
}

}  // namespace

// The mutex guards state, the two queues, nextOpId, closeRequested and closeError. Only the I/O
// thread touches fd, so fd needs no lock.
struct TcpSocket::Session : std::enable_shared_from_this<Session> {
    enum class State { Connecting, Connected, Closed };

    // `sent` counts the bytes already handed to send(), so a partial send resumes from data +
    // sent.
    struct WriteOp {
        std::uint64_t id;
        Bytes data;
        std::size_t sent = 0;
        long tag;
    };
    // A read carries no size: it is answered by whatever single chunk recv() returns next.
    struct ReadOp {
        std::uint64_t id;
        long tag;
    };

    // eventfd may fail and leave wakeFd at -1; connect() checks for this before starting a thread.
    Session(std::weak_ptr<TcpSocket> owner, std::shared_ptr<DispatchQueue> queue, std::string host, std::uint16_t port)
        : owner(std::move(owner)), queue(std::move(queue)), host(std::move(host)), port(port),
          wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    // This runs when the last owner lets go, which is usually the I/O thread once run() returns.
    ~Session() {
        if (fd >= 0) ::close(fd);
        if (wakeFd >= 0) ::close(wakeFd);
    }

    const std::weak_ptr<TcpSocket> owner;
    const std::shared_ptr<DispatchQueue> queue;
    const std::string host;
    const std::uint16_t port;
    const int wakeFd;
    int fd = -1;  // the I/O thread's alone

    std::mutex mutex;
    // Moves Connecting to Connected to Closed, or straight from Connecting to Closed when no
    // address connects.
    State state = State::Connecting;
    std::deque<WriteOp> writes;
    std::deque<ReadOp> reads;
    // Ids start at 1 because enqueue() returns 0 to mean that the operation was refused.
    std::uint64_t nextOpId = 1;
    bool closeRequested = false;
    std::optional<Error> closeError;

    // Adding 1 to the eventfd counter makes a poll() blocked in waitFor() return, so the thread
    // reads its queues and flags again.
    void wake() {
        std::uint64_t one = 1;
        (void)!::write(wakeFd, &one, sizeof one);
    }

    void requestClose(std::optional<Error> error) {
        {
            std::lock_guard lock(mutex);
            // Only the first close request counts, so its error is the one reported.
            if (closeRequested || state == State::Closed) return;
            closeRequested = true;
            closeError = std::move(error);
        }
        wake();
    }

    // A time-out fired for operation `id`: if it is still waiting, the connection ends.
    void timeOut(std::uint64_t id) {
        {
            std::lock_guard lock(mutex);
            bool waiting = false;
            for (const auto& op : writes) waiting |= op.id == id;
            for (const auto& op : reads) waiting |= op.id == id;
            // A finished operation has already been popped from its queue, so a timer that fires
            // late finds nothing and does nothing.
            if (!waiting || closeRequested || state == State::Closed) return;
            closeRequested = true;
            closeError = networkError(NetworkErrorCode::TimedOut);
        }
        wake();
    }

    // Hands `event` to the delegate on the delegate queue, if the socket and its delegate are still there.
    void post(std::function<void(TcpSocket&, TcpSocketDelegate&)> event) {
        // The socket is captured weakly so that queued events do not keep it alive. The delegate
        // is looked up at delivery time, so setDelegate() also applies to events already queued.
        queue->async([owner = owner, event = std::move(event)] {
            auto socket = owner.lock();
            if (!socket) return;
            std::shared_ptr<TcpSocketDelegate> delegate;
            {
                std::lock_guard lock(socket->mutex_);
                delegate = socket->delegate_.lock();
            }
            if (delegate) event(*socket, *delegate);
        });
    }

    // The descriptor is closed before the state becomes Closed. Pending operations are dropped
    // without callbacks, and isDisconnected() is already true when didDisconnect arrives.
    void finish(std::optional<Error> error) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        {
            std::lock_guard lock(mutex);
            state = State::Closed;
            writes.clear();
            reads.clear();
        }
        post([error = std::move(error)](TcpSocket& socket, TcpSocketDelegate& delegate) {
            delegate.didDisconnect(socket, error);
        });
    }

    bool busy() {
        std::lock_guard lock(mutex);
        // A session counts as busy while it is connecting, or while it is connected with
        // operations queued. An idle connection does not count.
        return state == State::Connecting || (state == State::Connected && (!writes.empty() || !reads.empty()));
    }

    // Whether a close was asked for; if so the error it carries goes to `error`.
    bool closeWasRequested(std::optional<Error>& error) {
        std::lock_guard lock(mutex);
        if (!closeRequested) return false;
        error = closeError;
        return true;
    }

    // Waits until `fd` is ready for `events` or the wake descriptor fires; returns revents of `fd`.
    short waitFor(short events) {
        // The timeout is infinite, and EINTR is retried. With no events asked for, poll still
        // reports POLLERR and POLLHUP on fd.
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        // The counter is drained so that the next poll() does not return at once.
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            (void)!::read(wakeFd, &count, sizeof count);
        }
        return fds[0].revents;
    }

    void run() {
        std::optional<Error> error;
        if (!connectToSomeAddress(error)) {
            finish(std::move(error));
            return;
        }
        {
            std::lock_guard lock(mutex);
            state = State::Connected;
        }
        // didConnect is posted before the transfer loop starts, so it precedes every didRead and
        // didWrite of this session.
        post([host = host, port = port](TcpSocket& socket, TcpSocketDelegate& delegate) {
            delegate.didConnect(socket, host, port);
        });
        finish(transferUntilClosed());
    }

    // Tries each address of the host in turn. On failure `error` says why: the last address's
    // failure, or the close that was asked for meanwhile (none for a disconnect of our own).
    bool connectToSomeAddress(std::optional<Error>& error) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* addresses = nullptr;
        // Resolution blocks this thread and cannot be interrupted by a close request. That request
        // is only looked at afterwards.
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0 || !addresses) {
            error = networkError(NetworkErrorCode::CannotFindHost);
            // If a close was asked for during resolution, its error replaces CannotFindHost. For
            // an own disconnect that error is empty.
            closeWasRequested(error);
            return false;
        }
        // This error is kept if no address even yields a socket.
        error = networkError(NetworkErrorCode::CannotConnectToHost);
        bool connected = false;
        for (addrinfo* address = addresses; address; address = address->ai_next) {
            if (closeWasRequested(error)) break;
            fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
            if (fd < 0) continue;
            int code = ::connect(fd, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
            // waitFor() returns 0 when only the wake fired, and the loop then checks for a close
            // again. Any revents on fd ends the wait with SO_ERROR's verdict.
            while (code == EINPROGRESS && !closeWasRequested(error)) {
                if (waitFor(POLLOUT) != 0) code = pendingSocketError(fd);
            }
            // A connection that succeeds just as a close is requested is discarded.
            if (code == 0 && !closeWasRequested(error)) {
                connected = true;
                break;
            }
            ::close(fd);
            fd = -1;
            if (closeWasRequested(error)) break;
            // Each failed address overwrites the error, so the last failure is the one reported.
            error = errorForErrno(code);
        }
        ::freeaddrinfo(addresses);
        return connected;
    }

    // Moves bytes until the peer closes, a failure, a time-out or a disconnect; returns the error (none
    // for a disconnect of our own).
    std::optional<Error> transferUntilClosed() {
        for (;;) {
            short events = 0;
            {
                std::lock_guard lock(mutex);
                if (closeRequested) return closeError;
                // The events are rebuilt each round. Data that arrives while no read is queued
                // stays in the kernel until a read is queued.
                if (!reads.empty()) events |= POLLIN;
                if (!writes.empty()) events |= POLLOUT;
            }
            short ready = waitFor(events);
            if (ready & POLLIN) {
                std::uint8_t buffer[65536];
                ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                // recv() returning 0 is an orderly shutdown by the peer, reported as
                // ConnectionLost.
                if (got == 0) return networkError(NetworkErrorCode::ConnectionLost);
                if (got < 0 && errno != EAGAIN && errno != EINTR) return errorForErrno(errno);
                if (got > 0) deliverRead(Bytes(buffer, buffer + got));
            } else if (ready & (POLLERR | POLLHUP)) {
                int code = pendingSocketError(fd);
                return code != 0 ? errorForErrno(code) : networkError(NetworkErrorCode::ConnectionLost);
            }
            if (ready & POLLOUT) {
                if (auto failure = sendSome()) return failure;
            }
        }
    }

    void deliverRead(Bytes chunk) {
        long tag;
        {
            std::lock_guard lock(mutex);
            // A chunk that arrives after a close request is dropped. Reads are answered in the
            // order they were queued.
            if (reads.empty() || closeRequested) return;
            tag = reads.front().tag;
            reads.pop_front();
        }
        post([chunk = std::move(chunk), tag](TcpSocket& socket, TcpSocketDelegate& delegate) {
            delegate.didRead(socket, chunk, tag);
        });
    }

    std::optional<Error> sendSome() {
        std::unique_lock lock(mutex);
        if (writes.empty() || closeRequested) return std::nullopt;
        WriteOp& op = writes.front();
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, which maps to ConnectionLost,
        // instead of a SIGPIPE. The lock is held across send() so that the front operation stays
        // in place.
        ssize_t sent = ::send(fd, op.data.data() + op.sent, op.data.size() - op.sent, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR) return std::nullopt;
            return errorForErrno(errno);
        }
        op.sent += static_cast<std::size_t>(sent);
        // Example: with 100 bytes and 60 sent, the next round sends the remaining 40 from offset
        // 60. didWrite follows only once all 100 are sent.
        if (op.sent < op.data.size()) return std::nullopt;
        long tag = op.tag;
        writes.pop_front();
        lock.unlock();
        post([tag](TcpSocket& socket, TcpSocketDelegate& delegate) { delegate.didWrite(socket, tag); });
        return std::nullopt;
    }

    // Queues an operation; returns its id, or 0 when the session no longer takes any.
    template <class Op>
    std::uint64_t enqueue(std::deque<Op>& ops, Op op) {
        std::uint64_t id;
        {
            std::lock_guard lock(mutex);
            // Operations queued while still connecting are accepted and wait for the connection.
            if (closeRequested || state == State::Closed) return 0;
            id = op.id = nextOpId++;
            ops.push_back(std::move(op));
        }
        // Wakes the thread so it adds POLLIN or POLLOUT for the new operation.
        wake();
        return id;
    }
};

TcpSocket::TcpSocket(std::weak_ptr<TcpSocketDelegate> delegate, std::shared_ptr<DispatchQueue> delegateQueue)
    : delegate_(std::move(delegate)), delegateQueue_(std::move(delegateQueue)) {}

namespace {
// Every session started, for the count of those still at work; each ends with its thread.
std::mutex gSessionsMutex;
// The list holds weak pointers so it never keeps a session alive. Expired entries are pruned each
// time a new session is remembered.
std::vector<std::weak_ptr<TcpSocket::Session>> gSessions;

void remember(const std::shared_ptr<TcpSocket::Session>& session) {
    std::lock_guard lock(gSessionsMutex);
    std::erase_if(gSessions, [](const auto& each) { return each.expired(); });
    gSessions.push_back(session);
}
}  // namespace

int socketOperationsUnderWay() {
    std::lock_guard lock(gSessionsMutex);
    int count = 0;
    for (const auto& each : gSessions)
        if (auto session = each.lock(); session && session->busy()) ++count;
    return count;
}

std::shared_ptr<TcpSocket> TcpSocket::create(std::weak_ptr<TcpSocketDelegate> delegate,
                                             std::shared_ptr<DispatchQueue> delegateQueue) {
    // The constructor is private, so make_shared cannot be used here.
    return std::shared_ptr<TcpSocket>(new TcpSocket(std::move(delegate), std::move(delegateQueue)));
}

TcpSocket::~TcpSocket() {
    // Events posted after this point are dropped because the owner pointer can no longer be
    // locked. The I/O thread still runs until it notices the close request.
    if (session_) session_->requestClose(std::nullopt);
}

void TcpSocket::setDelegate(std::weak_ptr<TcpSocketDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::optional<Error> TcpSocket::connect(const std::string& host, std::uint16_t port) {
    if (host.empty()) return networkError(NetworkErrorCode::BadURL);
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(mutex_);
        if (session_) {
            // The socket mutex is taken before the session mutex, the same order isConnected() and
            // isDisconnected() use. A session still winding down after a time-out counts as
            // connected here.
            std::lock_guard sessionLock(session_->mutex);
            if (session_->state != Session::State::Closed) return networkError(NetworkErrorCode::AlreadyConnected);
        }
        // weak_from_this() needs the socket to be owned by a shared_ptr, which create()
        // guarantees.
        session = std::make_shared<Session>(weak_from_this(), delegateQueue_, host, port);
        if (session->wakeFd < 0) return networkError(NetworkErrorCode::Unknown);
        session_ = session;
    }
    remember(session);
    // The detached thread holds the session strongly, so the session outlives the socket until
    // run() returns.
    std::thread([session] { session->run(); }).detach();
    return std::nullopt;
}

void TcpSocket::write(Bytes data, std::optional<Duration> timeout, long tag) {
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(mutex_);
        session = session_;
    }
    // Without a session, meaning never connected or already disconnected, the write is dropped and
    // no callback follows.
    if (!session) return;
    std::uint64_t id = session->enqueue(session->writes, Session::WriteOp{0, std::move(data), 0, tag});
    if (id != 0 && timeout) {
        // The timer runs on the delegate queue. Example: a write with a 5 s time-out that
        // completes after 2 s is popped by then, so timeOut() does nothing.
        delegateQueue_->after(*timeout, [weak = std::weak_ptr<Session>(session), id] {
            if (auto alive = weak.lock()) alive->timeOut(id);
        });
    }
}

void TcpSocket::read(std::optional<Duration> timeout, long tag) {
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(mutex_);
        session = session_;
    }
    if (!session) return;
    std::uint64_t id = session->enqueue(session->reads, Session::ReadOp{0, tag});
    if (id != 0 && timeout) {
        delegateQueue_->after(*timeout, [weak = std::weak_ptr<Session>(session), id] {
            if (auto alive = weak.lock()) alive->timeOut(id);
        });
    }
}

void TcpSocket::disconnect() {
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(mutex_);
        // Moving session_ out makes the socket report disconnected at once and lets connect()
        // start afresh. The old session's didDisconnect can therefore arrive after a new connect()
        // has begun.
        session = std::move(session_);
    }
    if (session) session->requestClose(std::nullopt);
}

bool TcpSocket::isConnected() const {
    std::lock_guard lock(mutex_);
    if (!session_) return false;
    std::lock_guard sessionLock(session_->mutex);
    // Returns false as soon as a close has been asked for, even before the thread closes the
    // descriptor.
    return session_->state == Session::State::Connected && !session_->closeRequested;
}

bool TcpSocket::isDisconnected() const {
    std::lock_guard lock(mutex_);
    if (!session_) return true;
    std::lock_guard sessionLock(session_->mutex);
    // While a session winds down after a time-out, this and isConnected() both return false.
    return session_->state == Session::State::Closed;
}

}  // namespace zt
