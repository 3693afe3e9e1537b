// Whom password hashing keeps waiting while a client floods the slow workers from many connections:
// a member looping its own keyed logins holds up nobody but itself; made-up names each take a turn
// as an account's name does, so how long a login waits tells no names apart; and the forms (sign-up,
// QQ) do not queue behind the logins. Waits are counted in flood answers, not in seconds. A flood
// from other addresses, however many names, QQ numbers or accounts it brings, holds up the owner's
// address by one turn per flooding address, and a flood from other networks by one turn per
// flooding network however many addresses it holds there (one member's own keyed logins by one
// turn in all): counted in the turns the workers give.

#include "HeldFlood.h"
#include "ServerTestSupport.h"

#include "GlobalMessage.pb.h"
#include "services/AccountServices.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace zt::server::test {
namespace {

using json = nlohmann::json;

const json kAccounts = json::parse(R"({
  "users": [{"user": "13800138000", "password": "abc123", "nick": "", "headId": 3},
            {"user": "13900139000", "password": "pw1", "nick": "乙", "headId": 5}],
  "qq": [{"openId": "OPEN1", "number": "10001", "password": "qqpw", "nick": "QQ友", "headId": 7}]})");

constexpr const char* kFlooder = "13800138000";
constexpr const char* kMember = "13900139000";
constexpr int kFloodConnections = 16;
constexpr int kFloodRequestsEach = 40;
// Flood answers a request may see while it waits: the logins in hand on both workers, one more turn
// of the flood, and what finishes on the other worker meanwhile.
constexpr int kFairWait = 8;

ServerOptions turnOptions() {
    ServerOptions options = inProcessOptions();
    options.passwordHashIterations = 20000;  // a hash that takes long enough for queues to form
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    auto folder = std::filesystem::path(root ? root : "/tmp") / "login-turns";
    std::filesystem::create_directories(folder);
    options.accountsFile = folder / "accounts.json";
    std::ofstream(options.accountsFile) << kAccounts.dump();
    return options;
}

std::string loginBody(const std::string& user, const std::string& password, const std::string& key = {}) {
    json parameters{{"a", UserStore::loginDigest(user, password)}, {"t", 2}, {"u", user}};
    if (!key.empty()) parameters["deviceKey"] = key;
    zt_pb::MessageCommon request;
    request.set_msgdata(parameters.dump());
    return request.SerializeAsString();
}

json replyOf(const HttpResult& result) {
    zt_pb::MessageCommon reply;
    if (!reply.ParseFromString(result.body)) return json();
    return json::parse(reply.msgdata(), nullptr, false);
}

// `connections` clients, each posting the body `body(connection, i)` to `url` until stopped.
class Flood {
public:
    Flood(std::string url, std::function<std::string(int, int)> body) {
        for (int c = 0; c < kFloodConnections; ++c) {
            threads_.emplace_back([this, c, url, body] {
                HttpClient client;
                for (int i = 0; i < kFloodRequestsEach; ++i) {
                    if (!stopped_) client.post(url, body(c, i));
                    ++answered_;  // counted when skipped too, so that a wait for the flood always ends
                }
            });
        }
    }
    ~Flood() {
        stopped_ = true;
        for (auto& thread : threads_) thread.join();
    }
    // The flood answers that came while `act` ran, once every connection has a request queued or in hand.
    int answeredDuring(const std::function<void()>& act) {
        const int settled = std::min(answered_ + kFloodConnections, kFloodConnections * kFloodRequestsEach);
        while (answered_ < settled) std::this_thread::yield();
        const int before = answered_;
        act();
        return answered_ - before;
    }

private:
    std::atomic<bool> stopped_{false};
    std::atomic<int> answered_{0};
    std::vector<std::thread> threads_;
};

class LoginTurnsTest : public ServerTest {
protected:
    LoginTurnsTest() : ServerTest(turnOptions()) {}

    json login(const std::string& user, const std::string& password, const std::string& key = {}) {
        return replyOf(client.post(server.serviceUrl(kServiceLogin), loginBody(user, password, key)));
    }
    std::string form(const std::string& path, const std::string& body) { return client.post(server.baseUrl() + path, body).body; }
};

