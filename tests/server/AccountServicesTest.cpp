// The user store and the account services: logins by digest and by QQ access, token renewal,
// password change, the state folder surviving a restart, and the JSON fault switches.

#include "ServerTestSupport.h"

#include "GlobalMessage.pb.h"
#include "net/ClientNetwork.h"
#include "services/AccountPages.h"
#include "services/AccountServices.h"
#include "services/ServiceCatalogue.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <fstream>
#include <random>

namespace zt::server::test {
namespace {

using json = nlohmann::json;

const json kAccounts = json::parse(R"({
  "users": [{"user": "13800138000", "password": "abc123", "nick": "", "headId": 3},
            {"user": "a@b.cn", "password": "pw1", "nick": "乙", "headId": 5}],
  "qq": [{"openId": "OPEN1", "nick": "QQ友", "headId": 7}]})");

ServerOptions optionsWithAccounts(const std::filesystem::path& state = {}) {
    ServerOptions options;
    options.port = 0;
    options.frozenAt = mondayMorning();
    options.passwordHashIterations = 1000;
    options.stateDir = state;
    auto file = freshFolder("accounts-file") / "accounts.json";
    std::ofstream(file) << kAccounts.dump();
    options.accountsFile = file;
    return options;
}

class AccountServicesTest : public ServerTest {
protected:
    AccountServicesTest() : ServerTest(optionsWithAccounts()) {}

