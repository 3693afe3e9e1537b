// What keeps the accounts trustworthy: tokens that expire and that a password change or reset
// retires, a store that holds no secret in the clear and that only its owner can read, logins that
// slow down after repeated failures (but never the owner's device), reset codes that cannot be
// guessed, sign-ups that are limited, hashing that takes turns, and a journal without secrets.

#include "HeldFlood.h"
#include "ServerTestSupport.h"

#include "GlobalMessage.pb.h"
#include "SecretMask.h"
#include "net/SocketServer.h"
#include "services/AccountPages.h"
#include "services/AccountServices.h"
#include "services/ServiceCatalogue.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace zt::server::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

const json kTrustAccounts = json::parse(R"({
  "users": [{"user": "13800138000", "password": "abc123", "nick": "", "headId": 3},
            {"user": "13900139000", "password": "pw1", "nick": "乙", "headId": 5}],
  "qq": [{"openId": "OPEN1", "nick": "QQ友", "headId": 7}]})");

ServerOptions trustOptions(const std::filesystem::path& state = {}) {
    ServerOptions options;
    options.port = 0;
    options.frozenAt = mondayMorning();
    options.passwordHashIterations = 1000;
    options.stateDir = state;
    options.tokenLifetime = std::chrono::hours(24 * 30);
    auto file = freshFolder(std::filesystem::path("account-trust") / "accounts") / "accounts.json";
    std::ofstream(file) << kTrustAccounts.dump();
    options.accountsFile = file;
    return options;
}

class AccountTrustTest : public ServerTest {
protected:
    explicit AccountTrustTest(ServerOptions options = trustOptions()) : ServerTest(std::move(options)) {}

    json callJson(int32_t service, const json& parameters, const std::vector<std::string>& headers = {}) {
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        HttpResult result = client.post(server.serviceUrl(service), request.SerializeAsString(), headers);
        zt_pb::MessageCommon reply;
        EXPECT_TRUE(reply.ParseFromString(result.body)) << service;
        return json::parse(reply.msgdata(), nullptr, false);
    }
    json login(const std::string& user, const std::string& password, const std::string& deviceKey = {}) {
        json parameters{{"a", UserStore::loginDigest(user, password)}, {"t", 2}, {"u", user}};
        if (!deviceKey.empty()) parameters["deviceKey"] = deviceKey;
        return callJson(kServiceLogin, parameters);
    }
    std::string token(const std::string& user, const std::string& password) {
        json reply = login(user, password);
        EXPECT_EQ(reply["result"], 0) << reply.dump();
        return reply.value("token", "");
    }
    bool valid(const std::string& token) { return callJson(kServiceMoreUserInfo, {{"token", token}})["result"] == 0; }
};

TEST_F(AccountTrustTest, TokensLiveTheirLifetimeAndPasswordChangesAndResetsRetireThem) {
    const std::string phone = "13800138000";
    std::string here = token(phone, "abc123");
    std::string other = token(phone, "abc123");
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::pair<std::string*, bool>> validAfter;
    };
    std::string renewed, early;
    Step steps[] = {
        {"two logins: both valid", [] {}, {{&here, true}, {&other, true}}},
        {"29 days on: still valid", [&] { server.clock().step(24h * 29); }, {{&here, true}, {&other, true}}},
        {"renewal retires the old token",
         [&] { renewed = callJson(kServiceRelogin, {{"n", here}})["token"]; },
         {{&here, false}, {&renewed, true}, {&other, true}}},
        {"30 days after their issue: the others expire", [&] { server.clock().step(24h + 1s); },
         {{&other, false}, {&renewed, true}}},
        {"an expired token is not renewed",
         [&] { EXPECT_EQ(callJson(kServiceRelogin, {{"n", other}})["token"], "LMVJP_CHMIE"); }, {{&other, false}}},
        {"a password change keeps only the token that made it",
         [&] {
             early = token(phone, "abc123");
             json changed = callJson(kServiceAlterPassword, {{"uid", login(phone, "abc123")["id"].dump()},
                                                             {"token", renewed},
                                                             {"passwdold", "abc123"},
                                                             {"passwdnew", "xyz"}});
             EXPECT_EQ(changed["retCode"], 0) << changed.dump();
         },
         {{&renewed, true}, {&early, false}}},
        {"a reset keeps none", [&] { server.users().setPassword(phone, "reset1"); }, {{&renewed, false}}},
    };
    for (auto& step : steps) {
        step.act();
        for (auto& [which, expected] : step.validAfter) EXPECT_EQ(valid(*which), expected) << step.what;
    }
    // Retired and expired tokens are not kept: after the lifetime only the newest login is left.
    const int64_t id = server.users().findByName(phone)->id;
    for (int i = 0; i < 5; ++i) token(phone, "reset1");
    server.clock().step(24h * 31);
    std::string last = token(phone, "reset1");
    EXPECT_EQ(server.users().tokenCount(id), 1);
    EXPECT_TRUE(valid(last));
}

TEST(AccountStoreTest, TheStoreIsTheOwnersAloneAndHoldsNoSecretInTheClear) {
    auto state = freshFolder(std::filesystem::path("account-trust") / "private-state") / "state";
    std::filesystem::create_directories(state);
    std::filesystem::permissions(state, std::filesystem::perms::all);  // as a umask of 0 would leave it
    std::string loginToken, renewedFrom, qqAccess, deviceSecret;
    {
        QuoteServer server(trustOptions(state));
        // A renewal not yet used keeps the renewed token until then.
        renewedFrom = server.users().issueToken(server.users().findByName("13800138000")->id);
        loginToken = server.users().renewToken(renewedFrom).value_or("");
        ASSERT_FALSE(loginToken.empty());
        qqAccess = server.users().issueQQAccess("OPEN1").value_or("");
        deviceSecret = server.push().registerDevice("device-1", "k", "c")->secret;
        ASSERT_EQ(server.users().renewToken(renewedFrom), loginToken);
        ASSERT_FALSE(qqAccess.empty());  // not used here: an access token serves one login
        ASSERT_TRUE(server.push().checkSecret("device-1", deviceSecret));

        auto modeOf = [](const std::filesystem::path& path) {
            struct stat status {};
            EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
            return status.st_mode & 0777;
        };
        EXPECT_EQ(modeOf(state), 0700u);
        for (const char* file : {"state.sqlite", "state.sqlite-wal", "state.sqlite-shm"})
            EXPECT_EQ(modeOf(state / file), 0600u) << file;

        std::string bytes;
        for (const auto& entry : std::filesystem::directory_iterator(state)) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes += std::string(std::istreambuf_iterator<char>(in), {});
        }
        for (const auto& secret : {loginToken, renewedFrom, qqAccess, deviceSecret})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << "a secret in the clear in the state folder";
    }
    // After a restart the secrets still open what they opened.
    QuoteServer restarted(trustOptions(state));
    EXPECT_EQ(restarted.users().renewToken(renewedFrom), loginToken);
    EXPECT_TRUE(restarted.users().userForToken(loginToken));
    EXPECT_TRUE(restarted.users().qqUserForAccess("OPEN1", qqAccess));
    EXPECT_FALSE(restarted.users().qqUserForAccess("OPEN1", qqAccess));  // and only once
    EXPECT_TRUE(restarted.push().checkSecret("device-1", deviceSecret));
}

