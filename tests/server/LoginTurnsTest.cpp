// Whom password hashing keeps waiting while a client floods the slow workers from many connections:
// a member looping its own keyed logins holds up nobody but itself; made-up names each take a turn
// as an account's name does, so how long a login waits tells no names apart; and the forms (sign-up,
// QQ) do not queue behind the logins. A flood from other addresses of the owner's network, however
// many names, QQ numbers or accounts it brings, holds up the owner's address by one turn per flooding
// address; a flood from other networks by one turn per flooding wide prefix (a /16) however many
// networks and addresses it holds there (one member's own keyed logins by one turn in all). Waits
// are counted in the turns the workers give, never in the answers that happen to arrive meanwhile.

#include "HeldFlood.h"
#include "ServerTestSupport.h"

#include "GlobalMessage.pb.h"
#include "services/AccountServices.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace zt::server::test {
namespace {

using json = nlohmann::json;

const json kTurnAccounts = json::parse(R"({
  "users": [{"user": "13800138000", "password": "abc123", "nick": "", "headId": 3},
            {"user": "13900139000", "password": "pw1", "nick": "乙", "headId": 5}],
  "qq": [{"openId": "OPEN1", "number": "10001", "password": "qqpw", "nick": "QQ友", "headId": 7}]})");

constexpr const char* kFlooder = "13800138000";
constexpr const char* kMember = "13900139000";
constexpr int kFloodConnections = 16;

ServerOptions turnOptions() {
    ServerOptions options = inProcessOptions();
    options.passwordHashIterations = 1000;  // the workers' turns are counted, not the time a hash takes
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    auto folder = std::filesystem::path(root ? root : "/tmp") / "login-turns";
    std::filesystem::create_directories(folder);
    options.accountsFile = folder / "accounts.json";
    std::ofstream(options.accountsFile) << kTurnAccounts.dump();
    return options;
}

std::string loginBody(const std::string& user, const std::string& password, const std::string& key = {}) {
    json parameters{{"a", UserStore::loginDigest(user, password)}, {"t", 2}, {"u", user}};
    if (!key.empty()) parameters["deviceKey"] = key;
    zt_pb::MessageCommon request;
    request.set_msgdata(parameters.dump());
    return request.SerializeAsString();
}

constexpr const char* kOwnerAddress = "127.0.0.1";

// The owner's request, sent by `client` from the owner's address; whether it was answered as it should be.
struct OwnerRequest {
    const char* what;
    std::function<bool(QuoteServer&, HttpClient&)> send;
};
// What the flood's connections send: `body(connection, i)` to `url`; what of theirs the workers'
// turns count as the flood's (none: every request from another address than the owner's).
struct FloodOf {
    std::string url;
    std::function<std::string(int, int)> body;
    HeldFlood::IsFlood isFlood{};
};

// Where a flood comes from: one connection from each address (at least kFloodConnections in all),
// and the flood requests the owner's may follow at most.
struct FloodingFrom {
    const char* what;
    std::vector<std::string> addresses;
    size_t turns;
};

// Rounds of the flood's turns that weigh what the owner's request before took beyond a turn.
constexpr size_t kOwedRounds = 3;

