// The local server in one run, on loopback, with plain keep-alive clients (each loop bounded):
// - 32 clients sending a realistic mix (quotes, minute lines, day, week and month candles of any
//   security, JSON reads and writes) against 32 clients sending cheap quotes alone, on a server of
//   its own once every security's quote and charts were asked: p99 within 3 times;
// - the server's CPU time per request for the mix's stocks' quotes and 200-bar day and week charts,
//   asked again once read: a day chart within 2 times a week chart;
// - the server's CPU time per request for a one-stock quote and 200-bar day, week and month charts
//   of securities drawn at random from all of them, once each was asked: a day chart within 3 quotes;
// - one client's quotes while 8 clients log in (password hashing) against the same client's
//   quotes with the server idle: p99 within 2 times;
// - a member's logins with its device key while 250 connections loop valid logins of another
//   account without one: p99 within 2 seconds;
// - a member's logins, with its device key and without in turn, while 250 connections loop
//   another member's logins with that member's own key: p99 within 2 seconds;
// - a member's logins by name, without a key, while 250 connections from another address loop
//   logins of made-up names: p99 within 2 seconds;
// - the resident memory of the process (the server runs in it) after floods that a stranger could
//   send to pin memory: abandoned long polls, pipelined requests never read, registrations with
//   oversized keys, a crowd of anonymous devices, and the floods below once their clients have
//   left; at most 300 MB;
// - the peak resident memory while 250 connections hold bodies as large as a route takes
//   unfinished, 100 connections ask for the largest quote answer without reading it, 16 clients
//   read it, and 33,500 requests carry 100 one-byte headers each: at most 300 MB;
// - a push sent to every guest, 200 of them holding a poll, until the last held poll has its answer:
//   at most 50 ms;
// - the owner's quotes and logins, with its device key and without (from 127.0.0.1), while 256
//   connections from four other addresses hold 40 pipelined logins of made-up names each: p99
//   within 2 seconds each;
// - the peak resident memory while 250 connections from other addresses loop logins whose bodies
//   an unknown field fills to the size cap, and while 60 loop logins of 3 MB names: under 300 MB;
//   15 s after each, under 150 MB;
// - a member's logins by name, without a key, while 250 connections from 250 addresses of five
//   networks loop logins of made-up names: p99 within 2 seconds;
// - the owner's keyed logins, on a connection kept open and on new ones, while 300 addresses each
//   hold a connection that sends nothing, opened again whenever closed: p99 within 2 seconds; the
//   peak resident memory meanwhile under 300 MB, 15 s after under 150 MB;
// - the owner's quotes while 128 connections from 8 addresses send JSON that parses into as much as
//   it can (4 MiB to the nickname service, and as large as the stored entries take): p99 within
//   2 seconds; the peak resident memory under 300 MB, 15 s after under 150 MB;
// - the owner's logins while 250 connections from 250 addresses send plain 4 MiB bodies to a quick
//   service (the stored entries): the same goals;
// - the first month chart of an index on a fresh server, asked as soon as it listens: under 300 ms;
// - a fresh server's start-up, and its first community list a year after the portfolios' first days
//   (the days of trading between made then): under 500 ms each;
// - the resident memory 100 accounts' 1,600 push devices with 32 tags each take, and a start on
//   them: at most 10 MB each;
// - the owner's logins (with its device key and without, and its forms during the QQ flood), each on
//   a new connection, and its quotes, on a connection it keeps and on new ones, while strangers hold
//   connections from many networks (320 networks looping logins of made-up names; idle
//   connections from 300 and from 1,000 networks, opened again when closed), or flood the slow
//   workers from 250 networks of one /16 (made-up names, made-up QQ numbers, 250 members' own keyed
//   logins): p99 within 2 seconds each; the peak resident memory meanwhile under 300 MB, 15 s after
//   under 150 MB. The same is printed for a neighbour in the owner's /24 (pipelining logins from one
//   address, and made-up names from 250 addresses), whose turns are the owner's network's: no goal
//   for the p99s there;
// - each on a server of its own, made as the program makes it: the owner's quotes while 32 networks
//   ask for 1,000-bar month, week and day charts of every index and sector, and while they ask for
//   1,000-bar charts of every security and period; while 64 networks send the watchlist bodies of
//   `{}` as large as it takes; the owner's logins while one address, then 1,024 networks, ask for
//   reset codes of made-up numbers: p99 within 2 seconds, the peak resident memory under 300 MB and
//   15 s after under 150 MB; the same while every security's 1,000-bar chart of every period is
//   asked once, so that what the charts keep is as full as charts can make it; after the reset codes,
//   how many of 20 numbers with an account asked for from fresh networks get a code (all); and which
//   of the owner's three guest phones (polling, asleep, away with a push) outlast a device that polls
//   once from each of 5,200 networks (all);
// - the owner's keyed logins, each on a new connection beside one it keeps asking for quotes on,
//   while one connection from each of the 255 /16s beside the owner's, idle or looping logins of
//   made-up names, is opened again whenever closed: p99 within 2 seconds, none of the owner's
//   logins and quotes lost (a lost login counts as never answered in the p99);
// - each on a server of its own at its own connection cap (RoomBench.h): the owner's quotes on a kept
//   connection and its quotes and keyed logins on new ones beside strangers holding 20 connections
//   in each of the 255 /16s beside the owner's, or two in each of 128, 150 and 250, idle, asking for
//   a quote again, looping logins or leaving with a login in hand: at least 90 % answered within 10 s;
//   and its quotes on a kept connection and on new ones and its keyed logins beside strangers holding
//   20 connections in each of those 255 /16s, then one in each, each asking for the largest page of
//   quote values and never reading: at least 90 % of each answered within 10 s beside 20 in each,
//   within 2 s beside one; the peak resident memory under 300 MB, 15 s after under 150 MB.
// Each phase runs once unmeasured first (finished week and month bars are kept once read), then the
// two phases of each line in alternating rounds.

#include "QuoteServer.h"
#include "ResidentMemory.h"
#include "RoomBench.h"
#include "ServerRequests.h"
#include "market/Bars.h"
#include "net/ClientNetwork.h"
#include "services/ServiceCatalogue.h"

#include "CorvessaListRequest.pb.h"
#include "GlobalMessage.pb.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace zt;
using namespace zt::server;
using zt::server::bench::PeakResident;
using zt::server::bench::residentMegabytes;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMixClients = 32;
constexpr int kRequestsPerClient = 150;
constexpr int kLoginClients = 8;
constexpr int kQuotesMeasured = 1500;
constexpr int kRounds = 5;
constexpr const char* kUser = "13900000000";
constexpr const char* kPassword = "bench123";

struct Request {
    std::string url;
    std::string body;
};

// Keeps the answer's bytes where asked to, else drops them.
size_t keep(char* data, size_t size, size_t count, void* into) {
    if (into) static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

// A handle that POSTs `body` (kept by the caller) to `url`, its answer dropped, for at most 60 s.
CURL* postOf(const std::string& url, const std::string& body) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    return curl;
}

// One keep-alive connection of one client, from the loopback address `from` if given.
class Client {
public:
    explicit Client(const char* from = nullptr) : curl_(curl_easy_init()) {
        if (from) curl_easy_setopt(curl_, CURLOPT_INTERFACE, (std::string("host!") + from).c_str());
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    }
    ~Client() { curl_easy_cleanup(curl_); }
    // Microseconds from sending to the whole answer, kept in `answer` if given.
    double send(const Request& request, std::string* answer = nullptr) {
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, answer);
        curl_easy_setopt(curl_, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
        auto start = Clock::now();
        CURLcode code = curl_easy_perform(curl_);
        long status = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        if (code != CURLE_OK || status != 200) std::fprintf(stderr, "request failed: %s %ld\n", request.url.c_str(), status);
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }

private:
    CURL* curl_;
};

double percentile99(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

std::string jsonBody(const std::string& json) {
    zt_pb::MessageCommon message;
    message.set_msgdata(json);
    return message.SerializeAsString();
}

class Load {
public:
    explicit Load(QuoteServer& server) : server_(server) {
        for (const auto& security : server.market().securities()) {
            if (security.isStock() && stocks_.size() < 400) stocks_.push_back(security.id);
            securities_.push_back(security.id);
        }
        server.users().addMember(kUser, kPassword);
        token_ = server.users().issueToken(server.users().findByName(kUser)->id);
    }

    Request quote(size_t i) const {
        return {server_.serviceUrl(kServiceDynaValueData),
                test::quoteRequest(stocks_[i % stocks_.size()], {4, 0, 1, 2, 3}).SerializeAsString()};
    }

    // The requests a client sends in a session: mostly quotes, then charts of any security, reads and
    // writes.
    Request mixed(size_t client, size_t i) const {
        const size_t stock = client * 7 + i;
        switch (i % 10) {
        case 0: case 1: case 2: case 3: return quote(stock);
        case 4: return minuteLine(stock);
        case 5: return candles(stock, 100);
        case 6: return candles(stock, i % 20 < 10 ? 101 : 102);
        case 7: return {server_.serviceUrl(kServiceOptionalStocks), jsonBody(R"({"token":")" + token_ + R"("})")};
        case 8: return {server_.serviceUrl(kServiceReadAlarms), jsonBody(R"({"token":")" + token_ + R"(","key":"bench"})")};
        default:
            return {server_.serviceUrl(kServiceStoreAlarms),
                    jsonBody(R"({"token":")" + token_ + R"(","op":3,"key":"bench","value":"v)" + std::to_string(i) + R"("})")};
        }
    }

    // A login as the app sends it: the password's digest, which the server hashes.
    Request login() const {
        return {server_.serviceUrl(kServiceLogin),
                jsonBody(R"({"t":1,"u":")" + std::string(kUser) + R"(","a":")" + UserStore::loginDigest(kUser, kPassword) + R"("})")};
    }

    // A refused login costs no hashing, so a storm of them would measure nothing the bench means to.
    bool loginSucceeds() const {
        Client client;
        std::string answer;
        client.send(login(), &answer);
        zt_pb::MessageCommon message;
        if (!message.ParseFromString(answer)) return false;
        auto reply = nlohmann::json::parse(message.msgdata(), nullptr, false);
        return reply.is_object() && reply.value("result", -1) == 0;
    }

private:
    Request minuteLine(size_t i) const {
        return {server_.serviceUrl(kServiceMinuteLine), test::minuteLineRequest(stocks_[i % stocks_.size()]).SerializeAsString()};
    }
    Request candles(size_t i, uint32_t period) const {
        // Spread over every security, as the application's users look at any of them.
        return {server_.serviceUrl(kServiceCandleStick),
                test::candleRequest(securities_[i * 997 % securities_.size()], period).SerializeAsString()};
    }

    QuoteServer& server_;
    std::vector<uint32_t> stocks_;
    std::vector<uint32_t> securities_;
    std::string token_;
};

// `clients` threads each sending the requests `first` to `first + perClient` made by
// `make(client, i)`; all latencies. A client's connection is opened by one request not counted:
// connecting is not what is measured.
std::vector<double> run(int clients, int perClient, const std::function<Request(size_t, size_t)>& make, int first = 0) {
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Client client;
            client.send(make(c, first));
            for (int i = first; i < first + perClient; ++i) latencies[c].push_back(client.send(make(c, i)));
        });
    }
    for (auto& thread : threads) thread.join();
    std::vector<double> all;
    for (auto& each : latencies) all.insert(all.end(), each.begin(), each.end());
    return all;
}

