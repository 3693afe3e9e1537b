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

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace zt {

namespace {

// A change as typed, known by a salted slow hash of its two passwords, as the server keeps
// passwords: "pbkdf2-sha256$<rounds>$<salt>$<hash>". The stored account keeps it with its act, and
// it finds neither password faster than the server's own store does. The open changes of a login
// share one salt, so that the same change typed again has the same hash.
using PasswordActs = WriteActs<std::string>;

constexpr int kRounds = 100000;
constexpr const char* kScheme = "pbkdf2-sha256";

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0xF]);
    }
    return text;
}

// The salt of a kept change, when it is of this form.
std::optional<std::string> saltOf(const std::string& kept) {
    const std::string prefix = std::string(kScheme) + "$" + std::to_string(kRounds) + "$";
    if (kept.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const auto end = kept.find('$', prefix.size());
    if (end == std::string::npos) return std::nullopt;
    return kept.substr(prefix.size(), end - prefix.size());
}

std::string newSalt() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    return hexOf(bytes, sizeof bytes);
}

// Empty when hashing is not possible (the change then goes as an act of its own).
std::string typedChange(const std::string& newPassword, const std::string& oldPassword, const std::string& salt) {
    if (salt.empty()) return {};
    std::string typed = newPassword;
    typed.push_back('\0');
    typed += oldPassword;
    unsigned char hash[32];
    const int made = PKCS5_PBKDF2_HMAC(typed.data(), static_cast<int>(typed.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                                       static_cast<int>(salt.size()), kRounds, EVP_sha256(), sizeof hash, hash);
    OPENSSL_cleanse(typed.data(), typed.size());
    if (made != 1) return {};
    return std::string(kScheme) + "$" + std::to_string(kRounds) + "$" + salt + "$" + hexOf(hash, sizeof hash);
}

// The salt the login's open changes share, or a new one when none is open.
std::string saltFor(const PasswordActs& acts) {
    for (const auto& act : acts.open())
        if (auto salt = saltOf(act.what)) return *salt;
    return newSalt();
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
        // A change kept in another form cannot be known again.
        for (const auto& act : account->passwordActs())
            if (saltOf(act.what)) kept.push_back({act.what, act.identity});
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
    auto changes = passwordActsOf(account);
    const std::string typed = typedChange(newPassword, oldPassword, saltFor(*changes));
    const std::string act = typed.empty() ? makeActIdentity() : changes->actFor(typed);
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
