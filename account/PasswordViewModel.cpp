#include "account/PasswordViewModel.h"

#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "foundation/Clock.h"
#include "foundation/NumberValue.h"
#include "foundation/PercentEncoding.h"
#include "services/DeploymentProfile.h"
#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"
#include "services/WriteActs.h"
#include "foundation/StringTable.h"

#include <chrono>
#include <memory>
#include <utility>

namespace zt {

namespace {

using TypedChange = std::pair<std::string, std::string>;  // the new password and the old one, as typed
using PasswordActs = WriteActs<TypedChange>;

// The password form's acts, which live while the account that made them stays logged in: another
// account current (a login, a logout) finds none. Main thread; the reply's handling keeps its own.
std::shared_ptr<PasswordActs> passwordActsOf(const UserModelPtr& account) {
    static std::weak_ptr<UserModel> owner;
    static std::shared_ptr<PasswordActs> acts;
    if (!acts || owner.lock() != account) {
        owner = account;
        acts = std::make_shared<PasswordActs>(1);
    }
    return acts;
}

std::string pageRequest(const std::string& path) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return DeploymentProfile::current().webBase + path + "?sid=1233&t=" + std::to_string(seconds);
}

}  // namespace

std::string PasswordViewModel::forgotPasswordRequest() const {
    std::string request = pageRequest("/zentar/Account/resetmobilewhite");
    if (const std::string key = UserViewModel::storedDeviceKey(); !key.empty()) request += "&deviceKey=" + percentEncode(key);
    return request;
}

std::string SignUpViewModel::signUpRequest() const { return pageRequest("/zentar/Account/regmobilewhite"); }

Signal<std::string> PasswordViewModel::alterPassword(const std::string& newPassword, const std::string& oldPassword) {
    const auto account = UserAccountManager::sharedUserAccountManager().account();
    Value parameters{{"uid", std::to_string(account->accountId())}, {"passwdnew", newPassword}, {"passwdold", oldPassword}};
    const TypedChange typed{newPassword, oldPassword};
    auto changes = passwordActsOf(account);
    const std::string act = changes->actFor(typed);
    return sendJsonHttpRequest(kServiceAlterPassword, parameters, std::nullopt, act).flattenMap([changes, typed](const MessageCommon& reply) {
        auto result = JSONParser::parseAlterPassword(reply.msgData());
        // A reply without a result code is no success, nor an answer of the service.
        if (!result || !result->contains("retCode") || (*result)["retCode"].is_null()) {
            return Signal<std::string>::error(errorWithCode(-3000, localizedString("未知错误")));
        }
        changes->answered(typed);
        if (integerValue((*result)["retCode"]) == 0) return Signal<std::string>::just(localizedString("密码修改成功"));
        const Value message = result->value("retMsg", Value());
        return Signal<std::string>::error(errorWithCode(-3000, message.is_string() ? message.get<std::string>() : localizedString("未知错误")));
    });
}

}  // namespace zt