// Every security's quote and 200-bar day, week and month charts, as the application asks for them,
// each asked once by 4 clients: what the quotes and charts keep once read.
void askAboutEverySecurityOnce(const QuoteServer& server) {
    std::atomic<size_t> next{0};
    const auto& securities = server.market().securities();
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&] {
            Client client;
            for (size_t i = next++; i < securities.size(); i = next++) {
                const uint32_t id = securities[i].id;
                client.send({server.serviceUrl(kServiceDynaValueData), test::quoteRequest(id, {4, 0, 1, 2, 3}).SerializeAsString()});
                for (uint32_t period : {kPeriodDay, kPeriodWeek, kPeriodMonth})
                    client.send({server.serviceUrl(kServiceCandleStick), test::candleRequest(id, period).SerializeAsString()});
            }
        });
    for (auto& client : clients) client.join();
}

void append(std::vector<double>& to, const std::vector<double>& from) { to.insert(to.end(), from.begin(), from.end()); }

// The p99 of 32 clients sending the mix over that of 32 clients sending cheap quotes alone, on a
// server of its own that was asked about every security once. The two are measured in alternating
// rounds, so that both see the machine alike when the rest of its load comes and goes.
double mixOverCheapQuotes() {
    QuoteServer server(test::inProcessOptions());
    server.start();
    Load load(server);
    askAboutEverySecurityOnce(server);
    auto mixed = [&](size_t c, size_t i) { return load.mixed(c, i); };
    auto cheap = [&](size_t c, size_t i) { return load.quote(c * 7 + i); };
    run(kMixClients, kRequestsPerClient, mixed);  // the day's series built once
    std::vector<double> cheapLatencies, mixLatencies;
    for (int round = 0; round < kRounds; ++round) {
        const int perRound = kRequestsPerClient / kRounds;
        append(cheapLatencies, run(kMixClients, perRound, cheap, round * perRound));
        append(mixLatencies, run(kMixClients, perRound, mixed, round * perRound));
    }
    server.stop();
    return percentile99(mixLatencies) / percentile99(cheapLatencies);
}

// One client's `count` quote latencies while `background` runs on other threads until the quotes
// are done.
std::vector<double> quotesWhile(const Load& load, int count, int backgroundClients, const std::function<Request()>& background) {
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < backgroundClients; ++c) {
        threads.emplace_back([&] {
            Client client;
            for (int i = 0; i < 100000 && !done; ++i) client.send(background());
        });
    }
    auto quotes = run(1, count, [&](size_t, size_t i) { return load.quote(i); });
    done = true;
    for (auto& thread : threads) thread.join();
    return quotes;
}

// The member logs in with the device key of its first login while 250 connections loop valid
// logins of one account without a key; the p99 of the member's logins, in seconds.
constexpr int kFloodConnections = 250;
constexpr int kFloodLoginsEach = 400;
constexpr int kMemberLogins = 40;
constexpr const char* kFloodUser = "13800138000";
constexpr const char* kFloodPassword = "abc123";
constexpr const char* kMember = "13700137000";
constexpr const char* kMemberPassword = "member1";

Request loginWithKey(const QuoteServer& server, const std::string& user, const std::string& password, const std::string& key) {
    nlohmann::json parameters{{"t", 2}, {"u", user}, {"a", UserStore::loginDigest(user, password)}};
    if (!key.empty()) parameters["deviceKey"] = key;
    return {server.serviceUrl(kServiceLogin), jsonBody(parameters.dump())};
}

std::string deviceKeyOf(const std::string& answer) {
    zt_pb::MessageCommon message;
    if (!message.ParseFromString(answer)) return {};
    auto reply = nlohmann::json::parse(message.msgdata(), nullptr, false);
    return reply.is_object() ? reply.value("deviceKey", "") : "";
}

std::string deviceKeyOfLogin(const QuoteServer& server, const std::string& user, const std::string& password) {
    Client client;
    std::string answer;
    client.send(loginWithKey(server, user, password, ""), &answer);
    const std::string key = deviceKeyOf(answer);
    if (key.empty()) std::fprintf(stderr, "%s got no device key\n", user.c_str());
    return key;
}

// `count` strangers' loopback addresses, `perNetwork` in each network from 127.1.0.0/24 on.
std::vector<std::string> strangerAddresses(size_t count, size_t perNetwork) {
    std::vector<std::string> addresses;
    for (size_t i = 0; i < count; ++i)
        addresses.push_back("127.1." + std::to_string(i / perNetwork) + "." + std::to_string(1 + i % perNetwork));
    return addresses;
}

// The p99 of the member's logins `memberLogins` (in turn), in seconds, while 250 connections (from
// the loopback addresses `floodFrom` in turn if given) loop the logins `floodLogin(connection, i)`.
double memberLoginP99During(const std::function<Request(int, int)>& floodLogin, const std::vector<std::string>& floodFrom,
                            const std::vector<Request>& memberLogins) {
    std::atomic<bool> done{false};
    std::atomic<int> flooded{0};
    std::vector<std::thread> flood;
    const auto deadline = Clock::now() + std::chrono::minutes(3);
    for (int c = 0; c < kFloodConnections; ++c) {
        flood.emplace_back([&, c] {
            Client client(floodFrom.empty() ? nullptr : floodFrom[static_cast<size_t>(c) % floodFrom.size()].c_str());
            for (int i = 0; i < kFloodLoginsEach && !done && Clock::now() < deadline; ++i) {
                client.send(floodLogin(c, i));
                ++flooded;
            }
        });
    }
    // The flood's queue is full once every connection has had a login answered.
    while (flooded < kFloodConnections && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Client member;
    std::vector<double> latencies;
    for (int i = 0; i < kMemberLogins; ++i) latencies.push_back(member.send(memberLogins[i % memberLogins.size()]) / 1e6);
    done = true;
    for (auto& thread : flood) thread.join();
    return percentile99(latencies);
}

double memberLoginP99DuringLoginFlood(QuoteServer& server) {
    server.users().addMember(kFloodUser, kFloodPassword);
    server.users().addMember(kMember, kMemberPassword);
    const std::string key = deviceKeyOfLogin(server, kMember, kMemberPassword);
    const Request floodLogin = loginWithKey(server, kFloodUser, kFloodPassword, "");
    return memberLoginP99During([&](int, int) { return floodLogin; }, {}, {loginWithKey(server, kMember, kMemberPassword, key)});
}

// Another member, keeping its device key, loops its own logins on 250 connections; the member logs
// in with its key and without it in turn.
constexpr const char* kKeyedFloodUser = "13600136000";
constexpr const char* kKeyedFloodPassword = "keyed1";

double memberLoginP99DuringKeyedLoginFlood(QuoteServer& server) {
    server.users().addMember(kKeyedFloodUser, kKeyedFloodPassword);
    server.users().addMember(kMember, kMemberPassword);
    const std::string floodKey = deviceKeyOfLogin(server, kKeyedFloodUser, kKeyedFloodPassword);
    const std::string memberKey = deviceKeyOfLogin(server, kMember, kMemberPassword);
    const Request floodLogin = loginWithKey(server, kKeyedFloodUser, kKeyedFloodPassword, floodKey);
    return memberLoginP99During([&](int, int) { return floodLogin; }, {},
                                {loginWithKey(server, kMember, kMemberPassword, memberKey), loginWithKey(server, kMember, kMemberPassword, "")});
}

// 250 connections from another address loop logins of made-up names, a new name each time (each
// hashed as an account's would be); the member logs in by name, without a key, from its own.
double memberLoginP99DuringMadeUpNameFlood(QuoteServer& server, const std::vector<std::string>& from = {"127.0.0.2"}) {
    server.users().addMember(kMember, kMemberPassword);
    return memberLoginP99During(
        [&](int connection, int i) { return loginWithKey(server, "1760" + std::to_string(1000000 + connection * 1000 + i), "guess", ""); },
        from, {loginWithKey(server, kMember, kMemberPassword, "")});
}

// The same from 250 addresses of five networks, one connection each.
double memberLoginP99DuringMadeUpNamesFromFiveNetworks(QuoteServer& server) {
    return memberLoginP99DuringMadeUpNameFlood(server, strangerAddresses(250, 50));
}

// ---- Memory a stranger can pin -------------------------------------------------------------------

constexpr auto kFloodTime = std::chrono::seconds(20);  // each flood stops here if its count has not

bool within(Clock::time_point start) { return Clock::now() - start < kFloodTime; }

// A socket connected to the server on loopback, from the loopback address `from` when given, and
// non-blocking unless asked otherwise; -1 when it cannot connect.
int connectTo(uint16_t port, const char* from = nullptr, bool blocking = false) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    const bool bound = !from || (::inet_pton(AF_INET, from, &local.sin_addr) == 1 &&
                                 ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0);
    if (fd < 0 || !bound || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    if (!blocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Sends as much of `bytes` from `offset` as the socket takes now.
void sendSome(int fd, const std::string& bytes, size_t& offset) {
    ssize_t sent = ::send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
    if (sent > 0) offset += static_cast<size_t>(sent);
}

void waitUntil(const std::function<bool()>& condition, std::chrono::seconds most) {
    for (auto until = Clock::now() + most; !condition() && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// 7,000 long polls with padded heads, held, then left by their clients in groups of 200.
void floodAbandonedPolls(QuoteServer& server) {
    const std::string secret = server.push().registerDevice("bench-abandoned", "k", "c")->secret;
    const std::string poll = "GET /push/v1/devices/bench-abandoned/poll?after=0&wait=30 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                             secret + "\r\nX-Padding: " + std::string(8000, 'x') + "\r\n\r\n";
    const auto start = Clock::now();
    for (int done = 0; done < 7000 && within(start); done += 200) {
        std::vector<int> group;
        for (int i = 0; i < 200; ++i) {
            int fd = connectTo(server.port());
            if (fd < 0) continue;
            size_t offset = 0;
            sendSome(fd, poll, offset);
            group.push_back(fd);
        }
        waitUntil([&] { return server.push().listenerCount() >= group.size(); }, std::chrono::seconds(2));
        for (int fd : group) ::close(fd);
    }
    waitUntil([&] { return server.push().listenerCount() == 0; }, std::chrono::seconds(10));
}

// 8 clients pipelining requests for day candles (some kilobytes of answer each) without reading an
// answer, 15,000 each at most; their connections stay open (and unread) until the caller closes them.
std::vector<int> floodUnreadAnswers(QuoteServer& server, const Load& load) {
    const Request candles = load.mixed(0, 5);
    const std::string one = "POST /?" + candles.url.substr(candles.url.find("protoID=")) + " HTTP/1.1\r\nContent-Length: " +
                            std::to_string(candles.body.size()) + "\r\n\r\n" + candles.body;
    std::string requests;
    for (int i = 0; i < 15000; ++i) requests += one;
    std::vector<int> clients;
    std::vector<size_t> sent;
    for (int c = 0; c < 8; ++c) {
        clients.push_back(connectTo(server.port()));
        sent.push_back(0);
    }
    const auto start = Clock::now();
    auto lastProgress = start;
    while (within(start) && Clock::now() - lastProgress < std::chrono::seconds(1)) {
        bool progress = false;
        for (size_t c = 0; c < clients.size(); ++c) {
            const size_t before = sent[c];
            if (clients[c] >= 0 && sent[c] < requests.size()) sendSome(clients[c], requests, sent[c]);
            progress = progress || sent[c] != before;
        }
        if (progress) lastProgress = Clock::now();
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return clients;
}

// 60 registrations of a device with a 3 MB app key.
void floodOversizedKeys(QuoteServer& server) {
    const std::string body = nlohmann::json{{"deviceToken", "bench-keys"}, {"appKey", std::string(3 << 20, 'k')}, {"channel", "c"}}.dump();
    CURL* curl = postOf(server.baseUrl() + "/push/v1/devices", body);
    const auto start = Clock::now();
    for (int i = 0; i < 60 && within(start); ++i) curl_easy_perform(curl);
    curl_easy_cleanup(curl);
}

// 8 clients registering new devices, 8,000 in all at most.
void floodAnonymousDevices(QuoteServer& server) {
    std::atomic<int> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&] {
            Client client;
            for (int i = next++; i < 8000 && within(start); i = next++) {
                const std::string body = nlohmann::json{{"deviceToken", "bench-guest-" + std::to_string(i)}, {"appKey", "k"}, {"channel", "c"}}.dump();
                client.send({server.baseUrl() + "/push/v1/devices", body});
            }
        });
    }
    for (auto& client : clients) client.join();
}

// ---- Memory budget: bodies, answers and heads a stranger sends ----------------------------------

// Round-robin over the sockets, sending each its bytes until all are sent, refused, or nothing
// moves for a second.
void sendAll(std::vector<int>& fds, const std::string& bytes, size_t upTo) {
    std::vector<size_t> sent(fds.size(), 0);
    const auto start = Clock::now();
    auto lastProgress = start;
    while (within(start) && Clock::now() - lastProgress < std::chrono::seconds(1)) {
        bool progress = false, unfinished = false;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] < 0 || sent[i] >= upTo) continue;
            unfinished = true;
            ssize_t n = ::send(fds[i], bytes.data() + sent[i], upTo - sent[i], MSG_NOSIGNAL);
            if (n > 0) {
                sent[i] += static_cast<size_t>(n);
                progress = true;
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                ::close(fds[i]);  // refused: the server has closed it
                fds[i] = -1;
            }
        }
        if (!unfinished) break;
        if (progress) lastProgress = Clock::now();
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::vector<int> connectMany(QuoteServer& server, int count) {
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) fds.push_back(connectTo(server.port()));
    return fds;
}

void closeAll(std::vector<int>& fds) {
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    fds.clear();
}

// 250 connections each sending a body as large as a route takes (the stored entries) but its last
// byte: far past the budget's room for bodies.
std::vector<int> floodUnfinishedBodies(QuoteServer& server) {
    const size_t largest = server.services().maxBodyBytes(kServiceStoreAlarms);
    const std::string request = test::rawServiceRequest(kServiceStoreAlarms, std::string(largest, 'b'));
    std::vector<int> fds = connectMany(server, 250);
    sendAll(fds, request, request.size() - 1);
    return fds;
}

// 100 connections pipelining requests for every security's 256 fields, never reading an answer.
std::vector<int> floodUnreadLargestAnswers(QuoteServer& server) {
    const std::string one = test::rawServiceRequest(kServiceDynaValueData, test::everySecurityRequest(server.market()).SerializeAsString());
    std::string requests;
    for (int i = 0; i < 20; ++i) requests += one;
    std::vector<int> fds = connectMany(server, 100);
    sendAll(fds, requests, requests.size());
    return fds;
}

// 16 clients reading that answer, 20 times each.
void readLargestAnswers(QuoteServer& server) {
    const Request largest{server.serviceUrl(kServiceDynaValueData), test::everySecurityRequest(server.market()).SerializeAsString()};
    run(16, 20, [&](size_t, size_t) { return largest; });
}

// 33,500 requests of 100 one-byte headers each (with Host and Content-Length), from 8 clients.
void floodTinyHeaders(QuoteServer& server) {
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Expect:");
    headers = curl_slist_append(headers, "Content-Type:");
    headers = curl_slist_append(headers, "Accept:");
    for (int i = 0; i < 98; ++i) headers = curl_slist_append(headers, (std::string(1, static_cast<char>('a' + i % 26)) + ": b").c_str());
    std::atomic<int> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&] {
            CURL* curl = curl_easy_init();
            curl_easy_setopt(curl, CURLOPT_URL, server.serviceUrl(kServiceMarketClock).c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
            for (int i = next++; i < 33500 && within(start); i = next++) curl_easy_perform(curl);
            curl_easy_cleanup(curl);
        });
    }
    for (auto& client : clients) client.join();
    curl_slist_free_all(headers);
}

