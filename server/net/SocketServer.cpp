#include "SocketServer.h"

#include "ClientNetwork.h"
#include "ConnectionRoom.h"
#include "OpenFileLimit.h"
#include "SendBuffer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <iterator>
#include <list>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace zt::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kIdleTimeout = std::chrono::seconds(120);
// Requests dropped with their connections before a worker took them, past which the workers'
// queues are swept of them (or past half of what waits there).
constexpr size_t kDroppedBeforeSweep = 64;
// Connections taken from the listening socket in one turn: clients that reconnect as fast as room
// is made for them never keep the loop from the requests of the connections it has.
constexpr int kAcceptsPerTurn = 64;
// Readiness taken from one wait; the rest is there at the next.
constexpr int kEventsPerWait = 1024;
// What the wait names besides connections (whose ids start after them).
constexpr uint64_t kWakeEvent = 0;
constexpr uint64_t kListenEvent = 1;
constexpr uint64_t kFirstConnectionId = 2;
// The longest wait without anything to do, and the pause in accepting when the process has no file
// left for a new connection, not even the spare one (another thread took the file it let go of).
constexpr auto kLongestWait = std::chrono::milliseconds(1000);
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// Idle connections chosen to give way that are looked at, for one room made, for a request come or
// a client gone since the turn began.
constexpr int kLookedAtPerRoom = 16;
// Buffers let go of past this much are handed back to the system, not kept for the next flood; at
// most once in an interval, as the allocator walks all it holds to do it.
constexpr size_t kReturnMemoryAfter = 16 * 1024 * 1024;
constexpr auto kTrimInterval = std::chrono::seconds(1);
// What a request's first read takes: a head, or one of the application's requests whole. Past it no
// more is read than the request being read takes, so that what a client sends behind it waits in
// the system until its turn rather than here.
constexpr size_t kFirstReadBytes = 4 * 1024;
// What the system takes of a connection's answers ahead of its client: half the largest answer (the
// system doubles what is asked, for its own bookkeeping), so that an answer as large that the client
// has not read stays partly here, unsent and counted, and no further request of it is taken.
constexpr int kSystemSendBuffer = static_cast<int>(kMaxAnswerBytes / 4);
constexpr uint16_t kLowestFreePort = 20000;
constexpr uint16_t kHighestFreePort = 32767;

// An answer larger than one answer may be, given to the socket as it drains, like a file.
class BytesInPieces : public BodySource {
public:
    BytesInPieces(std::string bytes, std::shared_ptr<BodySource> then) : bytes_(std::move(bytes)), then_(std::move(then)) {}
    bool read(std::string& out, size_t most) override {
        if (offset_ < bytes_.size()) {
            const size_t piece = std::min(most, bytes_.size() - offset_);
            out.append(bytes_, offset_, piece);
            offset_ += piece;
            most -= piece;
            if (offset_ < bytes_.size()) return true;
            std::string().swap(bytes_);
            offset_ = 0;
        }
        return then_ && (most == 0 || then_->read(out, most));
    }
    size_t heldBytes() const override { return bytes_.size() - offset_ + (then_ ? then_->heldBytes() : 0); }

private:
    std::string bytes_;
    size_t offset_ = 0;
    std::shared_ptr<BodySource> then_;
};

// Lets go of a buffer's memory once it is empty and larger than a first read; how much was let go.
size_t releaseIfLarge(std::string& buffer) {
    if (!buffer.empty() || buffer.capacity() <= kFirstReadBytes) return 0;
    const size_t capacity = buffer.capacity();
    std::string().swap(buffer);
    return capacity;
}

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A file held only to be let go of when a connection finds no other; -1 when none is left.
int openSpareFile() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

bool bindTo(int fd, const in_addr& address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = address;
    sa.sin_port = htons(port);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

// The allocator gives threads busy at once arenas of their own, up to eight a core, and what a
// thread frees stays in its arena for whichever thread takes it next: with workers and a chart's
// helpers coming and going, the server would hold the freed memory of many arenas. As many arenas
// as cores, set once for the process before the workers start.
void boundAllocatorArenas() {
#ifdef __GLIBC__
    static const bool bounded = ::mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, std::thread::hardware_concurrency()))) == 1;
    (void)bounded;
#endif
}

}  // namespace