// A renewal whose reply is lost (dropped, refused) is asked for again: it gives the token it gave,
// to two clients at once and across a restart, until that token is first used, whatever uses it;
// and nothing once that token is retired by a password change or by the member's newer logins.
TEST(AccountStoreTest, ARenewalAskedForAgainGivesTheTokenItGaveUntilThatTokenIsUsed) {
    auto state = freshFolder(std::filesystem::path("account-trust") / "renewals") / "state";
    std::filesystem::create_directories(state);
    const std::string owner = "13800138000";
    auto server = std::make_unique<QuoteServer>(trustOptions(state));
    server->start();
    HttpClient client;
    auto callJson = [&](int32_t service, const json& parameters) {
        zt_pb::MessageCommon request, reply;
        request.set_msgdata(parameters.dump());
        HttpResult result = client.post(server->serviceUrl(service), request.SerializeAsString());
        if (result.status != 200 || !reply.ParseFromString(result.body)) return json();
        return json::parse(reply.msgdata(), nullptr, false);
    };
    auto login = [&] { return callJson(kServiceLogin, {{"a", UserStore::loginDigest(owner, "abc123")}, {"t", 2}, {"u", owner}}); };
    auto renew = [&](const std::string& token) { return callJson(kServiceRelogin, {{"n", token}}).value("token", ""); };
    auto valid = [&](const std::string& token) { return callJson(kServiceMoreUserInfo, {{"token", token}}).value("result", 1) == 0; };

    const std::string first = login()["token"];
    for (const Fault lost : {Fault{.refuse = true}, Fault{.closeWithoutAnswer = true}}) {
        server->faults().set(kServiceRelogin, lost);
        EXPECT_EQ(callJson(kServiceRelogin, {{"n", first}}), json()) << "the reply is lost";
        server->faults().clearAll();
    }
    const std::string renewed = renew(first);
    ASSERT_EQ(renewed.size(), first.size());
    ASSERT_NE(renewed, first);
    auto twice = std::async(std::launch::async, [&] {
        HttpClient other;
        zt_pb::MessageCommon request, reply;
        request.set_msgdata(json{{"n", first}}.dump());
        reply.ParseFromString(other.post(server->serviceUrl(kServiceRelogin), request.SerializeAsString()).body);
        return json::parse(reply.msgdata(), nullptr, false).value("token", "");
    });
    EXPECT_EQ(renew(first), renewed) << "asked again";
    EXPECT_EQ(twice.get(), renewed) << "asked by two clients at once";
    server.reset();
    server = std::make_unique<QuoteServer>(trustOptions(state));
    server->start();
    EXPECT_EQ(renew(first), renewed) << "after a restart";
    EXPECT_FALSE(valid(first)) << "the renewed token serves nothing but its renewal";
    EXPECT_EQ(renew(first), renewed) << "a refused use of the renewed token is no use of the new one";

    // Each way the new token may first be used retires the old one; the new one lives on.
    struct Use {
        const char* what;
        std::function<std::string(const std::string& token)> use;  // the token that stays valid
    } uses[] = {
        {"a service asks who it is", [&](const std::string& token) { return valid(token) ? token : std::string(); }},
        {"it is renewed in turn", [&](const std::string& token) { return renew(token); }},
    };
    for (const auto& each : uses) {
        const std::string old = login()["token"];
        const std::string fresh = renew(old);
        ASSERT_FALSE(fresh.empty()) << each.what;
        const std::string kept = each.use(fresh);
        ASSERT_FALSE(kept.empty()) << each.what;
        EXPECT_EQ(renew(old), "LMVJP_CHMIE") << each.what;
        EXPECT_TRUE(valid(kept)) << each.what;
    }
    EXPECT_EQ(renew(first), renewed) << "another token's renewals leave this one's";

    // Retired before its first use: the renewal gives nothing more.
    struct Retire {
        const char* what;
        std::function<void()> act;
    } retirements[] = {
        {"the member's newer logins", [&] {
             for (int i = 0; i < UserStore::kLoginTokensPerUser; ++i) login();
         }},
        {"a password change made elsewhere", [&] {
             json other = login();
             json changed = callJson(kServiceAlterPassword,
                                     {{"uid", other["id"].dump()}, {"token", other["token"]}, {"passwdold", "abc123"}, {"passwdnew", "abc123"}});
             EXPECT_EQ(changed["retCode"], 0) << changed.dump();
         }},
    };
    for (const auto& each : retirements) {
        const std::string old = login()["token"];
        const std::string fresh = renew(old);
        ASSERT_FALSE(fresh.empty()) << each.what;
        each.act();
        EXPECT_FALSE(valid(fresh)) << each.what;
        EXPECT_EQ(renew(old), "LMVJP_CHMIE") << each.what;
    }
    EXPECT_EQ(server->users().tokenCount(server->users().findByName(owner)->id), 1) << "what the change kept, and nothing renewed";
}

TEST_F(AccountTrustTest, RepeatedFailedLoginsOfAnAccountWaitAndAreRefusedMeanwhile) {
    const std::string target = "13800138000";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(login(target, "guess" + std::to_string(i))["message"], "用户名或密码错误");
    struct Case {
        const char* what;
        std::string user;
        std::string password;
        std::chrono::seconds wait;
        int result;
        const char* message;
    } cases[] = {
        {"the right password during the pause", target, "abc123", 0s, 1, "登录失败次数过多，请稍后再试"},
        {"another account is not held up", "13900139000", "pw1", 0s, 0, "登录成功"},
        {"after the pause a wrong one is checked", target, "guess", 2s, 1, "用户名或密码错误"},
        {"and the pause doubles", target, "abc123", 3s, 1, "登录失败次数过多，请稍后再试"},
        {"after it the right one gets in", target, "abc123", 1s, 0, "登录成功"},
        {"a success starts the count afresh", target, "guess", 0s, 1, "用户名或密码错误"},
    };
    for (const auto& each : cases) {
        server.clock().step(each.wait);
        json reply = login(each.user, each.password);
        EXPECT_EQ(reply["result"], each.result) << each.what;
        EXPECT_EQ(reply["message"], each.message) << each.what;
    }
}

// Sign-ups are limited per network (a /24 of 127/8 here) alone, so that one network's sign-ups
// close sign-up for no other however many addresses it has, and only forms that could make an
// account count, so junk closes sign-up for nobody.
TEST_F(AccountTrustTest, SignUpsAreLimitedPerNetworkAloneAndJunkCountsForNothing) {
    const std::string page = server.baseUrl() + "/zentar/Account/regmobilewhite";
    int next = 0;
    auto signUp = [&](HttpClient& from) {
        return from.post(page, "mobile=1370000" + std::to_string(1000 + next++) + "&password=abc123").body;
    };
    for (int i = 0; i < 40; ++i) {
        client.post(page, "mobile=12345&password=abc123");
        client.post(page, "mobile=13700009999&password=x");
    }
    EXPECT_NE(signUp(client).find("注册成功"), std::string::npos) << "junk forms closed sign-up";
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (int c = 2; c <= 7; ++c) clients.push_back(std::make_unique<HttpClient>("127." + std::to_string(c) + ".0.2"));
    int accepted = 1;
    for (int i = 0; i < 8; ++i)
        if (signUp(client).find("注册成功") != std::string::npos) ++accepted;
    EXPECT_EQ(accepted, static_cast<int>(SignUpRate::kPerNetwork)) << "one client";
    std::string refused = signUp(client);
    EXPECT_NE(refused.find("注册过于频繁"), std::string::npos);
    EXPECT_NE(refused.find("OnCallLocalFunction"), std::string::npos) << "the page still reports the failure";
    EXPECT_NE(client.get(page).body.find("注册"), std::string::npos) << "the form itself is still shown";
    // Other addresses of the owner's network are the same network.
    HttpClient sameNetwork("127.0.0.9");
    EXPECT_NE(signUp(sameNetwork).find("注册过于频繁"), std::string::npos) << "another address of the network";
    // Five more networks, 30 sign-ups in all within the window: each still gets its own, and forty
    // addresses of one of them no more.
    for (int c = 0; c < 5; ++c) {
        int fromNetwork = 0;
        for (int i = 0; i < 8; ++i) fromNetwork += signUp(*clients[c]).find("注册成功") != std::string::npos;
        EXPECT_EQ(fromNetwork, static_cast<int>(SignUpRate::kPerNetwork)) << "network 127." << c + 2 << ".0.0/24";
    }
    int fromForty = 0;
    for (int a = 0; a < 40; ++a) {
        HttpClient address("127.8.0." + std::to_string(10 + a));
        fromForty += signUp(address).find("注册成功") != std::string::npos;
    }
    EXPECT_EQ(fromForty, static_cast<int>(SignUpRate::kPerNetwork)) << "forty addresses of one network";
    // The window's end: a second before it the first client is still refused, then it signs up again.
    server.clock().step(10min - 1s);
    EXPECT_NE(signUp(client).find("注册过于频繁"), std::string::npos);
    server.clock().step(1s);
    EXPECT_NE(signUp(client).find("注册成功"), std::string::npos);
    EXPECT_NE(signUp(*clients[5]).find("注册成功"), std::string::npos);
}

// Only forms that made an account count against sign-up: forms for a taken number, however many,
// close it for nobody, nor does the form that made one sent again (its answer lost), and sign-ups
// racing for one new number make one account and count once.
TEST_F(AccountTrustTest, FormsThatMadeNoAccountDoNotCountAgainstSignUp) {
    const std::string page = server.baseUrl() + "/zentar/Account/regmobilewhite";
    struct Case {
        const char* what;
        std::string mobile;
        std::string password;
        int times;
        const char* answer;
    } cases[] = {
        {"a taken number", "13800138000", "abc123", 3 * static_cast<int>(SignUpRate::kPerNetwork), "该手机号码已注册"},
        {"a new number", "13700137000", "abc123", 1, "注册成功"},
        {"the same form again", "13700137000", "abc123", 2 * static_cast<int>(SignUpRate::kPerNetwork), "注册成功"},
        {"the same number again", "13700137000", "xyz789", 2 * static_cast<int>(SignUpRate::kPerNetwork), "该手机号码已注册"},
    };
    for (const auto& each : cases)
        for (int i = 0; i < each.times; ++i)
            EXPECT_NE(client.post(page, "act=the-form&mobile=" + each.mobile + "&password=" + each.password).body.find(each.answer),
                      std::string::npos)
                << each.what;
    // The same form at once from six places: one makes the account, and each is answered as it was.
    std::vector<std::future<std::string>> racing;
    for (int i = 0; i < 6; ++i)
        racing.push_back(
            std::async(std::launch::async, [&] { return HttpClient().post(page, "act=racing&mobile=13700137001&password=abc123").body; }));
    int made = 0;
    for (auto& answer : racing) made += answer.get().find("注册成功") != std::string::npos;
    EXPECT_EQ(made, 6);
    EXPECT_TRUE(server.users().findByName("13700137001"));
    // Two accounts made: three more fill the client's window.
    int accepted = 0;
    for (int i = 0; i < 5; ++i)
        accepted += client.post(page, "mobile=1370013710" + std::to_string(i) + "&password=abc123").body.find("注册成功") != std::string::npos;
    EXPECT_EQ(accepted, static_cast<int>(SignUpRate::kPerNetwork) - 2);
}