// For each of `from`: a fresh server whose slow workers hold the flood's requests, a flood of
// `floodOf(server)` from those addresses, and the owner's requests one after another. The flood's
// requests the workers took before each of the owner's, for each of `from` in turn.
std::vector<std::vector<size_t>> floodTurnsBefore(const std::function<FloodOf(QuoteServer&)>& floodOf,
                                                  const std::vector<OwnerRequest>& owner, const std::vector<FloodingFrom>& from) {
    std::vector<std::vector<size_t>> turns;
    for (const auto& each : from) {
        SCOPED_TRACE(each.what);
        QuoteServer server(turnOptions());
        HeldFlood::IsFlood isFlood = [](const HttpRequest& request) { return request.peer != kOwnerAddress; };
        HeldFlood flood(server, {kServiceLogin}, {"/qq/authorize", "/zentar/Account/regmobilewhite", "/zentar/Account/resetmobilewhite"},
                        [&isFlood](const HttpRequest& request) { return isFlood(request); });
        server.start();
        const FloodOf what = floodOf(server);
        if (what.isFlood) isFlood = what.isFlood;  // before the first request
        flood.start(what.url, std::max(kFloodConnections, static_cast<int>(each.addresses.size())), each.addresses, what.body);
        HttpClient client(kOwnerAddress);
        turns.emplace_back();
        for (const auto& request : owner) {
            bool answered = false;
            // What the owner's request before took beyond a turn (a login may, on a busy machine) it
            // owes: the flood takes a few rounds of its turns first, so that the count is of the
            // turns the flood's clients get, not of what the owner owed.
            const size_t turnsFirst = &request == &owner.front() ? 0 : kOwedRounds * std::max<size_t>(1, each.turns);
            const auto floodTurns = flood.floodTurnsBefore([&] { answered = request.send(server, client); }, turnsFirst);
            EXPECT_TRUE(answered) << request.what;
            EXPECT_TRUE(floodTurns) << request.what;
            turns.back().push_back(floodTurns.value_or(SIZE_MAX));
        }
    }
    return turns;
}

// Each of the owner's requests waits for the turns `from` allows at most, however many connections,
// names, numbers or accounts the flood holds.
void expectTurnsAtMost(const std::function<FloodOf(QuoteServer&)>& floodOf, const std::vector<OwnerRequest>& owner,
                       const std::vector<FloodingFrom>& from) {
    const auto turns = floodTurnsBefore(floodOf, owner, from);
    for (size_t f = 0; f < from.size(); ++f)
        for (size_t r = 0; r < owner.size(); ++r)
            EXPECT_LE(turns[f][r], from[f].turns) << from[f].what << ": " << owner[r].what << ": flood requests taken ahead of it";
}

// From one address and from four of the owner's own network: one turn per flooding address.
void expectOneTurnPerFloodingAddress(const std::function<FloodOf(QuoteServer&)>& floodOf, const std::vector<OwnerRequest>& owner) {
    expectTurnsAtMost(floodOf, owner,
                      {{"1 flooding address", {"127.0.0.2"}, 1},
                       {"4 flooding addresses", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, 4}});
}

// From other networks: one turn per flooding wide prefix, however many networks and addresses it holds.
const FloodingFrom kOneWidePrefix = {"250 networks of one wide prefix", strangerAddresses(250, 1), 1};
const std::vector<FloodingFrom> kOtherNetworks = {kOneWidePrefix,
                                                  {"250 addresses of 5 networks of one wide prefix", strangerAddresses(250, 50), 1},
                                                  {"250 networks across 5 wide prefixes", strangerNetworks(250, 5), 5}};

json loginOf(QuoteServer& server, HttpClient& client, const std::string& body) {
    return replyJson(client.post(server.serviceUrl(kServiceLogin), body));
}

bool pageSays(QuoteServer& server, HttpClient& client, const std::string& path, const std::string& body, const char* text) {
    return client.post(server.baseUrl() + path, body).body.find(text) != std::string::npos;
}

std::string madeUpName(int connection, int i) { return "1760" + std::to_string(1000000 + connection * 10000 + i); }

// Logins of made-up names, and QQ sign-ins of made-up numbers, a new one each time.
FloodOf madeUpNames(QuoteServer& server) {
    return FloodOf{server.serviceUrl(kServiceLogin), [](int c, int i) { return loginBody(madeUpName(c, i), "guess"); }};
}
FloodOf madeUpQQNumbers(QuoteServer& server) {
    return FloodOf{server.baseUrl() + "/qq/authorize",
                   [](int c, int i) { return "appid=100&number=" + std::to_string(20000000 + c * 10000 + i) + "&password=guess"; }};
}

// The owner's requests of the slow workers, from the owner's address.
const OwnerRequest kOwnersLogin = {"the owner's login without a key", [](QuoteServer& server, HttpClient& client) {
                                       return loginOf(server, client, loginBody(kMember, "pw1"))["result"] == 0;
                                   }};