struct SocketServer::Connection {
    enum class Mode { Unknown, Lookup, Http };
    int fd = -1;
    uint64_t id = 0;
    Mode mode = Mode::Unknown;
    std::string in;
    SteadyClock::time_point requestStarted{};  // when the first byte of the request in `in` came
    size_t admitted = 0;  // the length of the request in `in` when the budget gave it room, else 0
    size_t expected = 0;  // the length of the request in `in` once its head is read, else 0
    SendBuffer out;
    std::shared_ptr<BodySource> rest;  // more of the answer being written, read as `out` drains
    std::optional<Answer> pending;
    SteadyClock::time_point pendingDue{};
    SteadyClock::time_point lastActivity = SteadyClock::now();
    bool closeAfterWrite = false;
    bool continueSent = false;
    bool working = false;  // a worker is answering its request
    bool dead = false;
    // Its client has closed its end: whatever it holds, nobody waits for it.
    bool clientGone = false;
    size_t discarding = 0;  // bytes of a body refused from its head still to read and drop
    bool fromLoopback = false;
    ClientOrigin origin;  // who its client is (ClientNetwork.h), named at accept
    // Set once it has closed: a request of it still waiting for a worker is not answered.
    std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
    // The network thread's bookkeeping: what the wait reported for it in this turn, what it waits on,
    // the turn it was last looked at in, what it was counted as holding against the budget, its one
    // timer, where it is in the server's connections and in the room's records (none while it holds
    // a held answer), and the numbers of its client's wide prefix, network and address there.
    uint32_t events = 0;
    uint32_t reported = 0;  // what the wait reported, kept for settling it
    uint32_t interest = 0;
    uint64_t touchedIn = 0;
    size_t charged = 0;
    std::optional<SteadyClock::time_point> timerAt;
    std::list<Connection>::iterator self;
    std::optional<size_t> roomAt;
    uint32_t widePrefixNumber = 0, networkNumber = 0, addressNumber = 0;

    // Nothing in progress: no partial request, no answer waiting or being written.
    bool idle() const { return !dead && in.empty() && out.empty() && !rest && !pending && !working && !closeAfterWrite; }
    // A request still arriving: the client, not the server, is what it waits for.
    bool unfinished() const { return !dead && !in.empty() && out.empty() && !rest && !pending && !working && !closeAfterWrite; }
    // An answer the client has not read yet: again the client is what it waits for.
    bool unread() const { return !dead && !out.empty() && !pending && !working; }
    SteadyClock::time_point waitingSince() const { return unfinished() ? requestStarted : lastActivity; }
    // Reads while nothing of its own is in hand, or to drop a refused body.
    bool reading() const { return discarding > 0 || (!pending && !working && !closeAfterWrite && !full()); }
    // When it must be looked at though nothing comes: its answer due, its request's deadline, or the
    // end of its idle while.
    std::optional<SteadyClock::time_point> nextDeadline(std::chrono::milliseconds requestDeadline) const {
        std::optional<SteadyClock::time_point> at;
        const auto sooner = [&](SteadyClock::time_point when) { at = at ? std::min(*at, when) : when; };
        if (pending) sooner(pendingDue);
        if (unfinished() || discarding > 0) sooner(requestStarted + requestDeadline);
        if (idle() || unread()) sooner(lastActivity + kIdleTimeout);
        return at;
    }
    // Nothing of its client's held: idle, or a refused body being dropped. Anything else holds a
    // request, still arriving, in hand (with the workers, read and queued) or its answer going out.
    bool holdsNothing() const { return idle() || (!dead && discarding > 0); }
    // Requests sent and not yet answered: one with the workers, and more read behind it (or one
    // still arriving).
    size_t requestsWaiting() const { return (working ? 1 : 0) + (in.empty() ? 0 : 1); }
    // What its answers not yet sent hold: the memory of what is being written (its bytes gone
    // included, until they are let go of), what is still to be streamed from memory, or delayed.
    size_t unsent() const {
        size_t bytes = out.held() + (rest ? rest->heldBytes() : 0);
        if (pending) bytes += pending->bytes.size() + (pending->rest ? pending->rest->heldBytes() : 0);
        return bytes;
    }
    // What it holds against the memory budget: a request given room counts at its full length.
    size_t charge() const { return std::max(in.size(), admitted) + unsent(); }
    // Its answer waits for the client to read it: no further request of it is taken meanwhile, so
    // that nothing more is made for a client that has not taken what it was given.
    bool full() const { return !out.empty() || rest; }
    bool holding() const { return !dead && pending && pending->held; }
    // What its next read may take, at most `most`: the rest of the request being read, once its
    // head tells its length, else a first read.
    size_t toRead(size_t most) const {
        if (discarding > 0) return most;
        return expected > in.size() ? std::min(most, expected - in.size()) : std::min(most, kFirstReadBytes);
    }
};

