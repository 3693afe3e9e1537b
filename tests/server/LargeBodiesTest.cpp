// Bodies up to the size cap on every route that reads one: each is answered, one far larger than
// its route takes refused (413) from its head before it is read, and the server serves on. What the
// journal keeps of such a body is masked by one pass over its bytes; a pattern matcher that recursed
// per byte once took the whole server down with one anonymous request. What a request grows into
// once read (parsed values, the journal's copy) is bounded and counted in the memory budget.

#include "ServerTestSupport.h"

#include "GlobalMessage.pb.h"
#include "SecretMask.h"
#include "net/HttpParser.h"
#include "push/PushService.h"
#include "services/AccountServices.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zt::server::test {
namespace {

const size_t kBodyCap = HttpLimits{}.maxBodyBytes;

// A "token" value left open to the end of the body, as a hand-written client might send it.
std::string openToken(size_t size) {
    std::string body = "\"token\": \"";
    body.resize(size, 'x');
    return body;
}

// The same as the msgData of a MessageCommon, the whole body `size` bytes.
std::string envelopedOpenToken(size_t size) {
    for (size_t head = 2; head <= 6; ++head) {
        zt_pb::MessageCommon envelope;
        envelope.set_msgdata(openToken(size - head));
        std::string body = envelope.SerializeAsString();
        if (body.size() == size) return body;
    }
    ADD_FAILURE() << "no envelope of " << size << " bytes";
    return {};
}

struct Route {
    std::string method;
    std::string target;
};

class LargeBodiesTest : public ServerTest {
protected:
    // A service of the test's own that takes bodies at the size cap.
    static constexpr int32_t kLargeService = 99103;
    explicit LargeBodiesTest(ServerOptions options = defaultOptions()) : ServerTest(std::move(options)) {
        server.services().add(kLargeService, ServiceHandler([](const std::string&) {
                                  ServiceOutcome outcome;
                                  outcome.status = 204;
                                  return outcome;
                              }),
                              kBodyCap);
    }
    // The largest body `route` takes.
    size_t boundOf(const Route& route) {
        const auto head = parseHttpRequest(route.method + " " + route.target + " HTTP/1.1\r\nContent-Length: 1\r\n\r\nx");
        return server.maxBodyBytes(head.request);
    }
    // The status of the answer to one request sent whole over a connection of its own; 0 when the
    // connection ended without one.
    int statusOf(const Route& route, const std::string& body) {
        const std::string head = route.method + " " + route.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        RawResult result = exchangeRaw(server.port(), {head + body}, wholeAnswers(1), std::chrono::seconds(60));
        if (result.bytes.rfind("HTTP/1.1 ", 0) != 0 || result.bytes.size() < 12) return 0;
        return std::stoi(result.bytes.substr(9, 3));
    }
    bool serving() {
        HttpClient other;
        auto result = other.post(server.serviceUrl(kServiceMarketClock), "");
        return result.code == CURLE_OK && result.status == 200;
    }
    // Every route that reads a body: every service, every page (their forms are POSTs), the push
    // channel's, a file's and a path nobody serves.
    std::vector<Route> routes() {
        std::vector<Route> all;
        for (int32_t id : server.services().serviceIds()) all.push_back({"POST", "/?protoID=" + std::to_string(id)});
        for (const std::string& prefix : server.services().pagePrefixes()) all.push_back({"POST", prefix});
        const std::string push = kPushPathPrefix;
        for (Route route : {Route{"POST", push + "devices"}, Route{"POST", push + "send"}, Route{"PUT", push + "devices/d1/tags"},
                            Route{"POST", push + "devices/d1/poll?after=0"}})
            all.push_back(route);
        all.push_back({"GET", "/files/quote.json"});
        all.push_back({"POST", "/files/quote.json"});
        all.push_back({"POST", "/nowhere"});
        all.push_back({"PUT", "/nowhere"});
        return all;
    }
};

// The journal keeps the head of a body, the largest a route takes too, with its secrets masked.
TEST_F(LargeBodiesTest, AnOpenTokenAsLargeAsARouteTakesIsAnsweredAndItsSecretMasked) {
    const Route nowhere{"POST", "/nowhere"}, alarms{"POST", "/?protoID=" + std::to_string(kServiceStoreAlarms)};
    ASSERT_GE(boundOf(alarms), size_t{500000}) << "the largest body a service takes";
    EXPECT_EQ(statusOf(nowhere, openToken(boundOf(nowhere))), 404);
    EXPECT_EQ(statusOf(alarms, envelopedOpenToken(boundOf(alarms))), 200);
    ASSERT_TRUE(serving());
    const auto entries = server.journal().entries();
    ASSERT_GE(entries.size(), 2u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.body.find(std::string(1000, 'x')), std::string::npos) << entry.target;
        EXPECT_LE(entry.body.size(), Journal::kMaxBodyBytes) << entry.target;
    }
    EXPECT_NE(entries[0].body.find(maskedSecret(std::string(boundOf(nowhere) - 10, 'x'))), std::string::npos);
}