// The floods together, the bodies and the unread answers held while the rest run; the peak
// resident memory meanwhile. Every client has left when it returns.
double peakResidentDuringMemoryFloods(QuoteServer& server) {
    PeakResident peak;
    std::vector<int> bodies = floodUnfinishedBodies(server);
    std::vector<int> unread = floodUnreadLargestAnswers(server);
    readLargestAnswers(server);
    floodTinyHeaders(server);
    const double megabytes = peak.stop();
    std::printf("(memory floods: %llu bodies refused, %llu connections closed for memory)\n",
                static_cast<unsigned long long>(server.network().bodiesRefused()),
                static_cast<unsigned long long>(server.network().connectionsClosedForMemory()));
    closeAll(bodies);
    closeAll(unread);
    waitUntil([&] { return server.network().bufferedBytes() == 0; }, std::chrono::seconds(10));
    return megabytes;
}

// ---- A flood from other client addresses ---------------------------------------------------------

constexpr const char* kFloodAddresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
constexpr size_t kFloodAddressCount = std::size(kFloodAddresses);

// A login of the made-up name number `n`, as the app sends it, or padded by a field the message does
// not have to `size` bytes (of megabytes: the field's length takes 4 bytes).
std::string madeUpLogin(int n, size_t size = 0) {
    std::string body = test::loginRequest("1760" + std::to_string(1000000 + n), "guess").SerializeAsString();
    if (size <= body.size()) return body;
    zt_pb::MessageCommon padding;
    padding.set_msgdata(std::string(size - body.size() - 5, 'p'));
    std::string field = padding.SerializeAsString();
    field[0] = 0x12;  // field 2, length-delimited: unknown to MessageCommon
    return body + field;
}

struct OwnerP99 {
    double quote = 0;
    double keyedLogin = 0;
    double login = 0;  // without its device key
};

// 256 connections from four other addresses, each sending 40 logins of made-up names at once
// (1.5 MB in all, queued for minutes of hashing), held while the owner, at 127.0.0.1, asks for
// quotes and logs in with its device key and without in turn on a new connection; the p99 of
// each, in seconds.
OwnerP99 ownerDuringPipelinedLoginFlood(QuoteServer& server, const Load& load) {
    server.users().addMember(kMember, kMemberPassword);
    const std::string key = deviceKeyOfLogin(server, kMember, kMemberPassword);
    std::vector<int> flood;
    for (int c = 0; c < 256; ++c) {
        std::string logins;
        for (int i = 0; i < 40; ++i) logins += test::rawServiceRequest(kServiceLogin, madeUpLogin(c * 40 + i));
        flood.push_back(connectTo(server.port(), kFloodAddresses[c % kFloodAddressCount]));
        size_t offset = 0;
        if (flood.back() >= 0) sendSome(flood.back(), logins, offset);
    }
    waitUntil([&] { return server.network().slowRequestsWaiting() + kSlowWorkers >= 250; }, std::chrono::seconds(10));
    Client owner;
    std::vector<double> quotes, keyedLogins, logins;
    for (int i = 0; i < 20; ++i) {
        quotes.push_back(owner.send(load.quote(static_cast<size_t>(i))) / 1e6);
        keyedLogins.push_back(owner.send(loginWithKey(server, kMember, kMemberPassword, key)) / 1e6);
        logins.push_back(owner.send(loginWithKey(server, kMember, kMemberPassword, "")) / 1e6);
    }
    closeAll(flood);
    // The logins of connections that have gone are dropped unhashed.
    waitUntil([&] { return server.network().slowRequestsWaiting() == 0; }, std::chrono::seconds(60));
    return {percentile99(quotes), percentile99(keyedLogins), percentile99(logins)};
}

struct FloodMemory {
    double peak = 0;      // MB while it lasted
    double after = 0;     // MB 15 s after its clients stopped
    double ownerP99 = 0;  // s: the owner's request, sent again and again while it lasted
};

// The raw bytes that connection `c` sends the `i`th time: one of a few made before (returned as they
// are), or one made for it in `scratch`; none when the connection has no more to send.
using FloodRequest = std::function<std::string_view(size_t c, size_t i, std::string& scratch)>;

// `connections` clients from `from` in turn, each sending `request(c, i)` on a connection of its
// own and waiting for the answer (or the server's close), again and again for `length` (or until
// every client has sent all it had), while the owner, at 127.0.0.1, sends `owner` on its own
// connection again and again.
FloodMemory memoryOfFlood(QuoteServer& server, int connections, const std::vector<std::string>& from, const FloodRequest& request,
                          const char* what, const Request& owner, Clock::duration length = kFloodTime) {
    std::atomic<int> refusedForSize{0}, refusedForRoom{0}, other{0}, sending{connections};
    PeakResident peak;
    const auto start = Clock::now();
    auto lasting = [&] { return Clock::now() - start < length; };
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c) {
        clients.emplace_back([&, c] {
            std::string scratch;
            for (size_t i = 0; lasting(); ++i) {
                const std::string_view bytes = request(static_cast<size_t>(c), i, scratch);
                if (bytes.empty()) break;
                // Each connection from an address of its own in turn, and past them from the others too.
                const size_t at = from.size() > static_cast<size_t>(connections) ? c + i * static_cast<size_t>(connections) : c;
                const int fd = connectTo(server.port(), from[at % from.size()].c_str(), true);
                if (fd < 0) continue;
                timeval most{10, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &most, sizeof most);
                ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                char status[12] = {};
                const ssize_t got = ::recv(fd, status, sizeof status, MSG_WAITALL);
                const std::string line(status, got > 0 ? static_cast<size_t>(got) : 0);
                if (line == "HTTP/1.1 413") ++refusedForSize;
                else if (line == "HTTP/1.1 503") ++refusedForRoom;
                else ++other;
                ::close(fd);
            }
            --sending;
        });
    }
    std::vector<double> ownerLatencies;
    {
        Client client("127.0.0.1");
        while (lasting() && sending > 0) ownerLatencies.push_back(client.send(owner) / 1e6);
    }
    for (auto& client : clients) client.join();
    FloodMemory memory;
    memory.peak = peak.stop();
    memory.ownerP99 = percentile99(ownerLatencies);
    std::this_thread::sleep_for(std::chrono::seconds(15));
    memory.after = residentMegabytes();
    std::printf("(%s: %d refused for their size, %d for want of room, %d otherwise)\n", what, refusedForSize.load(),
                refusedForRoom.load(), other.load());
    return memory;
}