// A member looping its own logins keeps a bounded number of live tokens, the newest, across restarts.
TEST(AccountStoreTest, AnAccountKeepsABoundedNumberOfLiveTokensTheOldestRetiredFirst) {
    auto state = freshFolder(std::filesystem::path("account-trust") / "bounded-tokens") / "state";
    std::filesystem::create_directories(state);
    const std::string owner = "13800138000";
    auto loginOn = [&](QuoteServer& server) {
        HttpClient client;
        zt_pb::MessageCommon request, reply;
        request.set_msgdata(json{{"a", UserStore::loginDigest(owner, "abc123")}, {"t", 2}, {"u", owner}}.dump());
        reply.ParseFromString(client.post(server.serviceUrl(kServiceLogin), request.SerializeAsString()).body);
        return json::parse(reply.msgdata(), nullptr, false).value("token", "");
    };
    std::vector<std::string> tokens;
    {
        QuoteServer server(trustOptions(state));
        server.start();
        for (int i = 0; i < UserStore::kLoginTokensPerUser + 8; ++i) {
            tokens.push_back(loginOn(server));
        }
        EXPECT_EQ(server.users().tokenCount(server.users().findByName(owner)->id), UserStore::kLoginTokensPerUser);
    }
    QuoteServer restarted(trustOptions(state));
    restarted.start();
    tokens.push_back(loginOn(restarted));
    EXPECT_EQ(restarted.users().tokenCount(restarted.users().findByName(owner)->id), UserStore::kLoginTokensPerUser);
    for (size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(restarted.users().userForToken(tokens[i]).has_value(), i + UserStore::kLoginTokensPerUser >= tokens.size()) << "login " << i;
}

TEST_F(AccountTrustTest, TheJournalKeepsNoSecretButTellsTokensApart) {
    const std::string digest = UserStore::loginDigest("13800138000", "abc123");
    const std::string issued = token("13800138000", "abc123");
    const std::string qq = server.users().issueQQAccess("OPEN1").value_or("");
    callJson(kServiceRelogin, {{"n", issued}, {"token", "LMVJP_CHMIE"}}, {"Authorization: LMVJP_CHMIE"});
    callJson(kServiceMoreUserInfo, {{"token", issued}}, {"Authorization: " + issued});
    callJson(kServiceAlterPassword, {{"uid", "1"}, {"token", issued}, {"passwdold", "abc123"}, {"passwdnew", "xyz987"}});
    callJson(kServiceLogin, {{"a", qq}, {"t", 100}, {"u", "OPEN1"}});
    client.post(server.baseUrl() + "/push/v1/devices/any/poll?after=0", "", {"Authorization: Bearer " + issued});
    client.get(server.commentBase() + "mobilecommentlist?code=22000003&token=" + issued + "&start=&size=5");
    // Text that is not JSON, with the spacing a hand-written client uses.
    HttpRequest odd;
    odd.target = "/odd";
    odd.body = "{\"token\": \"" + issued + "\", \"a\": \"" + digest + "\"";
    server.journal().record({kNoService, "POST", odd.target, {}, odd.body, true});

    const std::vector<std::string> secrets{digest, issued, qq, "abc123", "xyz987"};
    std::string everything;
    for (const auto& entry : server.journal().entries()) {
        everything += entry.target + "\n" + entry.body + "\n";
        for (const auto& [name, value] : entry.headers) everything += name + ": " + value + "\n";
    }
    for (const auto& secret : secrets) EXPECT_EQ(everything.find(secret), std::string::npos) << secret << "\n" << everything;
    // The same token shows as the same mark; the guest's token stays readable.
    auto renewal = server.journal().entriesFor(kServiceRelogin).at(0);
    EXPECT_EQ(json::parse(renewal.body)["n"], maskedSecret(issued));
    EXPECT_EQ(json::parse(renewal.body)["token"], "LMVJP_CHMIE");
    auto info = server.journal().entriesFor(kServiceMoreUserInfo).at(0);
    EXPECT_EQ(json::parse(info.body)["token"], maskedSecret(issued));
    EXPECT_NE(maskedSecret(issued), maskedSecret(digest));
}

}  // namespace
}  // namespace zt::server::test

namespace zt::server::test {
namespace {

// A stranger who knows the owner's number fails again and again; the owner's device, which logged
// in before, still gets in with its key, and only that key's own failures hold it up.
TEST_F(AccountTrustTest, AStrangersFailuresNeverHoldUpTheOwnersDevice) {
    const std::string owner = "13800138000";
    json first = login(owner, "abc123");
    const std::string key = first.value("deviceKey", "");
    ASSERT_EQ(key.size(), 64u) << first.dump();
    for (int i = 0; i < 12; ++i) {
        server.clock().step(16min);  // past every pause: each guess is checked
        login(owner, "guess" + std::to_string(i));
    }
    struct Case {
        const char* what;
        std::string password;
        std::string key;
        int result;
        const char* message;
    } cases[] = {
        {"the owner's device with the right password", "abc123", key, 0, "登录成功"},
        {"and again", "abc123", key, 0, "登录成功"},
        {"without the key the account is paused", "abc123", "", 1, "登录失败次数过多，请稍后再试"},
        {"a made-up key is no key", "abc123", std::string(64, 'f'), 1, "登录失败次数过多，请稍后再试"},
    };
    for (const auto& each : cases) {
        json reply = login(owner, each.password, each.key);
        EXPECT_EQ(reply["result"], each.result) << each.what;
        EXPECT_EQ(reply["message"], each.message) << each.what;
        if (each.result == 0) {
            EXPECT_EQ(reply["deviceKey"], key) << "the device keeps its key";
        }
    }
    // The key's own failures pause it, and nobody else.
    for (int i = 0; i < LoginBackOff::kFreeFailures; ++i) login(owner, "typo", key);
    EXPECT_EQ(login(owner, "abc123", key)["message"], "登录失败次数过多，请稍后再试");
    EXPECT_EQ(login("13900139000", "pw1")["result"], 0);
    // A key opens no other account.
    json other = login("13900139000", "pw1");
    ASSERT_EQ(other["result"], 0);
    for (int i = 0; i < LoginBackOff::kFreeFailures; ++i) login("13900139000", "guess");
    EXPECT_EQ(login("13900139000", "pw1", key)["message"], "登录失败次数过多，请稍后再试");
    EXPECT_EQ(login("13900139000", "pw1", other["deviceKey"])["result"], 0);
}

TEST_F(AccountTrustTest, TheOwnersDeviceGetsInWhileAStrangerGuessesAtTheSameTime) {
    const std::string owner = "13800138000";
    const std::string key = login(owner, "abc123")["deviceKey"];
    std::atomic<bool> done{false};
    std::atomic<int> guesses{0};  // answered
    std::thread stranger([&] {
        HttpClient guesser("127.0.0.2");
        zt_pb::MessageCommon request;
        request.set_msgdata(json{{"a", "0"}, {"t", 2}, {"u", owner}}.dump());
        // On until the owner is done and the stranger has missed enough to pause the name, however
        // the machine shares its time between them.
        while (!done || guesses < LoginBackOff::kFreeFailures) {
            guesser.post(server.serviceUrl(kServiceLogin), request.SerializeAsString());
            ++guesses;
        }
    });
    // The owner's logins begin once the stranger's guesses are coming.
    while (guesses == 0) std::this_thread::yield();
    int admitted = 0;
    for (int i = 0; i < 10; ++i) admitted += login(owner, "abc123", key)["result"] == 0;
    done = true;
    stranger.join();
    EXPECT_EQ(admitted, 10);
    EXPECT_EQ(login(owner, "abc123")["result"], 1) << "the stranger did pause the account";
}

TEST(LoginBackOffTest, MadeUpNamesOfAnyLengthAreBoundedApartAndNeverPushOutAnAccount) {
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    LoginBackOff backOff([&] { return now; });
    const LoginAttempt account{"13800138000", {}};
    for (int i = 0; i < LoginBackOff::kFreeFailures; ++i) backOff.failed(account, true);
    ASSERT_GT(backOff.pauseLeft(account).count(), 0);
    const std::string huge(1 << 20, 'x');
    for (size_t i = 0; i < LoginBackOff::kMaxStrangersTracked + 5000; ++i)
        backOff.failed({i < 16 ? huge + std::to_string(i) : std::to_string(i), {}}, false);
    EXPECT_GT(backOff.pauseLeft(account).count(), 0) << "the account's record was pushed out";
    EXPECT_EQ(backOff.strangersTracked(), LoginBackOff::kMaxStrangersTracked);
    // A long name is kept as its digest, and still counted as itself.
    EXPECT_LE(LoginBackOff::boundedName(huge).size(), LoginBackOff::kLongestName + 1);
    const LoginAttempt longName{huge, {}};
    for (int i = 0; i < LoginBackOff::kFreeFailures; ++i) backOff.failed(longName, false);
    EXPECT_GT(backOff.pauseLeft(longName).count(), 0);
    EXPECT_EQ(backOff.pauseLeft({huge + "y", {}}).count(), 0);
}

// A password change carries the member's login token, so its misses are the token holder's alone:
// they pause that token (and what a renewal of it gives), never the name; and a stranger's failed
// logins of the name never pause the owner's change.
TEST_F(AccountTrustTest, APasswordChangeCountsItsMissesUnderItsTokenNeverUnderTheName) {
    const std::string paused = "登录失败次数过多，请稍后再试";
    auto change = [&](const std::string& uid, const std::string& token, const std::string& old) {
        return callJson(kServiceAlterPassword, {{"uid", uid}, {"token", token}, {"passwdold", old}, {"passwdnew", "new123"}})["retMsg"];
    };
    // The second member's own token guesses: the token is paused, its name is not.
    json member = login("13900139000", "pw1");
    const std::string memberId = member["id"].dump();
    for (int i = 0; i < LoginBackOff::kFreeFailures; ++i) EXPECT_EQ(change(memberId, member["token"], "guess"), "原密码错误");
    EXPECT_EQ(change(memberId, member["token"], "pw1"), paused) << "the guessing token's right old password";
    const std::string renewed = callJson(kServiceRelogin, {{"n", member["token"]}})["token"];
    EXPECT_EQ(change(memberId, renewed, "pw1"), paused) << "a renewal starts no count afresh";
    EXPECT_EQ(login("13900139000", "pw1")["result"], 0) << "a token's misses paused its name";

    // A stranger pauses the owner's name; the owner's change goes through.
    const std::string owner = "13800138000";
    json first = login(owner, "abc123");
    for (int i = 0; i <= LoginBackOff::kFreeFailures; ++i) login(owner, "stranger" + std::to_string(i));
    ASSERT_EQ(login(owner, "abc123")["message"], paused);
    EXPECT_EQ(change(first["id"].dump(), first["token"], "abc123"), "修改成功") << "a stranger paused the owner's change";
    EXPECT_EQ(login(owner, "new123", first["deviceKey"])["result"], 0);
}

// The QQ form's failures pause the QQ number; a made-up number is a stranger's record.
TEST_F(AccountTrustTest, TheQQFormsFailuresPauseItsNumber) {
    const std::string qq = server.baseUrl() + "/qq/authorize";
    for (int i = 0; i < LoginBackOff::kFreeFailures; ++i) client.post(qq, "appid=100&number=555&password=x");
    EXPECT_NE(client.post(qq, "appid=100&number=555&password=x").body.find("登录失败次数过多"), std::string::npos);
}

// A server whose console (where reset codes are "texted") the test reads, and the reset page's
// forms sent as a page sends them, from the owner's address (127.0.0.1) or a stranger's.
class ResetPageTest : public ::testing::Test {
protected:
    explicit ResetPageTest(ResetCodeRecords records = {}) : own(withConsole(records)) { own.start(); }