TEST_F(LargeBodiesTest, BodiesOfOneAndFourMegabytesOnEveryRouteAreAnswered) {
    const auto all = routes();
    ASSERT_GT(all.size(), 40u);
    for (size_t size : {size_t{1000000}, size_t{4000000}}) {
        const std::string raw = openToken(size), enveloped = envelopedOpenToken(size);
        // Four clients at once, each through its share of the routes.
        std::mutex mutex;
        std::vector<std::string> unanswered;
        std::atomic<bool> gone = false;
        std::vector<std::thread> clients;
        for (size_t first = 0; first < 4; ++first) {
            clients.emplace_back([&, first] {
                for (size_t i = first; i < all.size() && !gone; i += 4) {
                    const Route& route = all[i];
                    // A service reads a MessageCommon; everything else reads the text as it is.
                    const bool service = route.target.rfind("/?protoID=", 0) == 0;
                    const int status = statusOf(route, service ? enveloped : raw);
                    if (!serving()) gone = true;
                    std::lock_guard lock(mutex);
                    if (status == 0) unanswered.push_back(route.method + " " + route.target);
                }
            });
        }
        for (auto& client : clients) client.join();
        ASSERT_FALSE(gone) << "the server has gone after a body of " << size << " bytes";
        EXPECT_TRUE(unanswered.empty()) << size << " bytes unanswered on " << ::testing::PrintToString(unanswered);
    }
    // The journal keeps the latest of them within its bound, none with the secret in the clear.
    EXPECT_LE(server.journal().bytes(), Journal::kDefaultMaxBytes + 3 * kBodyCap + 4096);
    for (const auto& entry : server.journal().entries())
        EXPECT_EQ(entry.body.find(std::string(1000, 'x')), std::string::npos) << entry.target;
}

TEST_F(LargeBodiesTest, FormsWhoseFieldsFillTheBodyAreAnswered) {
    // Each page's form with every field it reads a megabyte long: the sign-up and reset numbers are
    // told apart from e-mail addresses, which must not cost a frame per byte.
    const std::string letters(1000000, 'a');
    const std::vector<std::string> forms = {
        "mobile=" + letters + "&password=p",
        "mobile=a@" + letters + "&password=p",
        "mobile=" + letters + "@b." + letters,
        "step=code&mobile=" + letters,
        "step=reset&mobile=a@" + letters + "&code=" + letters + "&password=" + letters,
        "number=" + letters + "&password=" + letters + "&appid=1",
    };
    for (const std::string& prefix : server.services().pagePrefixes())
        for (const std::string& form : forms) {
            EXPECT_NE(statusOf({"POST", prefix}, form), 0) << prefix << " " << form.substr(0, 20);
            ASSERT_TRUE(serving()) << "the server has gone after " << prefix << " " << form.substr(0, 20);
        }
}

