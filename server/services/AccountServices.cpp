#include "AccountServices.h"

#include "JsonParameters.h"
#include "JsonService.h"
#include "GlobalMessage.pb.h"
#include "LoginLimits.h"
#include "store/Secrets.h"
#include "store/UserStore.h"
#include "foundation/Utf8.h"

namespace zt::server {

namespace {

using json = nlohmann::json;

constexpr const char* kGuestToken = "LMVJP_CHMIE";

json failure(const std::string& message) { return {{"result", 1}, {"message", message}}; }

constexpr const char* kTooManyFailures = "登录失败次数过多，请稍后再试";

json login(UserStore& users, LoginBackOff& backOff, const json& parameters) {
    const long long type = integerParameter(parameters, "t");
    const std::string user = textParameter(parameters, "u");
    const std::string secret = textParameter(parameters, "a");
    const std::string deviceKey = textParameter(parameters, "deviceKey");
    LoginCheck check;
    LoginAttempt attempt;
    if (type >= 1 && type <= 3) {
        attempt = loginAttempt(users, user, deviceKey);
        // Checked before the hash is computed, so that a guesser costs no hashing either.
        if (backOff.pauseLeft(attempt).count() > 0) return failure(kTooManyFailures);
        check = users.checkLogin(user, secret);
        if (check.user) backOff.succeeded(attempt);
        else backOff.failed(attempt, check.known);
    } else if (type == 100) {
        check.user = users.qqUserForAccess(user, secret);
    } else {
        return failure("登录类型错误");
    }
    auto refused = [&] { return failure(type == 100 ? "QQ授权无效" : "用户名或密码错误"); };
    if (!check.user) return refused();
    // A password changed since the check leaves this login nothing to issue.
    auto issued = users.issueLogin(check.user->id, type == 100 ? std::nullopt : std::optional(check.generation),
                                   attempt.holder.empty() ? std::string() : deviceKey);
    if (!issued) return refused();
    const UserRecord& account = *check.user;
    return {{"result", 0},
            {"message", "登录成功"},
            {"QQ", ""},
            {"deviceKey", issued->deviceKey},
            {"id", account.id},
            {"nick", account.nick},
            {"source", type == 100 ? "qq" : "zentar"},
            {"token", issued->token},
            {"type", account.type},
            {"user", account.userName}};
}

// A password change comes with a login token: its misses are counted under the token, since only
// the token's holder can make them.
std::string tokenHolder(const std::string& token) { return "token:" + secretDigest(token); }

json relogin(UserStore& users, LoginBackOff& backOff, const json& parameters) {
    const std::string token = textParameter(parameters, "n");
    auto renewed = users.renewToken(token);
    if (!renewed) return {{"result", 1}, {"message", "登录已失效"}, {"token", kGuestToken}};
    // A renewal is no way to start the count afresh.
    backOff.carry(tokenHolder(token), tokenHolder(*renewed));
    return {{"result", 0}, {"token", *renewed}};
}

json moreUserInfo(UserStore& users, const json& parameters) {
    auto account = users.userForToken(textParameter(parameters, "token"));
    if (!account) return failure("未登录");
    return {{"result", 0}, {"head_id", account->headId}, {"nick", account->nick}};
}

json alterPassword(UserStore& users, LoginBackOff& backOff, AnsweredWrites& answers, const json& parameters, const HttpRequest& http) {
    auto refuse = [](const std::string& message) { return json{{"retCode", 1}, {"retMsg", message}}; };
    const std::string token = textParameter(parameters, "token");
    auto account = users.userForToken(token);
    if (!account || textParameter(parameters, "uid") != std::to_string(account->id)) return refuse("未登录");
    // The change tried again, its reply lost: answered as the first while the password it set is
    // still the member's (the old one no longer is, so checking it again would refuse).
    const WriteAct act = memberAct(account->id, std::to_string(kServiceAlterPassword), http);
    const auto attempt = answers.tryOf(act);
    if (attempt.taken() && users.passwordStands(account->id, *attempt.taken())) return attempt.taken()->answer;
    const std::string oldPassword = textParameter(parameters, "passwdold");
    const std::string newPassword = textParameter(parameters, "passwdnew");
    if (utf8CharacterCount(newPassword) < 3 || utf8CharacterCount(newPassword) > 12) return refuse("密码长度应在3~12位");
    // The old password is guessed like a login's, so it is limited like one, under the token.
    const LoginAttempt guess{account->userName, tokenHolder(token)};
    if (backOff.pauseLeft(guess).count() > 0) return refuse(kTooManyFailures);
    const LoginCheck check = users.checkLogin(account->userName, UserStore::loginDigest(account->userName, oldPassword));
    if (!check.user) {
        backOff.failed(guess, true);
        return refuse("原密码错误");
    }
    backOff.succeeded(guess);
    const json changed = {{"retCode", 0}, {"retMsg", "修改成功"}};
    const bool done = users.changePassword(account->userName, newPassword, token, check.generation,
                                           [&](StateStore::Connection& db, std::int64_t generation) {
                                               answers.keep(db, act, changed, std::to_string(generation));
                                           });
    // A reset or another change came between the check and now.
    if (!done) return refuse("未登录");
    return changed;
}

}  // namespace

LoginAttempt loginAttempt(UserStore& users, const std::string& user, const std::string& deviceKey) {
    LoginAttempt attempt{user, {}};
    auto owner = users.deviceKeyOwner(deviceKey);
    auto account = owner ? users.findById(*owner) : std::nullopt;
    if (account && account->userName == user) attempt.holder = secretDigest(deviceKey);
    return attempt;
}

std::optional<WorkTurn> accountServiceTurn(UserStore& users, int32_t serviceId, const std::string& body) {
    if (serviceId != kServiceLogin && serviceId != kServiceAlterPassword) return std::nullopt;
    zt_pb::MessageCommon request;
    if (!request.ParseFromString(body)) return std::nullopt;
    const json parameters = parseClientJson(request.msgdata());
    try {
        // What comes from a member's own device takes the account's one turn, from any network.
        auto accountsTurn = [](const std::string& name) {
            WorkTurn turn{kKeyedLane, LoginBackOff::boundedName(name), true};
            turn.ownersOneTurn = true;
            return turn;
        };
        if (serviceId == kServiceAlterPassword) {
            auto account = users.userForToken(textParameter(parameters, "token"));
            if (!account) return std::nullopt;
            return accountsTurn(account->userName);
        }
        const long long type = integerParameter(parameters, "t");
        if (type < 1 || type > 3) return std::nullopt;
        const std::string user = textParameter(parameters, "u");
        if (!loginAttempt(users, user, textParameter(parameters, "deviceKey")).holder.empty()) return accountsTurn(user);
        return WorkTurn{kNamesLane, LoginBackOff::boundedName(user)};
    } catch (const ParameterError&) {
        return std::nullopt;  // refused before anything is hashed
    }
}

void registerAccountServices(ServiceDispatch& dispatch, UserStore& users, LoginBackOff& backOff, AnsweredWrites& answers) {
    // A login and a password change are hashed: their bodies are held to a form's size.
    dispatch.add(kServiceLogin, jsonService([&users, &backOff](const json& p, std::string&) { return login(users, backOff, p); }),
                 kMaxSlowBodyBytes);
    dispatch.add(kServiceRelogin, jsonService([&users, &backOff](const json& p, std::string&) { return relogin(users, backOff, p); }));
    dispatch.add(kServiceMoreUserInfo, jsonService([&users](const json& p, std::string&) { return moreUserInfo(users, p); }));
    dispatch.add(kServiceAlterPassword, jsonRequestService([&users, &backOff, &answers](const json& p, const HttpRequest& request, std::string&) {
                     return alterPassword(users, backOff, answers, p, request);
                 }),
                 kMaxSlowBodyBytes);
}

}  // namespace zt::server