// The same, each client sending one of `requests` (raw bytes), in turn by client.
FloodMemory memoryOfFlood(QuoteServer& server, int connections, const std::vector<std::string>& from,
                          const std::vector<std::string>& requests, const char* what, const Request& owner) {
    return memoryOfFlood(
        server, connections, from, [&](size_t c, size_t, std::string&) { return std::string_view(requests[c % requests.size()]); }, what,
        owner);
}

// `connections` clients from four other addresses, each sending `body` to the login service.
FloodMemory memoryOfLoginFlood(QuoteServer& server, int connections, const std::string& body, const char* what) {
    return memoryOfFlood(server, connections, {std::begin(kFloodAddresses), std::end(kFloodAddresses)},
                         {test::rawServiceRequest(kServiceLogin, body)}, what, {server.serviceUrl(kServiceMarketClock), ""});
}

// 250 connections looping logins of made-up names whose bodies an unknown field fills to the cap.
FloodMemory memoryOfPaddedLoginFlood(QuoteServer& server) {
    return memoryOfLoginFlood(server, 250, madeUpLogin(0, HttpLimits{}.maxBodyBytes), "logins of 4 MiB");
}

// 60 connections looping logins of a 3 MB name.
FloodMemory memoryOfLongNameLoginFlood(QuoteServer& server) {
    return memoryOfLoginFlood(server, 60, test::loginRequest(std::string(3000000, '7'), "guess").SerializeAsString(),
                              "logins of 3 MB names");
}

// JSON that parses into as much as it can: `{"token":"x","pad":[{},{},...]}` of `size` bytes in a
// MessageCommon.
std::string paddedJson(size_t size) {
    std::string text = R"({"token":"x","pad":[{})";
    while (text.size() + 12 < size) text += ",{}";
    return jsonBody(text + "]}");
}

// 4 MiB of parsed-large JSON to the nickname service, and the same shape as large as the stored
// entries take, from 8 addresses of two networks, 16 connections each; the owner asks for quotes.
FloodMemory memoryOfParsedLargeJsonFlood(QuoteServer& server, const Load& load) {
    const std::vector<std::string> requests = {
        test::rawServiceRequest(kServiceMoreUserInfo, paddedJson(HttpLimits{}.maxBodyBytes)),
        test::rawServiceRequest(kServiceStoreAlarms, paddedJson(server.services().maxBodyBytes(kServiceStoreAlarms)))};
    return memoryOfFlood(server, 128, strangerAddresses(8, 4), requests, "parsed-large JSON", load.quote(0));
}

// Plain 4 MiB bodies to a quick service (the stored entries) from 250 connections of 250 addresses;
// the owner logs in.
FloodMemory memoryOfQuickServiceFlood(QuoteServer& server) {
    server.users().addMember(kMember, kMemberPassword);
    const std::string request = test::rawServiceRequest(kServiceStoreAlarms, std::string(HttpLimits{}.maxBodyBytes, 'p'));
    return memoryOfFlood(server, 250, strangerAddresses(250, 50), {request}, "4 MiB bodies to a quick service",
                         loginWithKey(server, kMember, kMemberPassword, ""));
}

// One connection from each of `addresses`, each sending `onConnect` (nothing: an idle connection)
// and reading and dropping what comes, opened again as soon as the server closes it, until `done`;
// the connections the server closed are counted in `closed` when given.
void holdConnections(uint16_t port, const std::vector<std::string>& addresses, const std::string& onConnect,
                     const std::atomic<bool>& done, std::atomic<int>* closed = nullptr) {
    std::vector<int> fds(addresses.size(), -1);
    std::vector<pollfd> polled;
    char buffer[16 * 1024];
    while (!done) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] >= 0) continue;
            fds[i] = connectTo(port, addresses[i].c_str());
            size_t offset = 0;
            if (fds[i] >= 0) sendSome(fds[i], onConnect, offset);
        }
        polled.clear();
        for (int fd : fds) polled.push_back({fd, POLLIN, 0});
        if (::poll(polled.data(), polled.size(), 10) <= 0) continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!polled[i].revents || ::recv(fds[i], buffer, sizeof buffer, 0) > 0) continue;
            ::close(fds[i]);
            fds[i] = -1;
            if (closed) ++*closed;
        }
    }
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
}

// 300 addresses each hold a connection that sends nothing, opened again as soon as the server closes
// it, for 20 s; the owner logs in with its device key, on a connection kept open and on a new one in
// turn. The p99 of its logins, and the memory meanwhile and after.
FloodMemory ownerDuringIdleConnections(QuoteServer& server) {
    server.users().addMember(kMember, kMemberPassword);
    const Request login = loginWithKey(server, kMember, kMemberPassword, deviceKeyOfLogin(server, kMember, kMemberPassword));
    std::atomic<bool> done{false};
    std::atomic<int> closed{0};
    PeakResident peak;
    std::thread strangers([&] { holdConnections(server.port(), strangerAddresses(300, 250), "", done, &closed); });
    waitUntil([&] { return closed > 0; }, std::chrono::seconds(10));
    std::vector<double> latencies;
    Client kept("127.0.0.1");
    const auto start = Clock::now();
    for (int i = 0; within(start) && i < 100; ++i) {
        latencies.push_back(kept.send(login) / 1e6);
        Client fresh("127.0.0.1");
        latencies.push_back(fresh.send(login) / 1e6);
    }
    done = true;
    strangers.join();
    FloodMemory memory;
    memory.peak = peak.stop();
    memory.ownerP99 = percentile99(latencies);
    std::this_thread::sleep_for(std::chrono::seconds(15));
    memory.after = residentMegabytes();
    std::printf("(idle connections: %d closed by the server to make room)\n", closed.load());
    return memory;
}

// ---- The owner during floods from many networks --------------------------------------------------

// One stranger's address in each of `count` networks from 127.1.0.0/24 on, network after network
// (256 to a wide prefix).
std::vector<std::string> oneAddressPerNetwork(size_t count) {
    std::vector<std::string> addresses;
    for (size_t i = 0; i < count; ++i)
        addresses.push_back("127." + std::to_string(1 + i / 256) + "." + std::to_string(i % 256) + ".1");
    return addresses;
}

// A POST of `body` to `path` as raw HTTP/1.1 bytes.
std::string rawPost(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A stranger's keep-alive connection from `from` on plain sockets (a flood's clients are kept light,
// as the resident memory measured is the process's): each request sent whole and its answer read
// whole, on a new connection whenever the server has closed the last.
class RawClient {
public:
    RawClient(uint16_t port, std::string from) : port_(port), from_(std::move(from)) {}
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    void send(const std::string& request) {
        if (fd_ < 0 && (fd_ = connectTo(port_, from_.c_str(), true)) >= 0) {
            timeval most{10, 0};
            setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
            setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &most, sizeof most);
        }
        if (fd_ < 0) return;
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) || !readAnswer()) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    bool readAnswer() {
        in_.clear();
        char buffer[4096];
        for (size_t whole = 0; whole == 0 || in_.size() < whole;) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            in_.append(buffer, static_cast<size_t>(got));
            const size_t head = in_.find("\r\n\r\n"), length = in_.find("Content-Length: ");
            if (whole == 0 && head != std::string::npos && length != std::string::npos && length < head)
                whole = head + 4 + std::stoul(in_.substr(length + 16));
        }
        return true;
    }

    const uint16_t port_;
    const std::string from_;
    int fd_ = -1;
    std::string in_;
};

// One client from each of `addresses`, each looping `request(client, i)` (raw bytes) on a keep-alive
// connection (a new one whenever the server closes it) until `done`.
void loopFrom(uint16_t port, const std::vector<std::string>& addresses, const std::function<std::string(size_t, int)>& request,
              const std::atomic<bool>& done) {
    std::vector<std::thread> clients;
    for (size_t c = 0; c < addresses.size(); ++c)
        clients.emplace_back([&, c] {
            RawClient client(port, addresses[c]);
            for (int i = 0; !done; ++i) client.send(request(c, i));
        });
    for (auto& client : clients) client.join();
}

struct OwnerDuringFlood {
    double login = 0;  // s: the p99 of the owner's logins and forms, each on a new connection
    double quote = 0;  // s: the p99 of its quotes, on connections it keeps and on new ones
    double peak = 0;   // MB while the flood lasted
    double after = 0;  // MB 15 s after its clients stopped
};

constexpr auto kOwnerFloodTime = std::chrono::seconds(15);

// `flood` on a thread of its own until told it is done, after it has had `settle` to fill the cap
// and the queues; meanwhile the owner, at 127.0.0.1, asks for a quote on each of `kept` connections
// opened before the flood and on a new one, and sends each of `slow` on a new connection, again and
// again for kOwnerFloodTime.
OwnerDuringFlood ownerDuring(const Load& load, const std::function<void(const std::atomic<bool>& done)>& flood,
                             const std::vector<Request>& slow, int kept = 1, std::chrono::seconds settle = std::chrono::seconds(3)) {
    std::vector<std::unique_ptr<Client>> keptClients;
    for (int i = 0; i < kept; ++i) {
        keptClients.push_back(std::make_unique<Client>("127.0.0.1"));
        keptClients.back()->send(load.quote(static_cast<size_t>(i)));
    }
    std::atomic<bool> done{false};
    PeakResident peak;
    std::thread flooding([&] { flood(done); });
    std::this_thread::sleep_for(settle);
    std::vector<double> logins, quotes;
    size_t next = 0;
    for (const auto start = Clock::now(); Clock::now() - start < kOwnerFloodTime;) {
        for (auto& client : keptClients) quotes.push_back(client->send(load.quote(next++)) / 1e6);
        quotes.push_back(Client("127.0.0.1").send(load.quote(next++)) / 1e6);
        for (const auto& request : slow) logins.push_back(Client("127.0.0.1").send(request) / 1e6);
    }
    done = true;
    flooding.join();
    OwnerDuringFlood result;
    result.peak = peak.stop();
    result.login = percentile99(logins);
    result.quote = percentile99(quotes);
    std::this_thread::sleep_for(std::chrono::seconds(15));
    result.after = residentMegabytes();
    return result;
}

// The floods of strangers (and of a neighbour in the owner's network) that the owner meets, each
// with what the owner sends meanwhile; what it met in each.
struct NamedFlood {
    const char* name;
    bool goal;  // from networks other than the owner's: a neighbour's requests share the owner's network's turns
    OwnerDuringFlood owner;
};

