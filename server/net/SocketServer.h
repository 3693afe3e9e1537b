#pragma once
// The listening socket of the local server and its network thread, which waits on every connection
// at once (epoll), so that what a turn costs follows the connections that did something, not those
// held idle. One port serves both the load-balancer lookup (a request whose first byte is 0x88) and
// HTTP/1.1 (which never starts with that byte). Answers may be delayed without holding up other
// connections. The network thread only moves bytes: HTTP requests are answered on worker threads,
// the quick ones on one pool and the slow ones (password hashing, files) on a pool of their own, in
// the turns the server gives them (WorkerPool.h), so that neither the network nor cheap requests
// wait behind them. A connection has one request at a time in hand, so its answers leave in the
// order its requests came. A client's next request is taken once the answer before it has all gone to
// the socket: one that sends requests but does not read the answers is read no further, and nothing
// more is made for it. Requests being received and answers not yet sent draw on one memory budget
// for the whole server (see the constructor), an answer by the memory it holds, which is let go of
// as it is sent. Who a connection's client is (ClientNetwork.h: its wide prefix, network and
// address) is named once, when it is accepted; the cap (ConnectionRoom.h) and the turns read it.

#include "ConnectionRoom.h"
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
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct epoll_event;

namespace zt::server {

inline constexpr unsigned char kLookupFirstByte = 0x88;
inline constexpr size_t kLookupRequestSize = 25;
// A request's head and body together, from its first byte: a client that trickles gets no longer.
inline constexpr std::chrono::milliseconds kDefaultRequestDeadline{30000};
// Connections held at once: an idle one costs a socket and a few hundred bytes, so there is room for
// every client's share when thousands come from hundreds of wide prefixes.
inline constexpr size_t kDefaultMaxConnections = 4096;
// What an answer sent in pieces (a file) holds read ahead of what its client has read.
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

    // At `maxConnections` open connections (held answers have a share of their own, past which the
    // oldest is answered at once; both fewer when the process's open files leave room for fewer,
    // OpenFileLimit.h) the connection just accepted is let in and one gives way, as ConnectionRoom.h
    // says; so it is, among the connections there are, when the process has no file left for it. A request taken whose connection goes, or
    // whose client has closed its end (it has left: nobody reads the answer), goes unanswered if no
    // worker has begun it, and is soon let go of (letGoOfDroppedRequests). A
    // request must arrive whole within `requestDeadline` of its first byte, however its bytes
    // trickle in (else 408 and the connection closes); one refused from its head (`limits`: a body
    // larger than its route takes) is answered at once and its body read and dropped within that
    // time. Past its budget, the oldest held answer is given its answer at once. Requests being
    // received or answered and answers not yet sent hold at most `memoryBudget` in all: a request
    // larger than kSmallRequestBytes is read only when three quarters of the budget still have room
    // for all of it (else 503 and the connection closes), a request counts until its answer is made,
    // with what a worker makes of it while it has it (decodingBytes), an answer not yet sent counts
    // the memory it holds, and while answers take the budget past its bound, the connection whose
    // answers hold the most is closed. The workers take requests in turns by wide prefix, then
    // network, then address, each turn costing what its request took (WorkerPool.h), so that what
    // a holder has sent on many connections and from many addresses, however costly, waits behind
    // itself, not ahead of others.
    explicit SocketServer(Handlers handlers, HttpLimits limits = {}, size_t maxConnections = kDefaultMaxConnections,
                          std::chrono::milliseconds requestDeadline = kDefaultRequestDeadline,
                          size_t memoryBudget = kDefaultMemoryBudget);
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    // Raises the process's limit of open files, binds `host`:`port` and starts serving. Port 0
    // picks a free port below 32768, so that the lookup reply, which carries the port as a signed
    // 16-bit number, can name it. Throws std::system_error when no port can be bound.
    void start(const std::string& host, uint16_t port);
    void stop();
    uint16_t port() const { return port_; }
    // The connections held at once, as asked within what the open files allow, and the held answers
    // beside them, once started; and the process's limit of open files it found.
    size_t maxConnections() const { return maxConnections_; }
    size_t maxHeldAnswers() const { return maxHeldAnswers_; }
    size_t openFileLimit() const { return openFileLimit_; }
    // What the connections hold against the memory budget, as of the network thread's latest turn:
    // requests received and not yet answered, whether still read or with the workers (a body given
    // room counts at its full length, and what a worker makes of one it has as decodingBytes), and
    // answers not yet sent.
    size_t bufferedBytes() const { return bufferedBytes_; }
    // The connections open, held answers among them, as of the network thread's latest turn.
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
    using SteadyClock = std::chrono::steady_clock;
    // A request a worker is done with: its answer, none when its client had gone before it began.
    struct Finished {
        uint64_t connection = 0;
        size_t requestBytes = 0;
        std::optional<Answer> answer;
    };
    // When a connection is looked at again though nothing comes (an answer due, a request's
    // deadline, its idle time out), and which: one for each connection at most.
    using Timer = std::pair<SteadyClock::time_point, uint64_t>;

