#include "AccountServices.h"

#include "JsonParameters.h"
#include "JsonService.h"
#include "LoginLimits.h"
#include "store/UserStore.h"
#include "foundation/Utf8.h"

namespace zt::server {

namespace {

using json = nlohmann::json;

constexpr const char* kGuestToken = "LMVJP_CHMIE";

json failure(const std::string& message) { return {{"result", 1}, {"message", message}}; }

json login(UserStore& users, LoginBackOff& backOff, const json& parameters) {
    const long long type = integerParameter(parameters, "t");
    const std::string user = textParameter(parameters, "u");
    const std::string secret = textParameter(parameters, "a");
    std::optional<UserRecord> account;
    if (type >= 1 && type <= 3) {
        // Checked before the hash is computed, so that a guesser costs no hashing either.
        if (backOff.pauseLeft(user).count() > 0) return failure("登录失败次数过多，请稍后再试");
        account = users.checkDigest(user, secret);
        if (account) backOff.succeeded(user);
        else backOff.failed(user);
    } else if (type == 100) {
        account = users.qqUserForAccess(user, secret);
    } else {
        return failure("登录类型错误");
    }
    if (!account) return failure(type == 100 ? "QQ授权无效" : "用户名或密码错误");
    return {{"result", 0},
            {"message", "登录成功"},
            {"QQ", ""},
            {"id", account->id},
            {"nick", account->nick},
            {"source", type == 100 ? "qq" : "zentar"},
            {"token", users.issueToken(account->id)},
            {"type", account->type},
            {"user", account->userName}};
}

json relogin(UserStore& users, const json& parameters) {
    auto renewed = users.renewToken(textParameter(parameters, "n"));
    if (!renewed) return {{"result", 1}, {"message", "登录已失效"}, {"token", kGuestToken}};
    return {{"result", 0}, {"token", *renewed}};
}

json moreUserInfo(UserStore& users, const json& parameters) {
    auto account = users.userForToken(textParameter(parameters, "token"));
    if (!account) return failure("未登录");
    return {{"result", 0}, {"head_id", account->headId}, {"nick", account->nick}};
}

json alterPassword(UserStore& users, const json& parameters) {
    auto refuse = [](const std::string& message) { return json{{"retCode", 1}, {"retMsg", message}}; };
    const std::string token = textParameter(parameters, "token");
    auto account = users.userForToken(token);
    if (!account || textParameter(parameters, "uid") != std::to_string(account->id)) return refuse("未登录");
    const std::string oldPassword = textParameter(parameters, "passwdold");
    const std::string newPassword = textParameter(parameters, "passwdnew");
    if (utf8CharacterCount(newPassword) < 3 || utf8CharacterCount(newPassword) > 12) return refuse("密码长度应在3~12位");
    if (!users.checkPassword(*account, oldPassword)) return refuse("原密码错误");
    users.changePassword(account->userName, newPassword, token);
    return {{"retCode", 0}, {"retMsg", "修改成功"}};
}

}  // namespace

void registerAccountServices(ServiceDispatch& dispatch, UserStore& users, LoginBackOff& backOff) {
    dispatch.add(kServiceLogin, jsonService([&users, &backOff](const json& p, std::string&) { return login(users, backOff, p); }));
    dispatch.add(kServiceRelogin, jsonService([&users](const json& p, std::string&) { return relogin(users, p); }));
    dispatch.add(kServiceMoreUserInfo, jsonService([&users](const json& p, std::string&) { return moreUserInfo(users, p); }));
    dispatch.add(kServiceAlterPassword,
                 jsonService([&users](const json& p, std::string&) { return alterPassword(users, p); }));
}

}  // namespace zt::server