// A login of a made-up name whose whole body is `size` bytes, padded by a field the message does not
// have (kept, as every reader of the message keeps an unknown field).
std::string paddedLogin(size_t size) {
    const std::string login = loginRequest("17600000000", "guess").SerializeAsString();
    for (size_t length = size - login.size() - 2;; --length) {
        zt_pb::MessageCommon padding;
        padding.set_msgdata(std::string(length, 'p'));
        std::string field = padding.SerializeAsString();
        field[0] = 0x12;  // field 2, length-delimited: unknown to MessageCommon
        if (login.size() + field.size() == size) return login + field;
        if (login.size() + field.size() < size || length == 0) break;
    }
    ADD_FAILURE() << "no login of " << size << " bytes";
    return {};
}

// A login, a password change or an account form needs a few hundred bytes: one far larger is
// refused from its size before it waits for the hashing (it reaches no service, so the journal
// never sees it), however well it decodes.
TEST_F(LargeBodiesTest, LoginsAndFormsFarLargerThanAnyAreRefusedBeforeTheyWaitForTheHashing) {
    ASSERT_TRUE(server.users().addMember("13900139000", "pw1"));
    zt_pb::MessageCommon loggedIn;
    ASSERT_TRUE(loggedIn.ParseFromString(client.post(server.serviceUrl(kServiceLogin), loginRequest("13900139000", "pw1").SerializeAsString()).body));
    const auto account = nlohmann::json::parse(loggedIn.msgdata());
    ASSERT_EQ(account["result"], 0);
    auto jsonBody = [](const nlohmann::json& parameters) {
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        return request.SerializeAsString();
    };
    const std::string megabyte(1000000, '1');
    struct Case {
        const char* what;
        Route route;
        std::string body;
        int status;
    } cases[] = {
        {"a login with a field of 4 MiB", {"POST", "/?protoID=3003"}, paddedLogin(kBodyCap), 413},
        {"a login of a 3 MB name", {"POST", "/?protoID=3003"}, loginRequest(std::string(3000000, '7'), "guess").SerializeAsString(), 413},
        {"a password change to a 1 MB password",
         {"POST", "/?protoID=3900"},
         jsonBody({{"token", account["token"]}, {"uid", std::to_string(account["id"].get<int64_t>())}, {"passwdold", "pw1"}, {"passwdnew", megabyte}}),
         413},
        {"a sign-up of a 1 MB number", {"POST", "/zentar/Account/regmobilewhite"}, "mobile=" + megabyte + "&password=abc123", 413},
        {"a QQ sign-in of a 1 MB number", {"POST", "/qq/authorize"}, "appid=100&number=" + megabyte + "&password=qqpw", 413},
        {"a login one byte past the bound", {"POST", "/?protoID=3003"}, paddedLogin(kMaxSlowBodyBytes + 1), 413},
        {"a login at the bound", {"POST", "/?protoID=3003"}, paddedLogin(kMaxSlowBodyBytes), 200},
    };
    for (const auto& each : cases) {
        const size_t journalled = server.journal().entries().size();
        EXPECT_EQ(statusOf(each.route, each.body), each.status) << each.what;
        EXPECT_EQ(server.journal().entries().size(), journalled + (each.status == 200 ? 1 : 0)) << each.what;
    }
    EXPECT_TRUE(serving());
}

// Every route takes a body up to its bound and refuses one byte more (413) from the request's head,
// before the body is read and without a word in the journal. The server's own routes take far less
// than the cap (a few hundred KiB at most, where requests take a few KiB); a route may take bodies
// up to the cap, never past it.
TEST_F(LargeBodiesTest, EveryRouteReadsABodyAtItsBoundAndRefusesOneByteMoreFromItsHead) {
    auto all = routes();
    const std::string large = "/?protoID=" + std::to_string(kLargeService);
    for (const Route& route : all) {
        if (route.target != large) {
            EXPECT_LE(boundOf(route), kBodyCap / 8) << route.method << " " << route.target;
        }
    }
    for (const Route& route : all) {
        const size_t bound = boundOf(route);
        SCOPED_TRACE(route.method + " " + route.target + " takes " + std::to_string(bound));
        EXPECT_LE(bound, kBodyCap);
        const int status = statusOf(route, openToken(bound));
        EXPECT_NE(status, 413);
        EXPECT_NE(status, 0);
        const size_t journalled = server.journal().size();
        const std::string head = route.method + " " + route.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                 std::to_string(bound + 1) + "\r\n\r\n";
        EXPECT_EQ(exchangeRaw(server.port(), {head}).bytes.rfind("HTTP/1.1 413", 0), 0u) << "answered before the body came";
        EXPECT_EQ(server.journal().size(), journalled);
    }
    const std::string pastCap = "POST /?protoID=" + std::to_string(kLargeService) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(kBodyCap + 1) + "\r\n\r\n";
    EXPECT_EQ(exchangeRaw(server.port(), {pastCap}).bytes.rfind("HTTP/1.1 413", 0), 0u);
    EXPECT_TRUE(serving());
}