namespace {

// What the client of a connection with nothing read in hand has done since the server last looked:
// nothing, sent bytes not read yet, or closed its end.
enum class Unread { Nothing, Bytes, Closed };
Unread unreadOf(int fd) {
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got > 0 ? Unread::Bytes : got == 0 ? Unread::Closed : Unread::Nothing;
}

}  // namespace

void SocketServer::leaveRoom(Connection& connection) {
    if (!connection.roomAt) return;
    const size_t at = *connection.roomAt;
    room_[at] = room_.back();
    roomOf_[at] = roomOf_.back();
    roomOf_[at]->roomAt = at;
    room_.pop_back();
    roomOf_.pop_back();
    connection.roomAt.reset();
}

void SocketServer::recordRoom(Connection& connection) {
    // Held answers have a budget of their own.
    if (connection.holding()) return leaveRoom(connection);
    if (!connection.roomAt) {
        connection.roomAt = room_.size();
        room_.emplace_back();
        roomOf_.push_back(&connection);
    }
    RoomRecord& record = room_[*connection.roomAt];
    record.hold = connection.holdsNothing() ? RoomRecord::Hold::Nothing : RoomRecord::Hold::Request;
    record.widePrefix = connection.widePrefixNumber;
    record.network = connection.networkNumber;
    record.address = connection.addressNumber;
    record.since = connection.waitingSince();
    record.clientGone = connection.clientGone;
}

void SocketServer::makeRoom(Connection& newcomer, size_t cap) {
    // The connection just accepted holds the request it has come for, from its accept on.
    const auto now = SteadyClock::now();
    room_[*newcomer.roomAt].hold = RoomRecord::Hold::Request;
    room_[*newcomer.roomAt].since = now;
    // An idle connection chosen may have been sent a request, or been left, since the turn began:
    // then it is looked at again as what it is.
    for (int looked = 0;; ++looked) {
        const size_t chosen = whoGivesWay(room_, *newcomer.roomAt, cap);
        Connection& giving = *roomOf_[chosen];
        RoomRecord& record = room_[chosen];
        if (looked < kLookedAtPerRoom && record.hold == RoomRecord::Hold::Nothing && !record.clientGone && giving.idle()) {
            const Unread unread = unreadOf(giving.fd);
            if (unread == Unread::Closed) giving.clientGone = record.clientGone = true;
            if (unread == Unread::Bytes) {
                record.hold = RoomRecord::Hold::Request;
                record.since = now;
            }
            if (unread != Unread::Nothing) continue;
        }
        const bool newcomerStays = &giving != &newcomer;
        discard(giving);
        if (newcomerStays) recordRoom(newcomer);  // once in, it is a connection like the others
        return;
    }
}

void SocketServer::discard(Connection& connection) {
    *connection.gone = true;
    if (connection.working) ++droppedRequests_;
    if (connection.pending && connection.pending->held) release(*connection.pending->held);
    ::close(connection.fd);  // out of the wait with it
    freedSinceTrim_ += connection.in.capacity() + connection.out.clear() + (connection.rest ? connection.rest->heldBytes() : 0);
    charged_ -= connection.charged;
    leaveRoom(connection);
    if (connection.timerAt) timers_.erase({*connection.timerAt, connection.id});
    holderNumbers_.release(connection.widePrefixNumber);
    holderNumbers_.release(connection.networkNumber);
    holderNumbers_.release(connection.addressNumber);
    byId_.erase(connection.id);
    connections_.erase(connection.self);
    if (acceptResumes_) acceptResumes_ = SteadyClock::time_point{};  // a file has come free
}

bool SocketServer::answerOldestHeld() {
    Connection* oldest = nullptr;
    for (auto& connection : connections_)
        if (connection.holding() && (!oldest || connection.pendingDue < oldest->pendingDue)) oldest = &connection;
    if (!oldest) return false;
    Answer answer = std::move(*oldest->pending);
    oldest->pending.reset();
    release(*answer.held);
    answer.held.reset();
    apply(*oldest, std::move(answer));
    settle(*oldest);
    return true;
}

