#include "SocketServer.h"

#include "ClientNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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
// Held answers (long polls) beyond the request slots; past this the oldest is answered at once.
constexpr size_t kMaxHeldAnswers = 512;
// Connections taken from the listening socket in one pass: clients that reconnect as fast as room
// is made for them never keep the loop from the requests of the connections it has.
constexpr int kAcceptsPerPass = 64;
// Buffers let go of past this much are handed back to the system, not kept for the next flood; at
// most once in an interval, as the allocator walks all it holds to do it.
constexpr size_t kReturnMemoryAfter = 16 * 1024 * 1024;
constexpr auto kTrimInterval = std::chrono::seconds(1);
// At the connection cap a holder holding this many connections holding the same, or fewer, is no
// larger for it than one holding one: a client keeps a connection and opens another beside it
// while its request on the first is in hand.
constexpr size_t kFewConnections = 2;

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

// Lets go of a buffer's memory once it is empty and large; how much was let go.
size_t releaseIfLarge(std::string& buffer) {
    if (!buffer.empty() || buffer.capacity() <= kSmallRequestBytes) return 0;
    const size_t capacity = buffer.capacity();
    std::string().swap(buffer);
    return capacity;
}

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
    uint64_t id = 0;
    Mode mode = Mode::Unknown;
    std::string in;
    SteadyClock::time_point requestStarted{};  // when the first byte of the request in `in` came
    size_t admitted = 0;  // the length of the request in `in` when the budget gave it room, else 0
    std::string out;
    std::shared_ptr<BodySource> rest;  // more of the answer being written, read as `out` drains
    std::optional<Answer> pending;
    SteadyClock::time_point pendingDue{};
    SteadyClock::time_point lastActivity = SteadyClock::now();
    const SteadyClock::time_point acceptedAt = SteadyClock::now();
    bool closeAfterWrite = false;
    bool continueSent = false;
    bool working = false;  // a worker is answering its request
    bool dead = false;
    size_t discarding = 0;  // bytes of a body refused from its head still to read and drop
    bool fromLoopback = false;
    ClientOrigin origin;  // who its client is (ClientNetwork.h), named at accept
    // Set once it has closed: a request of it still waiting for a worker is not answered.
    std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);

    // Nothing in progress: no partial request, no answer waiting or being written.
    bool idle() const { return !dead && in.empty() && out.empty() && !rest && !pending && !working && !closeAfterWrite; }
    // A request still arriving: the client, not the server, is what it waits for.
    bool unfinished() const { return !dead && !in.empty() && out.empty() && !rest && !pending && !working && !closeAfterWrite; }
    // An answer the client has not read yet: again the client is what it waits for.
    bool unread() const { return !dead && !out.empty() && !pending && !working; }
    SteadyClock::time_point waitingSince() const { return unfinished() ? requestStarted : lastActivity; }
    // Nothing of its client's held: idle, or a refused body being dropped. Anything else holds a
    // request, still arriving, in hand (with the workers, read and queued) or its answer going out.
    bool holdsNothing() const { return idle() || (!dead && discarding > 0); }
    // Requests sent and not yet answered: one with the workers, and more read behind it (or one
    // still arriving).
    size_t requestsWaiting() const { return (working ? 1 : 0) + (in.empty() ? 0 : 1); }
    // Answer bytes not yet sent: written, still to be streamed from memory, or delayed.
    size_t unsent() const {
        size_t bytes = out.size() + (rest ? rest->heldBytes() : 0);
        if (pending) bytes += pending->bytes.size() + (pending->rest ? pending->rest->heldBytes() : 0);
        return bytes;
    }
    // What it holds against the memory budget: a request given room counts at its full length.
    size_t charge() const { return std::max(in.size(), admitted) + unsent(); }
    // Its answers wait for the client: it takes no further request while the next answer could
    // take them past the bound.
    bool full() const { return out.size() + (rest ? rest->heldBytes() : 0) + kMaxAnswerBytes > kMaxUnsentBytes; }
    bool holding() const { return !dead && pending && pending->held; }
};

size_t SocketServer::requestSlotsInUse(const Connections& connections) {
    size_t used = 0;
    for (const auto& connection : connections)
        if (!connection.holding()) ++used;
    return used;
}

