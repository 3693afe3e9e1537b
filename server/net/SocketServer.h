#pragma once
// The listening socket of the local server and its poll loop on a thread of its own. One port
// serves both the load-balancer lookup (a request whose first byte is 0x88) and HTTP/1.1 (which
// never starts with that byte). Answers may be delayed without holding up other connections.
// The poll thread only moves bytes: HTTP requests are answered on worker threads, the quick ones
// on one pool and the slow ones (password hashing, files) on a pool of their own, in the turns the
// server gives them (WorkerPool.h), so that neither the network nor cheap requests wait behind them.
// A connection has one request at a time in hand, so its answers leave in the order its requests
// came. A client that sends requests but does not read the answers is read no further once its
// next answer could take its unsent bytes past kMaxUnsentBytes. Requests being received and answers
// not yet sent draw on one memory budget for the whole server (see the constructor). Who a
// connection's client is (ClientNetwork.h: its wide prefix, network and address) is named once,
// when it is accepted; the cap and the turns read it.

#include "HttpMessage.h"
#include "HttpParser.h"
#include "WorkerPool.h"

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
#include <unordered_map>
#include <vector>

namespace zt::server {

inline constexpr unsigned char kLookupFirstByte = 0x88;
inline constexpr size_t kLookupRequestSize = 25;
// A request's head and body together, from its first byte: a client that trickles gets no longer.
inline constexpr std::chrono::milliseconds kDefaultRequestDeadline{30000};
// A connection's while to send its request, its first after its accept or its next after an answer,
// during which it holds that request at the connection cap: a client sends as soon as it has
// connected, and a kept connection's client its next request as soon as it needs it, so this covers
// a busy machine, not a client that waits.
inline constexpr std::chrono::milliseconds kDefaultFirstRequestGrace{1000};
// Answers waiting for their client to read them: a connection takes its next request only while
// that request's answer, at its largest, would keep them within this.
inline constexpr size_t kMaxUnsentBytes = 256 * 1024;
// The most one answer built in memory carries: a service ends a page early rather than pass it
// (files are streamed). One that passes it anyway is sent in pieces like a file.
inline constexpr size_t kMaxAnswerBytes = 128 * 1024;
// What buffered requests and unsent answers may hold in all.
inline constexpr size_t kDefaultMemoryBudget = 128 * 1024 * 1024;
// A request up to this size, head and body, is read without asking the budget for room: the app's
// requests are all this small, so that no flood of large bodies refuses them.
inline constexpr size_t kSmallRequestBytes = 64 * 1024;
// The threads that answer slow requests.
inline constexpr size_t kSlowWorkers = 2;
// What a worker may make of a request while it has it, beyond the request's own bytes: copies of
// its text (the decoded envelope, the journal's head of it) and the values decoded from it, which
// grow with it until the decoders' bounds stop them (a JSON parse stops at a bound of elements).
// Counted in the memory budget while a worker has the request.
inline constexpr size_t kDecodingGrowth = 16;
inline constexpr size_t kMostDecodingBytes = 4 * 1024 * 1024;
inline constexpr size_t decodingBytes(size_t requestBytes) {
    return requestBytes > kMostDecodingBytes / kDecodingGrowth ? kMostDecodingBytes : requestBytes * kDecodingGrowth;
}

class HeldAnswer;

// A body sent in pieces as the socket takes them (a file), so that no answer is read whole.
class BodySource {
public:
    virtual ~BodySource() = default;
    // Appends up to `most` more bytes to `out`; false once everything has been given.
    virtual bool read(std::string& out, size_t most) = 0;
    // The bytes still to give that it keeps in memory (none for a file).
    virtual size_t heldBytes() const { return 0; }
};

struct Answer {
    enum class Action {
        Send,   // write `bytes`
        Close,  // close the connection without a word
        Reset,  // abort the connection (the peer sees a reset)
    };
    Action action = Action::Send;
    std::string bytes;
    std::shared_ptr<BodySource> rest;  // sent after `bytes`, when set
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
    // Runs `gone` once when the connection stops waiting without this answer (its client left, or
    // the wait ended): whoever would have completed it lets go of what it keeps for it. Runs at
    // once when that has already happened.
    void whenAbandoned(std::function<void()> gone);

private:
    friend class SocketServer;
    std::optional<Answer> take();
    void attach(std::function<void()> wake);
    // Ends the wait; what `whenAbandoned` left to run, unless the answer was given.
    std::function<void()> abandon();

