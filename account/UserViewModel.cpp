#include "account/UserViewModel.h"

#include "account/TokenSeal.h"
#include "alerts/JPushManager.h"
#include "alerts/WarnSettingManager.h"
#include "foundation/Base64.h"
#include "foundation/NumberValue.h"
#include "services/JSONParser.h"
#include "services/ServiceCatalogue.h"
#include "services/StandardUserDefaultsManager.h"
#include "services/StringUtility.h"
#include "ui/DeviceUtility.h"

namespace zt {

namespace {

constexpr const char* kAccountKey = "account";

std::string textOf(const Value& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::int64_t integerOf(const Value& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() ? integerValue(*found) : 0;
}

// A secret as the record keeps it: sealed, then Base64; empty stays empty.
std::string sealed(const std::string& secret) { return secret.empty() ? std::string() : base64Encode(sealToken(secret)); }

// The secret under `key` of the record; empty when it does not open (none, another device's, an
// older plain record).
std::string opened(const Value& record, const char* key) {
    auto bytes = base64Decode(textOf(record, key));
    if (!bytes || bytes->empty()) return {};
    return openToken(*bytes).value_or(std::string());
}

// The password form's open acts as the record keeps them: [[the change's salted hash, act], ...]
// sealed like a secret, since an act stands for the change it made; empty when there are none.
std::string sealedActs(const std::vector<UserModel::KeptAct>& acts) {
    if (acts.empty()) return {};
    Value list = Value::array();
    for (const auto& act : acts) list.push_back(Value::array({act.what, act.identity}));
    return sealed(list.dump());
}

std::vector<UserModel::KeptAct> openedActs(const Value& record) {
    std::vector<UserModel::KeptAct> acts;
    const auto list = jsonStringToDictionary(opened(record, "passwordActs"));
    if (!list || !list->is_array()) return acts;
    for (const auto& act : *list)
        if (act.is_array() && act.size() == 2 && act[0].is_string() && act[1].is_string())
            acts.push_back({act[0].get<std::string>(), act[1].get<std::string>()});
    return acts;
}

std::optional<Value> storedRecord() {
    auto text = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getLoginAccount();
    if (!text) return std::nullopt;
    auto record = jsonStringToDictionary(*text);
    if (!record || !record->is_object()) return std::nullopt;
    return *record;
}

}  // namespace

void UserViewModel::install() {
    auto& manager = UserAccountManager::sharedUserAccountManager();
    if (!manager.store()) manager.setStore(std::make_shared<UserViewModel>());
}

Value UserViewModel::dictionaryOf(const UserModel& account) const {
    return Value{{"accountId", account.accountId()}, {"userName", account.userName()},
                 {"nickName", account.nickName()},   {"token", sealed(account.token())},
                 {"type", account.accountType()},    {"headId", account.headId()},
                 {"deviceKey", sealed(account.deviceKey())}, {"passwordActs", sealedActs(account.passwordActs())}};
}

std::string UserViewModel::storedDeviceKey(const std::string& userName) {
    auto record = storedRecord();
    if (!record || userName.empty() || textOf(*record, "userName") != userName) return {};
    return opened(*record, "deviceKey");
}

std::string UserViewModel::storedDeviceKey() {
    auto record = storedRecord();
    return record ? opened(*record, "deviceKey") : std::string();
}

Value UserViewModel::accountToDictionary(const UserModelPtr& account) const {
    if (!account || account->accountType() == kAccountTypeGuest) return Value::object();
    return dictionaryOf(*account);
}

void UserViewModel::save(const UserModel& account) {
    if (account.isGuest()) return;
    if (auto text = dataToJsonString(dictionaryOf(account))) {
        StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(Value(*text), kAccountKey);
    }
}

void UserViewModel::clear(const UserModel& account) {
    // The device key outlives the login: the next login of the account sends it.
    if (auto text = dataToJsonString(Value{{"userName", account.userName()}, {"deviceKey", sealed(account.deviceKey())}})) {
        StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(Value(*text), kAccountKey);
    }
}

UserModelPtr UserViewModel::load() {
    auto record = storedRecord();
    if (!record) return nullptr;
    auto account = UserModel::guest();
    // A token that does not open stays the guest's.
    if (auto token = opened(*record, "token"); !token.empty()) account->setToken(token);
    account->setDeviceKey(opened(*record, "deviceKey"));
    account->setPasswordActs(openedActs(*record));
    account->setAccountId(integerOf(*record, "accountId"));
    account->setUserName(textOf(*record, "userName"));
    account->setNickName(textOf(*record, "nickName"));
    account->setAccountType(static_cast<int>(integerOf(*record, "type")));
    account->setHeadId(integerOf(*record, "headId"));
    return account;
}

Signal<UserModelPtr> UserViewModel::requstRelogin(UserModelPtr account) {
    Value parameters{{"c", 2}, {"h", ""}, {"n", account->token()}, {"p", 99}, {"u", ""},
                     {"v", getAppBuildVersion()}};
    return sendJsonHttpRequest(kServiceRelogin, parameters).map([account](const MessageCommon& reply) {
        auto token = JSONParser::parseReloginInfo(reply.msgData());
        std::string renewed = token && token->is_string() ? token->get<std::string>() : std::string();
        account->setToken(renewed == kGuestToken ? std::string() : renewed);
        return account;
    });
}

Signal<std::optional<Value>> UserViewModel::requestMoreUserInfo() {
    return sendJsonHttpRequest(kServiceMoreUserInfo, Value::object()).map([](const MessageCommon& reply) {
        return JSONParser::parseMoreUserInfo(reply.msgData());
    });
}

void UserViewModel::accountDidLogin() {
    // Started without waiting for it or looking at its outcome.
    WarnSettingManager::sharedManager().getWarnList().subscribe([](const Unit&) {}, [](const Error&) {});
}

// The tags and alias made anew from the current account (with none and none).
void UserViewModel::accountDidChange() { JPushManager::updateTagAndAlias("", ""); }

}  // namespace zt