// A login, a service that reads a small JSON object, another that reads a list, one that stores a
// text: each far smaller than the size cap. Floods of 4 MiB bodies to them from many addresses,
// shaped to parse into as much as they can, are refused from their heads; the same shapes at the
// bound of their routes are answered, their parse stopped at its bound; and the owner is served
// within 2 s throughout.
class BodyFloodTest : public LargeBodiesTest {
protected:
    static ServerOptions options() {
        auto options = defaultOptions();
        options.passwordHashIterations = 1000;  // the owner's login waits on the flood, not on its hash
        return options;
    }
    BodyFloodTest() : LargeBodiesTest(options()) {}
};

TEST_F(BodyFloodTest, FloodsOfBodiesFarLargerThanTheirRoutesAreRefusedAndTheOwnerIsServed) {
    // `{"token":"x","pad":[{},{},...]}` and `[[],[],...]` of `size` bytes.
    auto padded = [](size_t size) {
        std::string text = R"({"token":"x","pad":[{})";
        while (text.size() + 5 < size) text += ",{}";
        return text + "]}";
    };
    auto lists = [](size_t size) {
        std::string text = "[[]";
        while (text.size() + 4 < size) text += ",[]";
        return text + "]";
    };
    auto enveloped = [](const std::string& text) {
        zt_pb::MessageCommon request;
        request.set_msgdata(text);
        return request.SerializeAsString();
    };
    struct Case {
        const char* what;
        Route route;
        std::function<std::string(size_t)> body;
        int statusAtBound;
    } cases[] = {
        {"a padded object to the nickname service", {"POST", "/?protoID=3700"}, [&](size_t n) { return enveloped(padded(n - 8)); }, 200},
        {"lists to the watchlist", {"POST", "/?protoID=4600"}, [&](size_t n) { return enveloped(lists(n - 8)); }, 200},
        {"a padded object to the stored entries", {"POST", "/?protoID=4700"}, [&](size_t n) { return enveloped(padded(n - 8)); }, 200},
        {"plain bytes to the stored entries", {"POST", "/?protoID=4700"}, [](size_t n) { return std::string(n, 'p'); }, 400},
        {"plain bytes to a path nobody serves", {"POST", "/nowhere"}, [](size_t n) { return std::string(n, 'p'); }, 404},
        {"a login", {"POST", "/?protoID=3003"}, [&](size_t n) { return enveloped(padded(n - 8)); }, 200},
    };
    ASSERT_TRUE(server.users().addMember("13900139000", "pw1"));
    const std::string login = loginRequest("13900139000", "pw1").SerializeAsString();
    const std::string quote = quoteRequest(server.market().securities().front().id, {4}).SerializeAsString();
    const auto strangers = strangerAddresses(16, 4);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const size_t bound = boundOf(each.route);
        ASSERT_LT(bound, kBodyCap / 4);
        EXPECT_EQ(statusOf(each.route, each.body(bound)), each.statusAtBound) << "at the route's bound";

        const std::string flood = each.route.method + " " + each.route.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                  std::to_string(kBodyCap) + "\r\n\r\n" + each.body(kBodyCap);
        std::atomic<int> refused{0}, other{0};
        std::atomic<bool> stopped{false};
        std::vector<std::thread> threads;
        for (const auto& address : strangers) {
            threads.emplace_back([&, address] {
                for (int i = 0; i < 3 && !stopped; ++i) {
                    const int fd = connectLoopback(server.port(), address);
                    if (fd < 0) continue;
                    ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
                    const RawResult answer = receive(fd);
                    ::close(fd);
                    (answer.bytes.rfind("HTTP/1.1 413", 0) == 0 ? refused : other)++;
                }
            });
        }
        HttpClient owner("127.0.0.1");
        for (int i = 0; i < 5; ++i) {
            for (const auto& [service, body] : {std::pair{kServiceDynaValueData, quote}, std::pair{kServiceLogin, login}}) {
                const auto start = std::chrono::steady_clock::now();
                EXPECT_EQ(owner.post(server.serviceUrl(service), body).status, 200);
                EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "the owner waited on service " << service;
            }
        }
        stopped = true;
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(other, 0) << "flood bodies not refused";
        EXPECT_GT(refused, 0);
    }
    EXPECT_TRUE(serving());
}