// A member who keeps its device key loops its own logins on many connections. The logins of every
// other member, with a key or without, and the forms take their turns as if it were not there.
TEST_F(LoginTurnsTest, AMembersKeyedLoginFloodHoldsUpOnlyThatMember) {
    const std::string flooderKey = login(kFlooder, "abc123")["deviceKey"];
    const std::string memberKey = login(kMember, "pw1")["deviceKey"];
    ASSERT_FALSE(flooderKey.empty());
    ASSERT_FALSE(memberKey.empty());
    Flood flood(server.serviceUrl(kServiceLogin), [&](int, int) { return loginBody(kFlooder, "abc123", flooderKey); });
    int signUps = 0;
    struct Case {
        const char* what;
        std::function<bool()> act;  // whether the request was answered as it should be
    } cases[] = {
        {"another member's keyed login", [&] { return login(kMember, "pw1", memberKey)["result"] == 0; }},
        {"another member's login without a key", [&] { return login(kMember, "pw1")["result"] == 0; }},
        {"a sign-up",
         [&] {
             const std::string mobile = "1370013700" + std::to_string(signUps++);
             return form("/zentar/Account/regmobilewhite", "mobile=" + mobile + "&password=abc123").find("注册成功") != std::string::npos;
         }},
        {"a QQ sign-in", [&] { return form("/qq/authorize", "appid=100&number=10001&password=qqpw").find("授权成功") != std::string::npos; }},
    };
    for (const auto& each : cases) {
        bool answered = false;
        const int waited = flood.answeredDuring([&] { answered = each.act(); });
        EXPECT_TRUE(answered) << each.what;
        EXPECT_LE(waited, kFairWait) << each.what << ": flood logins answered while it waited";
    }
}

// Logins of made-up names, a new one each time, on many connections. A wrong login of an account's
// name waits as long as one of a name that is none (else the wait would tell which names are
// accounts), and the forms are not queued behind the logins.
TEST_F(LoginTurnsTest, MadeUpNamesTakeTurnsLikeAccountsAndTheFormsDoNotWaitForThem) {
    Flood flood(server.serviceUrl(kServiceLogin), [](int connection, int i) {
        return loginBody("1760" + std::to_string(1000000 + connection * 1000 + i), "guess");
    });
    // A few rounds each, alternating, so that both see the flood alike; the medians are compared.
    std::vector<int> account, unknown;
    for (int round = 0; round < 3; ++round) {
        account.push_back(flood.answeredDuring([&] { EXPECT_EQ(login(kMember, "wrong" + std::to_string(round))["result"], 1); }));
        unknown.push_back(flood.answeredDuring([&] { EXPECT_EQ(login("1390013900" + std::to_string(round), "wrong")["result"], 1); }));
    }
    std::sort(account.begin(), account.end());
    std::sort(unknown.begin(), unknown.end());
    EXPECT_LE(unknown[1], 2 * account[1] + 4) << "an unknown name's login waited " << unknown[1] << " flood answers, an account's " << account[1];
    EXPECT_LE(account[1], 2 * unknown[1] + 4) << "an account's login waited " << account[1] << " flood answers, an unknown name's " << unknown[1];

    struct Case {
        const char* what;
        std::string path;
        std::string body;
        const char* answer;
    } cases[] = {
        {"a sign-up", "/zentar/Account/regmobilewhite", "mobile=13700137001&password=abc123", "注册成功"},
        {"a QQ sign-in", "/qq/authorize", "appid=100&number=10001&password=qqpw", "授权成功"},
        {"a QQ number that is none", "/qq/authorize", "appid=100&number=20002&password=qqpw", "QQ号码或密码错误"},
    };
    for (const auto& each : cases) {
        std::string page;
        const int waited = flood.answeredDuring([&] { page = form(each.path, each.body); });
        EXPECT_NE(page.find(each.answer), std::string::npos) << each.what;
        EXPECT_LE(waited, kFairWait) << each.what << ": flood logins answered while it waited";
    }
}

// ---- Floods from other addresses ---------------------------------------------------------------

constexpr const char* kOwnerAddress = "127.0.0.1";

// The owner's request, sent by `client` from the owner's address; whether it was answered as it should be.
struct OwnerRequest {
    const char* what;
    std::function<bool(QuoteServer&, HttpClient&)> send;
};
// What the flood's connections send: `body(connection, i)` to `url`.
struct FloodOf {
    std::string url;
    std::function<std::string(int, int)> body;
};

// Where a flood comes from: one connection from each address (at least kFloodConnections in all),
// and the flood requests the owner's may follow at most.
struct FloodingFrom {
    const char* what;
    std::vector<std::string> addresses;
    size_t turns;
};

