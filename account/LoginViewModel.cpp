/*
 * Builds and runs the login request for the login screens and for loginMember. Both commands end
 * in requestLogin, directly or after QQ authorisation. requestLogin records the account current at
 * subscription, sends kServiceLogin and hands the reply, on the main thread, to handleLoginReply.
 * That makes the returned account current, or on any failure replaces the recorded account with a
 * new guest. The QQ flag is refreshed on each didBecomeActiveSignal.
 */
#include "account/LoginViewModel.h"

#include "account/QQLoginManager.h"
#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NumberValue.h"
#include "services/DeploymentProfile.h"
#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"
#include "services/StringUtility.h"
#include "ui/DeviceUtility.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {

std::string messageText(const std::optional<Value>& message) {
    // A string message is returned as it is, any other JSON value as its serialised text, and a
    // missing message as empty.
    if (!message) return {};
    return message->is_string() ? message->get<std::string>() : message->dump();
}

// A login that failed makes a new guest of the account it was asked under, and of nobody else: a
// member who became current meanwhile (the stored one, renewed at start-up) stays.
void loginFailed(const std::weak_ptr<UserModel>& askedAs) {
    auto& manager = UserAccountManager::sharedUserAccountManager();
    // Comparing with the current account means a login asked under an account that has since been
    // replaced changes nothing.
    if (askedAs.lock() == manager.account()) manager.login(nullptr);
}

}  // namespace

LoginViewModel::LoginViewModel() {
    UserViewModel::install();
    // The commands belong to the view model, so they may hold it plainly.
    auto self = this;
    loginCommand_ = std::make_shared<Command<Unit, std::string>>([self](const Unit&) { return self->loginMobileOrEmail(); });
    loginQQCommand_ = std::make_shared<Command<Unit, std::string>>([self](const Unit&) { return self->loginQQWithAuthorize(); });
    // The subscription keeps only a weak pointer to the flag's core, so a destroyed view model's
    // flag is never touched. The value is set on the main queue.
    std::weak_ptr<ObservableCore<bool>> installed = qqInstalled_.core();
    didBecomeActiveSignal().subscribe([installed](const Unit&) {
        const bool usable = QQLoginManager::installed();
        DispatchQueue::main()->async([installed, usable] {
            if (auto flag = installed.lock()) flag->set(usable);
        });
    });
}

std::string LoginViewModel::getPackPassword(const std::string& password, const std::string& userName) {
    if (password.empty() || userName.empty()) return {};
    // The password is hashed first, then prefixed with the user name before the second hash.
    return MD5(userName + MD5(password));
}

int LoginViewModel::getAccountType() const {
    // Mobile is tested before e-mail, and a name matching neither counts as type 1.
    if (isValidMobile(userName_)) return 2;
    if (isValidEmail(userName_)) return 3;
    return 1;
}

bool LoginViewModel::isDebugUser(const std::string& userName, const std::string& password) {
    const auto profile = DeploymentProfile::current();
    // Without both digests in the profile there is no debug account.
    if (profile.debugUserNameDigest.empty() || profile.debugPasswordDigest.empty()) return false;
    if (MD5(userName) != profile.debugUserNameDigest || MD5(password) != profile.debugPasswordDigest) return false;
    // This needs a current account, since the manager's account is dereferenced.
    UserAccountManager::sharedUserAccountManager().account()->setAccountType(kAccountTypeDebug);
    return true;
}

Signal<std::string> LoginViewModel::loginMobileOrEmail() {
    return requestLogin(userName_, password_, getAccountType());
}

Signal<std::string> LoginViewModel::loginQQWithAuthorize() {
    auto self = this;
    return QQLoginManager::sharedInstance().authorize().flattenMap(
        [self](const std::pair<std::optional<std::string>, std::optional<std::string>>& authorised) {
            return self->requestLogin(authorised.first.value_or(""), authorised.second.value_or(""), kAccountTypeQQ);
        });
}

Signal<std::string> LoginViewModel::requestLogin(const std::string& userName, const std::string& secret, int accountType) {
    // Only the QQ token goes as it is. Every other type sends the digest, which is empty when the
    // name or the password is.
    const std::string a = accountType == kAccountTypeQQ ? secret : getPackPassword(secret, userName);
    Value parameters{{"a", a},  {"c", 2}, {"dn", getDeviceModel()}, {"h", ""}, {"os", getSystemVersion()},
                     {"s", 1233}, {"t", accountType}, {"u", userName}, {"v", 20150527}};
    // The key this device got at its last login of the account: its failures are counted apart.
    if (auto key = UserViewModel::storedDeviceKey(userName); !key.empty()) parameters["deviceKey"] = key;
    auto self = this;
    // Handled on the main thread, where the account changes. A request that fails leaves a new
    // guest current, as a refused login does.
    auto request = sendJsonHttpRequest(kServiceLogin, parameters).deliverOnMain();
    // This is shared by the subscription and the reply handler, so both see the account captured
    // when the request is subscribed, not when it was built.
    auto askedAs = std::make_shared<std::weak_ptr<UserModel>>();
    auto guarded = Signal<MessageCommon>::create([request, askedAs](const SubscriberPtr<MessageCommon>& out) {
        *askedAs = UserAccountManager::sharedUserAccountManager().account();
        return request.subscribe([out](const MessageCommon& reply) { out->sendNext(reply); },
                                 [out, askedAs](const Error& error) {
                                     // A transport error resets that account too before the error
                                     // is passed on.
                                     loginFailed(*askedAs);
                                     out->sendError(error);
                                 },
                                 [out] { out->sendCompleted(); });
    });
    return guarded.flattenMap([self, askedAs](const MessageCommon& reply) {
        try {
            // This runs on the main thread, because the request's reply was delivered there.
            return self->handleLoginReply(reply, *askedAs);
        } catch (const std::exception&) {
            // Nothing here is written to throw; should anything, the account stays as it was.
            return Signal<std::string>::error(errorWithCode(-1000, localizedString("未知错误")));
        }
    });
}

Signal<std::string> LoginViewModel::handleLoginReply(const MessageCommon& reply, const std::weak_ptr<UserModel>& askedAs) {
    auto& manager = UserAccountManager::sharedUserAccountManager();
    auto parsed = JSONParser::parseLoginAccount(reply.msgData());
    if (!parsed) {
        loginFailed(askedAs);
        return Signal<std::string>::error(errorWithCode(-3000, localizedString("登录失败")));
    }
    // Any non-zero result is a refusal. It carries the server's message when there is one, else
    // the generic failure text.
    if (integerValue(parsed->result) != 0) {
        loginFailed(askedAs);
        std::string message = messageText(parsed->message);
        return Signal<std::string>::error(errorWithCode(-3000, message.empty() ? localizedString("登录失败") : message));
    }
    model_ = parsed->account;
    // The account is made current first, and then its further details are asked for.
    manager.login(parsed->account);
    manager.requestMoreUserInfo();
    return Signal<std::string>::just(messageText(parsed->message));
}

Signal<std::string> loginMember(const std::string& userName, const std::string& password) {
    // Each call makes its own view model, so separate calls never share a user name or password.
    auto viewModel = std::make_shared<LoginViewModel>();
    viewModel->setUserName(userName);
    viewModel->setPassword(password);
    // The view model lives until the login ends.
    return viewModel->loginMobileOrEmail().doNext([viewModel](const std::string&) {});
}

}  // namespace zt