const OwnerRequest kOwnersKeyedLogin = {"the owner's keyed login", [](QuoteServer& server, HttpClient& client) {
                                            const std::string key =
                                                server.users().issueLogin(server.users().findByName(kMember)->id, std::nullopt)->deviceKey;
                                            return loginOf(server, client, loginBody(kMember, "pw1", key))["result"] == 0;
                                        }};
const OwnerRequest kOwnersSignUp = {"a sign-up", [](QuoteServer& server, HttpClient& client) {
                                        return pageSays(server, client, "/zentar/Account/regmobilewhite", "mobile=13700137001&password=abc123",
                                                        "注册成功");
                                    }};
const OwnerRequest kOwnersResetCode = {"a reset code", [](QuoteServer& server, HttpClient& client) {
                                           return pageSays(server, client, "/zentar/Account/resetmobilewhite",
                                                           std::string("step=code&mobile=") + kMember, "验证码已发送至");
                                       }};
const OwnerRequest kOwnersQQSignIn = {"a QQ sign-in", [](QuoteServer& server, HttpClient& client) {
                                          return pageSays(server, client, "/qq/authorize", "appid=100&number=10001&password=qqpw", "授权成功");
                                      }};

// ---- Floods from other addresses ---------------------------------------------------------------

TEST(LoginTurnsByClientTest, MadeUpNamesFromOtherAddressesHoldUpTheOwnersLoginByATurnPerAddress) {
    expectOneTurnPerFloodingAddress(
        madeUpNames,
        {kOwnersLogin,
         {"a wrong login of the owner's name",
          [](QuoteServer& server, HttpClient& client) { return loginOf(server, client, loginBody(kMember, "wrong"))["result"] == 1; }}});
}

TEST(LoginTurnsByClientTest, MadeUpNamesFromManyNetworksHoldUpTheOwnersLoginByATurnPerWidePrefix) {
    expectTurnsAtMost(madeUpNames, {kOwnersLogin}, kOtherNetworks);
}

TEST(LoginTurnsByClientTest, MadeUpQQNumbersFromManyNetworksHoldUpTheOwnersFormsByATurnPerWidePrefix) {
    expectTurnsAtMost(madeUpQQNumbers, {kOwnersResetCode, kOwnersSignUp}, {kOneWidePrefix});
}

// One member's own keyed logins from 250 networks, of one wide prefix or of five, take that
// account's one turn: the owner's keyed login waits for one of them at most.
TEST(LoginTurnsByClientTest, OneMembersKeyedLoginsFromManyNetworksHoldUpTheOwnersKeyedLoginByOneTurn) {
    expectTurnsAtMost(
        [](QuoteServer& server) {
            const std::string name = "13500001000";
            server.users().addMember(name, "flood1");
            const auto issued = server.users().issueLogin(server.users().findByName(name)->id, std::nullopt);
            const std::string body = loginBody(name, "flood1", issued->deviceKey);
            return FloodOf{server.serviceUrl(kServiceLogin), [body](int, int) { return body; }};
        },
        {kOwnersKeyedLogin},
        {kOneWidePrefix, {"250 networks across 5 wide prefixes", strangerNetworks(250, 5), 1}});
}

TEST(LoginTurnsByClientTest, MadeUpQQNumbersFromOtherAddressesHoldUpTheOwnersFormsByATurnPerAddress) {
    expectOneTurnPerFloodingAddress(madeUpQQNumbers, {kOwnersSignUp, kOwnersResetCode, kOwnersQQSignIn});
}

// `accounts` members, each looping its own logins with its own device key on a connection of its own.
std::function<FloodOf(QuoteServer&)> manyAccountsKeyedLogins(int accounts) {
    return [accounts](QuoteServer& server) {
        std::vector<std::string> bodies;
        for (int c = 0; c < accounts; ++c) {
            const std::string name = "135" + std::to_string(10000000 + c);
            server.users().addMember(name, "flood1");
            const auto issued = server.users().issueLogin(server.users().findByName(name)->id, std::nullopt);
            bodies.push_back(loginBody(name, "flood1", issued->deviceKey));
        }
        return FloodOf{server.serviceUrl(kServiceLogin), [bodies](int c, int) { return bodies[static_cast<size_t>(c) % bodies.size()]; }};
    };
}