namespace {

// What the client of a connection with nothing read in hand has done since the server last looked:
// nothing, sent bytes not read yet, or closed its end.
enum class Unread { Nothing, Bytes, Closed };
Unread unreadOf(int fd) {
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got > 0 ? Unread::Bytes : got == 0 ? Unread::Closed : Unread::Nothing;
}

// The idle connections of the address giving way looked at for a client that has gone or sent.
constexpr size_t kLookedAtPerRoom = 16;

}  // namespace

void SocketServer::makeRoom(Connections& connections, ConnectionsById& byId) {
    // What a connection holds: nothing; a request partly read; a request the server has taken; a
    // request on its way, none of it read yet (a new connection's first, or the next after an
    // answer, still due, or bytes come and not read).
    enum Hold : size_t { Nothing, Arriving, Taken, OnItsWay, kHolds };
    constexpr size_t kLevels = 3;
    const auto keyOf = [](const Connection& connection, size_t level) -> std::string_view {
        const ClientOrigin& origin = connection.origin;
        return level == 0 ? origin.widePrefix : level == 1 ? origin.network : origin.address;
    };
    struct Candidate {
        Connections::iterator connection;
        Hold hold;
        SteadyClock::time_point since;  // what it holds has waited since
    };
    const auto now = SteadyClock::now();
    const auto newest = std::prev(connections.end());  // the one just accepted, which room is made for
    std::vector<Candidate> candidates;
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        if (it->holding()) continue;
        Hold hold = Taken;
        // Its client may send at once: a new connection's first request, or the next one as soon
        // as its answer has gone.
        if (it->idle() && now - it->lastActivity < firstRequestGrace_) hold = OnItsWay;
        else if (it->holdsNothing()) hold = Nothing;
        else if (it->unfinished()) hold = Arriving;
        candidates.push_back({it, hold, it->waitingSince()});
    }
    // What each holder holds, at each level of who its client is: how many of its connections hold
    // each kind, the one just accepted among them. A connection is weighed by how many its holder
    // holds of what it holds, up to kFewConnections counting alike, so that a holder keeping a
    // request in hand and opening a connection for the next is never larger than strangers holding
    // one connection each, while a holder that opens many connections (or pipelines on them) still
    // holds the most.
    std::unordered_map<std::string_view, size_t> holds[kHolds][kLevels];
    for (const auto& candidate : candidates)
        for (size_t level = 0; level < kLevels; ++level) ++holds[candidate.hold][level][keyOf(*candidate.connection, level)];
    const auto holderHolds = [&](const Candidate& candidate) {
        std::array<size_t, kLevels> counts{};
        for (size_t level = 0; level < kLevels; ++level)
            counts[level] = std::max(kFewConnections, holds[candidate.hold][level][keyOf(*candidate.connection, level)]);
        return counts;
    };
    // The connection just accepted, when its wide prefix holds no other, takes the room of one
    // holding nothing or a request partly read, never of a request of a holder holding as many: a
    // client closed to make room and connecting again is refused, rather than closing another that
    // would come back in turn until the owner's requests in hand were the ones to go.
    size_t widePrefixHolds = 0;
    for (const auto& candidate : candidates) widePrefixHolds += candidate.connection->origin.widePrefix == newest->origin.widePrefix;
    const bool newestAlone = widePrefixHolds == 1;
    const auto aloneNewest = [&](const Candidate& candidate) { return newestAlone && candidate.connection == newest; };
    // The address that gives way: of the wide prefix, network and address holding the most of what
    // one of its connections holds; among holders holding as many, one with a connection holding
    // nothing, then one with a request partly read, then one with a request taken or on its way:
    // the connection just accepted alone in its wide prefix first, then the one waiting longest (a
    // new connection's wait begins at its accept, so it stays while its request comes, and a
    // request in hand stays beside strangers' connections opened before it).
    const auto tieRank = [](Hold hold) { return hold == OnItsWay ? Taken : hold; };
    const auto addressFirst = [&](const Candidate& a, const Candidate& b) {
        const auto aHolds = holderHolds(a), bHolds = holderHolds(b);
        if (aHolds != bHolds) return aHolds > bHolds;
        if (tieRank(a.hold) != tieRank(b.hold)) return tieRank(a.hold) < tieRank(b.hold);
        // Among connections holding nothing the one idle longest goes, the one just accepted too.
        if (tieRank(a.hold) == Taken && aloneNewest(a) != aloneNewest(b)) return aloneNewest(a);
        return a.since < b.since;
    };
    // Of its connections: one holding nothing, then one whose request is not read whole yet, and
    // only then one whose request the server has taken (the one with the most requests waiting
    // first); the one just accepted last.
    const auto ownRank = [&](const Candidate& candidate) {
        if (candidate.connection == newest) return 3;
        return candidate.hold == Nothing ? 0 : candidate.hold == Taken ? 2 : 1;
    };
    const auto connectionFirst = [&](const Candidate& a, const Candidate& b) {
        if (ownRank(a) != ownRank(b)) return ownRank(a) < ownRank(b);
        const size_t aWaiting = a.connection->requestsWaiting(), bWaiting = b.connection->requestsWaiting();
        if (aWaiting != bWaiting) return aWaiting > bWaiting;
        return a.since < b.since;
    };
    // The idle connections of the address that gives way are looked at first, once: one whose client
    // has closed its end is the room to take (a client that has just left counts no more), and one
    // whose client has begun to send, though none of it is read yet, holds a request that has just
    // come.
    std::vector<std::string_view> lookedAt;
    while (!candidates.empty()) {
        const std::string_view giving = std::min_element(candidates.begin(), candidates.end(), addressFirst)->connection->origin.address;
        if (std::find(lookedAt.begin(), lookedAt.end(), giving) == lookedAt.end()) {
            lookedAt.push_back(giving);
            bool sent = false;
            size_t looked = 0;
            for (auto& candidate : candidates) {
                if (candidate.connection->origin.address != giving || !candidate.connection->idle()) continue;
                if (looked++ == kLookedAtPerRoom) break;
                const Unread unread = unreadOf(candidate.connection->fd);
                if (unread == Unread::Closed) {
                    discard(connections, candidate.connection, byId);
                    return;
                }
                if (unread == Unread::Bytes) {
                    for (size_t level = 0; level < kLevels; ++level) {
                        const auto key = keyOf(*candidate.connection, level);
                        --holds[candidate.hold][level][key];
                        ++holds[OnItsWay][level][key];
                    }
                    candidate.hold = OnItsWay;
                    candidate.since = now;
                    sent = true;
                }
            }
            if (sent) continue;  // what the address holds has changed: it may not be the one to give way
        }
        auto chosen = candidates.end();
        for (auto it = candidates.begin(); it != candidates.end(); ++it) {
            if (it->connection->origin.address != giving) continue;
            if (chosen == candidates.end() || connectionFirst(*it, *chosen)) chosen = it;
        }
        discard(connections, chosen->connection, byId);
        return;
    }
}

