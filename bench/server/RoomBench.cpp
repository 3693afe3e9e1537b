/*
 * Measures how the in-process quote server serves its owner while a crowd of stranger connections
 * from many loopback addresses keeps it busy. ownerBeside starts a server for one layout and one
 * behaviour and lets the crowd settle. For 15 s, a thread asks for a quote every 300 ms on a kept
 * connection, while the main thread alternates a quote and a keyed login, each on a fresh
 * connection. OwnerRecord gathers every time or loss from both threads. ownerBesideUnreadPages
 * runs strangers that ask for the every-security page and never read, with three owner threads and
 * PeakResident tracking memory; the print functions turn both kinds of result into lines with
 * their goals.
 */
#include "RoomBench.h"

#include "ResidentMemory.h"

#include "AnswerLength.h"
#include "QuoteServer.h"
#include "ServerRequests.h"
#include "StrangerCrowd.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace zt::server::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Mode = test::StrangerCrowd::Mode;

constexpr const char* kOwner = "13500135000";
constexpr const char* kOwnerPassword = "room123";
// An answer later than this counts as lost.
constexpr auto kAnswerBound = std::chrono::seconds(10);
constexpr auto kSettle = std::chrono::seconds(3);
constexpr auto kMeasured = std::chrono::seconds(15);
constexpr auto kKeptEvery = std::chrono::milliseconds(300);
constexpr auto kUnreadMeasured = std::chrono::seconds(20);

// A connection of the owner's at 127.0.0.1 on a plain socket: a request sent whole and its whole
// answer read, within kAnswerBound.
class OwnerConnection {
public:
    explicit OwnerConnection(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The bound is whole seconds, 10 here; with SO_RCVTIMEO a silent server makes recv fail
        // after 10 s, so the loop in ask cannot block forever.
        timeval bound{std::chrono::duration_cast<std::chrono::seconds>(kAnswerBound).count(), 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect leaves fd_ at -1, so open() is false and the first ask returns none
        // without sending.
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) close();
    }
    ~OwnerConnection() { close(); }
    OwnerConnection(const OwnerConnection&) = delete;
    OwnerConnection& operator=(const OwnerConnection&) = delete;

    bool open() const { return fd_ >= 0; }
    // Seconds to the whole answer (its body in `body`), none when it did not come within the bound
    // or the connection closed first; the connection is closed then.
    std::optional<double> ask(const std::string& request, std::string& body) {
        const auto start = Clock::now();
        // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE; a short send is also
        // counted as lost.
        if (fd_ < 0 || ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            close();
            return std::nullopt;
        }
        std::string in;
        char buffer[16 * 1024];
        // Reads until test::wholeAnswerLength reports a nonzero length for what has arrived; the
        // time bound is checked only after each recv returns, so one answer can take up to the
        // bound plus one receive timeout.
        for (size_t whole = 0; (whole = test::wholeAnswerLength(in)) == 0;) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0 || Clock::now() - start > kAnswerBound) {
                close();
                return std::nullopt;
            }
            in.append(buffer, static_cast<size_t>(got));
        }
        // An answer whose status line is not 200 counts as lost, but the connection stays open.
        if (in.rfind("HTTP/1.1 200", 0) != 0) return std::nullopt;
        body = in.substr(in.find("\r\n\r\n") + 4);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// True only when the body parses as a MessageCommon and its msgdata JSON has result 0.
bool loginSucceeded(const std::string& body) {
    zt_pb::MessageCommon reply;
    return reply.ParseFromString(body) && nlohmann::json::parse(reply.msgdata(), nullptr, false).value("result", -1) == 0;
}

