#include "AccountServices.h"

#include "JsonParameters.h"
#include "JsonService.h"
#include "store/UserStore.h"
#include "foundation/Utf8.h"

namespace zt::server {

namespace {

using json = nlohmann::json;

constexpr const char* kGuestToken = "LMVJP_CHMIE";

json failure(const std::string& message) { return {{"result", 1}, {"message", message}}; }

json login(UserStore& users, const json& parameters) {
    const long long type = integerParameter(parameters, "t");
    const std::string user = textParameter(parameters, "u");
    const std::string secret = textParameter(parameters, "a");
    std::optional<UserRecord> account;
    if (type >= 1 && type <= 3) account = users.checkDigest(user, secret);
    else if (type == 100) account = users.qqUserForAccess(user, secret);
    else return failure("登录类型错误");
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

json alterPassword(UserStore& users, const json& parameters, std::string& journalText) {
    json masked = parameters;
    for (const char* key : {"passwdold", "passwdnew"}) {
        if (masked.contains(key)) masked[key] = "***";
    }
    journalText = jsonText(masked);
    auto refuse = [](const std::string& message) { return json{{"retCode", 1}, {"retMsg", message}}; };
    auto account = users.userForToken(textParameter(parameters, "token"));
    if (!account || textParameter(parameters, "uid") != std::to_string(account->id)) return refuse("未登录");
    const std::string oldPassword = textParameter(parameters, "passwdold");
    const std::string newPassword = textParameter(parameters, "passwdnew");
    if (utf8CharacterCount(newPassword) < 3 || utf8CharacterCount(newPassword) > 12) return refuse("密码长度应在3~12位");
    if (!users.checkPassword(*account, oldPassword)) return refuse("原密码错误");
    users.setPassword(account->userName, newPassword);
    return {{"retCode", 0}, {"retMsg", "修改成功"}};
}

}  // namespace

void registerAccountServices(ServiceDispatch& dispatch, UserStore& users) {
    dispatch.add(kServiceLogin, jsonService([&users](const json& p, std::string&) { return login(users, p); }));
    dispatch.add(kServiceRelogin, jsonService([&users](const json& p, std::string&) { return relogin(users, p); }));
    dispatch.add(kServiceMoreUserInfo, jsonService([&users](const json& p, std::string&) { return moreUserInfo(users, p); }));
    dispatch.add(kServiceAlterPassword,
                 jsonService([&users](const json& p, std::string& journal) { return alterPassword(users, p, journal); }));
}

}  // namespace zt::server