    ServerOptions withConsole(ResetCodeRecords records) {
        ServerOptions options = trustOptions();
        options.resetCodeRecords = records;
        options.console = [this](const std::string& line) {
            std::lock_guard lock(consoleMutex);
            console.push_back(line);
        };
        return options;
    }
    std::string lastCode() {
        std::lock_guard lock(consoleMutex);
        return console.empty() ? std::string() : console.back().substr(console.back().size() - 6);
    }
    size_t codesSent() {
        std::lock_guard lock(consoleMutex);
        return console.size();
    }
    // A client at 127.0.0.`host`, in the owner's network.
    HttpClient& at(int host) { return from("127.0.0." + std::to_string(host)); }
    // A client at `address` ("127.1.0.2").
    HttpClient& from(const std::string& address) {
        auto& made = clients[address];
        if (!made) made = std::make_unique<HttpClient>(address);
        return *made;
    }
    // The reset page as the owner's phone opens it, with the key of its login in the address.
    std::string pageOfPhone(const std::string& deviceKey) { return client.get(page() + "?sid=1233&t=1&deviceKey=" + deviceKey).body; }
    std::string askForCode(const std::string& mobile, HttpClient* from = nullptr) {
        return (from ? *from : client).post(page(), "step=code&mobile=" + mobile).body;
    }
    // The code form's answer, sent with the value of the form that asked for the code.
    std::string reset(const std::string& mobile, const std::string& form, const std::string& code, HttpClient* from = nullptr,
                      const std::string& password = "abc999") {
        return (from ? *from : client).post(page(), "step=reset&mobile=" + mobile + "&form=" + form + "&code=" + code + "&password=" + password).body;
    }
    // The value of the field `name` on `answer`; empty when it has none.
    static std::string fieldValue(const std::string& answer, const std::string& name) {
        const std::string mark = "name=\"" + name + "\" value=\"";
        auto at = answer.find(mark);
        if (at == std::string::npos) return {};
        at += mark.size();
        return answer.substr(at, answer.find('"', at) - at);
    }
    static std::string formOf(const std::string& answer) { return fieldValue(answer, "form"); }
    // `answer` with each of `marks` (a number, a form's value) written as "X".
    static std::string withoutMarks(const std::string& answer, const std::vector<std::string>& marks) {
        std::string kept;
        for (size_t at = 0; at < answer.size();) {
            auto mark = std::find_if(marks.begin(), marks.end(), [&](const std::string& m) { return !m.empty() && answer.compare(at, m.size(), m) == 0; });
            if (mark == marks.end()) {
                kept += answer[at++];
            } else {
                kept += 'X';
                at += mark->size();
            }
        }
        return kept;
    }
    // Sends the form of `answer` as the page does: its fields as they are, but those given.
    std::string submit(const std::string& answer, const std::map<std::string, std::string>& typed, HttpClient* from = nullptr) {
        std::string body;
        for (const char* name : {"step", "mobile", "form", "deviceKey", "code", "password"}) {
            if (answer.find("name=\"" + std::string(name) + "\"") == std::string::npos) continue;
            auto given = typed.find(name);
            body += (body.empty() ? "" : "&") + std::string(name) + "=" + (given != typed.end() ? given->second : fieldValue(answer, name));
        }
        return (from ? *from : client).post(page(), body).body;
    }
    json login(HttpClient& from, const std::string& user, const std::string& password, const std::string& key = {}) {
        json parameters{{"a", UserStore::loginDigest(user, password)}, {"t", 2}, {"u", user}};
        if (!key.empty()) parameters["deviceKey"] = key;
        zt_pb::MessageCommon request, reply;
        request.set_msgdata(parameters.dump());
        reply.ParseFromString(from.post(own.serviceUrl(kServiceLogin), request.SerializeAsString()).body);
        return json::parse(reply.msgdata(), nullptr, false);
    }
    std::string page() const { return own.baseUrl() + "/zentar/Account/resetmobilewhite"; }
    static bool says(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }
    // A wrong code: none of `codes`.
    static std::string wrongFor(const std::vector<std::string>& codes) {
        for (const char* wrong : {"000000", "111111", "222222"})
            if (std::find(codes.begin(), codes.end(), wrong) == codes.end()) return wrong;
        return "333333";
    }