// Many members, each looping its own logins with its own device key: the keyed lane is theirs and
// the owner's alike, and the owner's address takes its turn there.
TEST(LoginTurnsByClientTest, ManyAccountsKeyedLoginsFromOtherAddressesHoldUpTheOwnersKeyedLoginByATurnPerAddress) {
    expectOneTurnPerFloodingAddress(manyAccountsKeyedLogins(kFloodConnections), {kOwnersKeyedLogin});
}

// 250 members from 250 networks of one wide prefix, each its own: one turn for them all.
TEST(LoginTurnsByClientTest, ManyAccountsKeyedLoginsFromManyNetworksHoldUpTheOwnersKeyedLoginByATurnPerWidePrefix) {
    expectTurnsAtMost(manyAccountsKeyedLogins(250), {kOwnersKeyedLogin}, {kOneWidePrefix, kOtherNetworks.back()});
}

// ---- A flood from the owner's own address -------------------------------------------------------

// A member who keeps its device key loops its own logins on many connections from the owner's
// address. The logins of every other member there, with a key or without, and the forms take their
// turns as if it were not there: one of its logins at most goes first.
TEST(LoginTurnsTest, AMembersKeyedLoginFloodHoldsUpOnlyThatMember) {
    expectTurnsAtMost(
        [](QuoteServer& server) {
            const std::string key = server.users().issueLogin(server.users().findByName(kFlooder)->id, std::nullopt)->deviceKey;
            const std::string body = loginBody(kFlooder, "abc123", key);
            return FloodOf{server.serviceUrl(kServiceLogin), [body](int, int) { return body; },
                           [body](const HttpRequest& request) { return request.body == body; }};
        },
        {kOwnersKeyedLogin, kOwnersLogin, kOwnersSignUp, kOwnersQQSignIn},
        {{"the owner's address", {kOwnerAddress}, 1}});
}

// Logins of made-up names from the owner's address, a new name each time, on many connections. A
// wrong login of an account's name waits as many turns as one of a name that is none (else the wait
// would tell which names are accounts), and the forms are not queued behind the logins.
TEST(LoginTurnsTest, MadeUpNamesTakeTurnsLikeAccountsAndTheFormsDoNotWaitForThem) {
    const auto turns = floodTurnsBefore(
        [](QuoteServer& server) {
            return FloodOf{server.serviceUrl(kServiceLogin), [](int c, int i) { return loginBody(madeUpName(c, i), "guess"); },
                           [](const HttpRequest& request) { return request.body.find(R"("u":"1760)") != std::string::npos; }};
        },
        {{"a wrong login of an account's name",
          [](QuoteServer& server, HttpClient& client) { return loginOf(server, client, loginBody(kMember, "wrong"))["result"] == 1; }},
         {"a wrong login of a name that is none",
          [](QuoteServer& server, HttpClient& client) { return loginOf(server, client, loginBody("13900139001", "wrong"))["result"] == 1; }},
         kOwnersSignUp,
         kOwnersQQSignIn,
         {"a QQ number that is none",
          [](QuoteServer& server, HttpClient& client) {
              return pageSays(server, client, "/qq/authorize", "appid=100&number=20002&password=qqpw", "QQ号码或密码错误");
          }}},
        {{"the owner's address", {kOwnerAddress}, 0}});
    ASSERT_EQ(turns.size(), 1u);
    ASSERT_EQ(turns[0].size(), 5u);
    EXPECT_EQ(turns[0][0], turns[0][1]) << "an account's wrong login waited " << turns[0][0] << " turns, an unknown name's " << turns[0][1];
    for (size_t form = 2; form < 5; ++form) EXPECT_LE(turns[0][form], 1u) << "form " << form << ": flood logins taken ahead of it";
}

}  // namespace
}  // namespace zt::server::test