// For each of `from`: a fresh server whose slow workers hold the requests from addresses other than
// the owner's, a flood of `floodOf(server)` from those addresses, and the owner's requests one after
// another. Each waits for the turns `from` allows at most, however many connections, names, numbers
// or accounts the flood holds.
void expectTurnsAtMost(const std::function<FloodOf(QuoteServer&)>& floodOf, const std::vector<OwnerRequest>& owner,
                       const std::vector<FloodingFrom>& from) {
    for (const auto& each : from) {
        SCOPED_TRACE(each.what);
        ServerOptions options = turnOptions();
        options.passwordHashIterations = 1000;  // the workers' turns are counted, not the time a hash takes
        QuoteServer server(options);
        HeldFlood flood(server, {kServiceLogin}, {"/qq/authorize", "/zentar/Account/regmobilewhite", "/zentar/Account/resetmobilewhite"},
                        [](const HttpRequest& request) { return request.peer != kOwnerAddress; });
        server.start();
        const FloodOf what = floodOf(server);
        flood.start(what.url, std::max(kFloodConnections, static_cast<int>(each.addresses.size())), each.addresses, what.body);
        HttpClient client(kOwnerAddress);
        for (const auto& request : owner) {
            bool answered = false;
            const auto floodTurns = flood.floodTurnsBefore([&] { answered = request.send(server, client); });
            EXPECT_TRUE(answered) << request.what;
            ASSERT_TRUE(floodTurns) << request.what;
            EXPECT_LE(*floodTurns, each.turns) << request.what << ": flood requests taken ahead of it";
        }
    }
}

// From one address and from four of the owner's own network: one turn per flooding address.
void expectOneTurnPerFloodingAddress(const std::function<FloodOf(QuoteServer&)>& floodOf, const std::vector<OwnerRequest>& owner) {
    expectTurnsAtMost(floodOf, owner,
                      {{"1 flooding address", {"127.0.0.2"}, 1},
                       {"4 flooding addresses", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, 4}});
}

// From addresses of other networks: one turn per flooding network.
const std::vector<FloodingFrom> kOtherNetworks = {{"10 addresses of 2 networks", strangerAddresses(10, 5), 2},
                                                  {"50 addresses of 5 networks", strangerAddresses(50, 10), 5},
                                                  {"250 addresses of 5 networks", strangerAddresses(250, 50), 5}};

json loginOf(QuoteServer& server, HttpClient& client, const std::string& body) {
    return replyOf(client.post(server.serviceUrl(kServiceLogin), body));
}

bool pageSays(QuoteServer& server, HttpClient& client, const std::string& path, const std::string& body, const char* text) {
    return client.post(server.baseUrl() + path, body).body.find(text) != std::string::npos;
}

std::string madeUpName(int connection, int i) { return "1760" + std::to_string(1000000 + connection * 10000 + i); }

TEST(LoginTurnsByClientTest, MadeUpNamesFromOtherAddressesHoldUpTheOwnersLoginByATurnPerAddress) {
    expectOneTurnPerFloodingAddress(
        [](QuoteServer& server) {
            return FloodOf{server.serviceUrl(kServiceLogin), [](int c, int i) { return loginBody(madeUpName(c, i), "guess"); }};
        },
        {{"the owner's login without a key",
          [](QuoteServer& server, HttpClient& client) { return loginOf(server, client, loginBody(kMember, "pw1"))["result"] == 0; }},
         {"a wrong login of the owner's name",
          [](QuoteServer& server, HttpClient& client) { return loginOf(server, client, loginBody(kMember, "wrong"))["result"] == 1; }}});
}

TEST(LoginTurnsByClientTest, MadeUpNamesFromManyNetworksHoldUpTheOwnersLoginByATurnPerNetwork) {
    expectTurnsAtMost(
        [](QuoteServer& server) {
            return FloodOf{server.serviceUrl(kServiceLogin), [](int c, int i) { return loginBody(madeUpName(c, i), "guess"); }};
        },
        {{"the owner's login without a key",
          [](QuoteServer& server, HttpClient& client) { return loginOf(server, client, loginBody(kMember, "pw1"))["result"] == 0; }}},
        kOtherNetworks);
}