// Unfinished bodies at the size cap from many connections, past a small memory budget: each body
// past it is refused (503) before it is read, the owner's requests are served meanwhile, and once
// the strangers leave a body at the cap is taken again.
class BodyBudgetTest : public LargeBodiesTest {
protected:
    static constexpr size_t kBudget = 12 * 1024 * 1024;  // bodies take 9 MiB of it: two at the cap
    static ServerOptions options() {
        auto options = defaultOptions();
        options.memoryBudget = kBudget;
        return options;
    }
    BodyBudgetTest() : LargeBodiesTest(options()) {}
};

TEST_F(BodyBudgetTest, BodiesPastTheBudgetAreRefusedAndTheOwnerIsServed) {
    const std::string head = "POST /?protoID=" + std::to_string(kLargeService) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                             std::to_string(kBodyCap) + "\r\n\r\n";
    // Each stranger sends a head announcing a body at the cap.
    constexpr size_t kStrangers = 20, kLetIn = 2;
    std::vector<pollfd> strangers;
    for (size_t i = 0; i < kStrangers; ++i) {
        int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
        strangers.push_back({fd, POLLIN, 0});
    }
    ASSERT_TRUE(eventually([&] { return ::poll(strangers.data(), strangers.size(), 0) == static_cast<int>(kStrangers - kLetIn); }))
        << "bodies let in past the budget";
    EXPECT_EQ(server.network().bodiesRefused(), kStrangers - kLetIn);
    // Those let in send the first megabyte of their bodies; the others read their refusal.
    const std::string firstMegabyte = envelopedOpenToken(kBodyCap).substr(0, 1 << 20);
    for (const auto& stranger : strangers) {
        if (stranger.revents & POLLIN) {
            char answer[12] = {};
            ASSERT_EQ(::recv(stranger.fd, answer, sizeof answer, MSG_WAITALL), static_cast<ssize_t>(sizeof answer));
            EXPECT_EQ(std::string(answer, sizeof answer), "HTTP/1.1 503");
        } else {
            EXPECT_EQ(::send(stranger.fd, firstMegabyte.data(), firstMegabyte.size(), MSG_NOSIGNAL), static_cast<ssize_t>(firstMegabyte.size()));
        }
    }
    EXPECT_LE(server.network().bufferedBytes(), kBudget);
    HttpClient owner;
    EXPECT_EQ(owner.post(server.serviceUrl(kServiceMarketClock), "").status, 200) << "the owner was refused";
    EXPECT_EQ(owner.post(server.serviceUrl(kServiceRelogin), envelopedOpenToken(40000)).status, 200) << "the owner was refused";

    for (const auto& stranger : strangers) ::close(stranger.fd);
    ASSERT_TRUE(eventually([&] { return server.network().bufferedBytes() == 0; })) << server.network().bufferedBytes();
    EXPECT_EQ(statusOf({"POST", "/?protoID=" + std::to_string(kLargeService)}, envelopedOpenToken(kBodyCap)), 204) << "the budget came back";
}