    void run();
    // The network thread's wait for what comes, the timers due and what others hand over.
    int waitTimeout(SteadyClock::time_point now) const;
    void takeEvents(const epoll_event* events, int count, bool& listening);
    void takeFinished();
    void takeDueTimers(SteadyClock::time_point now);
    // A connection to look at in this turn, once however many things concern it.
    void touch(Connection& connection);
    // Reads, takes requests, answers and writes what it can; marks it dead when it is done.
    void serve(Connection& connection, SteadyClock::time_point now);
    // After serving: closes it when dead, else counts what it holds, says what to wait on for it and
    // when to look at it again.
    void settle(Connection& connection);
    void acceptNew(SteadyClock::time_point now);
    void process(Connection& connection);
    void schedule(Connection& connection, Answer answer);
    void apply(Connection& connection, Answer answer);
    void wake();
    // Hands a held answer's connection to the network thread (from any thread).
    void heldAnswerGiven(uint64_t connection);
    void answerOnWorker(Connection& connection, HttpRequest request, size_t requestBytes);
    // The answer to a request; its body let go of.
    Answer answerRequest(HttpRequest& request);
    void finish(Finished finished);
    // Closes the connection that gives way to `newcomer` at the cap `cap` (ConnectionRoom.h).
    void makeRoom(Connection& newcomer, size_t cap);
    // Keeps the room's record of a connection counted under the cap as it is now.
    void recordRoom(Connection& connection);
    void leaveRoom(Connection& connection);
    // Closes a connection and lets go of what it holds.
    void discard(Connection& connection);
    size_t requestSlotsInUse() const { return room_.size(); }
    // Gives the held answer due first its answer at once; false when none is held.
    bool answerOldestHeld();
    void release(HeldAnswer& held);
    // Whether the request `connection` is receiving, `requestBytes` long, may be read whole.
    bool admit(Connection& connection, size_t requestBytes);
    // Closes the connections holding the most unsent bytes while the budget is passed; what the
    // rest hold.
    size_t keepWithinBudget();
    // Gives freed memory back to the system once enough has been let go.
    void returnFreedMemory();
    // Lets go at once of the requests of connections that have gone, still waiting for a worker,
    // once there are enough of them: a stranger whose connections are closed to make room, opening
    // new ones as fast, would else leave them piling up behind the work still wanted.
    void letGoOfDroppedRequests();

    Handlers handlers_;
    HttpLimits limits_;
    const size_t askedConnections_;
    size_t maxConnections_;  // as asked, within the open files
    size_t maxHeldAnswers_;  // within the open files
    size_t openFileLimit_ = 0;
    std::chrono::milliseconds requestDeadline_;
    size_t memoryBudget_;
    size_t budgetInUse_ = 0;     // the network thread's running count, recounted on each turn
    size_t inHandBytes_ = 0;     // requests with the workers, whether their clients are still there or not
    std::atomic<size_t> decoding_{0};  // what the workers make of the requests they have (decodingBytes)
    size_t freedSinceTrim_ = 0;  // buffer capacity let go since memory was last given back
    size_t droppedRequests_ = 0;  // with the workers when their connection went, since the last sweep
    SteadyClock::time_point lastTrim_{};
    std::atomic<uint64_t> bodiesRefused_{0};
    std::atomic<uint64_t> connectionsClosedForMemory_{0};
    int listenFd_ = -1;
    int wakeFd_ = -1;
    int epollFd_ = -1;
    int spareFd_ = -1;  // let go of to take a connection when the process has no other file left
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> bufferedBytes_{0};
    std::atomic<size_t> openConnections_{0};
    std::thread thread_;
    std::unique_ptr<WorkerPool> quickPool_;
    std::unique_ptr<WorkerPool> slowPool_;
    std::mutex finishedMutex_;
    std::vector<Finished> finished_;   // from the workers
    std::vector<uint64_t> heldGiven_;  // connections whose held answer was given, from any thread

    // The network thread's own.
    Connections connections_;
    std::unordered_map<uint64_t, Connection*> byId_;
    uint64_t nextId_ = 0;
    uint64_t turn_ = 0;
    std::vector<Connection*> touched_;  // in this turn
    std::set<Timer> timers_;
    size_t charged_ = 0;      // what the open connections hold against the budget, as last settled
    // The connections counted under the cap, as the room's choice reads them, and whose each is.
    std::vector<RoomRecord> room_;
    std::vector<Connection*> roomOf_;
    HolderNumbers holderNumbers_;
    // Accepting waits a moment when the process has no file left for a connection.
    std::optional<SteadyClock::time_point> acceptResumes_;
};

}  // namespace zt::server