TEST(LoginTurnsByClientTest, MadeUpQQNumbersFromManyNetworksHoldUpTheOwnersFormsByATurnPerNetwork) {
    expectTurnsAtMost(
        [](QuoteServer& server) {
            return FloodOf{server.baseUrl() + "/qq/authorize",
                           [](int c, int i) { return "appid=100&number=" + std::to_string(20000000 + c * 10000 + i) + "&password=guess"; }};
        },
        {{"a reset code",
          [](QuoteServer& server, HttpClient& client) {
              return pageSays(server, client, "/zentar/Account/resetmobilewhite", std::string("step=code&mobile=") + kMember, "验证码已发送至");
          }},
         {"a sign-up",
          [](QuoteServer& server, HttpClient& client) {
              return pageSays(server, client, "/zentar/Account/regmobilewhite", "mobile=13700137001&password=abc123", "注册成功");
          }}},
        {kOtherNetworks.back()});
}

// One member's own keyed logins from 250 addresses of five networks take that account's one turn:
// the owner's keyed login waits for one of them at most.
TEST(LoginTurnsByClientTest, OneMembersKeyedLoginsFromManyNetworksHoldUpTheOwnersKeyedLoginByOneTurn) {
    expectTurnsAtMost(
        [](QuoteServer& server) {
            const std::string name = "13500001000";
            server.users().addMember(name, "flood1");
            const auto issued = server.users().issueLogin(server.users().findByName(name)->id, std::nullopt);
            const std::string body = loginBody(name, "flood1", issued->deviceKey);
            return FloodOf{server.serviceUrl(kServiceLogin), [body](int, int) { return body; }};
        },
        {{"the owner's keyed login", [](QuoteServer& server, HttpClient& client) {
              const std::string key = server.users().issueLogin(server.users().findByName(kMember)->id, std::nullopt)->deviceKey;
              return loginOf(server, client, loginBody(kMember, "pw1", key))["result"] == 0;
          }}},
        {{"250 addresses of 5 networks", strangerAddresses(250, 50), 1}});
}

TEST(LoginTurnsByClientTest, MadeUpQQNumbersFromOtherAddressesHoldUpTheOwnersFormsByATurnPerAddress) {
    expectOneTurnPerFloodingAddress(
        [](QuoteServer& server) {
            return FloodOf{server.baseUrl() + "/qq/authorize",
                           [](int c, int i) { return "appid=100&number=" + std::to_string(20000000 + c * 10000 + i) + "&password=guess"; }};
        },
        {{"a sign-up",
          [](QuoteServer& server, HttpClient& client) {
              return pageSays(server, client, "/zentar/Account/regmobilewhite", "mobile=13700137001&password=abc123", "注册成功");
          }},
         {"a reset code",
          [](QuoteServer& server, HttpClient& client) {
              return pageSays(server, client, "/zentar/Account/resetmobilewhite", std::string("step=code&mobile=") + kMember, "验证码已发送至");
          }},
         {"a QQ sign-in", [](QuoteServer& server, HttpClient& client) {
              return pageSays(server, client, "/qq/authorize", "appid=100&number=10001&password=qqpw", "授权成功");
          }}});
}

// Many members, each looping its own logins with its own device key: the keyed lane is theirs and
// the owner's alike, and the owner's address takes its turn there.
TEST(LoginTurnsByClientTest, ManyAccountsKeyedLoginsFromOtherAddressesHoldUpTheOwnersKeyedLoginByATurnPerAddress) {
    expectOneTurnPerFloodingAddress(
        [](QuoteServer& server) {
            std::vector<std::string> bodies;
            for (int c = 0; c < kFloodConnections; ++c) {
                const std::string name = "1350000" + std::to_string(1000 + c);
                server.users().addMember(name, "flood1");
                const auto issued = server.users().issueLogin(server.users().findByName(name)->id, std::nullopt);
                bodies.push_back(loginBody(name, "flood1", issued->deviceKey));
            }
            return FloodOf{server.serviceUrl(kServiceLogin), [bodies](int c, int) { return bodies[static_cast<size_t>(c)]; }};
        },
        {{"the owner's keyed login", [](QuoteServer& server, HttpClient& client) {
              const std::string key = server.users().issueLogin(server.users().findByName(kMember)->id, std::nullopt)->deviceKey;
              return loginOf(server, client, loginBody(kMember, "pw1", key))["result"] == 0;
          }}});
}

}  // namespace
}  // namespace zt::server::test