// Bodies being answered hold the budget until their answers are made, whether their clients wait
// or have left, with what answering them may make of them: a large body past it is refused
// meanwhile, and taken again once they are answered.
TEST_F(BodyBudgetTest, RequestsWithTheWorkersCountAgainstTheBudgetUntilAnswered) {
    constexpr int32_t kHeldService = 99102;
    // The handler's state outlives the test's body: a failed assertion returns while the workers
    // still hold requests, and the gate opens on the way out so that the server can stop.
    struct Held {
        std::mutex mutex;
        std::condition_variable changed;
        int inHand = 0;
        bool open = false;
        void letGo() {
            std::lock_guard lock(mutex);
            open = true;
            changed.notify_all();
        }
    };
    const auto held = std::make_shared<Held>();
    const std::unique_ptr<Held, void (*)(Held*)> openOnExit(held.get(), [](Held* gate) { gate->letGo(); });
    server.services().add(kHeldService,
                          ServiceHandler([held](const std::string&) {
                              std::unique_lock lock(held->mutex);
                              ++held->inHand;
                              held->changed.notify_all();
                              held->changed.wait(lock, [&] { return held->open; });
                              ServiceOutcome outcome;
                              outcome.status = 204;
                              return outcome;
                          }),
                          kBodyCap);
    const std::string body(kBodyCap, 'b');
    const std::string request = rawServiceRequest(kHeldService, body);
    const size_t headLength = request.find("\r\n\r\n") + 4;
    const std::string head = request.substr(0, headLength);
    // Two strangers' bodies, each at the cap, read whole and held by the workers. Both heads are
    // given room before either body comes: a body with a worker counts with what answering it may
    // make of it, which leaves no room for a second one asked for after it.
    std::vector<int> strangers;
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
        strangers.push_back(connectLoopback(server.port(), address));
        ASSERT_GE(strangers.back(), 0);
        ASSERT_EQ(::send(strangers.back(), head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    }
    ASSERT_TRUE(eventually([&] { return server.network().bufferedBytes() >= 2 * request.size(); }))
        << "the bodies were not given room: " << server.network().bufferedBytes();
    for (const int stranger : strangers)
        ASSERT_EQ(::send(stranger, request.data() + headLength, body.size(), MSG_NOSIGNAL), static_cast<ssize_t>(body.size()));
    {
        std::unique_lock lock(held->mutex);
        ASSERT_TRUE(held->changed.wait_for(lock, kAnswerBound, [&] { return held->inHand == 2; }));
    }
    // Each counts with what answering it may make of it (as of the network thread's next turn).
    EXPECT_TRUE(eventually([&] { return server.network().bufferedBytes() >= 2 * (request.size() + decodingBytes(request.size())); }))
        << "bodies with the workers, or what they grow into, left the budget: " << server.network().bufferedBytes();
    // A third finds no room for its body, and the owner is served.
    const int third = connectLoopback(server.port(), "127.0.0.4");
    ASSERT_GE(third, 0);
    ASSERT_EQ(::send(third, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(receive(third).bytes.rfind("HTTP/1.1 503", 0), 0u) << "a body let in past the budget";
    ::close(third);
    HttpClient owner("127.0.0.1");
    EXPECT_EQ(owner.post(server.serviceUrl(kServiceMarketClock), "").status, 200) << "the owner was refused";
    // A stranger that leaves: its body is still with a worker, and still counted.
    linger hard{1, 0};
    setsockopt(strangers[0], SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(strangers[0]);
    EXPECT_GE(server.network().bufferedBytes(), 2 * request.size());

    held->letGo();
    EXPECT_EQ(receive(strangers[1]).bytes.rfind("HTTP/1.1 204", 0), 0u);
    ::close(strangers[1]);
    ASSERT_TRUE(eventually([&] { return server.network().bufferedBytes() == 0; })) << server.network().bufferedBytes();
    EXPECT_EQ(statusOf({"POST", "/?protoID=" + std::to_string(kHeldService)}, body), 204) << "the budget came back";
}

}  // namespace
}  // namespace zt::server::test