bool SocketServer::admit(Connection& connection, size_t requestBytes) {
    if (requestBytes <= kSmallRequestBytes || connection.admitted >= requestBytes) return true;
    const size_t more = requestBytes - std::max(connection.in.size(), connection.admitted);
    // Bodies take at most three quarters of the budget: the rest is room for answers, so that
    // bodies held unfinished never close the connections of clients reading their answers.
    if (budgetInUse_ + more > memoryBudget_ / 4 * 3) return false;
    budgetInUse_ += more;
    connection.admitted = requestBytes;
    connection.in.reserve(requestBytes);  // read into once, not grown by doubling
    return true;
}

size_t SocketServer::keepWithinBudget() {
    size_t held = inHandBytes_ + decoding_ + charged_;
    while (held > memoryBudget_) {
        // Bodies were given room within the budget: answers its clients do not take passed it.
        Connection* most = nullptr;
        for (auto& connection : connections_) {
            if (connection.unsent() == 0) continue;
            if (!most || connection.unsent() > most->unsent() ||
                (connection.unsent() == most->unsent() && connection.lastActivity < most->lastActivity))
                most = &connection;
        }
        if (!most) break;
        held -= most->charged;
        ++connectionsClosedForMemory_;
        discard(*most);
    }
    return held;
}

void SocketServer::letGoOfDroppedRequests() {
    // Sweeping the queues costs what waits there: done once as many have been dropped as half of
    // what waits, it costs a share of what came.
    const size_t waiting = quickPool_->jobsWaiting() + slowPool_->jobsWaiting();
    if (droppedRequests_ < std::max<size_t>(kDroppedBeforeSweep, waiting / 2)) return;
    droppedRequests_ = 0;
    quickPool_->runDropped();
    slowPool_->runDropped();
}

void SocketServer::returnFreedMemory() {
    const auto now = SteadyClock::now();
    if (freedSinceTrim_ < kReturnMemoryAfter || now - lastTrim_ < kTrimInterval) return;
    freedSinceTrim_ = 0;
    lastTrim_ = now;
#ifdef __GLIBC__
    // Off the network thread: the allocator walks what it holds.
    quickPool_->post([] { ::malloc_trim(0); });
#endif
}

void SocketServer::release(HeldAnswer& held) {
    // Off the network thread: whoever keeps something for the answer may take its own locks.
    if (auto gone = held.abandon()) quickPool_->post(std::move(gone));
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

void HeldAnswer::whenAbandoned(std::function<void()> gone) {
    {
        std::lock_guard lock(mutex_);
        if (!abandoned_) {
            gone_ = std::move(gone);
            return;
        }
    }
    gone();
}

std::function<void()> HeldAnswer::abandon() {
    std::lock_guard lock(mutex_);
    // Given and taken: nobody keeps anything for it any more.
    const bool given = done_ && !answer_;
    done_ = true;
    abandoned_ = true;
    answer_.reset();
    wake_ = nullptr;
    if (given) gone_ = nullptr;
    return std::exchange(gone_, nullptr);
}

SocketServer::SocketServer(Handlers handlers, HttpLimits limits, size_t maxConnections,
                           std::chrono::milliseconds requestDeadline, size_t memoryBudget)
    : handlers_(std::move(handlers)),
      limits_(limits),
      askedConnections_(std::max<size_t>(1, maxConnections)),
      maxConnections_(askedConnections_),
      maxHeldAnswers_(kMostHeldAnswers),
      requestDeadline_(requestDeadline),
      memoryBudget_(memoryBudget) {
    boundAllocatorArenas();
}

SocketServer::~SocketServer() { stop(); }

size_t SocketServer::quickWorkers() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8); }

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
    // Room for every handshake that strangers reconnecting at once keep under way: the kernel drops
    // one that finds the queue full, and its client tries again only a second or more later.
    if (!bound || ::listen(listenFd_, SOMAXCONN) != 0) {
        int saved = errno;
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::system_error(saved, std::generic_category(), "bind");
    }
    setNonBlocking(listenFd_);
    port_ = port;
    // Each connection takes a file: as many as the system lets the process hold, less what the
    // server keeps open itself.
    openFileLimit_ = raiseOpenFileLimit();
    const FileShares shares = fileSharesWithin(openFileLimit_, askedConnections_);
    maxConnections_ = shares.connections;
    maxHeldAnswers_ = shares.heldAnswers;
    spareFd_ = openSpareFile();
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throwErrno("eventfd");
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0) throwErrno("epoll_create1");
    epoll_event wakeEvent{EPOLLIN, {.u64 = kWakeEvent}};
    epoll_event listenEvent{EPOLLIN, {.u64 = kListenEvent}};
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wakeEvent) != 0 || ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &listenEvent) != 0)
        throwErrno("epoll_ctl");
    acceptResumes_.reset();
    stopping_ = false;
    quickPool_ = std::make_unique<WorkerPool>(quickWorkers());
    slowPool_ = std::make_unique<WorkerPool>(kSlowWorkers, WorkerPool::Priority::Background);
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
    // The workers wake the network thread through the eventfd: they end before it closes.
    quickPool_->stop();
    slowPool_->stop();
    finished_.clear();
    heldGiven_.clear();
    ::close(epollFd_);
    ::close(wakeFd_);
    ::close(listenFd_);
    if (spareFd_ >= 0) ::close(spareFd_);
    epollFd_ = wakeFd_ = listenFd_ = spareFd_ = -1;
}