std::vector<NamedFlood> ownerDuringFloodsFromManyNetworks(QuoteServer& server, const Load& load) {
    server.users().addMember(kMember, kMemberPassword);
    const std::string key = deviceKeyOfLogin(server, kMember, kMemberPassword);
    const std::vector<Request> logins = {loginWithKey(server, kMember, kMemberPassword, key),
                                         loginWithKey(server, kMember, kMemberPassword, "")};
    const auto madeUpNames = [&](size_t c, int i) {
        return test::rawServiceRequest(kServiceLogin, madeUpLogin(static_cast<int>(c * 1000) + i % 1000));
    };
    const std::vector<std::string> oneWidePrefix = oneAddressPerNetwork(250);
    std::vector<NamedFlood> floods;

    floods.push_back({"320 networks looping made-up-name logins", true,
                      ownerDuring(load, [&](const auto& done) { loopFrom(server.port(), oneAddressPerNetwork(320), madeUpNames, done); }, logins)});
    floods.push_back({"idle connections reopened from 300 networks", true,
                      ownerDuring(load, [&](const auto& done) { holdConnections(server.port(), oneAddressPerNetwork(300), "", done); }, logins)});
    floods.push_back({"idle connections reopened from 1,000 networks", true,
                      ownerDuring(load, [&](const auto& done) { holdConnections(server.port(), oneAddressPerNetwork(1000), "", done); }, logins,
                                  4)});
    std::string pipelined;
    for (int i = 0; i < 40; ++i) pipelined += test::rawServiceRequest(kServiceLogin, madeUpLogin(i));
    floods.push_back({"a neighbour pipelining logins from 127.0.0.2", false,
                      ownerDuring(load, [&](const auto& done) {
                          holdConnections(server.port(), std::vector<std::string>(300, "127.0.0.2"), pipelined, done);
                      }, logins)});

    floods.push_back({"made-up-name logins from 250 networks of one /16", true,
                      ownerDuring(load, [&](const auto& done) { loopFrom(server.port(), oneWidePrefix, madeUpNames, done); }, logins)});
    std::vector<Request> forms = logins;
    forms.push_back({server.baseUrl() + "/zentar/Account/resetmobilewhite", std::string("step=code&mobile=") + kMember});
    forms.push_back({server.baseUrl() + "/zentar/Account/regmobilewhite", "mobile=13600000001&password=abc123"});
    floods.push_back({"made-up QQ numbers from 250 networks of one /16", true,
                      ownerDuring(load, [&](const auto& done) {
                          loopFrom(server.port(), oneWidePrefix, [&](size_t c, int i) {
                              return rawPost("/qq/authorize", "appid=100&number=" +
                                                                  std::to_string(20000000 + c * 10000 + static_cast<size_t>(i) % 10000) +
                                                                  "&password=guess");
                          }, done);
                      }, forms)});
    std::vector<std::string> members;
    for (size_t c = 0; c < oneWidePrefix.size(); ++c) {
        const std::string name = "135" + std::to_string(10000000 + c);
        server.users().addMember(name, "flood1");
        const auto issued = server.users().issueLogin(server.users().findByName(name)->id, std::nullopt);
        members.push_back(test::rawServiceRequest(kServiceLogin, loginWithKey(server, name, "flood1", issued->deviceKey).body));
    }
    floods.push_back({"250 members' keyed logins from 250 networks of one /16", true,
                      ownerDuring(load, [&](const auto& done) { loopFrom(server.port(), oneWidePrefix, [&](size_t c, int) { return members[c]; }, done); },
                                  logins)});
    std::vector<std::string> neighbours;
    for (int i = 2; i < 252; ++i) neighbours.push_back("127.0.0." + std::to_string(i));
    floods.push_back({"made-up-name logins from a neighbour's 250 addresses in the owner's /24", false,
                      ownerDuring(load, [&](const auto& done) { loopFrom(server.port(), neighbours, madeUpNames, done); }, logins)});
    return floods;
}

// ---- Work a stranger can make grow ---------------------------------------------------------------

// A server as the program starts it: the history its charts reach made ahead, in the background.
ServerOptions programOptions() {
    ServerOptions options = test::inProcessOptions();
    options.prepareChartHistory = true;
    return options;
}

// `count` strangers' loopback addresses, each in a network of its own, from 127.1.0.0/24 on.
std::vector<std::string> networkAddresses(size_t count) {
    std::vector<std::string> addresses;
    for (size_t n = 0; n < count; ++n) addresses.push_back("127." + std::to_string(1 + n / 256) + "." + std::to_string(n % 256) + ".1");
    return addresses;
}

// Charts of 1,000 bars from 32 networks, of every index and sector (month, week and day) or of
// every security and period; the owner asks for quotes.
FloodMemory ownerDuringLongCharts(bool everySecurity) {
    QuoteServer server(programOptions());
    server.start();
    Load load(server);
    std::vector<uint32_t> periods{102, 101, 100};
    if (everySecurity) periods.insert(periods.end(), {60, 30, 15});
    std::vector<std::string> charts;
    for (const auto& security : server.market().securities())
        if (everySecurity || !security.isStock())
            for (uint32_t period : periods)
                charts.push_back(
                    test::rawServiceRequest(kServiceCandleStick, test::candleRequest(security.id, period, 0, 1000).SerializeAsString()));
    const FloodMemory memory = memoryOfFlood(
        server, 32, networkAddresses(32),
        [&](size_t c, size_t i, std::string&) { return std::string_view(charts[(i * 32 + c) % charts.size()]); },
        everySecurity ? "1,000-bar charts of every security" : "1,000-bar charts of every index and sector", load.quote(0));
    server.stop();
    return memory;
}

constexpr auto kEveryChartOnceTime = std::chrono::seconds(300);

// Every security's 1,000-bar chart of every period, each asked once in a shuffled order by 32
// connections from 32 networks (for at most 300 s), so that whatever the charts keep is as full as
// charts can make it; the owner asks for quotes meanwhile. How many were asked is printed.
FloodMemory ownerDuringEveryChartOnce() {
    QuoteServer server(programOptions());
    server.start();
    Load load(server);
    std::vector<std::string> charts;
    for (const auto& security : server.market().securities())
        for (uint32_t period : {102, 101, 100, 60, 30, 15})
            charts.push_back(
                test::rawServiceRequest(kServiceCandleStick, test::candleRequest(security.id, period, 0, 1000).SerializeAsString()));
    std::shuffle(charts.begin(), charts.end(), std::mt19937(85));
    std::atomic<size_t> next{0};
    const FloodMemory memory = memoryOfFlood(
        server, 32, networkAddresses(32),
        [&](size_t, size_t, std::string&) {
            const size_t at = next++;
            return at < charts.size() ? std::string_view(charts[at]) : std::string_view();
        },
        "every security's 1,000-bar charts once", load.quote(0), kEveryChartOnceTime);
    std::printf("(every security's 1,000-bar charts once: %zu of %zu asked)\n", std::min(next.load(), charts.size()), charts.size());
    server.stop();
    return memory;
}

// Bodies of `{}` as large as the watchlist's entries take, to the watchlist's add (4200), from 64
// networks; the owner asks for quotes.
FloodMemory ownerDuringEmptyObjectsFromManyNetworks() {
    QuoteServer server(programOptions());
    server.start();
    Load load(server);
    const std::string request = test::rawServiceRequest(4200, paddedJson(server.services().maxBodyBytes(4200)));
    const FloodMemory memory = memoryOfFlood(server, 64, networkAddresses(64), {request}, "{} to the watchlist", load.quote(0));
    server.stop();
    return memory;
}

struct ResetCodeFloods {
    FloodMemory fromOneAddress;
    FloodMemory fromManyNetworks;
    int registeredGotCodes = 0;  // of kRegisteredAsked
};
constexpr int kRegisteredAsked = 20;

// Reset codes of made-up numbers asked for on 64 connections from one address, then from 1,024
// networks, while the owner logs in by name; then how many of 20 numbers with an account, each
// asked for from a fresh network, get a code.
ResetCodeFloods resetCodesOfMadeUpNumbers() {
    ServerOptions options = programOptions();
    options.console = [](const std::string&) {};  // the codes' "text messages"
    QuoteServer server(options);
    server.start();
    server.users().addMember(kMember, kMemberPassword);
    const Request login = loginWithKey(server, kMember, kMemberPassword, "");
    auto madeUp = [](size_t c, size_t i, std::string& scratch) {
        const std::string body = "step=code&mobile=13" + std::to_string(100000000 + (c * 7919 + i * 104729) % 900000000);
        scratch = "POST /zentar/Account/resetmobilewhite HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return std::string_view(scratch);
    };
    ResetCodeFloods floods;
    floods.fromOneAddress = memoryOfFlood(server, 64, {"127.30.0.1"}, madeUp, "reset codes of made-up numbers from one address", login);
    floods.fromManyNetworks =
        memoryOfFlood(server, 64, networkAddresses(1024), madeUp, "reset codes of made-up numbers from 1,024 networks", login);
    for (int n = 0; n < kRegisteredAsked; ++n) {
        const std::string mobile = "1590000" + std::to_string(1000 + n);
        server.users().addMember(mobile, "pw" + std::to_string(n));
        Client fresh(("127.200." + std::to_string(n) + ".1").c_str());
        std::string answer;
        fresh.send({server.baseUrl() + "/zentar/Account/resetmobilewhite", "step=code&mobile=" + mobile}, &answer);
        floods.registeredGotCodes += answer.find("验证码已发送至") != std::string::npos;
    }
    server.stop();
    return floods;
}

struct GuestPhonesKept {
    int kept = 0;  // of the owner's 3 phones
    double peak = 0, after = 0;
};

// The owner's three guest phones at 127.0.0.1 (one polling every few seconds, one asleep after
// polling for a while, one away with a push waiting) while a device from each of 5,200 networks
// registers and polls once; which phones are kept, and the memory meanwhile and 15 s after.
GuestPhonesKept guestPhonesDuringDevicesFromManyNetworks() {
    QuoteServer server(programOptions());
    server.start();
    PushRegistry& push = server.push();
    const std::string owners = networkOf("127.0.0.1");
    for (const char* phone : {"bench-polling", "bench-asleep", "bench-away"}) push.registerDevice(phone, "k", "c", {}, owners);
    push.setTags("bench-away", {"BENCH_AWAY"}, "");
    for (int i = 0; i < 3; ++i)
        for (const char* phone : {"bench-polling", "bench-asleep", "bench-away"}) push.poll(phone, 0);
    push.send({std::nullopt, {"BENCH_AWAY"}}, R"({"bench":1})");
    PeakResident peak;
    const auto strangers = networkAddresses(5200);
    for (size_t i = 0; i < strangers.size(); ++i) {
        const std::string device = "bench-stranger-" + std::to_string(i);
        push.registerDevice(device, "k", "c", {}, networkOf(strangers[i]));
        push.poll(device, 0);
        if (i % 50 == 0) push.poll("bench-polling", 0);
    }
    GuestPhonesKept kept;
    kept.peak = peak.stop();
    for (const char* phone : {"bench-polling", "bench-asleep"}) kept.kept += push.hasDevice(phone);
    const auto waiting = push.poll("bench-away", 0);
    kept.kept += waiting && waiting->size() == 1;
    std::this_thread::sleep_for(std::chrono::seconds(15));
    kept.after = residentMegabytes();
    server.stop();
    return kept;
}