    std::mutex consoleMutex;
    std::vector<std::string> console;
    QuoteServer own;
    HttpClient client;
    std::map<std::string, std::unique_ptr<HttpClient>> clients;
};

constexpr const char* kCodeSent = "验证码已发送至";
constexpr const char* kCodesUsedUp = "今日获取验证码次数已达上限，请明天再试";
constexpr const char* kCodeWrong = "验证码错误";
constexpr const char* kCodeVoid = "验证码已失效，请重新获取";
constexpr const char* kPasswordSet = "新密码已设置";
constexpr const char* kLatestCodeGood = "已收到的最新一条验证码仍可用于重置密码。";

// Reset codes through the page: a guesser who asks for a new code before every guess gets no
// fresh tries, the "text messages" stop after a few and the page says so, a code that took five
// misses is void, and none of it pauses the number's logins.
TEST_F(ResetPageTest, ResetCodesCannotBeGuessedByAskingForNewOnes) {
    const std::string mobile = "13900139000";
    int acceptedGuesses = 0, toldUsedUp = 0;
    std::string form;  // the guesser's latest
    for (int i = 0; i < 40; ++i) {
        own.clock().step(16min);
        const std::string answer = askForCode(mobile);
        toldUsedUp += says(answer, kCodesUsedUp);
        if (!formOf(answer).empty()) form = formOf(answer);
        acceptedGuesses += says(reset(mobile, form, wrongFor({lastCode()})), kPasswordSet);
    }
    EXPECT_EQ(acceptedGuesses, 0);
    EXPECT_LE(codesSent(), ResetCodes::kSendsPerNetwork) << "codes sent to one number for one network in a day";
    EXPECT_EQ(toldUsedUp, 40 - static_cast<int>(codesSent())) << "every request the day's limit held back says so";
    EXPECT_FALSE(says(reset(mobile, form, lastCode()), kPasswordSet)) << "a code that took five misses is still taken";
    HttpClient app;
    EXPECT_EQ(login(app, mobile, "pw1")["result"], 0) << "the code's misses paused the number's logins";
    own.clock().step(24h);
    form = formOf(askForCode(mobile));
    const std::string answer = reset(mobile, form, lastCode());
    EXPECT_TRUE(says(answer, kPasswordSet)) << answer;
}

// A code takes five misses, then is void; the misses stay with that code, so the owner's fresh
// code is taken however often a stranger missed the ones before.
TEST_F(ResetPageTest, MissesCountAgainstTheCodeTheyWereTypedFor) {
    const std::string mobile = "13900139000";
    struct Case {
        const char* what;
        int host;            // the client's address
        int misses;          // wrong codes typed first
        bool rightTakenAfter;
    } cases[] = {
        {"the stranger's first code, missed five times", 2, ResetCodes::kMissesPerCode, false},
        {"the stranger's second code, missed five times", 2, ResetCodes::kMissesPerCode, false},
        {"the owner's fresh code, after a miss of its own", 1, 1, true},
    };
    for (const auto& each : cases) {
        const std::string answer = askForCode(mobile, &at(each.host));
        ASSERT_TRUE(says(answer, kCodeSent)) << each.what;
        const std::string form = formOf(answer), code = lastCode();
        for (int i = 0; i < each.misses; ++i)
            EXPECT_TRUE(says(reset(mobile, form, wrongFor({code}), &at(each.host)), i + 1 < ResetCodes::kMissesPerCode ? kCodeWrong : kCodeVoid))
                << each.what;
        EXPECT_EQ(says(reset(mobile, form, code, &at(each.host)), kPasswordSet), each.rightTakenAfter) << each.what;
    }
}

// The daily limit is each number's own: spending every code of a dozen numbers leaves the owner's
// number its codes; and when a number's codes are used up the page says so, the same whether or
// not the number has an account.
TEST_F(ResetPageTest, ANumbersDailyCodesRunOutAloneAndThePageSaysSoForEveryNumber) {
    // From 127.1.0.`host`, 127.2.0.`host`, ... in turn, each until its network's share of the
    // number's codes is spent.
    auto askAround = [&](const std::string& mobile, int host) {
        std::vector<std::string> answers;
        for (size_t i = 0; i <= ResetCodes::kSendsWithoutKey; ++i)
            answers.push_back(askForCode(
                mobile, &from("127." + std::to_string(1 + i / ResetCodes::kSendsPerNetwork) + ".0." + std::to_string(host))));
        return answers;
    };
    for (int n = 0; n < 12; ++n) {
        const std::string mobile = "137001370" + std::to_string(10 + n);
        ASSERT_TRUE(own.users().addMember(mobile, "pw" + std::to_string(n)));
        const auto answers = askAround(mobile, 2 + n);
        for (size_t i = 0; i < ResetCodes::kSendsWithoutKey; ++i) EXPECT_TRUE(says(answers[i], kCodeSent)) << mobile << " " << i;
        EXPECT_TRUE(says(answers.back(), kCodesUsedUp)) << mobile;
    }
    const size_t before = codesSent();
    const std::string asked = askForCode("13900139000");
    EXPECT_TRUE(says(asked, kCodeSent));
    EXPECT_EQ(codesSent(), before + 1) << "the owner's request sent nothing";
    EXPECT_TRUE(says(reset("13900139000", formOf(asked), lastCode()), kPasswordSet));

    // A number with an account and one without, asked for as often: the same pages, number and
    // form aside.
    auto pagesFor = [&](const std::string& mobile, int host) {
        std::vector<std::string> pages;
        for (const std::string& page : askAround(mobile, host)) pages.push_back(withoutMarks(page, {mobile, formOf(page)}));
        return pages;
    };
    const auto account = pagesFor("13800138000", 20);
    const auto none = pagesFor("13600136000", 21);
    ASSERT_EQ(account.size(), ResetCodes::kSendsWithoutKey + 1);
    EXPECT_EQ(account, none);
    EXPECT_TRUE(says(none.back(), kCodesUsedUp));
    EXPECT_TRUE(says(none.back(), "OnCallLocalFunction")) << "the page reports the failure to the app";
    own.clock().step(24h);
    EXPECT_TRUE(says(askForCode("13600136000"), kCodeSent)) << "a day later";
}

// A code belongs to the form that asked for it: a stranger's wrong codes sent without that form's
// value, with a made-up one or with its own form's, never touch it, nor does the stranger's own
// request for a code replace it.
TEST_F(ResetPageTest, AStrangerNeitherVoidsNorReplacesTheOwnersCode) {
    const std::string mobile = "13900139000";
    HttpClient& stranger = at(2);
    const std::string owners = formOf(askForCode(mobile));
    const std::string code = lastCode();
    ASSERT_EQ(owners.size(), 32u);
    const std::string strangers = formOf(askForCode(mobile, &stranger));
    ASSERT_FALSE(strangers.empty());
    ASSERT_NE(strangers, owners);
    const std::string wrong = wrongFor({code, lastCode()});
    for (const std::string& value : {std::string(), std::string(32, '0'), strangers})
        for (int i = 0; i < 3 * ResetCodes::kMissesPerCode; ++i) EXPECT_FALSE(says(reset(mobile, value, wrong, &stranger), kPasswordSet));
    // A value the server never made is not written back on the page, however long a form may carry
    // it (a form far larger is refused before it is read).
    const std::string madeUp(kMaxSlowBodyBytes / 2, '"');
    const std::string answer = reset(mobile, madeUp, wrong, &stranger);
    EXPECT_TRUE(says(answer, "OnCallLocalFunction"));
    EXPECT_EQ(answer.find(madeUp.substr(0, 64)), std::string::npos);
    EXPECT_LT(answer.size(), madeUp.size()) << "nor is it written back escaped";
    EXPECT_TRUE(says(reset(mobile, owners, code), kPasswordSet)) << "the owner's code, after the stranger's misses and request";
}

// One network spends a few of a number's codes a day: a stranger asking again and again, from two
// networks, leaves the owner codes to ask for, and gets more only a day after its first.
TEST_F(ResetPageTest, AStrangersRequestsLeaveTheOwnerCodesToAskFor) {
    const std::string mobile = "13900139000";
    auto sentTo = [&](HttpClient& from, int times) {
        size_t sent = 0;
        for (int i = 0; i < times; ++i) sent += says(askForCode(mobile, &from), kCodeSent);
        return sent;
    };
    auto at = [&](int network) -> HttpClient& { return from("127." + std::to_string(network) + ".0.2"); };
    EXPECT_EQ(sentTo(at(2), 20), ResetCodes::kSendsPerNetwork);
    own.clock().step(1h);
    EXPECT_EQ(sentTo(at(3), 20), ResetCodes::kSendsPerNetwork);
    // The owner's own request: its code, for its form.
    const std::string answer = askForCode(mobile);
    ASSERT_TRUE(says(answer, kCodeSent)) << "the strangers spent the owner's codes";
    EXPECT_TRUE(says(reset(mobile, formOf(answer), lastCode()), kPasswordSet));
    // The day's end is a day after the first request of each: to the second, then past it.
    own.clock().step(23h - 1s);
    EXPECT_EQ(sentTo(at(2), 1), 0u) << "a second before the stranger's day ends";
    own.clock().step(1s);
    EXPECT_EQ(sentTo(at(2), 20), ResetCodes::kSendsPerNetwork) << "the stranger's next day";
    EXPECT_EQ(sentTo(at(3), 1), 0u) << "the second network's day, which began an hour later";
    own.clock().step(1h);
    EXPECT_EQ(sentTo(at(3), 1), 1u);
}

// Strangers ask for the owner's number's codes from four addresses, each in a network of its own,
// and from forty, ten in each of four networks: they get what all but the owner's device may ask
// for, a few from each network however many addresses it has, and the owner's phone at 127.0.0.1,
// whose reset page carries the key of its login, still gets its code; a stranger's own key names
// no share of the owner's.
TEST_F(ResetPageTest, StrangersWithManyAddressesLeaveTheOwnersPhoneItsCodes) {
    const std::string mobile = "13900139000", stranger = "13800138000";
    std::string password = "pw1";
    const std::string strangersKey = login(from("127.9.0.2"), stranger, "abc123")["deviceKey"];
    ASSERT_FALSE(strangersKey.empty());
    struct Case {
        const char* what;
        int addressesEach;
    } cases[] = {{"four addresses", 1}, {"forty addresses", 10}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        own.clock().step(24h);  // a fresh day of codes
        const std::string key = login(client, mobile, password)["deviceKey"];
        ASSERT_FALSE(key.empty());
        std::map<int, size_t> sentByNetwork;
        size_t sent = 0;
        for (int network = 1; network <= 4; ++network)
            for (int address = 0; address < each.addressesEach; ++address)
                for (int i = 0; i < 3; ++i) {
                    HttpClient& asker = from("127." + std::to_string(network) + ".0." + std::to_string(2 + address));
                    const bool got = says(askForCode(mobile, &asker), kCodeSent);
                    sentByNetwork[network] += got;
                    sent += got;
                }
        EXPECT_EQ(sent, ResetCodes::kSendsWithoutKey);
        for (const auto& [network, count] : sentByNetwork) EXPECT_LE(count, ResetCodes::kSendsPerNetwork) << "network " << network;
        EXPECT_TRUE(says(askForCode(mobile), kCodesUsedUp)) << "the owner's network without the phone's key";
        const std::string strangersPage = from("127.9.0.2").get(page() + "?deviceKey=" + strangersKey).body;
        EXPECT_TRUE(says(submit(strangersPage, {{"mobile", mobile}}, &from("127.9.0.2")), kCodesUsedUp)) << "another account's key";
        EXPECT_TRUE(says(submit(strangersPage, {{"mobile", "136001360" + std::to_string(10 + (&each - cases))}}, &from("127.9.0.2")), kCodeSent))
            << "a key with a number of no account";

        const std::string asked = submit(pageOfPhone(key), {{"mobile", mobile}});
        ASSERT_TRUE(says(asked, kCodeSent)) << "the owner's phone";
        password = std::string("new") + std::to_string(&each - cases);
        EXPECT_TRUE(says(submit(asked, {{"code", lastCode()}, {"password", password}}), kPasswordSet));
    }
    // The page writes back only what has a key's form, and the journal keeps no key.
    const std::string key = login(client, mobile, password)["deviceKey"];
    EXPECT_EQ(fieldValue(pageOfPhone("<b>" + key), "deviceKey"), "");
    EXPECT_EQ(fieldValue(pageOfPhone(key), "deviceKey"), key);
    for (const auto& entry : own.journal().entriesFor(kAccountPages)) {
        EXPECT_EQ(entry.target.find(key), std::string::npos);
        EXPECT_EQ(entry.body.find(key), std::string::npos);
    }
}

// Strangers in three networks spend the codes anyone may ask for, or a neighbour in the owner's /24
// that network's share: the owner on a new phone (no device key, at 127.0.0.1) is refused a new
// code, but the refusal's page takes the latest code its phone got. A stranger's wrong tries on
// such a page spend the tries that page has on the latest code, never the code's own form's, and a
// number without an account answers them alike.
TEST_F(ResetPageTest, AnOwnerRefusedANewCodeResetsWithTheLatestCodeItsPhoneGot) {
    const std::string mobile = "13900139000";
    const std::vector<std::string> threeNetworks{"127.1.0.2", "127.1.0.2", "127.1.0.2", "127.2.0.2", "127.2.0.2", "127.2.0.2", "127.3.0.2"};
    struct Case {
        const char* what;
        std::vector<std::string> strangers;
    } cases[] = {
        {"strangers in three networks", threeNetworks},
        {"a neighbour in the owner's /24", {"127.0.0.2", "127.0.0.2", "127.0.0.2"}},
    };
    std::string password = "pw1";
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        own.clock().step(24h);  // a fresh day of codes
        for (const auto& address : each.strangers) ASSERT_TRUE(says(askForCode(mobile, &from(address)), kCodeSent)) << address;
        const std::string refused = askForCode(mobile);
        ASSERT_TRUE(says(refused, kCodesUsedUp));
        password = std::string("new") + std::to_string(&each - cases);
        EXPECT_TRUE(says(submit(refused, {{"code", lastCode()}, {"password", password}}), kPasswordSet));
        EXPECT_EQ(login(client, mobile, password)["result"], 0);
    }