void SocketServer::apply(Connection& connection, Answer answer) {
    switch (answer.action) {
    case Answer::Action::Send:
        if (answer.bytes.size() > kMaxAnswerBytes) {
            connection.rest = std::make_shared<BytesInPieces>(std::move(answer.bytes), std::move(answer.rest));
        } else {
            connection.out.append(std::move(answer.bytes));
            connection.rest = std::move(answer.rest);
        }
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
        answer.held->attach([this, id = connection.id] { heldAnswerGiven(id); });
        if (!answer.held->isWaiting()) heldAnswerGiven(connection.id);  // given before it was attached
        connection.pendingDue = SteadyClock::now() + answer.delay;
        connection.pending = std::move(answer);
    } else if (answer.delay.count() > 0) {
        connection.pendingDue = SteadyClock::now() + answer.delay;
        connection.pending = std::move(answer);
    } else {
        apply(connection, std::move(answer));
    }
}

// Counts what a worker makes of a request while it answers or reads it (decodingBytes).
class SocketServer::DecodingCharge {
public:
    DecodingCharge(std::atomic<size_t>& decoding, size_t requestBytes) : decoding_(decoding), bytes_(decodingBytes(requestBytes)) {
        decoding_ += bytes_;
    }
    ~DecodingCharge() { decoding_ -= bytes_; }
    DecodingCharge(const DecodingCharge&) = delete;
    DecodingCharge& operator=(const DecodingCharge&) = delete;

private:
    std::atomic<size_t>& decoding_;
    const size_t bytes_;
};

void SocketServer::answerOnWorker(Connection& connection, HttpRequest request, size_t requestBytes) {
    connection.working = true;
    inHandBytes_ += requestBytes;
    // Which turn a slow request takes may need the store, so it is found on a quick worker.
    auto job = [this, id = connection.id, gone = connection.gone, requestBytes, request = std::move(request)]() mutable {
        if (*gone) return finish({id, requestBytes, std::nullopt});
        std::optional<WorkTurn> turn;
        std::optional<Answer> answer;
        {
            DecodingCharge charge(decoding_, requestBytes);
            turn = handlers_.slowTurn ? handlers_.slowTurn(request) : std::nullopt;
            if (!turn) answer = answerRequest(request);
        }
        if (answer) return finish({id, requestBytes, std::move(answer)});
        // Clients take turns before the owners they name: by wide prefix, network, then address.
        turn->from = {request.widePrefix, request.network, request.peer};
        slowPool_->post(
            [this, id, gone, requestBytes, request = std::move(request)]() mutable {
                if (*gone) return finish({id, requestBytes, std::nullopt});
                std::optional<Answer> answer;
                {
                    DecodingCharge charge(decoding_, requestBytes);
                    answer = answerRequest(request);
                }
                finish({id, requestBytes, std::move(answer)});
            },
            std::move(*turn), gone);
    };
    // By wide prefix, network, then address: what one client has sent on many connections, or many
    // clients of one network or wide prefix, waits behind itself.
    WorkTurn byClient;
    byClient.from = connection.origin;
    quickPool_->post(std::move(job), std::move(byClient), connection.gone);
}

Answer SocketServer::answerRequest(HttpRequest& request) {
    Answer answer = handlers_.http(request);
    if (!request.keepAlive()) answer.closeAfterSend = true;
    // The body is let go of before the answer is handed over, when the budget stops counting it.
    std::string().swap(request.body);
    return answer;
}