    // `act`: the act the request names, as the application sends it (empty: none).
    json callJson(int32_t service, const json& parameters, const std::string& act = {}) {
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        std::vector<std::string> headers;
        if (!act.empty()) headers.push_back(std::string(kActHeader) + ": " + act);
        zt_pb::MessageCommon reply;
        EXPECT_TRUE(reply.ParseFromString(client.post(server.serviceUrl(service), request.SerializeAsString(), headers).body));
        return json::parse(reply.msgdata(), nullptr, false);
    }
    json loginBody(const std::string& user, const std::string& password, int type) {
        return {{"a", UserStore::loginDigest(user, password)}, {"c", 2}, {"t", type}, {"u", user}, {"v", 20150527}};
    }
};

TEST_F(AccountServicesTest, LoginByDigestIssuesTokensThatStayValidTogether) {
    EXPECT_EQ(UserStore::loginDigest("13800138000", "abc123"), "754e2728297c061d360ba58d04fad850");
    struct Case {
        const char* user;
        const char* password;
        int type;
        bool accepted;
    } cases[] = {
        {"13800138000", "abc123", 2, true}, {"13800138000", "abc124", 2, false}, {"a@b.cn", "pw1", 3, true},
        {"nobody", "abc123", 1, false},     {"13800138000", "abc123", 7, false},
    };
    for (const auto& c : cases) {
        json reply = callJson(kServiceLogin, loginBody(c.user, c.password, c.type));
        EXPECT_EQ(reply["result"] == 0, c.accepted) << c.user << " " << c.password << " " << reply.dump();
        if (c.accepted) {
            EXPECT_EQ(reply["user"], c.user);
            EXPECT_EQ(reply["type"], c.type);
            EXPECT_FALSE(reply["token"].get<std::string>().empty());
        }
    }
    // A second login (another device) leaves the first token valid.
    std::string first = callJson(kServiceLogin, loginBody("13800138000", "abc123", 2))["token"];
    std::string second = callJson(kServiceLogin, loginBody("13800138000", "abc123", 2))["token"];
    EXPECT_NE(first, second);
    EXPECT_EQ(callJson(kServiceMoreUserInfo, {{"token", first}}), (json{{"result", 0}, {"head_id", 3}, {"nick", ""}}));
    EXPECT_EQ(callJson(kServiceMoreUserInfo, {{"token", second}})["result"], 0);
}

// A renewal asked for again, as after a reply that never arrived, gives the same new token until
// that token is first used; the old token serves nothing else meanwhile.
TEST_F(AccountServicesTest, ReloginRenewsAKnownTokenAgainUntilTheNewOneIsUsedAndAnswersOthersWithTheGuestToken) {
    std::string token = callJson(kServiceLogin, loginBody("13800138000", "abc123", 2))["token"];
    json renewed = callJson(kServiceRelogin, {{"n", token}, {"token", "LMVJP_CHMIE"}});
    ASSERT_EQ(renewed["result"], 0);
    EXPECT_NE(renewed["token"], token);
    EXPECT_EQ(callJson(kServiceRelogin, {{"n", token}}), renewed) << "the renewal asked for again";
    EXPECT_EQ(callJson(kServiceMoreUserInfo, {{"token", token}})["result"], 1) << "the old token serves nothing else";
    EXPECT_EQ(callJson(kServiceMoreUserInfo, {{"token", renewed["token"]}})["result"], 0);
    // The new token used: the old one is retired.
    EXPECT_EQ(callJson(kServiceRelogin, {{"n", token}})["token"], "LMVJP_CHMIE");
    EXPECT_EQ(callJson(kServiceMoreUserInfo, {{"token", renewed["token"]}})["result"], 0);
    EXPECT_EQ(callJson(kServiceRelogin, {{"n", "made-up"}})["token"], "LMVJP_CHMIE");
}

TEST_F(AccountServicesTest, QQLoginNeedsAFreshAccessTokenOfThatOpenId) {
    auto access = server.users().issueQQAccess("OPEN1");
    ASSERT_TRUE(access);
    EXPECT_FALSE(server.users().issueQQAccess("13800138000"));  // not a QQ user
    json reply = callJson(kServiceLogin, {{"a", *access}, {"t", 100}, {"u", "OPEN1"}});
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(reply["type"], 100);
    EXPECT_EQ(reply["nick"], "QQ友");
    // An access token serves one login.
    EXPECT_EQ(callJson(kServiceLogin, {{"a", *access}, {"t", 100}, {"u", "OPEN1"}})["result"], 1);
    EXPECT_EQ(callJson(kServiceLogin, {{"a", "forged"}, {"t", 100}, {"u", "OPEN1"}})["result"], 1);
    auto other = server.users().issueQQAccess("OPEN1");
    EXPECT_EQ(callJson(kServiceLogin, {{"a", *other}, {"t", 100}, {"u", "13800138000"}})["result"], 1);
}

TEST_F(AccountServicesTest, QQAccessValuesExpireAfterTenMinutesUsedOrNot) {
    auto late = server.users().issueQQAccess("OPEN1");
    auto timely = server.users().issueQQAccess("OPEN1");
    server.clock().step(std::chrono::minutes(9));
    EXPECT_EQ(callJson(kServiceLogin, {{"a", *timely}, {"t", 100}, {"u", "OPEN1"}})["result"], 0);
    server.clock().step(std::chrono::minutes(1) + std::chrono::seconds(1));
    EXPECT_EQ(callJson(kServiceLogin, {{"a", *late}, {"t", 100}, {"u", "OPEN1"}})["result"], 1);
    // Values never used are not kept past their time.
    for (int i = 0; i < 5; ++i) server.users().issueQQAccess("OPEN1");
    server.clock().step(std::chrono::minutes(11));
    server.users().issueQQAccess("OPEN1");
    auto rows = server.stateStore().with([](StateStore::Connection& db) { return db.scalar("SELECT COUNT(*) FROM qq_access"); });
    EXPECT_EQ(storeInteger(*rows), 1);
}

TEST_F(AccountServicesTest, PasswordChangeChecksTheAccountAndTheOldPasswordAndMasksBoth) {
    json login = callJson(kServiceLogin, loginBody("13800138000", "abc123", 2));
    std::string token = login["token"], uid = std::to_string(login["id"].get<long long>());
    struct Case {
        json parameters;
        int retCode;
    } cases[] = {
        {{{"uid", uid}, {"token", token}, {"passwdold", "wrong"}, {"passwdnew", "xyz"}}, 1},
        {{{"uid", "999"}, {"token", token}, {"passwdold", "abc123"}, {"passwdnew", "xyz"}}, 1},
        {{{"uid", uid}, {"token", "LMVJP_CHMIE"}, {"passwdold", "abc123"}, {"passwdnew", "xyz"}}, 1},
        {{{"uid", uid}, {"token", token}, {"passwdold", "abc123"}, {"passwdnew", "xy"}}, 1},
        {{{"uid", uid}, {"token", token}, {"passwdold", "abc123"}, {"passwdnew", "xyz"}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(callJson(kServiceAlterPassword, c.parameters)["retCode"], c.retCode) << c.parameters.dump();
    EXPECT_EQ(callJson(kServiceLogin, loginBody("13800138000", "abc123", 2))["result"], 1);
    EXPECT_EQ(callJson(kServiceLogin, loginBody("13800138000", "xyz", 2))["result"], 0);
    for (const auto& entry : server.journal().entriesFor(kServiceAlterPassword)) {
        EXPECT_EQ(entry.body.find("abc123"), std::string::npos) << entry.body;
        EXPECT_EQ(entry.body.find("xyz"), std::string::npos) << entry.body;
    }
}

// A password change tried again (its act), its reply lost, is answered as the first and misses
// nothing: its old password is no longer the member's, which is why checking it again would say
// "原密码错误". Another act saying the same is a change of its own, from this login or another; and
// once another change has come, a try of the first is what it would be without its answer.
TEST_F(AccountServicesTest, APasswordChangeTriedAgainIsAnsweredAsTheFirstWhileItsPasswordStands) {
    json login = callJson(kServiceLogin, loginBody("13800138000", "abc123", 2));
    const std::string token = login["token"], uid = std::to_string(login["id"].get<long long>());
    const json change = {{"uid", uid}, {"token", token}, {"passwdold", "abc123"}, {"passwdnew", "xyz789"}};
    const json first = callJson(kServiceAlterPassword, change, "form-1");
    ASSERT_EQ(first["retCode"], 0) << first.dump();
    // More tries than the misses a pause allows: none of them counts as one.
    for (int i = 0; i <= LoginBackOff::kFreeFailures; ++i) EXPECT_EQ(callJson(kServiceAlterPassword, change, "form-1"), first);
    EXPECT_EQ(callJson(kServiceLogin, loginBody("13800138000", "abc123", 2))["result"], 1);
    EXPECT_EQ(callJson(kServiceLogin, loginBody("13800138000", "xyz789", 2))["result"], 0);

    EXPECT_EQ(callJson(kServiceAlterPassword, change, "form-2")["retMsg"], "原密码错误") << "the same change made again";
    json other = callJson(kServiceLogin, loginBody("13800138000", "xyz789", 2));
    json fromOther = change;
    fromOther["token"] = other["token"];
    EXPECT_EQ(callJson(kServiceAlterPassword, fromOther, "phone-2")["retMsg"], "原密码错误");
    ASSERT_EQ(callJson(kServiceAlterPassword, {{"uid", uid}, {"token", token}, {"passwdold", "xyz789"}, {"passwdnew", "abc999"}}, "form-3")["retCode"], 0);
    EXPECT_EQ(callJson(kServiceAlterPassword, change, "form-1")["retMsg"], "原密码错误");
    EXPECT_EQ(callJson(kServiceLogin, loginBody("13800138000", "abc999", 2))["result"], 0);
}

// A kept answer answers its own write's tries alone: a password change sent under the key of a
// category add is a password change (done, not answered with the add's answer), and each is then
// answered as itself when tried again under that key.
TEST_F(AccountServicesTest, AKeptAnswerBelongsToItsWriteAsWellAsItsKey) {
    json login = callJson(kServiceLogin, loginBody("13800138000", "abc123", 2));
    const std::string token = login["token"], uid = std::to_string(login["id"].get<long long>());
    const json addCategory = {{"token", token}, {"op", 1}, {"cls", "医药"}, {"recls", ""}};
    const json change = {{"uid", uid}, {"token", token}, {"passwdold", "abc123"}, {"passwdnew", "xyz789"}};
    ASSERT_EQ(callJson(4000, addCategory, "one-key")["result"], 0);
    const json changed = callJson(kServiceAlterPassword, change, "one-key");
    EXPECT_EQ(changed.value("retCode", -1), 0) << changed.dump();
    EXPECT_EQ(changed.value("retMsg", ""), "修改成功");
    EXPECT_EQ(callJson(kServiceLogin, loginBody("13800138000", "xyz789", 2))["result"], 0) << "the password changed";
    EXPECT_EQ(callJson(kServiceAlterPassword, change, "one-key"), changed);
    EXPECT_EQ(callJson(4000, addCategory, "one-key")["result"], 0) << "the add answered as it was, not taken again";
    EXPECT_EQ(callJson(4000, addCategory, "another-key")["result"], 1) << "the name is taken";
}

// The sign-up form sent again (the same showing of it), its answer lost: the account made a moment
// ago answers its own form as it did. Another showing of the form for the number is a sign-up of its
// own; another password is no repeat, and a guess at it ends the repeats (the member logs in with
// the password all the same); nor is the form a repeat a day later.
TEST_F(AccountServicesTest, ASignUpFormSentAgainIsAnsweredAsTheFirst) {
    auto signUp = [&](const std::string& form) { return client.post(server.baseUrl() + "/zentar/Account/regmobilewhite", form).body; };
    const std::string page = client.get(server.baseUrl() + "/zentar/Account/regmobilewhite").body;
    EXPECT_NE(page.find("name=\"act\""), std::string::npos) << "each showing of the form names its act";
    EXPECT_NE(client.get(server.baseUrl() + "/zentar/Account/regmobilewhite").body, page);
    for (const std::string mobile : {"13912345678", "13912345679"}) {
        const std::string form = "act=form-" + mobile + "&mobile=" + mobile + "&password=pw1234";
        const std::string first = signUp(form);
        ASSERT_NE(first.find("注册成功"), std::string::npos) << first;
        EXPECT_EQ(signUp(form), first);
        EXPECT_EQ(server.users().latestRegistered()->userName, mobile);
        EXPECT_NE(signUp("act=another&mobile=" + mobile + "&password=pw1234").find("该手机号码已注册"), std::string::npos);
        EXPECT_NE(signUp("mobile=" + mobile + "&password=pw1234").find("该手机号码已注册"), std::string::npos) << "a form naming no act";
    }
    EXPECT_NE(signUp("act=form-13912345678&mobile=13912345678&password=other1").find("该手机号码已注册"), std::string::npos);
    EXPECT_NE(signUp("act=form-13912345678&mobile=13912345678&password=pw1234").find("该手机号码已注册"), std::string::npos)
        << "a guess ends the repeats";
    EXPECT_EQ(callJson(kServiceLogin, loginBody("13912345678", "pw1234", 2))["result"], 0);
    server.clock().step(AnsweredWrites::kRepeatWindow);
    EXPECT_NE(signUp("act=form-13912345679&mobile=13912345679&password=pw1234").find("该手机号码已注册"), std::string::npos)
        << "a day later";
}

TEST_F(AccountServicesTest, JsonFaultSwitches) {
    Fault resultFault;
    resultFault.resultNotZero = true;
    server.faults().set(kServiceLogin, resultFault);
    server.faults().set(kServiceAlterPassword, resultFault);
    EXPECT_EQ(callJson(kServiceLogin, loginBody("13800138000", "abc123", 2))["result"], 1);
    EXPECT_EQ(callJson(kServiceAlterPassword, {{"uid", "1"}})["retCode"], 1);
    Fault textFault;
    textFault.nonJsonText = true;
    server.faults().set(kServiceWarnList, textFault);
    EXPECT_TRUE(callJson(kServiceWarnList, json::object()).is_discarded());
    server.faults().clearAll();
    EXPECT_EQ(callJson(kServiceWarnList, json::object())["result"], 1) << "a guest has no alert settings";
}

TEST(UserStoreKinds, NamesAreMobileNumbersEmailAddressesOrOthers) {
    const struct {
        std::string name;
        int kind;
    } cases[] = {
        {"13800138000", 2}, {"19912345678", 2}, {"12800138000", 1}, {"1380013800", 1}, {"138001380001", 1}, {"1380013800a", 1},
        {"demo@example.com", 3}, {"a.b+c%d_e-f@x-y.z.info", 3}, {"a@b.cn", 3}, {"a@b.c", 1}, {"a@b.abcde", 1},
        {"a@.cn", 1}, {"@b.cn", 1}, {"a@b@c.cn", 1}, {"a b@c.cn", 1}, {"a@b.c1", 1}, {"a@bcn", 1}, {"", 1},
        {"u" + std::string(200000, 'x') + "@b.cn", 3}, {"a@" + std::string(200000, '.'), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(UserStore::accountTypeOf(c.name), c.kind) << c.name.substr(0, 40);
}

TEST(UserStoreState, AStateFolderKeepsAccountsPasswordsAndTokensAcrossRestartsAndNoClearPassword) {
    auto state = freshFolder("state-folder");
    std::string token;
    {
        StateStore store(state);
        UserStore users(store, 1000);
        users.seed(kAccounts);
        ASSERT_TRUE(users.setPassword("13800138000", "changed"));
        token = users.issueToken(users.findByName("13800138000")->id);
    }
    StateStore store(state);
    UserStore users(store, 1000);
    users.seed(kAccounts);  // seeding again keeps the changed password
    EXPECT_FALSE(users.checkDigest("13800138000", UserStore::loginDigest("13800138000", "abc123")));
    EXPECT_TRUE(users.checkDigest("13800138000", UserStore::loginDigest("13800138000", "changed")));
    ASSERT_TRUE(users.userForToken(token));
    EXPECT_EQ(users.userForToken(token)->userName, "13800138000");
    auto hashes = store.with([](StateStore::Connection& db) { return db.query("SELECT password_hash FROM users"); });
    for (const auto& row : hashes) {
        std::string stored = storeText(row[0]);
        EXPECT_EQ(stored.find("changed"), std::string::npos);
        EXPECT_EQ(stored.find(UserStore::loginDigest("13800138000", "changed")), std::string::npos);
    }
    // Without a folder the store is temporary and empty.
    StateStore temporary({});
    EXPECT_FALSE(temporary.isPersistent());
    UserStore fresh(temporary, 1000);
    EXPECT_FALSE(fresh.findByName("13800138000"));
}

// A password change made just before a restart, its answer lost: tried again on the restarted
// server, it is answered as the change.
TEST(PasswordChangeRepeatTest, AChangeSentAgainAfterARestartIsAnsweredAsTheChange) {
    auto state = freshFolder("repeat-after-restart");
    auto options = optionsWithAccounts(state);
    auto callOn = [](QuoteServer& server, int32_t service, const json& parameters) {
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        zt_pb::MessageCommon reply;
        reply.ParseFromString(
            HttpClient().post(server.serviceUrl(service), request.SerializeAsString(), {std::string(kActHeader) + ": the-change"}).body);
        return json::parse(reply.msgdata(), nullptr, false);
    };
    json change;
    {
        QuoteServer server(options);
        server.start();
        const auto id = server.users().findByName("13800138000")->id;
        change = {{"uid", std::to_string(id)}, {"token", server.users().issueToken(id)}, {"passwdold", "abc123"}, {"passwdnew", "xyz789"}};
        ASSERT_EQ(callOn(server, kServiceAlterPassword, change)["retCode"], 0);
    }
    QuoteServer restarted(options);
    restarted.start();
    const json again = callOn(restarted, kServiceAlterPassword, change);
    EXPECT_EQ(again["retCode"], 0) << again.dump();
    EXPECT_EQ(again["retMsg"], "修改成功");
}

}  // namespace
}  // namespace zt::server::test

namespace zt::server {
namespace {

std::string wrongFor(const std::string& code) { return code == "000000" ? "111111" : "000000"; }

TEST(ResetCodesTest, ACodeServesOneResetWithItsFormsValueAndTakesAFewMissesThenIsVoid) {
    using Check = ResetCodes::Check;
    std::vector<std::string> console;
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    ResetCodes codes([&](const std::string& line) { console.push_back(line); }, [&] { return now; });
    auto lastCode = [&] { return console.back().substr(console.back().size() - 6); };
    const std::string mobile = "13800138000";
    auto form = codes.send(mobile, {"127.0.0.0/24"}, true);
    ASSERT_TRUE(form);
    ASSERT_EQ(console.size(), 1u);
    const std::string code = lastCode();
    EXPECT_NE(codes.take("13900000000", *form, code), Check::Taken);  // another number's
    EXPECT_NE(codes.take(mobile, "", code), Check::Taken);             // without its form's value
    EXPECT_EQ(codes.take(mobile, *form, wrongFor(code)), Check::Wrong);
    EXPECT_EQ(codes.take(mobile, *form, code), Check::Taken);
    EXPECT_NE(codes.take(mobile, *form, code), Check::Taken);  // used

    struct Case {
        const char* what;
        int misses;        // with the form's value
        int othersMisses;  // with no value, a made-up one, and another form's
        Check rightAfter;
    } cases[] = {
        {"a code missed all but once", ResetCodes::kMissesPerCode - 1, 0, Check::Taken},
        {"a code missed to the end", ResetCodes::kMissesPerCode, 0, Check::Void},
        {"a code missed by everyone else", 0, 2 * ResetCodes::kMissesPerCode, Check::Taken},
    };
    for (const auto& each : cases) {
        form = codes.send(mobile, {"127." + std::to_string(&each - cases + 2) + ".0.0/24"}, true);
        ASSERT_TRUE(form) << each.what;
        const std::string right = lastCode();
        auto other = codes.send(mobile, {"127.9.0.0/24"}, true);  // another form's request leaves this one's code
        ASSERT_TRUE(other);
        for (int i = 0; i < each.misses; ++i)
            EXPECT_EQ(codes.take(mobile, *form, wrongFor(right)), i + 1 < ResetCodes::kMissesPerCode ? Check::Wrong : Check::Void) << each.what;
        for (int i = 0; i < each.othersMisses; ++i)
            for (const std::string& value : {std::string(), std::string(32, 'a'), *other}) codes.take(mobile, value, wrongFor(right));
        EXPECT_EQ(codes.take(mobile, *form, right), each.rightAfter) << each.what;
    }
    // A value that names no pending code, made up or of a code taken, is void at once however often
    // it is tried: nothing can be taken with it, and nothing is counted.
    for (const std::string& number : {std::string("13800138000"), std::string("13600136000")}) {
        std::vector<Check> answers;
        for (int i = 0; i <= ResetCodes::kMissesPerCode; ++i) answers.push_back(codes.take(number, std::string(32, 'b'), "123456"));
        EXPECT_EQ(answers, std::vector<Check>(ResetCodes::kMissesPerCode + 1, Check::Void)) << number;
    }
    // So is every value after a restart (codes live in memory), the right code too; a new code then
    // takes its misses as any does.
    form = codes.send(mobile, {"127.8.0.0/24", true}, true);  // the owner's device: the others' share is spent
    ASSERT_TRUE(form);
    const std::string before = lastCode();
    ResetCodes restarted([&](const std::string& line) { console.push_back(line); }, [&] { return now; });
    for (int i = 0; i <= ResetCodes::kMissesPerCode; ++i) EXPECT_EQ(restarted.take(mobile, *form, before), Check::Void) << i;
    form = restarted.send(mobile, {"127.8.0.0/24"}, true);
    ASSERT_TRUE(form);
    for (int i = 0; i + 1 < ResetCodes::kMissesPerCode; ++i) EXPECT_EQ(restarted.take(mobile, *form, wrongFor(lastCode())), Check::Wrong);
    EXPECT_EQ(restarted.take(mobile, *form, lastCode()), Check::Taken);
}

// A page refused a new code tries the number's latest code with a value of its own: each wide
// prefix has its own misses there, the owner's device its own apart, whatever its address, and
// past as many wide prefixes as one code takes tries from, a further one's try is not even checked.
// The latest code takes them though its own form's misses voided it; a number without an account
// answers alike; and a number sent no code that day has no such value.
TEST(ResetCodesTest, TheLatestCodesTriesAreCountedByWidePrefixTheOwnersDeviceApart) {
    using Check = ResetCodes::Check;
    std::vector<std::string> console;
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    ResetCodes codes([&](const std::string& line) { console.push_back(line); }, [&] { return now; });
    auto stranger = [](int wide, int network = 0) {
        const std::string address = "127." + std::to_string(wide) + "." + std::to_string(network) + ".2";
        return ResetCodes::Asker{networkOf(address), false, address, widePrefixOf(address)};
    };
    std::map<std::string, std::vector<Check>> answers;
    for (const std::string& mobile : {std::string("13800138000"), std::string("13600136000")}) {
        const bool account = mobile == "13800138000";
        EXPECT_FALSE(codes.latestCodeForm(mobile)) << "no code sent yet";
        std::optional<std::string> form;
        for (size_t i = 0; i < ResetCodes::kSendsWithoutKey; ++i) form = codes.send(mobile, stranger(1, static_cast<int>(i)), account);
        ASSERT_TRUE(form);
        const std::string code = account ? console.back().substr(console.back().size() - ResetCodes::kDigits) : "123456";
        for (int i = 0; i < ResetCodes::kMissesPerCode; ++i) codes.take(mobile, *form, wrongFor(code), stranger(1));
        ASSERT_EQ(codes.take(mobile, *form, code, stranger(1)), Check::Void) << "its own form's misses spent";
        ASSERT_FALSE(codes.send(mobile, stranger(2), account));
        const auto latest = codes.latestCodeForm(mobile);
        ASSERT_TRUE(latest);
        auto& got = answers[mobile];
        for (int network = 0; network <= ResetCodes::kMissesPerCode; ++network)
            got.push_back(codes.take(mobile, *latest, wrongFor(code), stranger(2, network)));  // one wide prefix, many networks
        for (size_t wide = 3; wide < 2 + ResetCodes::kWidePrefixesPerLatestCode; ++wide)
            for (int i = 0; i < ResetCodes::kMissesPerCode; ++i) got.push_back(codes.take(mobile, *latest, wrongFor(code), stranger(static_cast<int>(wide))));
        got.push_back(codes.take(mobile, *latest, code, stranger(40)));  // past the wide prefixes
        ResetCodes::Asker owners = stranger(2);
        owners.ownersDevice = true;
        for (int i = 0; i + 1 < ResetCodes::kMissesPerCode; ++i) got.push_back(codes.take(mobile, *latest, wrongFor(code), owners));
        if (account) {
            EXPECT_EQ(codes.take(mobile, *latest, code, owners), Check::Taken) << "the owner's device, after every stranger's misses";
        }
    }
    std::vector<Check> expected(ResetCodes::kMissesPerCode - 1, Check::Wrong);
    expected.insert(expected.end(), 2, Check::Void);
    for (size_t wide = 3; wide < 2 + ResetCodes::kWidePrefixesPerLatestCode; ++wide) {
        expected.insert(expected.end(), ResetCodes::kMissesPerCode - 1, Check::Wrong);
        expected.push_back(Check::Void);
    }
    expected.push_back(Check::Void);
    expected.insert(expected.end(), ResetCodes::kMissesPerCode - 1, Check::Wrong);
    EXPECT_EQ(answers["13800138000"], expected);
    EXPECT_EQ(answers["13600136000"], expected);

    // A number a network could not ask for (past its numbers of the day) was sent nothing.
    for (size_t i = 0; i < ResetCodes::kNumbersPerNetwork; ++i)
        codes.send("1370013" + std::to_string(7000 + i), {networkOf("127.9.0.2"), false, "127.9.0." + std::to_string(2 + i)}, false);
    EXPECT_FALSE(codes.send("13700138000", {networkOf("127.9.0.2"), false, "127.9.0.30"}, true));
    EXPECT_FALSE(codes.latestCodeForm("13700138000"));
    now += std::chrono::hours(24);
    EXPECT_FALSE(codes.latestCodeForm("13800138000")) << "a day after its last code";
}

// Without the owner's device key a number's codes are shared by everyone, a few of them to each
// network, alike with an account and without; the owner's device has a few of its own on top, which
// nobody else's requests spend.
TEST(ResetCodesTest, CodesAreSentAFewTimesADayToEachNumberFewerToEachNetworkAndSomeOnlyToTheOwnersDevice) {
    std::vector<std::string> console;
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    // A fixed secret for the count tables: which numbers share a count is the same every run.
    ResetCodes codes([&](const std::string& line) { console.push_back(line); }, [&] { return now; }, "a fixed secret");
    auto network = [](int n) { return ResetCodes::Asker{"127." + std::to_string(n) + ".0.0/24"}; };
    for (bool hasAccount : {true, false}) {
        const std::string mobile = hasAccount ? "13800138000" : "13600136000";
        size_t sent = 0;
        for (int n = 1; n <= 8; ++n) {
            size_t fromNetwork = 0;
            for (int i = 0; i < 5; ++i) fromNetwork += codes.send(mobile, network(n), hasAccount).has_value();
            EXPECT_EQ(fromNetwork, std::min(ResetCodes::kSendsPerNetwork, ResetCodes::kSendsWithoutKey - sent)) << hasAccount << " network " << n;
            sent += fromNetwork;
        }
        EXPECT_EQ(sent, ResetCodes::kSendsWithoutKey) << hasAccount;
    }
    EXPECT_EQ(console.size(), ResetCodes::kSendsWithoutKey) << "only the number with an account gets codes";
    // The owner's device: its own share, though everyone else's is spent; past it, it asks as anyone
    // does (and here nothing is left).
    const ResetCodes::Asker owners{"127.0.0.0/24", true};
    size_t toOwner = 0;
    for (int i = 0; i < 5; ++i) toOwner += codes.send("13800138000", owners, true).has_value();
    EXPECT_EQ(toOwner, ResetCodes::kSendsKeptForOwner);
    EXPECT_EQ(console.size(), ResetCodes::kSendsPerDay);
    EXPECT_FALSE(codes.send("13600136000", owners, false)) << "a number without an account has no owner's share";
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(codes.send("137" + std::to_string(10000000 + i), network(30 + i), true)) << "no bound over all numbers";
    now += std::chrono::hours(24) - std::chrono::seconds(1);
    EXPECT_FALSE(codes.send("13800138000", network(20), true));
    EXPECT_FALSE(codes.send("13600136000", network(20), false));
    now += std::chrono::seconds(1);
    EXPECT_TRUE(codes.send("13800138000", network(1), true)) << "a day after the first of the day";
    EXPECT_TRUE(codes.send("13600136000", network(1), false));
}

// Made-up numbers asked for from one address, as many as filled the count tables of old, and then
// from 4,000 networks and from every network of 99 wide prefixes (far more numbers and networks
// than are kept): one address asks for a few, a neighbour's numbers leave the owner's address its
// own, numbers asked for before the floods still get every code a network may ask for, a code asked
// for before them is still taken, and what is kept stays bounded: past it a number new that day is
// refused, not counted nowhere, but for the owner's device. The next day there is room again.
TEST(ResetCodesTest, MadeUpNumbersFromOneAddressOrManyNetworksTakeNoOtherNumbersCodes) {
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    std::vector<std::string> console;
    ResetCodes codes([&](const std::string& line) { console.push_back(line); }, [&] { return now; });
    std::mt19937 random(74);
    auto madeUp = [&] { return "13" + std::to_string(100000000 + random() % 900000000); };
    auto at = [](const std::string& address) {
        return ResetCodes::Asker{networkOf(address), false, address};
    };
    const auto ownersForm = codes.send("13900139000", at("127.0.0.1"), true);
    ASSERT_TRUE(ownersForm);
    const std::string ownersCode = console.back().substr(console.back().size() - ResetCodes::kDigits);
    // How many of 3 requests, each number from a network of its own, got a code.
    auto sentTo = [&](const std::vector<std::string>& numbers, bool haveAccounts, int firstNetwork) {
        std::vector<size_t> got;
        for (const auto& number : numbers) {
            const auto asker = at("127.200." + std::to_string(firstNetwork++) + ".1");
            size_t sent = 0;
            for (int i = 0; i < 3; ++i) sent += codes.send(number, asker, haveAccounts).has_value();
            got.push_back(sent);
        }
        return got;
    };
    std::vector<std::string> numbers;
    for (int i = 0; i < 20; ++i) numbers.push_back("1590000" + std::to_string(1000 + i));
    const std::vector<size_t> all(numbers.size(), ResetCodes::kSendsPerNetwork);
    size_t sent = 0;
    for (size_t i = 0; i < (size_t{1} << 16); ++i) sent += codes.send(madeUp(), at("127.30.0.1"), false).has_value();
    EXPECT_EQ(sent, ResetCodes::kNumbersPerAddress) << "numbers one address asks for in a day";
    EXPECT_EQ(sentTo(numbers, true, 0), all) << "after one address's flood";
    // A neighbour in the owner's /24 asking for number after number: the owner's address still asks.
    for (int i = 0; i < 100; ++i) codes.send(madeUp(), at("127.0.0.2"), false);
    EXPECT_TRUE(codes.send("13800138000", at("127.0.0.1"), true)) << "the owner's address";

    for (int network = 0; network < 4000; ++network)
        for (size_t i = 0; i < ResetCodes::kNumbersPerNetwork; ++i)
            codes.send(madeUp(), at("127." + std::to_string(1 + network / 256) + "." + std::to_string(network % 256) + "." + std::to_string(1 + i % 8)), false);
    EXPECT_EQ(codes.numbersKept(), ResetCodes::kNumbersKept) << "the numbers kept, filled";
    EXPECT_EQ(sentTo(numbers, true, 100), all) << "numbers asked for before many networks' flood";
    for (int wide = 1; wide <= 99; ++wide)
        for (int network = 0; network < 256; ++network)
            for (size_t i = 0; i < ResetCodes::kNumbersPerNetwork; ++i)
                codes.send(madeUp(), at("127." + std::to_string(wide) + "." + std::to_string(network) + "." + std::to_string(1 + i % 4)), false);
    EXPECT_EQ(codes.take("13900139000", *ownersForm, ownersCode), ResetCodes::Check::Taken) << "the code asked for before the floods";
    for (auto& number : numbers) number[3] = '8';  // numbers without an account, new that day
    EXPECT_EQ(sentTo(numbers, false, 200), std::vector<size_t>(numbers.size(), 0)) << "past the records kept";
    EXPECT_LE(codes.numbersKept(), ResetCodes::kNumbersKept);
    EXPECT_LE(codes.networksKept(), ResetCodes::kNetworksKept);
    EXPECT_TRUE(codes.send("13700137000", {networkOf("127.0.0.1"), true, "127.0.0.1"}, true)) << "the owner's device, for a number new that day";
    now += std::chrono::hours(24);
    EXPECT_TRUE(codes.send(madeUp(), at("127.30.0.1"), false)) << "the next day";
}

TEST(FormValuesTest, ReadsFormBodiesAndMasksTheirSecrets) {
    auto form = FormValues::parse("mobile=138%2000&password=a%26b+c&empty=&mobile=second");
    EXPECT_EQ(form.value("mobile"), "138 00");
    EXPECT_EQ(form.value("password"), "a&b c");
    EXPECT_EQ(form.value("empty"), "");
    EXPECT_EQ(form.value("missing"), "");
    EXPECT_EQ(FormValues::masked("step=reset&code=123456&password=x%20y&mobile=1&form=ab12"),
              "step=reset&code=***&password=***&mobile=1&form=***");
}

}  // namespace
}  // namespace zt::server