    // The owner asks for the last code anyone may ask for with a form of its own; a stranger refused
    // after it misses on its page until that page's tries are spent.
    own.clock().step(24h);
    std::map<std::string, std::vector<std::string>> pages;
    for (const std::string& number : {mobile, std::string("13600136000")}) {
        for (size_t i = 0; i + 1 < threeNetworks.size(); ++i) ASSERT_TRUE(says(askForCode(number, &from(threeNetworks[i])), kCodeSent));
        const std::string owners = askForCode(number);
        ASSERT_TRUE(says(owners, kCodeSent));
        const std::string code = number == mobile ? lastCode() : "123456";
        std::string page = askForCode(number, &from("127.4.0.2"));
        ASSERT_TRUE(says(page, kCodesUsedUp)) << number;
        for (int i = 1; i <= ResetCodes::kMissesPerCode; ++i) {
            page = submit(page, {{"code", wrongFor({code})}, {"password", "abc999"}}, &from("127.4.0.2"));
            pages[number].push_back(withoutMarks(page, {number, formOf(page)}));
            EXPECT_TRUE(says(page, i < ResetCodes::kMissesPerCode ? kCodeWrong : kCodeVoid)) << number << " miss " << i;
        }
        if (number == mobile) {
            EXPECT_TRUE(says(submit(owners, {{"code", code}, {"password", "abc999"}}), kPasswordSet)) << "the owner's own form";
        }
    }
    EXPECT_EQ(pages[mobile], pages["13600136000"]);
}

// A code's fifth miss voids it: the page says so and asks for the number again, and that form
// gets a new code that is taken. A number without an account answers alike, number and form aside.
TEST_F(ResetPageTest, AVoidedCodeSaysSoAndThePageLeadsBackToANewCode) {
    std::map<std::string, std::vector<std::string>> pages;
    for (const std::string mobile : {"13900139000", "13600136000"}) {
        const bool account = mobile == "13900139000";
        const size_t sentBefore = codesSent();
        std::string answer = askForCode(mobile);
        const std::string form = formOf(answer);
        const std::string code = account ? lastCode() : "123456";
        ASSERT_EQ(codesSent(), sentBefore + (account ? 1 : 0));
        for (int i = 1; i <= ResetCodes::kMissesPerCode; ++i) {
            answer = submit(answer, {{"code", wrongFor({code})}, {"password", "abc999"}});
            pages[mobile].push_back(withoutMarks(answer, {mobile, form}));
            const bool last = i == ResetCodes::kMissesPerCode;
            EXPECT_TRUE(says(answer, last ? kCodeVoid : kCodeWrong)) << mobile << " miss " << i;
            EXPECT_TRUE(says(answer, "OnCallLocalFunction")) << "the page reports the failure to the app";
            if (!last) {
                EXPECT_EQ(formOf(answer), form) << "the code form again, for the same code";
            }
        }
        // The void page's form asks for a code for the number.
        EXPECT_EQ(fieldValue(answer, "step"), "code");
        EXPECT_EQ(fieldValue(answer, "mobile"), mobile);
        EXPECT_TRUE(says(answer, "获取验证码"));
        EXPECT_TRUE(says(reset(mobile, form, code), kCodeVoid)) << "the right code, after the fifth miss";
        const std::string next = submit(answer, {});
        ASSERT_TRUE(says(next, kCodeSent)) << mobile;
        EXPECT_NE(formOf(next), form);
        if (account) {
            EXPECT_TRUE(says(submit(next, {{"code", lastCode()}, {"password", "abc999"}}), kPasswordSet));
        }
    }
    EXPECT_EQ(pages["13900139000"], pages["13600136000"]);
}

// A reset proves the phone: a stranger's failed logins paused the number, and the owner's reset
// through the page lets the owner in with the new password, with the device's old key and without;
// a stranger's guesses after it pause the number again.
TEST_F(ResetPageTest, AResetEndsThePauseAStrangersGuessesPutOnTheNumber) {
    const std::string owner = "13900139000";
    const std::string paused = "登录失败次数过多，请稍后再试";
    std::string password = "pw1";
    const std::string key = login(client, owner, password)["deviceKey"];
    ASSERT_FALSE(key.empty());
    struct Case {
        const char* what;
        std::string key;
    } cases[] = {{"with the device's old key", key}, {"without a key", ""}};
    for (const auto& each : cases) {
        for (int i = 0; i < 7; ++i) login(at(2), owner, "guess" + std::to_string(i));
        ASSERT_EQ(login(client, owner, password)["message"], paused) << each.what;
        const std::string asked = askForCode(owner);
        password = std::string("new") + std::to_string(&each - cases);
        ASSERT_TRUE(says(submit(asked, {{"code", lastCode()}, {"password", password}}), kPasswordSet)) << each.what;
        json in = login(client, owner, password, each.key);
        EXPECT_EQ(in["result"], 0) << each.what << ": " << in.dump();
    }
    for (int i = 0; i < LoginBackOff::kFreeFailures; ++i) login(at(2), owner, "guess");
    EXPECT_EQ(login(client, owner, password)["message"], paused);
}

// Strangers spend the codes anyone may ask for from three /16s and each misses on its refused page
// to the end, as does one with ten networks of a fourth /16: the misses are each /16's own. The
// owner at 127.0.0.1, on a new phone, reads on its refused page that the last code still serves,
// and resets with it. Another day, the owner's first miss on its page keeps the owner the rest of
// its tries while strangers spend theirs, and past as many /16s as one code takes tries from, a
// further one's right code is not even checked.
TEST_F(ResetPageTest, StrangersMissesOnARefusedPageLeaveTheOwnerTheLastCode) {
    const std::string mobile = "13900139000";
    auto spendTheDaysCodes = [&] {
        for (size_t i = 0; i < ResetCodes::kSendsWithoutKey; ++i)
            ASSERT_TRUE(says(askForCode(mobile, &from("127." + std::to_string(1 + i / ResetCodes::kSendsPerNetwork) + ".0.2")), kCodeSent));
    };
    // The refused page of `asker`, missed `misses` times with the password typed.
    auto missOnRefusedPage = [&](HttpClient& asker, int misses, const std::string& last) {
        std::string page = askForCode(mobile, &asker);
        EXPECT_TRUE(says(page, kCodesUsedUp));
        for (int i = 0; i < misses; ++i) page = submit(page, {{"code", wrongFor({last})}, {"password", "abc999"}}, &asker);
        return page;
    };
    spendTheDaysCodes();
    std::string last = lastCode();
    for (int wide = 1; wide <= 3; ++wide)
        EXPECT_TRUE(says(missOnRefusedPage(from("127." + std::to_string(wide) + ".0.2"), ResetCodes::kMissesPerCode, last), kCodeVoid))
            << "127." << wide;
    for (int network = 0; network < 10; ++network)
        EXPECT_TRUE(says(missOnRefusedPage(from("127.4." + std::to_string(network) + ".2"), 1, last),
                         network + 1 < ResetCodes::kMissesPerCode ? kCodeWrong : kCodeVoid))
            << "127.4." << network << ".2: its /16's tries, however many networks it holds";
    const std::string refused = askForCode(mobile);
    ASSERT_TRUE(says(refused, kCodesUsedUp));
    EXPECT_TRUE(says(refused, kLatestCodeGood));
    EXPECT_TRUE(says(submit(refused, {{"code", last}, {"password", "new123"}}), kPasswordSet)) << "the code the owner's phone got last";
    EXPECT_EQ(login(client, mobile, "new123")["result"], 0);

    own.clock().step(24h);
    spendTheDaysCodes();
    last = lastCode();
    std::string owners = askForCode(mobile);
    owners = submit(owners, {{"code", wrongFor({last})}, {"password", "new456"}});
    ASSERT_TRUE(says(owners, kCodeWrong)) << "the owner's typo";
    for (size_t wide = 11; wide < 10 + ResetCodes::kWidePrefixesPerLatestCode; ++wide)
        EXPECT_TRUE(says(missOnRefusedPage(from("127." + std::to_string(wide) + ".0.2"), ResetCodes::kMissesPerCode, last), kCodeVoid));
    HttpClient& further = from("127.20.0.2");
    EXPECT_TRUE(says(submit(missOnRefusedPage(further, 0, last), {{"code", last}, {"password", "abc999"}}, &further), kCodeVoid))
        << "a try past the tries one code takes";
    EXPECT_TRUE(says(submit(owners, {{"code", last}, {"password", "new456"}}), kPasswordSet)) << "the owner's own tries";
}

// Few records kept, so that a test fills them cheaply, and made-up numbers to fill them with.
class ResetRecordsTest : public ResetPageTest {
protected:
    static constexpr ResetCodeRecords kRecords{40, 24};
    ResetRecordsTest() : ResetPageTest(kRecords) {}