void SocketServer::finish(Finished finished) {
    {
        std::lock_guard lock(finishedMutex_);
        finished_.push_back(std::move(finished));
    }
    wake();
}

void SocketServer::heldAnswerGiven(uint64_t connection) {
    {
        std::lock_guard lock(finishedMutex_);
        heldGiven_.push_back(connection);
    }
    wake();
}

void SocketServer::takeFinished() {
    std::vector<Finished> finished;
    std::vector<uint64_t> given;
    {
        std::lock_guard lock(finishedMutex_);
        finished.swap(finished_);
        given.swap(heldGiven_);
    }
    for (auto& each : finished) {
        inHandBytes_ -= each.requestBytes;
        if (each.requestBytes > kSmallRequestBytes) freedSinceTrim_ += each.requestBytes;  // freed by a worker
        auto found = byId_.find(each.connection);
        if (found == byId_.end()) {  // the client has gone
            if (each.answer && each.answer->held) release(*each.answer->held);
            continue;
        }
        Connection& connection = *found->second;
        connection.working = false;
        if (each.answer) schedule(connection, std::move(*each.answer));
        else connection.dead = true;
        touch(connection);
    }
    for (uint64_t id : given)
        if (auto found = byId_.find(id); found != byId_.end()) touch(*found->second);
}

void SocketServer::process(Connection& connection) {
    while (!connection.dead && !connection.pending && !connection.working && !connection.rest &&
           !connection.closeAfterWrite && !connection.full() && !connection.in.empty()) {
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
            if (parsed.requestBytes > 0 && !admit(connection, parsed.requestBytes)) {
                // No room for its body: refused before the body is read, the rest of the server unharmed.
                ++bodiesRefused_;
                connection.in.clear();
                connection.expected = 0;
                freedSinceTrim_ += releaseIfLarge(connection.in);
                connection.continueSent = false;
                Answer answer = handlers_.httpError(503);
                answer.closeAfterSend = true;
                schedule(connection, std::move(answer));
                return;
            }
            connection.expected = parsed.requestBytes;
            if (parsed.expectsContinue && !connection.continueSent) {
                connection.out.append("HTTP/1.1 100 Continue\r\n\r\n");
                connection.continueSent = true;
            }
            return;
        }
        connection.continueSent = false;
        if (parsed.state == HttpParseResult::State::Error) {
            // A body refused from its head is read and dropped as it comes, so that its client, still
            // sending it, gets to read the refusal rather than a reset.
            connection.discarding = parsed.requestBytes > connection.in.size() ? parsed.requestBytes - connection.in.size() : 0;
            connection.in.clear();
            connection.expected = 0;
            freedSinceTrim_ += releaseIfLarge(connection.in);
            Answer answer = handlers_.httpError(parsed.errorStatus);
            answer.closeAfterSend = true;
            schedule(connection, std::move(answer));
            return;
        }
        if (connection.clientGone) {
            // Its client has left: answered to nobody, it is not begun (a worker handed it could
            // begin it before the connection is let go of).
            connection.dead = true;
            return;
        }
        connection.in.erase(0, parsed.consumed);
        connection.admitted = 0;  // counted as a request with the workers from here
        connection.expected = 0;
        freedSinceTrim_ += releaseIfLarge(connection.in);
        connection.requestStarted = SteadyClock::now();  // a pipelined request after it begins now
        parsed.request.fromLoopback = connection.fromLoopback;
        parsed.request.peer = connection.origin.address;
        parsed.request.network = connection.origin.network;
        parsed.request.widePrefix = connection.origin.widePrefix;
        answerOnWorker(connection, std::move(parsed.request), parsed.consumed);
    }
}

void SocketServer::touch(Connection& connection) {
    if (connection.touchedIn == turn_) return;
    connection.touchedIn = turn_;
    touched_.push_back(&connection);
}

