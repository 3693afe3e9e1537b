#include "account/PasswordViewModel.h"

#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "foundation/Base64.h"
#include "foundation/Clock.h"
#include "foundation/NumberValue.h"
#include "foundation/PercentEncoding.h"
#include "services/DeploymentProfile.h"
#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"
#include "services/WriteActs.h"
#include "foundation/StringTable.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <chrono>
#include <memory>
#include <utility>

namespace zt {

namespace {

// A change as typed, known by a digest of its two passwords: the stored account keeps it with its
// act, and never the passwords themselves.
using PasswordActs = WriteActs<std::string>;

std::string typedChange(const std::string& newPassword, const std::string& oldPassword) {
    std::string typed = newPassword;
    typed.push_back('\0');
    typed += oldPassword;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(typed.data()), typed.size(), digest);
    OPENSSL_cleanse(typed.data(), typed.size());
    return base64Encode(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The password form's acts, which live with the login that made them: taken up from the account
// (which keeps them across restarts) when it is first asked for them. Another account current (a
// login, a logout) finds none. Main thread.
std::shared_ptr<PasswordActs> passwordActsOf(const UserModelPtr& account) {
    static std::weak_ptr<UserModel> owner;
    static std::shared_ptr<PasswordActs> acts;
    if (!acts || owner.lock() != account) {
        owner = account;
        // Every change writes the one entry, the account's password.
        acts = std::make_shared<PasswordActs>(PasswordActs::kMostOpen, [](const std::string&) { return std::vector<std::string>{"password"}; });
        std::vector<PasswordActs::Open> kept;
        for (const auto& act : account->passwordActs()) kept.push_back({act.what, act.identity});
        acts->restore(kept);
    }
    return acts;
}

// Keeps the acts with the account and, while it is the current one, in its stored record.
void keepWithAccount(const UserModelPtr& account, const PasswordActs& acts) {
    std::vector<UserModel::KeptAct> kept;
    for (const auto& act : acts.open()) kept.push_back({act.what, act.identity});
    account->setPasswordActs(std::move(kept));
    auto& manager = UserAccountManager::sharedUserAccountManager();
    if (auto store = manager.store(); store && manager.account() == account) store->save(*account);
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
    const std::string typed = typedChange(newPassword, oldPassword);
    auto changes = passwordActsOf(account);
    const std::string act = changes->actFor(typed);
    keepWithAccount(account, *changes);
    auto answered = std::make_shared<bool>(false);
    return sendJsonHttpRequest(kServiceAlterPassword, parameters, std::nullopt, act)
        .deliverOnMain()
        .flattenMap([account, changes, typed, answered](const MessageCommon& reply) {
            auto result = JSONParser::parseAlterPassword(reply.msgData());
            // A reply without a result code is no success, nor an answer of the service.
            if (!result || !result->contains("retCode") || (*result)["retCode"].is_null()) {
                return Signal<std::string>::error(errorWithCode(-3000, localizedString("未知错误")));
            }
            *answered = true;
            const bool changed = integerValue((*result)["retCode"]) == 0;
            if (changed) changes->done(typed);
            else changes->refused(typed);
            keepWithAccount(account, *changes);
            if (changed) return Signal<std::string>::just(localizedString("密码修改成功"));
            const Value message = result->value("retMsg", Value());
            return Signal<std::string>::error(errorWithCode(-3000, message.is_string() ? message.get<std::string>() : localizedString("未知错误")));
        })
        .doEnded([account, changes, typed, answered] {
            // No answer the service gave: the change may have been made.
            if (*answered) return;
            changes->lost(typed);
            keepWithAccount(account, *changes);
        });
}

}  // namespace zt