// ---- A push to many held polls ------------------------------------------------------------------

constexpr int kHeldPolls = 200;
constexpr const char* kOperatorKey = "bench-operator-key-0123456789";

// The operator's send over HTTP, as the server's own services would make it.
void sendOverHttp(QuoteServer& server, const std::string& body) {
    CURL* curl = postOf(server.baseUrl() + "/push/v1/send", body);
    curl_slist* headers = curl_slist_append(nullptr, (std::string("Authorization: Bearer ") + kOperatorKey).c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK || (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status), status != 200))
        std::fprintf(stderr, "the send was refused: %ld\n", status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

// Milliseconds from an operator's send to every guest, the guests' devices at their cap and 200 of
// them, spread among the others, holding a poll, until every held poll has its answer; the median of
// 5 rounds. (The send's own answer, once every device has the push queued on disk, is printed
// alongside.)
double pushSendToHeldPollsMilliseconds(QuoteServer& server) {
    // Every 25th guest polls, the others only registered; registered from 16 threads (their commits
    // are shared).
    const size_t guests = PushLimits{}.anonymousDevices, every = guests / kHeldPolls;
    std::vector<std::string> secrets(guests);
    std::atomic<size_t> next{0};
    std::vector<std::thread> registering;
    for (int t = 0; t < 16; ++t)
        registering.emplace_back([&] {
            for (size_t i = next++; i < guests; i = next++) {
                char name[32];
                std::snprintf(name, sizeof name, "bench-phone-%05zu", i);
                if (auto registration = server.push().registerDevice(name, "k", "c")) secrets[i] = registration->secret;
            }
        });
    for (auto& thread : registering) thread.join();
    std::vector<std::string> polls;
    for (size_t i = 0; i < guests; i += every) {
        char name[32];
        std::snprintf(name, sizeof name, "bench-phone-%05zu", i);
        polls.push_back("GET /push/v1/devices/" + std::string(name) + "/poll?after=%AFTER%&wait=30 HTTP/1.1\r\nHost: x\r\n"
                        "Authorization: Bearer " + secrets[i] + "\r\n\r\n");
    }
    std::vector<int> fds = connectMany(server, kHeldPolls);
    std::vector<double> rounds, sendTimes;
    for (int round = 0; round < 5; ++round) {
        for (size_t i = 0; i < fds.size(); ++i) {
            std::string poll = polls[i];
            poll.replace(poll.find("%AFTER%"), 7, std::to_string(round));
            size_t offset = 0;
            if (fds[i] >= 0) sendSome(fds[i], poll, offset);
        }
        waitUntil([&] { return server.push().listenerCount() >= static_cast<size_t>(kHeldPolls); }, std::chrono::seconds(10));
        const auto start = Clock::now();
        std::thread sending([&] {
            sendOverHttp(server, R"({"audience":{"tags":["GUEST"]},"payload":{"bench":1}})");
            sendTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        });
        std::vector<std::string> answers(fds.size());
        std::vector<pollfd> waiting;
        for (int fd : fds) waiting.push_back({fd, POLLIN, 0});
        size_t answered = 0;
        char buffer[4096];
        while (answered < fds.size() && Clock::now() - start < std::chrono::seconds(10)) {
            if (::poll(waiting.data(), waiting.size(), 10) <= 0) continue;
            for (size_t i = 0; i < waiting.size(); ++i) {
                if (!(waiting[i].revents & POLLIN)) continue;
                ssize_t got = ::recv(waiting[i].fd, buffer, sizeof buffer, 0);
                if (got > 0) answers[i].append(buffer, static_cast<size_t>(got));
                auto head = answers[i].find("\r\n\r\n");
                if (got <= 0 || (head != std::string::npos && answers[i].find(']', head) != std::string::npos)) {
                    waiting[i].fd = -1;  // answered (or gone): polled no more
                    ++answered;
                }
            }
        }
        rounds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        sending.join();
        if (answered < fds.size()) std::fprintf(stderr, "%zu of %zu held polls answered\n", answered, fds.size());
    }
    closeAll(fds);
    std::sort(rounds.begin(), rounds.end());
    std::sort(sendTimes.begin(), sendTimes.end());
    std::printf("(the send to all %zu guests answered its operator in %.1f ms)\n", PushLimits{}.anonymousDevices,
                sendTimes[sendTimes.size() / 2]);
    return rounds[rounds.size() / 2];
}

// The floods one after the other, then the process's resident memory while the clients that do
// not read are still connected.
double residentAfterFloods(QuoteServer& server, const Load& load) {
    floodAbandonedPolls(server);
    std::vector<int> unread = floodUnreadAnswers(server, load);
    floodOversizedKeys(server);
    floodAnonymousDevices(server);
    const double resident = residentMegabytes();
    for (int fd : unread)
        if (fd >= 0) ::close(fd);
    return resident;
}

// ---- Member devices -----------------------------------------------------------------------------

struct MemberDevicesMemory {
    double added = 0;      // MB the process grew by while the devices were registered
    double restarted = 0;  // MB a registry opened on them again took, as at a start
};

// The resident memory that 100 accounts' 1,600 devices take, each device with 32 tags of 64 bytes,
// in a store of their own, and what a registry opened on them again takes.
MemberDevicesMemory memberDevicesMemory() {
    const auto folder = std::filesystem::temp_directory_path() / ("server-bench-members-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::set<std::string> tags;
    for (int i = 0; i < 32; ++i) tags.insert(std::string(60, static_cast<char>('a' + i % 26)) + std::to_string(1000 + i));
    MemberDevicesMemory memory;
    {
        StateStore store(folder);
        {
            const double before = residentMegabytes();
            PushRegistry registry(store);
            for (int account = 0; account < 100; ++account)
                for (int d = 0; d < 16; ++d) {
                    const std::string device = "bench-member-" + std::to_string(account) + "-" + std::to_string(d);
                    registry.registerDevice(device, "k", "c", {}, "127.1." + std::to_string(account) + ".0/24");
                    registry.setTags(device, tags, std::to_string(1000 + account));
                }
            memory.added = residentMegabytes() - before;
        }
        const double before = residentMegabytes();
        PushRegistry reopened(store);
        reopened.send({"1000", {}}, R"({"bench":1})");
        memory.restarted = residentMegabytes() - before;
    }
    std::filesystem::remove_all(folder);
    return memory;
}

}  // namespace

// ---- One connection from each wide prefix beside the owner's --------------------------------------

struct OwnerBesideWidePrefixes {
    double loginP99 = 0;  // s, a lost login counted as never answered
    int lost = 0;         // of the owner's logins and quotes
    int sent = 0;
};

// One connection from each of the 255 wide prefixes beside the owner's (127.1.0.0/16 to
// 127.255.0.0/16), idle (opened again when closed) or looping logins of made-up names, holds the
// cap with the owner, at 127.0.0.1, which asks for quotes on a connection it keeps while it logs in
// with its device key on a new one beside it, again and again for kOwnerFloodTime.
OwnerBesideWidePrefixes ownerBesideEachOtherWidePrefix(QuoteServer& server, const Load& load, bool strangersLogIn) {
    server.users().addMember(kMember, kMemberPassword);
    const Request login = loginWithKey(server, kMember, kMemberPassword, deviceKeyOfLogin(server, kMember, kMemberPassword));
    std::vector<std::string> addresses;
    for (int prefix = 1; prefix < 256; ++prefix) addresses.push_back("127." + std::to_string(prefix) + ".0.1");
    std::atomic<bool> done{false};
    std::thread strangers([&] {
        if (strangersLogIn)
            loopFrom(server.port(), addresses, [](size_t c, int i) {
                return test::rawServiceRequest(kServiceLogin, madeUpLogin(static_cast<int>(c * 1000) + i % 1000));
            }, done);
        else
            holdConnections(server.port(), addresses, "", done);
    });
    std::this_thread::sleep_for(std::chrono::seconds(3));  // every stranger in, past a new connection's while
    std::atomic<int> lost{0}, sent{0};
    std::atomic<bool> loggingIn{true};
    std::thread quotes([&] {
        Client kept("127.0.0.1");
        for (size_t i = 0; loggingIn; ++i, ++sent) {
            std::string answer;
            kept.send(load.quote(i), &answer);
            lost += answer.empty();
        }
    });
    std::vector<double> logins;
    for (const auto start = Clock::now(); Clock::now() - start < kOwnerFloodTime; ++sent) {
        std::string answer;
        const double seconds = Client("127.0.0.1").send(login, &answer) / 1e6;
        lost += answer.empty();
        logins.push_back(answer.empty() ? std::numeric_limits<double>::infinity() : seconds);
    }
    loggingIn = false;
    quotes.join();
    done = true;
    strangers.join();
    return {percentile99(logins), lost.load(), sent.load()};
}

// ---- The first index month chart ----------------------------------------------------------------

// Milliseconds to the answer of the first month chart of the Shanghai composite index (1,200 member
// stocks, 200 bars back into the years before 2026) on a fresh server, asked as soon as it listens
// (its connection opened by a market-clock request first): the median of 3 servers. `prepared`: the
// server makes its charts' reach from the start, as the program does.
double firstIndexMonthChartMilliseconds(bool prepared) {
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
        ServerOptions options = test::inProcessOptions();
        options.prepareChartHistory = prepared;
        QuoteServer server(options);
        server.start();
        Client client;
        client.send({server.serviceUrl(kServiceMarketClock), ""});
        times.push_back(client.send({server.serviceUrl(kServiceCandleStick), test::candleRequest(1, 102).SerializeAsString()}) / 1000);
        server.stop();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// ---- The community a year on --------------------------------------------------------------------

struct CommunityYearOn {
    double startMilliseconds = 0, firstListMilliseconds = 0;
};

// The start-up of a server whose clock stands a year after the portfolios' first days, and its first
// ranked community list (every portfolio's returns, the year's trades and openings made for it):
// the medians of 3 servers.
CommunityYearOn communityAYearOn() {
    std::vector<double> starts, lists;
    for (int round = 0; round < 3; ++round) {
        ServerOptions options = test::inProcessOptions();
        options.frozenAt = parseShanghaiTime("2027-01-15T10:30:00");
        const auto start = Clock::now();
        QuoteServer server(options);
        server.start();
        starts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        zt_pb::CorvessaList_Request list;
        list.set_classtype(0);
        for (int32_t field : {1, 2, 4, 5, 6, 8, 3, 7, 9, 10}) list.add_reqfields(field);
        list.set_sortfield(5);
        list.set_sortorder(true);
        list.set_reqbegin(0);
        list.set_reqsize(20);
        Client client;
        client.send({server.serviceUrl(kServiceMarketClock), ""});
        lists.push_back(client.send({server.serviceUrl(8500), list.SerializeAsString()}) / 1000);
        server.stop();
    }
    std::sort(starts.begin(), starts.end());
    std::sort(lists.begin(), lists.end());
    return {starts[1], lists[1]};
}

// ---- What one request costs the server ----------------------------------------------------------

double cpuMilliseconds(clockid_t clock) {
    timespec at{};
    clock_gettime(clock, &at);
    return static_cast<double>(at.tv_sec) * 1e3 + static_cast<double>(at.tv_nsec) / 1e6;
}

struct RequestCosts {
    double quote = 0, dayChart = 0, weekChart = 0;
};

// The server's CPU time per request, in milliseconds, for the mix's 400 stocks' quotes and 200-bar
// day and week charts as the application asks for them, on a fresh server: each stock's three asked
// once unmeasured (what is kept once read), then again in turn by one client. A request's cost is the
// process's CPU time over it less the asking thread's own.
RequestCosts requestCosts() {
    QuoteServer server(test::inProcessOptions());
    server.start();
    std::vector<uint32_t> stocks;
    for (const auto& security : server.market().securities())
        if (security.isStock() && stocks.size() < 400) stocks.push_back(security.id);
    auto quote = [&](uint32_t id) {
        return Request{server.serviceUrl(kServiceDynaValueData), test::quoteRequest(id, {4, 0, 1, 2, 3}).SerializeAsString()};
    };
    auto chart = [&](uint32_t id, uint32_t period) {
        return Request{server.serviceUrl(kServiceCandleStick), test::candleRequest(id, period).SerializeAsString()};
    };
    Client client;
    RequestCosts costs;
    for (bool measured : {false, true}) {
        for (uint32_t id : stocks) {
            for (auto [request, cost] : {std::pair{quote(id), &costs.quote}, std::pair{chart(id, 100), &costs.dayChart},
                                         std::pair{chart(id, 101), &costs.weekChart}}) {
                const double process = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID), thread = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
                client.send(request);
                if (measured)
                    *cost += (cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - process) - (cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - thread);
            }
        }
    }
    server.stop();
    const double count = static_cast<double>(stocks.size());
    return {costs.quote / count, costs.dayChart / count, costs.weekChart / count};
}

struct ChartCostsOverEverySecurity {
    double quote = 0, dayChart = 0, weekChart = 0, monthChart = 0;
};
constexpr size_t kChartCostsAsked = 1000;

// The server's CPU time per request, in milliseconds, for a one-stock quote and the application's
// 200-bar day, week and month charts, of stocks and securities drawn at random from all, once every
// security's quote and three charts were asked (by 4 clients, unmeasured), on a fresh server that
// makes nothing ahead: 1,000 draws, each a quote and the three charts in turn from one client.
ChartCostsOverEverySecurity chartCostsOverEverySecurity() {
    QuoteServer server(test::inProcessOptions());
    server.start();
    std::vector<uint32_t> securities, stocks;
    for (const auto& security : server.market().securities()) {
        securities.push_back(security.id);
        if (security.isStock()) stocks.push_back(security.id);
    }
    auto chart = [&](uint32_t id, uint32_t period) {
        return Request{server.serviceUrl(kServiceCandleStick), test::candleRequest(id, period).SerializeAsString()};
    };
    askAboutEverySecurityOnce(server);
    std::mt19937 random(85);
    std::uniform_int_distribution<size_t> anySecurity(0, securities.size() - 1), anyStock(0, stocks.size() - 1);
    Client client;
    ChartCostsOverEverySecurity costs;
    for (size_t n = 0; n < kChartCostsAsked; ++n) {
        const uint32_t id = securities[anySecurity(random)];
        const Request quote{server.serviceUrl(kServiceDynaValueData),
                            test::quoteRequest(stocks[anyStock(random)], {4, 0, 1, 2, 3}).SerializeAsString()};
        for (auto [request, cost] : {std::pair{quote, &costs.quote}, std::pair{chart(id, kPeriodDay), &costs.dayChart},
                                     std::pair{chart(id, kPeriodWeek), &costs.weekChart},
                                     std::pair{chart(id, kPeriodMonth), &costs.monthChart}}) {
            const double process = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID), thread = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
            client.send(request);
            *cost += (cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - process) - (cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - thread);
        }
    }
    server.stop();
    const double count = static_cast<double>(kChartCostsAsked);
    return {costs.quote / count, costs.dayChart / count, costs.weekChart / count, costs.monthChart / count};
}