int SocketServer::waitTimeout(SteadyClock::time_point now) const {
    auto until = now + kLongestWait;
    if (!timers_.empty()) until = std::min(until, timers_.begin()->first);
    if (acceptResumes_) until = std::min(until, *acceptResumes_);
    if (until <= now) return 0;
    // Rounded up: a timer is looked at once its moment has passed.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}

void SocketServer::takeEvents(const epoll_event* events, int count, bool& listening) {
    for (int i = 0; i < count; ++i) {
        const uint64_t id = events[i].data.u64;
        if (id == kWakeEvent) {
            uint64_t value;
            [[maybe_unused]] auto got = ::read(wakeFd_, &value, sizeof value);
        } else if (id == kListenEvent) {
            listening = true;
        } else if (auto found = byId_.find(id); found != byId_.end()) {
            found->second->events |= events[i].events;
            touch(*found->second);
        }
    }
}

void SocketServer::takeDueTimers(SteadyClock::time_point now) {
    while (!timers_.empty() && timers_.begin()->first <= now) {
        const uint64_t id = timers_.begin()->second;
        timers_.erase(timers_.begin());
        Connection& connection = *byId_.at(id);
        connection.timerAt.reset();
        touch(connection);
    }
}

void SocketServer::serve(Connection& connection, SteadyClock::time_point now) {
    char chunk[64 * 1024];
    const uint32_t events = std::exchange(connection.events, 0);
    connection.reported = events;
    if (events & EPOLLERR) connection.dead = true;
    // The peer has gone: a delayed answer has no one to go to.
    if ((events & EPOLLHUP) && (connection.pending || connection.working)) connection.dead = true;
    // Its client has closed its end: what it reads is read first, as is an answer going out.
    if (events & EPOLLRDHUP) connection.clientGone = true;
    if (!connection.dead && (events & (EPOLLIN | EPOLLHUP)) && (connection.discarding > 0 || (!connection.pending && !connection.working && !connection.full()))) {
        ssize_t got = ::recv(connection.fd, chunk, connection.toRead(sizeof chunk), 0);
        if (got > 0 && connection.discarding > 0) {
            connection.discarding -= std::min(connection.discarding, static_cast<size_t>(got));
            connection.lastActivity = now;
        } else if (got > 0) {
            connection.lastActivity = now;
            if (connection.in.empty()) connection.requestStarted = now;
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
            release(*answer.held);
            answer.held.reset();
        }
        apply(connection, std::move(answer));
    }
    if (!connection.dead) process(connection);
    // A refused body gets no longer than a request would.
    if (connection.discarding > 0 && now - connection.requestStarted > requestDeadline_) connection.dead = true;
    if (!connection.dead && connection.unfinished() && now - connection.requestStarted > requestDeadline_) {
        connection.in.clear();
        connection.expected = 0;
        Answer answer = handlers_.httpError(408);
        answer.closeAfterSend = true;
        apply(connection, std::move(answer));
    }
    // The next piece of a streamed body once what was read before has mostly gone out.
    bool answerMoved = false;
    if (!connection.dead && connection.rest && connection.out.size() < kMaxUnsentBytes / 2 &&
        !connection.out.fill(*connection.rest, kMaxUnsentBytes - connection.out.size())) {
        connection.rest.reset();
        answerMoved = true;
    }
    if (!connection.dead && !connection.out.empty()) {
        ssize_t sent = ::send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            freedSinceTrim_ += connection.out.sent(static_cast<size_t>(sent));
            connection.lastActivity = now;
            answerMoved = true;
        } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            connection.dead = true;
        }
    }
    // Its answers gone out (or drained below the bound): the requests it has already sent go on now,
    // not at its next byte.
    if (!connection.dead && answerMoved) process(connection);
    if (connection.out.empty() && !connection.rest && connection.closeAfterWrite && connection.discarding == 0) connection.dead = true;
    // Idle, or with answers its client has stopped reading.
    if ((connection.idle() || connection.unread()) && now - connection.lastActivity > kIdleTimeout) connection.dead = true;
    // A request whose client has left is answered to nobody: it goes unanswered (if no worker has
    // begun it), and the connection holds nothing.
    if (connection.clientGone && (connection.working || connection.pending)) connection.dead = true;
}

void SocketServer::settle(Connection& connection) {
    if (connection.dead) {
        discard(connection);
        return;
    }
    const size_t charge = connection.charge();
    charged_ += charge - connection.charged;
    connection.charged = charge;
    recordRoom(connection);
    // Level-triggered: it waits on what it can take now. What it cannot take (bytes while its
    // request is in hand, room to write with nothing to send, its client's leaving once seen) is
    // left waited on until it is reported, as it would then be on every turn: a client that sends
    // one request at a time is then never reported while its request is in hand, and its
    // connection is not changed for each request.
    uint32_t wanted = connection.clientGone ? 0u : static_cast<uint32_t>(EPOLLRDHUP);
    if (connection.reading()) wanted |= EPOLLIN;
    if (!connection.out.empty() || connection.rest) wanted |= EPOLLOUT;
    const uint32_t interest = wanted | (connection.interest & ~std::exchange(connection.reported, 0u));
    if (interest != connection.interest) {
        epoll_event event{interest, {.u64 = connection.id}};
        ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, connection.fd, &event);
        connection.interest = interest;
    }
    // Looked at just past its next deadline, once its moment has passed. A timer set before for an
    // earlier moment stands: when it comes, the connection sets its next one.
    if (const auto deadline = connection.nextDeadline(requestDeadline_)) {
        const auto at = *deadline + std::chrono::milliseconds(1);
        if (!connection.timerAt || at < *connection.timerAt) {
            if (connection.timerAt) timers_.erase({*connection.timerAt, connection.id});
            connection.timerAt = at;
            timers_.insert({at, connection.id});
        }
    }
}

