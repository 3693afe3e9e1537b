// What keeps the accounts trustworthy: tokens that expire and that a password change or reset
// retires, a store that holds no secret in the clear and that only its owner can read, logins that
// slow down after repeated failures and sign-ups that are limited, and a journal without secrets.

#include "ServerTestSupport.h"

#include "GlobalMessage.pb.h"
#include "SecretMask.h"
#include "services/AccountServices.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zt::server::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

const json kAccounts = json::parse(R"({
  "users": [{"user": "13800138000", "password": "abc123", "nick": "", "headId": 3},
            {"user": "13900139000", "password": "pw1", "nick": "乙", "headId": 5}],
  "qq": [{"openId": "OPEN1", "nick": "QQ友", "headId": 7}]})");

std::filesystem::path scratch(const std::string& name) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    auto path = std::filesystem::path(root ? root : "/tmp") / "account-trust" / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

ServerOptions trustOptions(const std::filesystem::path& state = {}) {
    ServerOptions options;
    options.port = 0;
    options.frozenAt = mondayMorning();
    options.passwordHashIterations = 1000;
    options.stateDir = state;
    options.tokenLifetime = std::chrono::hours(24 * 30);
    auto file = scratch("accounts") / "accounts.json";
    std::ofstream(file) << kAccounts.dump();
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
    json login(const std::string& user, const std::string& password) {
        return callJson(kServiceLogin, {{"a", UserStore::loginDigest(user, password)}, {"t", 2}, {"u", user}});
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
    auto state = scratch("private-state") / "state";
    std::filesystem::create_directories(state);
    std::filesystem::permissions(state, std::filesystem::perms::all);  // as a umask of 0 would leave it
    std::string loginToken, qqAccess, deviceSecret;
    {
        QuoteServer server(trustOptions(state));
        loginToken = server.users().issueToken(server.users().findByName("13800138000")->id);
        qqAccess = server.users().issueQQAccess("OPEN1").value_or("");
        deviceSecret = server.push().registerDevice("device-1", "k", "c")->secret;
        ASSERT_TRUE(server.users().userForToken(loginToken));
        ASSERT_TRUE(server.users().qqUserForAccess("OPEN1", qqAccess));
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
        for (const auto& secret : {loginToken, qqAccess, deviceSecret})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << "a secret in the clear in the state folder";
    }
    // After a restart the secrets still open what they opened.
    QuoteServer restarted(trustOptions(state));
    EXPECT_TRUE(restarted.users().userForToken(loginToken));
    EXPECT_TRUE(restarted.users().qqUserForAccess("OPEN1", qqAccess));
    EXPECT_TRUE(restarted.push().checkSecret("device-1", deviceSecret));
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

TEST_F(AccountTrustTest, SignUpsAreLimitedInAll) {
    const std::string page = server.baseUrl() + "/zentar/Account/regmobilewhite";
    int next = 0;
    auto signUp = [&] {
        return client.post(page, "mobile=1370000" + std::to_string(1000 + next++) + "&password=abc123").body;
    };
    int accepted = 0;
    for (int i = 0; i < 25; ++i)
        if (signUp().find("注册成功") != std::string::npos) ++accepted;
    EXPECT_EQ(accepted, 20);
    std::string refused = signUp();
    EXPECT_NE(refused.find("注册过于频繁"), std::string::npos);
    EXPECT_NE(refused.find("OnCallLocalFunction"), std::string::npos) << "the page still reports the failure";
    EXPECT_NE(client.get(page).body.find("注册"), std::string::npos) << "the form itself is still shown";
    server.clock().step(10min);
    EXPECT_NE(signUp().find("注册成功"), std::string::npos);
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