// What the owner met: every request's time to its answer, none for one lost.
class OwnerRecord {
public:
    // Locked because the kept-connection thread and the main thread add to the same record at
    // once.
    void add(std::optional<double> seconds) {
        std::lock_guard lock(mutex_);
        times_.push_back(seconds);
    }
    void result(OwnerBesideCrowd& into) const {
        std::lock_guard lock(mutex_);
        std::vector<double> answered;
        for (const auto& time : times_)
            if (time) answered.push_back(*time);
        std::sort(answered.begin(), answered.end());
        into.sent = static_cast<int>(times_.size());
        into.answered = static_cast<int>(answered.size());
        // The 99th percentile of the answered times: with 200 answers the index is min(199, 198) =
        // 198; with 50 it is min(49, 49) = 49; with one answer it is 0.
        into.p99 = answered.empty() ? 0 : answered[std::min(answered.size() - 1, answered.size() * 99 / 100)];
    }
    // Of the requests, those answered within `seconds`.
    int within(double seconds) const {
        std::lock_guard lock(mutex_);

        // Lost requests never count, so the result is out of every request sent, not only those
        // answered.
        return static_cast<int>(std::count_if(times_.begin(), times_.end(), [&](const auto& time) { return time && *time <= seconds; }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::optional<double>> times_;
};

struct Layout {
    // widePrefixes is the number of 127.N networks and each is the number of connections in each
    // of them.
    size_t widePrefixes, each;
};

struct Behaviour {
    const char* what;
    Mode mode;
    // pause is handed to the crowd unchanged; what it means depends on mode, as the descriptions
    // in ownerBesideStrangerCrowds show.
    bool logsIn;  // made-up names' logins, else one-stock quotes
    std::chrono::milliseconds pause;
};

OwnerBesideCrowd ownerBeside(const Layout& layout, const Behaviour& behaviour) {
    ServerOptions options = test::inProcessOptions();
    QuoteServer server(options);
    server.start();
    server.users().addMember(kOwner, kOwnerPassword);
    // The owner's login carries a device key issued beforehand, so it is a keyed login rather than
    // a password guess like the strangers' logins.
    const std::string key = server.users().issueLogin(server.users().findByName(kOwner)->id, std::nullopt)->deviceKey;
    const uint32_t stock = server.market().securities().front().id;
    const std::string quote = test::rawServiceRequest(kServiceDynaValueData, test::quoteRequest(stock, {4}).SerializeAsString());
    const std::string login =
        test::rawServiceRequest(kServiceLogin, test::loginRequest(kOwner, kOwnerPassword, key).SerializeAsString());

    // One connection from each of `each` networks of each wide prefix: 127.N.k.1.
    std::vector<std::string> addresses;
    for (size_t i = 0; i < layout.widePrefixes * layout.each; ++i)
        addresses.push_back("127." + std::to_string(1 + i % layout.widePrefixes) + "." + std::to_string(i / layout.widePrefixes) + ".1");
    test::StrangerCrowd::Request request = [&](size_t, uint64_t) { return quote; };
    if (behaviour.logsIn)
        request = [](size_t connection, uint64_t n) {
            // Each connection cycles through 1,000 names of 11 digits: connection 3 at its request
            // 1005 gives 3005, so 1003005, so "17601003005".
            const std::string name = "1760" + std::to_string(1000000 + (connection * 1000 + n % 1000) % 9000000);
            return test::rawServiceRequest(kServiceLogin, test::loginRequest(name, "guess").SerializeAsString());
        };
    // An idle crowd is given no request at all.
    if (behaviour.mode == Mode::Idle) request = {};

    OwnerBesideCrowd result;
    char name[160];
    std::snprintf(name, sizeof name, "%zu connections in each of %zu /16s %s", layout.each, layout.widePrefixes, behaviour.what);
    result.strangers = name;
    OwnerRecord record;
    {
        test::StrangerCrowd crowd(server.port(), addresses, behaviour.mode, request, behaviour.pause);
        std::this_thread::sleep_for(kSettle);
        std::atomic<bool> done{false};
        std::atomic<int> keptReopened{0};
        std::thread kept([&] {
            auto connection = std::make_unique<OwnerConnection>(server.port());
            std::string body;
            // Times are kept on a fixed schedule: when an answer takes longer than 300 ms, next is
            // already past and the following request goes out at once.
            for (auto next = Clock::now(); !done; next += kKeptEvery) {
                std::this_thread::sleep_until(next);
                if (!connection->open()) {
                    ++keptReopened;
                    connection = std::make_unique<OwnerConnection>(server.port());
                }
                record.add(connection->ask(quote, body));
            }
        });
        std::string body;
        // No pause here: each turn opens two fresh connections, one for a quote and one for a
        // login, as fast as answers come back.
        for (const auto start = Clock::now(); Clock::now() - start < kMeasured;) {
            record.add(OwnerConnection(server.port()).ask(quote, body));
            const auto loggedIn = OwnerConnection(server.port()).ask(login, body);
            // A login that is answered but does not succeed is recorded as lost.
            record.add(loggedIn && loginSucceeded(body) ? loggedIn : std::nullopt);
        }
        done = true;
        kept.join();
        // Read while the crowd still exists, so held counts the strangers' connections as well as
        // the owner's.
        result.keptReopened = keptReopened;
        result.held = server.network().openConnections();
    }
    server.stop();
    // Collected only after the kept thread has joined, so every request is counted.
    record.result(result);
    return result;
}

// The owner's `request` every `every` on a connection made for it (or on `kept`, opened again when
// closed), until `done`; its times in `record`, a login that does not succeed counted as lost.
void askEvery(uint16_t port, const std::string& request, std::chrono::milliseconds every, bool kept, bool login,
              const std::atomic<bool>& done, OwnerRecord& record) {
    std::unique_ptr<OwnerConnection> connection;
    std::string body;
    for (auto next = Clock::now(); !done; next += every) {
        std::this_thread::sleep_until(next);
        // A new connection is made for every request unless kept is set, and even then whenever
        // the last one was closed.
        if (!connection || !connection->open() || !kept) connection = std::make_unique<OwnerConnection>(port);
        auto seconds = connection->ask(request, body);
        record.add(seconds && (!login || loginSucceeded(body)) ? seconds : std::nullopt);
    }
}

// result() is used only for the count sent; answered is recounted against the given bound.
OwnerBesideUnreadPages::Asked answeredWithin(const OwnerRecord& record, double within) {
    OwnerBesideCrowd all;
    record.result(all);
    return {all.sent, record.within(within)};
}

OwnerBesideUnreadPages ownerBesideUnreadPages(size_t each, double within) {
    ServerOptions options = test::inProcessOptions();
    QuoteServer server(options);
    server.start();
    server.users().addMember(kOwner, kOwnerPassword);
    const std::string key = server.users().issueLogin(server.users().findByName(kOwner)->id, std::nullopt)->deviceKey;
    const std::string quote =
        test::rawServiceRequest(kServiceDynaValueData, test::quoteRequest(server.market().securities().front().id, {4}).SerializeAsString());
    const std::string login =
        test::rawServiceRequest(kServiceLogin, test::loginRequest(kOwner, kOwnerPassword, key).SerializeAsString());
    const std::string page =
        test::rawServiceRequest(kServiceDynaValueData, test::everySecurityRequest(server.market()).SerializeAsString());
    constexpr size_t kWidePrefixes = 255;
    std::vector<std::string> addresses;
    for (size_t i = 0; i < kWidePrefixes * each; ++i)
        addresses.push_back("127." + std::to_string(1 + i % kWidePrefixes) + "." + std::to_string(i / kWidePrefixes) + ".1");

    OwnerBesideUnreadPages result;
    char name[96];
    std::snprintf(name, sizeof name, "%zu connection%s in each of 255 /16s", each, each == 1 ? "" : "s");
    result.strangers = name;
    result.within = within;
    OwnerRecord kept, quotes, logins;
    // Made before the crowd, so sampling covers the crowd's whole life; it is stopped only after
    // the crowd is gone.
    PeakResident peak;
    {
        test::StrangerCrowd crowd(server.port(), addresses, Mode::Unread, [&](size_t, uint64_t) { return page; },
                                  std::chrono::seconds(2));
        std::this_thread::sleep_for(kSettle);
        std::atomic<bool> done{false};
        std::vector<std::thread> owner;
        // Three owner threads share done: a quote each second on a kept connection, a quote each
        // second on new connections, and a login every 500 ms.
        owner.emplace_back([&] { askEvery(server.port(), quote, std::chrono::seconds(1), true, false, done, kept); });
        owner.emplace_back([&] { askEvery(server.port(), quote, std::chrono::seconds(1), false, false, done, quotes); });
        owner.emplace_back([&] { askEvery(server.port(), login, std::chrono::milliseconds(500), false, true, done, logins); });
        std::this_thread::sleep_for(kUnreadMeasured);
        done = true;
        for (auto& thread : owner) thread.join();
    }
    result.peak = peak.stop();
    // Waits 15 s after the crowd is gone, matching the printed memory line.
    std::this_thread::sleep_for(std::chrono::seconds(15));
    result.after = residentMegabytes();
    server.stop();
    result.kept = answeredWithin(kept, within);
    result.quotes = answeredWithin(quotes, within);
    result.logins = answeredWithin(logins, within);
    return result;
}

}  // namespace

std::vector<OwnerBesideUnreadPages> ownerBesideUnreadLargestPages() {
    // Two runs: 5,100 strangers with answers counted within 10 s, then 255 strangers within 2 s.
    return {ownerBesideUnreadPages(20, 10), ownerBesideUnreadPages(1, 2)};
}

void printOwnerBesideUnreadLargestPages(const std::vector<OwnerBesideUnreadPages>& results) {
    for (const auto& each : results) {
        const std::pair<const char*, OwnerBesideUnreadPages::Asked> asked[] = {
            {"quotes on its kept connection", each.kept}, {"quotes on new connections", each.quotes}, {"keyed logins", each.logins}};
        for (const auto& [what, counts] : asked)
            std::printf("owner %s answered within %.0f s beside %s asking for the largest page and never reading = %d of %d "
                        "(goal: at least 90 %%)\n",
                        what, each.within, each.strangers.c_str(), counts.answered, counts.sent);
        std::printf("peak resident memory beside %s asking for the largest page and never reading = %.0f MB (goal: under 300)\n",
                    each.strangers.c_str(), each.peak);
        std::printf("resident memory 15 s after %s asking for the largest page left = %.0f MB (goal: under 150)\n",
                    each.strangers.c_str(), each.after);
    }
}

std::vector<OwnerBesideCrowd> ownerBesideStrangerCrowds() {
    // Four layouts by four behaviours gives 16 runs, each with a server of its own and lasting at
    // least the 3 s settle plus 15 s measured.
    const Layout layouts[] = {{255, 20}, {128, 2}, {150, 2}, {250, 2}};
    const Behaviour behaviours[] = {
        {"idle", Mode::Idle, false, std::chrono::milliseconds(0)},
        {"asking for a quote 0.5 s after each answer", Mode::Repeating, false, std::chrono::milliseconds(500)},
        {"looping made-up-name logins", Mode::Repeating, true, std::chrono::milliseconds(0)},
        {"sending a login and leaving after 1 s", Mode::Abandoning, true, std::chrono::milliseconds(1000)},
    };
    std::vector<OwnerBesideCrowd> results;
    for (const auto& layout : layouts)
        for (const auto& behaviour : behaviours) results.push_back(ownerBeside(layout, behaviour));
    return results;
}

void printOwnerBesideStrangerCrowds(const std::vector<OwnerBesideCrowd>& results) {
    for (const auto& each : results)
        std::printf("owner requests answered within 10 s beside %s = %d of %d, %.0f %% (goal: at least 90 %%; p99 %.2f s, "
                    "kept connection found closed %d times, %zu connections held)\n",
                    each.strangers.c_str(), each.answered, each.sent, each.sent ? 100.0 * each.answered / each.sent : 0.0, each.p99,
                    each.keptReopened, each.held);
}

}  // namespace zt::server::bench