SocketServer::Connections::iterator SocketServer::discard(Connections& connections, Connections::iterator connection,
                                                          ConnectionsById& byId) {
    *connection->gone = true;
    if (connection->working) ++droppedRequests_;
    if (connection->pending && connection->pending->held) release(*connection->pending->held);
    ::close(connection->fd);
    freedSinceTrim_ += connection->in.capacity() + connection->out.capacity() + (connection->rest ? connection->rest->heldBytes() : 0);
    byId.erase(connection->id);
    return connections.erase(connection);
}

void SocketServer::answerOldestHeld(Connections& connections) {
    Connection* oldest = nullptr;
    for (auto& connection : connections)
        if (connection.holding() && (!oldest || connection.pendingDue < oldest->pendingDue)) oldest = &connection;
    if (!oldest) return;
    Answer answer = std::move(*oldest->pending);
    oldest->pending.reset();
    release(*answer.held);
    answer.held.reset();
    apply(*oldest, std::move(answer));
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

size_t SocketServer::keepWithinBudget(Connections& connections) {
    size_t held = inHandBytes_ + decoding_;
    for (const auto& connection : connections)
        if (!connection.dead) held += connection.charge();
    while (held > memoryBudget_) {
        // Bodies were given room within the budget: answers its clients do not take passed it.
        Connection* most = nullptr;
        for (auto& connection : connections) {
            if (connection.dead || connection.unsent() == 0) continue;
            if (!most || connection.unsent() > most->unsent() ||
                (connection.unsent() == most->unsent() && connection.lastActivity < most->lastActivity))
                most = &connection;
        }
        if (!most) break;
        held -= most->charge();
        most->dead = true;
        ++connectionsClosedForMemory_;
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
                           std::chrono::milliseconds requestDeadline, size_t memoryBudget,
                           std::chrono::milliseconds firstRequestGrace)
    : handlers_(std::move(handlers)),
      limits_(limits),
      maxConnections_(std::max<size_t>(1, maxConnections)),
      requestDeadline_(requestDeadline),
      memoryBudget_(memoryBudget),
      firstRequestGrace_(firstRequestGrace) {}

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
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throwErrno("eventfd");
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
    // The workers wake the poll thread through the eventfd: they end before it closes.
    quickPool_->stop();
    slowPool_->stop();
    finished_.clear();
    ::close(wakeFd_);
    ::close(listenFd_);
    wakeFd_ = listenFd_ = -1;
}

void SocketServer::apply(Connection& connection, Answer answer) {
    switch (answer.action) {
    case Answer::Action::Send:
        if (answer.bytes.size() > kMaxAnswerBytes) {
            connection.rest = std::make_shared<BytesInPieces>(std::move(answer.bytes), std::move(answer.rest));
        } else {
            if (connection.out.empty()) connection.out = std::move(answer.bytes);
            else connection.out += answer.bytes;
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

void SocketServer::takeFinished(const ConnectionsById& byId) {
    std::vector<Finished> finished;
    {
        std::lock_guard lock(finishedMutex_);
        finished.swap(finished_);
    }
    for (auto& each : finished) {
        inHandBytes_ -= each.requestBytes;
        if (each.requestBytes > kSmallRequestBytes) freedSinceTrim_ += each.requestBytes;  // freed by a worker
        auto found = byId.find(each.connection);
        if (found == byId.end()) {  // the client has gone
            if (each.answer && each.answer->held) release(*each.answer->held);
            continue;
        }
        found->second->working = false;
        if (each.answer) schedule(*found->second, std::move(*each.answer));
        else found->second->dead = true;
    }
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
                freedSinceTrim_ += releaseIfLarge(connection.in);
                connection.continueSent = false;
                Answer answer = handlers_.httpError(503);
                answer.closeAfterSend = true;
                schedule(connection, std::move(answer));
                return;
            }
            if (parsed.expectsContinue && !connection.continueSent) {
                connection.out += "HTTP/1.1 100 Continue\r\n\r\n";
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
            freedSinceTrim_ += releaseIfLarge(connection.in);
            Answer answer = handlers_.httpError(parsed.errorStatus);
            answer.closeAfterSend = true;
            schedule(connection, std::move(answer));
            return;
        }
        connection.in.erase(0, parsed.consumed);
        connection.admitted = 0;  // counted as a request with the workers from here
        freedSinceTrim_ += releaseIfLarge(connection.in);
        connection.requestStarted = SteadyClock::now();  // a pipelined request after it begins now
        parsed.request.fromLoopback = connection.fromLoopback;
        parsed.request.peer = connection.origin.address;
        parsed.request.network = connection.origin.network;
        parsed.request.widePrefix = connection.origin.widePrefix;
        answerOnWorker(connection, std::move(parsed.request), parsed.consumed);
    }
}

void SocketServer::run() {
    Connections connections;
    ConnectionsById byId;
    uint64_t nextId = 1;
    std::vector<pollfd> fds;
    std::vector<Connection*> polled;
    char chunk[64 * 1024];

    while (!stopping_) {
        auto now = SteadyClock::now();
        auto timeout = std::chrono::milliseconds(1000);
        fds.clear();
        polled.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});  // a new client is always let in
        for (auto& connection : connections) {
            short events = 0;
            if (connection.discarding > 0 || (!connection.pending && !connection.working && !connection.closeAfterWrite && !connection.full()))
                events |= POLLIN;
            if (!connection.out.empty() || connection.rest) events |= POLLOUT;
            // A held answer reads nothing, so only this tells that its client has left.
            if (connection.holding()) events |= POLLRDHUP;
            if (connection.pending && connection.pending->held && !connection.pending->held->isWaiting()) {
                timeout = std::chrono::milliseconds(0);
            } else if (connection.pending) {
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(connection.pendingDue - now);
                timeout = std::max(std::chrono::milliseconds(0), std::min(timeout, wait + std::chrono::milliseconds(1)));
            }
            if (connection.unfinished() || connection.discarding > 0) {
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(connection.requestStarted + requestDeadline_ - now);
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
        takeFinished(byId);
        for (size_t i = 0; i < polled.size(); ++i) {
            Connection& connection = *polled[i];
            short revents = fds[i + 2].revents;
            if (revents & (POLLERR | POLLNVAL)) connection.dead = true;
            // The peer has gone: a delayed answer has no one to go to (and polling on would spin).
            if ((revents & POLLHUP) && (connection.pending || connection.working)) connection.dead = true;
            if ((revents & POLLRDHUP) && connection.holding()) connection.dead = true;
            if (!connection.dead && (revents & (POLLIN | POLLHUP)) &&
                (connection.discarding > 0 || (!connection.pending && !connection.working && !connection.full()))) {
                ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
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
                Answer answer = handlers_.httpError(408);
                answer.closeAfterSend = true;
                apply(connection, std::move(answer));
            }
            // The next piece of a streamed body once what was read before has mostly gone out.
            bool answerMoved = false;
            if (!connection.dead && connection.rest && connection.out.size() < kMaxUnsentBytes / 2 &&
                !connection.rest->read(connection.out, kMaxUnsentBytes - connection.out.size())) {
                connection.rest.reset();
                answerMoved = true;
            }
            if (!connection.dead && !connection.out.empty()) {
                ssize_t sent = ::send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
                if (sent > 0) {
                    connection.out.erase(0, static_cast<size_t>(sent));
                    freedSinceTrim_ += releaseIfLarge(connection.out);
                    connection.lastActivity = now;
                    answerMoved = true;
                } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                    connection.dead = true;
                }
            }
            // Its answers gone out (or drained below the bound): the requests it has already sent go
            // on now, not at its next byte.
            if (!connection.dead && answerMoved) process(connection);
            if (connection.out.empty() && !connection.rest && connection.closeAfterWrite && connection.discarding == 0) connection.dead = true;
            // Idle, or with answers its client has stopped reading.
            if ((connection.idle() || connection.unread()) && now - connection.lastActivity > kIdleTimeout) connection.dead = true;
        }

        const size_t inUse = keepWithinBudget(connections);
        for (auto it = connections.begin(); it != connections.end();) it = it->dead ? discard(connections, it, byId) : std::next(it);
        budgetInUse_ = inUse;
        bufferedBytes_ = inUse;
        returnFreedMemory();
        for (size_t held = connections.size() - requestSlotsInUse(connections); held > kMaxHeldAnswers; --held)
            answerOldestHeld(connections);
        // Accepted after the sweep: making room may close a connection, and nothing points at them now.
        if (fds[1].revents & POLLIN) {
            for (int accepted = 0; accepted < kAcceptsPerPass; ++accepted) {
                sockaddr_in peer{};
                socklen_t peerSize = sizeof peer;
                int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto& added = connections.emplace_back();
                added.fd = fd;
                added.id = nextId++;
                byId[added.id] = &added;
                added.fromLoopback = peer.sin_family == AF_INET && (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
                char address[INET_ADDRSTRLEN] = {};
                if (peer.sin_family == AF_INET && ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address))
                    added.origin = originOf(address);
                if (requestSlotsInUse(connections) > maxConnections_) makeRoom(connections, byId);
            }
        }
        letGoOfDroppedRequests();
        openConnections_ = connections.size();
    }
    while (!connections.empty()) discard(connections, connections.begin(), byId);
    openConnections_ = 0;
    inHandBytes_ = 0;  // the workers stop with the server: what they hold goes with them
    bufferedBytes_ = 0;
    budgetInUse_ = 0;
}

}  // namespace zt::server