void SocketServer::acceptNew(SteadyClock::time_point now) {
    for (int accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
        if (spareFd_ < 0) spareFd_ = openSpareFile();
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // No file left for it (files being sent took more than the room kept for them): the spare
        // file is let go of to take it, and room is made at once among the connections there are,
        // so that it never waits for a file that nobody frees.
        const bool noFileLeft = fd < 0 && (errno == EMFILE || errno == ENFILE) && spareFd_ >= 0;
        if (noFileLeft) {
            ::close(spareFd_);
            spareFd_ = -1;
            peerSize = sizeof peer;
            fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
        }
        if (fd < 0) {
            // Not even the spare file: the handshakes wait in the queue until one comes free.
            if (errno == EMFILE || errno == ENFILE) {
                acceptResumes_ = now + kAcceptPause;
                epoll_event paused{0, {.u64 = kListenEvent}};
                ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &paused);
            }
            return;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSystemSendBuffer, sizeof kSystemSendBuffer);
        auto& added = connections_.emplace_back();
        added.self = std::prev(connections_.end());
        added.fd = fd;
        added.id = nextId_++;
        added.lastActivity = now;
        byId_[added.id] = &added;
        added.fromLoopback = peer.sin_family == AF_INET && (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
        char address[INET_ADDRSTRLEN] = {};
        if (peer.sin_family == AF_INET && ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address))
            added.origin = originOf(address);
        added.widePrefixNumber = holderNumbers_.hold(added.origin.widePrefix);
        added.networkNumber = holderNumbers_.hold(added.origin.network);
        added.addressNumber = holderNumbers_.hold(added.origin.address);
        added.interest = EPOLLIN | EPOLLRDHUP;
        epoll_event event{added.interest, {.u64 = added.id}};
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
        settle(added);
        if (noFileLeft) makeRoom(added, std::min(maxConnections_, requestSlotsInUse() - 1));
        else if (requestSlotsInUse() > maxConnections_) makeRoom(added, maxConnections_);
    }
}

void SocketServer::run() {
    std::vector<epoll_event> events(kEventsPerWait);
    nextId_ = kFirstConnectionId;
    while (!stopping_) {
        const int count = ::epoll_wait(epollFd_, events.data(), kEventsPerWait, waitTimeout(SteadyClock::now()));
        if (count < 0 && errno != EINTR) break;
        if (stopping_) break;
        const auto now = SteadyClock::now();
        ++turn_;
        touched_.clear();
        bool listening = false;
        takeEvents(events.data(), std::max(count, 0), listening);
        takeFinished();
        takeDueTimers(now);
        for (Connection* connection : touched_) serve(*connection, now);
        for (Connection* connection : touched_) settle(*connection);
        touched_.clear();
        budgetInUse_ = bufferedBytes_ = keepWithinBudget();
        returnFreedMemory();
        while (connections_.size() - room_.size() > maxHeldAnswers_)
            if (!answerOldestHeld()) break;
        if (acceptResumes_ && now >= *acceptResumes_) {
            acceptResumes_.reset();
            epoll_event resumed{EPOLLIN, {.u64 = kListenEvent}};
            ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &resumed);
            listening = true;
        }
        // Accepted once the connections touched are settled: making room may close any connection.
        if (listening && !acceptResumes_) acceptNew(now);
        letGoOfDroppedRequests();
        openConnections_ = connections_.size();
    }
    while (!connections_.empty()) discard(connections_.front());
    byId_.clear();
    timers_.clear();
    charged_ = 0;
    openConnections_ = 0;
    inHandBytes_ = 0;  // the workers stop with the server: what they hold goes with them
    bufferedBytes_ = 0;
    budgetInUse_ = 0;
}

}  // namespace zt::server