    std::string madeUpNumber() { return "1350000" + std::to_string(1000 + madeUp_++); }
    // `count` made-up numbers asked for from fresh networks of the /16 127.`wide`, a network's
    // numbers of the day each, four from each of its addresses; how many got a code.
    size_t madeUpNumbersFrom(int wide, size_t count) {
        size_t sent = 0;
        for (size_t i = 0; i < count; ++i) {
            const size_t network = i / ResetCodes::kNumbersPerNetwork;
            const size_t address = 2 + i % ResetCodes::kNumbersPerNetwork / ResetCodes::kNumbersPerAddress;
            const std::string at = "127." + std::to_string(wide) + "." + std::to_string(network) + "." + std::to_string(address);
            sent += says(askForCode(madeUpNumber(), &from(at)), kCodeSent);
        }
        return sent;
    }
    // The owner's phone of `mobile` (its key from a login at 127.0.0.1) asks for a code and resets with it.
    bool phoneResets(const std::string& mobile, const std::string& password) {
        const std::string key = login(client, mobile, password)["deviceKey"];
        const std::string asked = submit(pageOfPhone(key), {{"mobile", mobile}});
        return says(asked, kCodeSent) && says(submit(asked, {{"code", lastCode()}, {"password", password + "x"}}), kPasswordSet);
    }
    // A refused page that promises no code: the number's form again, with the refusal.
    static bool refusedWithoutCode(const std::string& page) {
        return says(page, kCodesUsedUp) && !says(page, kLatestCodeGood) && fieldValue(page, "step") == "code" &&
               fieldValue(page, "form").empty();
    }

private:
    int madeUp_ = 0;
};

// A stranger spends a number's codes of the day from three /16s and voids each with its own
// misses, then asks for made-up numbers from fresh networks, more than are kept: the number's day
// is never forgotten, and asked again from fresh networks it gets no code. A number new that day
// is refused rather than counted nowhere, on a page that promises no code, but the owner's phone
// still gets its own; the owner without it resets with the last code its phone got. A day later
// the records have room again.
TEST_F(ResetRecordsTest, ANumbersSpentDayOutlastsAFloodOfMadeUpNumbers) {
    const std::string mobile = "13900139000";
    for (size_t i = 0; i < ResetCodes::kSendsWithoutKey; ++i) {
        HttpClient& stranger = from("127." + std::to_string(1 + i / ResetCodes::kSendsPerNetwork) + ".0.2");
        std::string page = askForCode(mobile, &stranger);
        ASSERT_TRUE(says(page, kCodeSent)) << i;
        const std::string code = lastCode();
        for (int miss = 0; miss < ResetCodes::kMissesPerCode; ++miss) page = submit(page, {{"code", wrongFor({code})}, {"password", "abc999"}}, &stranger);
        ASSERT_TRUE(says(page, kCodeVoid)) << i;
    }
    const std::string last = lastCode();
    EXPECT_EQ(madeUpNumbersFrom(10, kRecords.numbers + 2 * ResetCodes::kNumbersPerNetwork), kRecords.numbers - 1)
        << "the numbers kept, the number spent among them";
    const size_t sent = codesSent();
    for (int network = 0; network < 3; ++network)
        EXPECT_TRUE(says(askForCode(mobile, &from("127.30." + std::to_string(network) + ".2")), kCodesUsedUp)) << network;
    EXPECT_EQ(codesSent(), sent);
    EXPECT_TRUE(refusedWithoutCode(askForCode("13700137000", &from("127.31.0.2")))) << "a number new that day";

    EXPECT_TRUE(phoneResets("13800138000", "abc123")) << "the owner's phone, for a number new that day";
    const std::string refused = askForCode(mobile);
    EXPECT_TRUE(says(refused, kCodesUsedUp));
    EXPECT_TRUE(says(refused, kLatestCodeGood));
    EXPECT_TRUE(says(submit(refused, {{"code", last}, {"password", "new123"}}), kPasswordSet)) << "the owner without its phone's key";

    own.clock().step(24h);
    EXPECT_TRUE(says(askForCode("13700137000", &from("127.31.0.2")), kCodeSent)) << "the next day";
}

// A network asks for its numbers of the day, then more networks than are kept ask for one each:
// the network's day is never forgotten, and a fresh network past them is refused rather than
// counted nowhere, both on a page that promises no code. The owner's phone still gets its code.
TEST_F(ResetRecordsTest, ANetworksNumbersOfTheDayOutlastAFloodOfNetworks) {
    EXPECT_EQ(madeUpNumbersFrom(1, ResetCodes::kNumbersPerNetwork), ResetCodes::kNumbersPerNetwork);
    EXPECT_TRUE(refusedWithoutCode(askForCode(madeUpNumber(), &from("127.1.0.6")))) << "past the network's numbers";
    size_t sent = 0;
    for (size_t network = 0; network < kRecords.networks + 8; ++network)
        sent += says(askForCode(madeUpNumber(), &from("127.2." + std::to_string(network) + ".2")), kCodeSent);
    EXPECT_EQ(sent, kRecords.networks - 1) << "the networks kept, the first among them";
    EXPECT_TRUE(refusedWithoutCode(askForCode(madeUpNumber(), &from("127.1.0.7")))) << "the network's day, after the flood";
    EXPECT_TRUE(phoneResets("13900139000", "pw1"));
}

// Logins under way while the password changes: none of their tokens may outlive the change, nor
// their device keys open the account's throttling apart.
TEST_F(AccountTrustTest, NoTokenIssuedUnderAnOldPasswordStaysValid) {
    const std::string owner = "13800138000";
    json first = login(owner, "abc123");
    std::string changer = first["token"];
    const std::string uid = first["id"].dump();
    const char* passwords[] = {"abc123", "pass2", "pass3", "pass4"};
    for (int round = 0; round < 3; ++round) {
        server.clock().step(16min);  // past the pause the last round's late logins may have caused
        const std::string old = passwords[round], fresh = passwords[round + 1];
        std::atomic<bool> changed{false};
        std::mutex tokensMutex;
        std::vector<std::string> lateTokens;  // from logins with the old password answered after the change
        std::vector<std::thread> loggers;
        std::atomic<int> answeredOnce{0};  // loggers with a login answered
        // Fewer logins before the change than the tokens a member keeps, so that none of them
        // retires the changer's own token, however soon they are answered.
        constexpr int kLoggers = 4;
        constexpr int kLoginsEach = (UserStore::kLoginTokensPerUser - 1) / kLoggers;
        for (int c = 0; c < kLoggers; ++c) {
            loggers.emplace_back([&] {
                HttpClient own;
                zt_pb::MessageCommon request;
                request.set_msgdata(json{{"a", UserStore::loginDigest(owner, old)}, {"t", 2}, {"u", owner}}.dump());
                for (int i = 0; i < kLoginsEach; ++i) {
                    const bool afterChange = changed;
                    zt_pb::MessageCommon reply;
                    reply.ParseFromString(own.post(server.serviceUrl(kServiceLogin), request.SerializeAsString()).body);
                    json data = json::parse(reply.msgdata(), nullptr, false);
                    if (changed && data.is_object() && data.value("result", 1) == 0) {
                        std::lock_guard lock(tokensMutex);
                        lateTokens.push_back(data["token"]);
                    }
                    if (i == 0) ++answeredOnce;
                    if (afterChange) break;
                }
            });
        }
        // The change lands while the logins are hashing: each logger has its next ones to come.
        while (answeredOnce < kLoggers) std::this_thread::yield();
        json reply = callJson(kServiceAlterPassword, {{"uid", uid}, {"token", changer}, {"passwdold", old}, {"passwdnew", fresh}});
        changed = true;
        for (auto& logger : loggers) logger.join();
        ASSERT_EQ(reply["retCode"], 0) << reply.dump();
        for (const auto& token : lateTokens) EXPECT_FALSE(valid(token)) << "round " << round;
        EXPECT_TRUE(valid(changer));
    }
    // A reset keeps none, whatever was under way.
    server.users().setPassword(owner, "reset1");
    EXPECT_FALSE(valid(changer));
}

TEST_F(AccountTrustTest, APasswordChangeRevokesTheOtherDevicesKeysAndAResetAllOfThem) {
    const std::string owner = "13800138000";
    json here = login(owner, "abc123");
    json there = login(owner, "abc123");
    const std::string hereKey = here["deviceKey"], thereKey = there["deviceKey"];
    ASSERT_NE(hereKey, thereKey);
    // The token the change is made with is renewed first, as the app does at launch.
    const std::string renewed = callJson(kServiceRelogin, {{"n", here["token"]}})["token"];
    json changed = callJson(kServiceAlterPassword,
                            {{"uid", here["id"].dump()}, {"token", renewed}, {"passwdold", "abc123"}, {"passwdnew", "new123"}});
    ASSERT_EQ(changed["retCode"], 0);
    EXPECT_TRUE(server.users().deviceKeyOwner(hereKey));
    EXPECT_FALSE(server.users().deviceKeyOwner(thereKey));
    server.users().setPassword(owner, "reset1");
    EXPECT_FALSE(server.users().deviceKeyOwner(hereKey));
    // A member keeps a bounded number of keys, the newest.
    std::string newest;
    for (int i = 0; i < UserStore::kDeviceKeysPerUser + 8; ++i) {
        newest = login(owner, "reset1")["deviceKey"];
        server.clock().step(1s);
    }
    EXPECT_EQ(server.users().deviceKeyCount(server.users().findByName(owner)->id), UserStore::kDeviceKeysPerUser);
    EXPECT_TRUE(server.users().deviceKeyOwner(newest));
    server.clock().step(UserStore::kDeviceKeyLifetime);
    EXPECT_FALSE(server.users().deviceKeyOwner(newest)) << "a key lives 180 days from its last use";
}

TEST(AccountStoreTest, DeviceKeysSurviveARestart) {
    auto state = freshFolder(std::filesystem::path("account-trust") / "restart-keys") / "state";
    std::filesystem::create_directories(state);
    const std::string owner = "13800138000";
    std::string key;
    {
        QuoteServer server(trustOptions(state));
        auto check = server.users().checkLogin(owner, UserStore::loginDigest(owner, "abc123"));
        ASSERT_TRUE(check.user);
        key = server.users().issueLogin(check.user->id, check.generation)->deviceKey;
    }
    QuoteServer restarted(trustOptions(state));
    restarted.start();
    HttpClient client;
    auto login = [&](const std::string& password, const std::string& deviceKey) {
        zt_pb::MessageCommon request, reply;
        request.set_msgdata(json{{"a", UserStore::loginDigest(owner, password)}, {"t", 2}, {"u", owner}, {"deviceKey", deviceKey}}.dump());
        reply.ParseFromString(client.post(restarted.serviceUrl(kServiceLogin), request.SerializeAsString()).body);
        return json::parse(reply.msgdata(), nullptr, false);
    };
    for (int i = 0; i < LoginBackOff::kFreeFailures; ++i) login("guess", "");
    EXPECT_EQ(login("abc123", "")["result"], 1);
    EXPECT_EQ(login("abc123", key)["result"], 0);
}

// An unknown name costs a hash like a known one: how long a refusal takes tells no names apart.
TEST(AccountStoreTest, AnUnknownNameCostsAHashLikeAKnownOne) {
    StateStore store({});
    UserStore users(store, 200000);
    users.seed(kTrustAccounts);
    auto once = [&](const std::string& name) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(users.checkDigest(name, UserStore::loginDigest(name, "wrong")));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Taken in turns, so that a machine busy with other work slows both alike.
    std::vector<double> knownSamples, unknownSamples;
    for (int i = 0; i < 5; ++i) {
        knownSamples.push_back(once("13800138000"));
        unknownSamples.push_back(once("13800138001"));
    }
    auto median = [](std::vector<double> samples) {
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    };
    const double known = median(knownSamples);
    const double unknown = median(unknownSamples);
    EXPECT_GT(unknown, known / 3) << "known " << known << " s, unknown " << unknown << " s";
    EXPECT_GT(known, unknown / 3);
}

// Every route that hashes a password waits for the slow workers, and nothing else does.
TEST_F(AccountTrustTest, EveryHashingRouteRunsOnTheSlowWorkers) {
    // Both slow workers held by a form of the account pages that waits.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> holding{0};
    server.services().addPages("/zentar/Account/hold", kAccountPages, [&](const HttpRequest&) {
        ++holding;
        released.wait();
        return PageAnswer{200, "text/plain", "held"};
    });
    std::vector<std::thread> holders;
    for (int i = 0; i < 2; ++i) holders.emplace_back([&] { HttpClient().post(server.baseUrl() + "/zentar/Account/hold", "x=1"); });
    while (holding < 2) std::this_thread::yield();

    const std::string token = server.users().issueToken(server.users().findByName("13900139000")->id);
    const std::string uid = std::to_string(server.users().findByName("13900139000")->id);
    auto jsonBody = [](const json& parameters) {
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        return request.SerializeAsString();
    };
    struct Route {
        const char* what;
        std::string url;
        std::string body;  // empty: a GET
    } hashing[] = {
        {"login", server.serviceUrl(kServiceLogin), jsonBody({{"a", "0"}, {"t", 2}, {"u", "13800138000"}})},
        {"password change", server.serviceUrl(kServiceAlterPassword),
         jsonBody({{"uid", uid}, {"token", token}, {"passwdold", "x"}, {"passwdnew", "xyz"}})},
        {"QQ form", server.baseUrl() + "/qq/authorize", "appid=100&number=555&password=x"},
        {"sign-up form", server.baseUrl() + "/zentar/Account/regmobilewhite", "mobile=13700001234&password=abc123"},
        {"reset form", server.baseUrl() + "/zentar/Account/resetmobilewhite", "step=reset&mobile=13800138000&code=1&password=abc"},
    };
    std::vector<std::future<HttpResult>> answers;
    for (const auto& route : hashing)
        answers.push_back(std::async(std::launch::async, [route] { return HttpClient().post(route.url, route.body); }));
    // Meanwhile the quick routes are answered, the forms' pages among them.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(client.get(server.baseUrl() + "/zentar/Account/regmobilewhite").status, 200);
        EXPECT_EQ(callJson(kServiceMoreUserInfo, {{"token", token}})["result"], 0);
    }
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].wait_for(std::chrono::seconds(0)), std::future_status::timeout) << hashing[i].what << " did not wait";
    release.set_value();
    for (auto& answer : answers) EXPECT_EQ(answer.get().status, 200);
    for (auto& holder : holders) holder.join();
}