    mutable std::mutex mutex_;
    std::optional<Answer> answer_;
    std::function<void()> wake_;
    std::function<void()> gone_;
    bool done_ = false;
    bool abandoned_ = false;
};

class SocketServer {
public:
    struct Handlers {
        std::function<Answer(std::string_view request)> lookup;  // the 25 request bytes
        std::function<Answer(const HttpRequest&)> http;
        std::function<Answer(int status)> httpError;  // a request that could not be read
        // The turn of a request the slow pool answers; none (or no function): the quick pool
        // answers it. Called on a quick worker; the server sets where the turn's request came from.
        std::function<std::optional<WorkTurn>(const HttpRequest&)> slowTurn;
    };

    // At `maxConnections` open connections (held answers have a budget of their own) one connection
    // makes room, the connection just accepted among those that may. A connection holds nothing, a
    // request partly read, a request the server has taken, or a request on its way (come and not
    // read yet, or still due: within `firstRequestGrace` of its accept or of its last answer, after
    // which a connection that sends nothing holds nothing). It is weighed by how many connections
    // holding what it holds its holder holds, the connection just accepted among them and one or
    // two counting alike: its wide prefix (ClientNetwork.h) first, then its network, then its
    // address. Room comes from the address of the connection weighed most, so that a holder opening
    // or pipelining on many connections closes its own, while one keeping a request in hand and
    // opening a connection for the next is never larger than strangers holding one connection each.
    // Among connections weighed alike, one holding nothing gives way first, then one with a request
    // partly read, then one with a request taken or on its way: the connection just accepted, when
    // its wide prefix holds no other (a client closed to make room, connecting again), rather than
    // such a request of another, else the one waiting longest (a new connection's wait begins at its
    // accept, so it stays while its request comes). The idle connections of the address are looked
    // at first: one whose client has closed its end goes in its place, and one whose client has
    // begun to send holds a request. Of the address's connections, one holding nothing goes first
    // (idle, as HTTP lets a server close one, its client sending again on a new one, or a refused
    // body being dropped); then one whose request is not read whole yet; then one holding a request
    // the server has taken (with the workers, queued or its answer going out: the one with the most
    // requests waiting, then the one that has waited longest); the one just accepted last. A
    // request taken whose connection goes, if no worker has begun it, goes unanswered and is soon
    // let go of (letGoOfDroppedRequests). A request must arrive whole within `requestDeadline` of
    // its first byte, however its bytes trickle in (else 408 and the connection closes); one
    // refused from its head (`limits`: a body larger than its route takes) is answered at once and
    // its body read and dropped within that time. Past its budget, the oldest held answer is given
    // its answer at once. Requests being received or answered and answers not yet sent hold at
    // most `memoryBudget` in all: a request larger than kSmallRequestBytes is read only when three
    // quarters of the budget still have room for all of it (else 503 and the connection closes), a
    // request counts until its answer is made, with what a worker makes of it while it has it
    // (decodingBytes), and while answers take the budget past its bound, the connection holding the
    // most unsent bytes is closed. The workers take requests
    // in turns by wide prefix, then network, then address (WorkerPool.h), so that what a holder has
    // sent on many connections and from many addresses waits behind itself, not ahead of others.
    explicit SocketServer(Handlers handlers, HttpLimits limits = {}, size_t maxConnections = 256,
                          std::chrono::milliseconds requestDeadline = kDefaultRequestDeadline,
                          size_t memoryBudget = kDefaultMemoryBudget,
                          std::chrono::milliseconds firstRequestGrace = kDefaultFirstRequestGrace);
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    // Binds `host`:`port` and starts serving. Port 0 picks a free port below 32768, so that the
    // lookup reply, which carries the port as a signed 16-bit number, can name it. Throws
    // std::system_error when no port can be bound.
    void start(const std::string& host, uint16_t port);
    void stop();
    uint16_t port() const { return port_; }
    // What the connections hold against the memory budget, as of the poll thread's latest turn:
    // requests received and not yet answered, whether still read or with the workers (a body given
    // room counts at its full length, and what a worker makes of one it has as decodingBytes), and
    // answers not yet sent.
    size_t bufferedBytes() const { return bufferedBytes_; }
    // The connections open, held answers among them, as of the poll thread's latest turn.
    size_t openConnections() const { return openConnections_; }
    size_t memoryBudget() const { return memoryBudget_; }
    // Bodies refused (503) for want of room in the budget, and connections closed to bring it back
    // within its bound, since the server started.
    uint64_t bodiesRefused() const { return bodiesRefused_; }
    uint64_t connectionsClosedForMemory() const { return connectionsClosedForMemory_; }
    // Slow requests waiting for one of the kSlowWorkers, and requests waiting for one of the
    // quickWorkers().
    size_t slowRequestsWaiting() const { return slowPool_ ? slowPool_->jobsWaiting() : 0; }
    size_t quickRequestsWaiting() const { return quickPool_ ? quickPool_->jobsWaiting() : 0; }
    // The threads that answer quick requests: one a core, at least 2 and at most 8.
    static size_t quickWorkers();

private:
    struct Connection;
    class DecodingCharge;
    using Connections = std::list<Connection>;
    using ConnectionsById = std::unordered_map<uint64_t, Connection*>;
    // A request a worker is done with: its answer, none when its client had gone before it began.
    struct Finished {
        uint64_t connection = 0;
        size_t requestBytes = 0;
        std::optional<Answer> answer;
    };
    void run();
    void process(Connection& connection);
    void schedule(Connection& connection, Answer answer);
    void apply(Connection& connection, Answer answer);
    void wake();
    void answerOnWorker(Connection& connection, HttpRequest request, size_t requestBytes);
    // The answer to a request; its body let go of.
    Answer answerRequest(HttpRequest& request);
    void finish(Finished finished);
    void takeFinished(const ConnectionsById& byId);
    // Closes the newest connection's room: one of the holder holding the most of what it holds (see
    // the constructor).
    void makeRoom(Connections& connections, ConnectionsById& byId);
    // Closes a connection and lets go of what it holds; the connection after it.
    Connections::iterator discard(Connections& connections, Connections::iterator connection, ConnectionsById& byId);
    static size_t requestSlotsInUse(const Connections& connections);
    void answerOldestHeld(Connections& connections);
    void release(HeldAnswer& held);
    // Whether the request `connection` is receiving, `requestBytes` long, may be read whole.
    bool admit(Connection& connection, size_t requestBytes);
    // Closes the connections holding the most unsent bytes while the budget is passed; what the
    // rest hold.
    size_t keepWithinBudget(Connections& connections);
    // Gives freed memory back to the system once enough has been let go.
    void returnFreedMemory();
    // Lets go at once of the requests of connections that have gone, still waiting for a worker,
    // once there are enough of them: a stranger whose connections are closed to make room, opening
    // new ones as fast, would else leave them piling up behind the work still wanted.
    void letGoOfDroppedRequests();

    Handlers handlers_;
    HttpLimits limits_;
    size_t maxConnections_;
    std::chrono::milliseconds requestDeadline_;
    size_t memoryBudget_;
    std::chrono::milliseconds firstRequestGrace_;
    size_t budgetInUse_ = 0;     // the poll thread's running count, recounted on each turn
    size_t inHandBytes_ = 0;     // requests with the workers, whether their clients are still there or not
    std::atomic<size_t> decoding_{0};  // what the workers make of the requests they have (decodingBytes)
    size_t freedSinceTrim_ = 0;  // buffer capacity let go since memory was last given back
    size_t droppedRequests_ = 0;  // with the workers when their connection went, since the last sweep
    std::chrono::steady_clock::time_point lastTrim_{};
    std::atomic<uint64_t> bodiesRefused_{0};
    std::atomic<uint64_t> connectionsClosedForMemory_{0};
    int listenFd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> bufferedBytes_{0};
    std::atomic<size_t> openConnections_{0};
    std::thread thread_;
    std::unique_ptr<WorkerPool> quickPool_;
    std::unique_ptr<WorkerPool> slowPool_;
    std::mutex finishedMutex_;
    std::vector<Finished> finished_;  // from the workers
};

}  // namespace zt::server