// ---- One account's fresh-key acts ---------------------------------------------------------------

struct KeptAnswersGrowth {
    double hourMegabytes = 0;  // the store's growth over an hour of the flood, from what it measured
    size_t acts = 0;
    double actsPerSecond = 0;
};

// The state folder's files, WAL and all.
double storeFileBytes(const std::filesystem::path& folder) {
    double bytes = 0;
    for (const char* file : {"state.sqlite", "state.sqlite-wal"}) {
        std::error_code error;
        const auto size = std::filesystem::file_size(folder / file, error);
        if (!error) bytes += static_cast<double>(size);
    }
    return bytes;
}

// The bytes of the store's pages in use (free pages left out), as last committed.
double storeUsedBytes(const std::filesystem::path& folder) {
    sqlite3* db = nullptr;
    double used = 0;
    if (sqlite3_open_v2((folder / "state.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        auto pragma = [&](const char* name) {
            sqlite3_stmt* statement = nullptr;
            double value = 0;
            if (sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                value = static_cast<double>(sqlite3_column_int64(statement, 0));
            sqlite3_finalize(statement);
            return value;
        };
        used = (pragma("page_count") - pragma("freelist_count")) * pragma("page_size");
    }
    sqlite3_close(db);
    return used;
}

// One member on 6 connections adds and deletes categories with a fresh Idempotency-Key each for
// kFloodTime, on a server of its own with a state folder, as the program runs. The store's growth
// over an hour of it: what the files grew by, and what the pages in use grew by over the flood's
// second half carried on for the rest of the hour at the rate measured.
KeptAnswersGrowth storeDuringOneAccountsFreshKeys() {
    const auto folder = std::filesystem::temp_directory_path() / ("server-bench-kept-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    KeptAnswersGrowth growth;
    {
        ServerOptions options = test::inProcessOptions();
        options.stateDir = folder;
        QuoteServer server(options);
        server.start();
        server.users().addMember(kUser, kPassword);
        const std::string token = server.users().issueToken(server.users().findByName(kUser)->id);
        const std::string url = server.serviceUrl(4000);
        std::atomic<size_t> acts{0};
        std::atomic<bool> halfway{false};
        double usedAtHalf = 0;
        size_t actsAtHalf = 0;
        const double filesBefore = storeFileBytes(folder);
        const auto start = Clock::now();
        std::vector<std::thread> connections;
        for (int c = 0; c < 6; ++c)
            connections.emplace_back([&, c] {
                CURL* curl = curl_easy_init();
                curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
                curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
                curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
                for (size_t i = 0; within(start); ++i) {
                    const std::string name = "c" + std::to_string(c) + "-" + std::to_string(i / 2);
                    const std::string body =
                        jsonBody(nlohmann::json{{"token", token}, {"op", i % 2 ? 2 : 1}, {"cls", name}, {"recls", ""}}.dump());
                    const std::string key = std::string(kActHeader) + ": bench-" + std::to_string(c) + "-" + std::to_string(i);
                    curl_slist* headers = curl_slist_append(nullptr, key.c_str());
                    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
                    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
                    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
                    curl_easy_perform(curl);
                    curl_slist_free_all(headers);
                    ++acts;
                    if (c == 0 && !halfway && Clock::now() - start >= kFloodTime / 2) {
                        actsAtHalf = acts;
                        usedAtHalf = storeUsedBytes(folder);
                        halfway = true;
                    }
                }
                curl_easy_cleanup(curl);
            });
        for (auto& connection : connections) connection.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        growth.acts = acts;
        growth.actsPerSecond = static_cast<double>(acts) / seconds;
        const double perAct = (storeUsedBytes(folder) - usedAtHalf) / static_cast<double>(std::max<size_t>(acts - actsAtHalf, 1));
        const double restOfHour = std::max(0.0, growth.actsPerSecond * 3600 - static_cast<double>(acts));
        growth.hourMegabytes = (storeFileBytes(folder) - filesBefore + std::max(0.0, perAct) * restOfHour) / (1 << 20);
        server.stop();
    }
    std::filesystem::remove_all(folder);
    return growth;
}

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto state = std::filesystem::temp_directory_path() / ("server-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(state);
    double loginRatio = 0, memberLogin = 0, memberLoginKeyedFlood = 0, floodedMegabytes = 0,
           peakMegabytes = 0, pushSend = 0;
    double memberLoginMadeUpNames = 0, memberLoginMadeUpNamesNetworks = 0;
    OwnerP99 ownerDuringPipelined;
    FloodMemory paddedLogins, longNameLogins, idleConnections, parsedLargeJson, quickService;
    std::vector<NamedFlood> floodsFromManyNetworks;
    OwnerBesideWidePrefixes besideIdleWidePrefixes, besideLoggingInWidePrefixes;
    const double firstMonthChart = firstIndexMonthChartMilliseconds(true);
    const double firstMonthChartUnprepared = firstIndexMonthChartMilliseconds(false);
    const CommunityYearOn communityYearOn = communityAYearOn();
    const MemberDevicesMemory memberDevices = memberDevicesMemory();
    const FloodMemory longCharts = ownerDuringLongCharts(false);
    const FloodMemory everyChart = ownerDuringLongCharts(true);
    const FloodMemory emptyObjects = ownerDuringEmptyObjectsFromManyNetworks();
    const ResetCodeFloods resetCodes = resetCodesOfMadeUpNumbers();
    const GuestPhonesKept guestPhones = guestPhonesDuringDevicesFromManyNetworks();
    const RequestCosts costs = requestCosts();
    const ChartCostsOverEverySecurity chartCosts = chartCostsOverEverySecurity();
    const double mixRatio = mixOverCheapQuotes();
    const FloodMemory everyChartOnce = ownerDuringEveryChartOnce();
    const KeptAnswersGrowth keptAnswers = storeDuringOneAccountsFreshKeys();
    const auto besideCrowds = bench::ownerBesideStrangerCrowds();
    const auto besideUnreadPages = bench::ownerBesideUnreadLargestPages();
    {
        ServerOptions options = test::inProcessOptions();
        options.pushOperatorKey = kOperatorKey;
        options.stateDir = state;
        QuoteServer server(options);
        server.start();
        Load load(server);
        if (!load.loginSucceeds()) {
            std::fprintf(stderr, "the bench account cannot log in\n");
            server.stop();
            std::filesystem::remove_all(state);
            return 1;
        }

        run(kMixClients, kRequestsPerClient, [&](size_t c, size_t i) { return load.mixed(c, i); });  // the day's series built once
        quotesWhile(load, kQuotesMeasured, 0, nullptr);
        // Measured in alternating rounds, so that both see the machine alike when the rest of its load
        // comes and goes.
        std::vector<double> idleLatencies, loginLatencies;
        for (int round = 0; round < kRounds; ++round) {
            append(idleLatencies, quotesWhile(load, kQuotesMeasured / kRounds, 0, nullptr));
            append(loginLatencies, quotesWhile(load, kQuotesMeasured / kRounds, kLoginClients, [&] { return load.login(); }));
        }
        loginRatio = percentile99(loginLatencies) / percentile99(idleLatencies);
        memberLogin = memberLoginP99DuringLoginFlood(server);
        memberLoginKeyedFlood = memberLoginP99DuringKeyedLoginFlood(server);
        memberLoginMadeUpNames = memberLoginP99DuringMadeUpNameFlood(server);
        memberLoginMadeUpNamesNetworks = memberLoginP99DuringMadeUpNamesFromFiveNetworks(server);
        ownerDuringPipelined = ownerDuringPipelinedLoginFlood(server, load);
        paddedLogins = memoryOfPaddedLoginFlood(server);
        longNameLogins = memoryOfLongNameLoginFlood(server);
        idleConnections = ownerDuringIdleConnections(server);
        parsedLargeJson = memoryOfParsedLargeJsonFlood(server, load);
        quickService = memoryOfQuickServiceFlood(server);
        floodsFromManyNetworks = ownerDuringFloodsFromManyNetworks(server, load);
        besideIdleWidePrefixes = ownerBesideEachOtherWidePrefix(server, load, false);
        besideLoggingInWidePrefixes = ownerBesideEachOtherWidePrefix(server, load, true);
        pushSend = pushSendToHeldPollsMilliseconds(server);
        peakMegabytes = peakResidentDuringMemoryFloods(server);
        floodedMegabytes = residentAfterFloods(server, load);
        server.stop();
    }
    std::filesystem::remove_all(state);
    std::printf("mix p99 / cheap-quote p99 = %.2f (goal: at most 3)\n", mixRatio);
    std::printf("server CPU per request: quote %.2f ms, 200-bar week chart %.2f ms, 200-bar day chart %.2f ms = %.2f week charts "
                "(goal: at most 2)\n",
                costs.quote, costs.weekChart, costs.dayChart, costs.dayChart / costs.weekChart);
    std::printf("server CPU per request at random over every security, once each was asked: quote %.2f ms, 200-bar day chart "
                "%.2f ms = %.1f quotes (goal: at most 3), 200-bar week chart %.2f ms, 200-bar month chart %.2f ms\n",
                chartCosts.quote, chartCosts.dayChart, chartCosts.dayChart / chartCosts.quote, chartCosts.weekChart,
                chartCosts.monthChart);
    std::printf("quote p99 during logins / idle = %.2f (goal: at most 2)\n", loginRatio);
    std::printf("member login p99 during a login flood = %.2f s (goal: at most 2)\n", memberLogin);
    std::printf("member login p99 during another member's keyed login flood = %.2f s (goal: at most 2)\n", memberLoginKeyedFlood);
    std::printf("member login by name p99 during a made-up-name login flood from another address = %.2f s (goal: at most 2)\n",
                memberLoginMadeUpNames);
    std::printf("resident memory after the floods = %.0f MB (goal: at most 300)\n", floodedMegabytes);
    std::printf("peak resident memory during the floods = %.0f MB (goal: at most 300)\n", peakMegabytes);
    std::printf("push send to 200 held polls = %.1f ms (goal: at most 50)\n", pushSend);
    std::printf("owner quote p99 during 256 pipelining connections from other addresses = %.2f s (goal: at most 2)\n",
                ownerDuringPipelined.quote);
    std::printf("owner keyed login p99 during 256 pipelining connections from other addresses = %.2f s (goal: at most 2)\n",
                ownerDuringPipelined.keyedLogin);
    std::printf("owner login without its key p99 during 256 pipelining connections from other addresses = %.2f s (goal: at most 2)\n",
                ownerDuringPipelined.login);
    std::printf("peak resident memory during 250 connections of 4 MiB logins = %.0f MB (goal: under 300)\n", paddedLogins.peak);
    std::printf("resident memory 15 s after the 4 MiB logins = %.0f MB (goal: under 150)\n", paddedLogins.after);
    std::printf("peak resident memory during 60 connections of 3 MB login names = %.0f MB (goal: under 300)\n", longNameLogins.peak);
    std::printf("resident memory 15 s after the 3 MB login names = %.0f MB (goal: under 150)\n", longNameLogins.after);
    std::printf("member login by name p99 during made-up names from 250 addresses in five networks = %.2f s (goal: at most 2)\n",
                memberLoginMadeUpNamesNetworks);
    std::printf("owner keyed login p99 during idle connections from 300 addresses = %.2f s (goal: at most 2)\n", idleConnections.ownerP99);
    std::printf("peak resident memory during idle connections from 300 addresses = %.0f MB (goal: under 300)\n", idleConnections.peak);
    std::printf("resident memory 15 s after the idle connections = %.0f MB (goal: under 150)\n", idleConnections.after);
    std::printf("owner quote p99 during parsed-large JSON from 8 addresses = %.2f s (goal: at most 2)\n", parsedLargeJson.ownerP99);
    std::printf("peak resident memory during parsed-large JSON from 8 addresses = %.0f MB (goal: under 300)\n", parsedLargeJson.peak);
    std::printf("resident memory 15 s after the parsed-large JSON = %.0f MB (goal: under 150)\n", parsedLargeJson.after);
    std::printf("owner login p99 during 4 MiB bodies to a quick service from 250 addresses = %.2f s (goal: at most 2)\n",
                quickService.ownerP99);
    std::printf("peak resident memory during 4 MiB bodies to a quick service from 250 addresses = %.0f MB (goal: under 300)\n",
                quickService.peak);
    std::printf("resident memory 15 s after the 4 MiB bodies to a quick service = %.0f MB (goal: under 150)\n", quickService.after);
    std::printf("first index month chart on a fresh server = %.0f ms (goal: under 300; %.0f ms on one that makes nothing ahead)\n",
                firstMonthChart, firstMonthChartUnprepared);
    std::printf("server start-up a year after the portfolios' first days = %.0f ms (goal: under 500)\n",
                communityYearOn.startMilliseconds);
    std::printf("its first community list = %.0f ms (goal: under 500)\n", communityYearOn.firstListMilliseconds);
    std::printf("resident memory of 1,600 member devices with 32 tags each = %+.0f MB, %+.0f MB at a start (goal: at most 10 each)\n",
                memberDevices.added, memberDevices.restarted);
    for (const auto& flood : floodsFromManyNetworks) {
        const char* goal = flood.goal ? "goal: at most 2" : "no goal: a neighbour shares the owner's turns";
        std::printf("owner login p99 during %s = %.2f s (%s)\n", flood.name, flood.owner.login, goal);
        std::printf("owner quote p99 during %s = %.2f s (%s)\n", flood.name, flood.owner.quote, goal);
        std::printf("peak resident memory during %s = %.0f MB (goal: under 300)\n", flood.name, flood.owner.peak);
        std::printf("resident memory 15 s after %s = %.0f MB (goal: under 150)\n", flood.name, flood.owner.after);
    }
    std::printf("owner quote p99 during 1,000-bar charts of every index and sector from 32 networks = %.2f s (goal: at most 2)\n",
                longCharts.ownerP99);
    std::printf("peak resident memory during 1,000-bar charts of every index and sector = %.0f MB (goal: under 300)\n", longCharts.peak);
    std::printf("resident memory 15 s after the 1,000-bar charts = %.0f MB (goal: under 150)\n", longCharts.after);
    std::printf("owner quote p99 during 1,000-bar charts of every security and period from 32 networks = %.2f s (goal: at most 2)\n",
                everyChart.ownerP99);
    std::printf("peak resident memory during 1,000-bar charts of every security and period = %.0f MB (goal: under 300)\n",
                everyChart.peak);
    std::printf("resident memory 15 s after the 1,000-bar charts of every security = %.0f MB (goal: under 150)\n", everyChart.after);
    std::printf("owner quote p99 during every security's 1,000-bar charts of every period, each once, from 32 networks = %.2f s "
                "(goal: at most 2)\n",
                everyChartOnce.ownerP99);
    std::printf("peak resident memory during every security's 1,000-bar charts of every period = %.0f MB (goal: under 300)\n",
                everyChartOnce.peak);
    std::printf("resident memory 15 s after every security's 1,000-bar charts of every period = %.0f MB (goal: under 150)\n",
                everyChartOnce.after);
    std::printf("owner quote p99 during 256 KiB of {} to the watchlist from 64 networks = %.2f s (goal: at most 2)\n",
                emptyObjects.ownerP99);
    std::printf("peak resident memory during 256 KiB of {} to the watchlist from 64 networks = %.0f MB (goal: under 300)\n",
                emptyObjects.peak);
    std::printf("resident memory 15 s after the 256 KiB of {} = %.0f MB (goal: under 150)\n", emptyObjects.after);
    std::printf("owner login p99 during made-up numbers' reset codes from one address = %.2f s (goal: at most 2)\n",
                resetCodes.fromOneAddress.ownerP99);
    std::printf("peak resident memory during made-up numbers' reset codes from one address = %.0f MB (goal: under 300)\n",
                resetCodes.fromOneAddress.peak);
    std::printf("resident memory 15 s after the reset codes from one address = %.0f MB (goal: under 150)\n",
                resetCodes.fromOneAddress.after);
    std::printf("owner login p99 during made-up numbers' reset codes from 1,024 networks = %.2f s (goal: at most 2)\n",
                resetCodes.fromManyNetworks.ownerP99);
    std::printf("peak resident memory during made-up numbers' reset codes from 1,024 networks = %.0f MB (goal: under 300)\n",
                resetCodes.fromManyNetworks.peak);
    std::printf("resident memory 15 s after the reset codes from 1,024 networks = %.0f MB (goal: under 150)\n",
                resetCodes.fromManyNetworks.after);
    std::printf("numbers with an account that got a code after the made-up numbers = %d of %d (goal: all)\n",
                resetCodes.registeredGotCodes, kRegisteredAsked);
    std::printf("owner's guest phones kept while devices polled once from 5,200 networks = %d of 3 (goal: all)\n", guestPhones.kept);
    std::printf("peak resident memory during guest devices from 5,200 networks = %.0f MB (goal: under 300)\n", guestPhones.peak);
    std::printf("resident memory 15 s after the guest devices = %.0f MB (goal: under 150)\n", guestPhones.after);
    std::printf("store growth over an hour of one account's fresh-key category adds and deletes on 6 connections = %+.1f MB "
                "(goal: within a few MB; %zu acts at %.0f a second measured)\n",
                keptAnswers.hourMegabytes, keptAnswers.acts, keptAnswers.actsPerSecond);
    for (const auto& [what, beside] : {std::pair{"idle", besideIdleWidePrefixes}, std::pair{"looping made-up-name logins", besideLoggingInWidePrefixes}})
        std::printf("owner keyed login p99 on a new connection beside a kept one, one connection %s from each of 255 /16s = %.2f s "
                    "(goal: at most 2, none lost: %d of its %d logins and quotes lost)\n",
                    what, beside.loginP99, beside.lost, beside.sent);
    bench::printOwnerBesideStrangerCrowds(besideCrowds);
    bench::printOwnerBesideUnreadLargestPages(besideUnreadPages);
    curl_global_cleanup();
    return 0;
}