// A flood of valid logins of one account: another member's login waits for the logins in hand,
// not for the flood's queue, and with its device key it goes ahead of them all. The flood's logins
// are held in hand and let end one at a time, so the test counts the turns the workers give, not
// the answers that happen to arrive while the member waits.
TEST(AccountTurnsTest, AMembersLoginTakesItsTurnDuringAFloodOfAnotherAccountsLogins) {
    QuoteServer server(trustOptions());
    auto loginBody = [](const std::string& user, const std::string& password, const std::string& key) {
        json parameters{{"a", UserStore::loginDigest(user, password)}, {"t", 2}, {"u", user}};
        if (!key.empty()) parameters["deviceKey"] = key;
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        return request.SerializeAsString();
    };
    const std::string floodBody = loginBody("13800138000", "abc123", "");
    HeldFlood flood(server, {kServiceLogin}, {}, [&](const HttpRequest& request) { return request.body == floodBody; });
    server.start();
    auto login = [&](HttpClient& client, const std::string& body) {
        zt_pb::MessageCommon reply;
        reply.ParseFromString(client.post(server.serviceUrl(kServiceLogin), body).body);
        return json::parse(reply.msgdata(), nullptr, false);
    };
    HttpClient member;
    const std::string key = login(member, loginBody("13900139000", "pw1", ""))["deviceKey"];
    ASSERT_FALSE(key.empty());

    flood.start(server.serviceUrl(kServiceLogin), 12, {""}, [&](int, int) { return floodBody; });
    struct Case {
        const char* what;
        std::string key;
        size_t mostFloodTurns;  // flood logins taken after the member's was queued, before it
    } cases[] = {{"with its device key", key, 0}, {"without a key", "", 1}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        json answer;
        const auto floodTurns = flood.floodTurnsBefore([&] { answer = login(member, loginBody("13900139000", "pw1", each.key)); });
        ASSERT_TRUE(floodTurns);
        EXPECT_LE(*floodTurns, each.mostFloodTurns) << "flood logins taken from the queue ahead of the member's";
        EXPECT_EQ(answer["result"], 0);
    }
}

}  // namespace
}  // namespace zt::server::test
