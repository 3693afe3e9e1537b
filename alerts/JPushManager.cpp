#include "JPushManager.h"

#include "account/UserAccountManager.h"
#include "clients/PushClient.h"
#include "foundation/Preferences.h"
#include "services/DeploymentProfile.h"

#include <set>
#include <utility>
#include <vector>

namespace zt {

namespace {

constexpr const char* kDefaultTagKey = "DefaultTag";
constexpr const char* kTagKinds[] = {"msg", "alarm", "group"};

Value storedTags() {
    auto tags = Preferences::standard().value(kDefaultTagKey);
    return tags && tags->is_object() ? *tags : Value::object();
}

// Every switch on.
Value defaultSwitches() { return Value{{"msg", "MSG_ON"}, {"alarm", "ALARM_ON"}, {"group", "GROUP_ON"}}; }

// The tag of `kind` in `switches`, or nothing.
std::optional<std::string> tagIn(const Value& switches, const std::string& kind) {
    if (kind.empty()) return std::nullopt;
    auto found = switches.find(kind);
    if (found == switches.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool registrationStored() {
    auto& preferences = Preferences::standard();
    auto tags = preferences.value("JpushSetting");
    auto alias = preferences.value("AccountID");
    return tags && tags->is_array() && alias && alias->is_string();
}

}  // namespace

void JPushManager::defineDefaultTag() {
    if (Preferences::standard().contains(kDefaultTagKey)) return;
    Preferences::standard().setValue(kDefaultTagKey, defaultSwitches());
}

void JPushManager::setUpAtLaunch(const Value& launchOptions) {
    const bool defined = Preferences::standard().contains(kDefaultTagKey);
    registerJPushWithOptions(launchOptions);
    if (!defined && !registrationStored()) {
        registerTags(defaultSwitches(), true);  // the first launch
        return;
    }
    defineDefaultTag();
    updateTagAndAlias();
}

void JPushManager::registerJPushWithOptions(const Value& launchOptions) {
    auto& client = PushClient::shared();
    client.setupWithOption(launchOptions);
    client.registerForRemoteNotificationTypes(PushClient::Badge | PushClient::Sound | PushClient::Alert);
    if (auto endpoint = DeploymentProfile::current().pushEndpoint; !endpoint.empty()) client.connect(endpoint);
}

void JPushManager::updateTagAndAlias() {
    auto& preferences = Preferences::standard();
    if (!registrationStored()) {
        updateTagAndAlias("", "");  // the first launch: nothing registered yet
        return;
    }
    auto tags = preferences.value("JpushSetting");
    auto alias = preferences.value("AccountID");
    std::set<std::string> tagSet;
    for (const auto& tag : *tags) {
        if (tag.is_string()) tagSet.insert(tag.get<std::string>());
    }
    auto aliasText = alias->get<std::string>();
    if (aliasText == "0") aliasText.clear();
    // The service takes an alias only with its account's token: the stored account's, if it is that one.
    auto account = UserAccountManager::sharedUserAccountManager().account();
    std::string proof = !aliasText.empty() && std::to_string(account->accountId()) == aliasText ? account->token() : "";
    PushClient::shared().setTags(tagSet, aliasText, proof);
}

void JPushManager::updateTagAndAlias(const std::string& kind, const std::string& tag) {
    auto switches = storedTags();
    const bool changed = !kind.empty() && !tag.empty();
    if (changed) switches[kind] = tag;
    registerTags(switches, changed);
}

void JPushManager::registerTags(const Value& switches, bool storeSwitches) {
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    const bool member = accounts.didLogin();
    const auto accountId = accounts.account()->accountId();
    std::set<std::string> tagSet{member ? "MEMBER" : "GUEST"};
    for (const char* each : kTagKinds) {
        if (auto stored = tagIn(switches, each)) tagSet.insert(*stored);
    }
    std::string alias = member ? std::to_string(accountId) : std::string();
    PushClient::shared().setTags(tagSet, alias, member ? accounts.account()->token() : std::string());

    std::vector<std::pair<std::string, Value>> entries = {{"JpushSetting", Value(ValueArray(tagSet.begin(), tagSet.end()))},
                                                          {"AccountID", std::to_string(accountId)}};
    if (storeSwitches) entries.emplace_back(kDefaultTagKey, switches);
    Preferences::standard().setValues(entries);
}

std::optional<std::string> JPushManager::getTag(const std::string& kind) { return tagIn(storedTags(), kind); }

}  // namespace zt
