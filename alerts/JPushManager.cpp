#include "JPushManager.h"

#include "account/UserAccountManager.h"
#include "clients/PushClient.h"
#include "foundation/Preferences.h"
#include "services/DeploymentProfile.h"

#include <set>

namespace zt {

namespace {

constexpr const char* kDefaultTagKey = "DefaultTag";
constexpr const char* kTagKinds[] = {"msg", "alarm", "group"};

Value storedTags() {
    auto tags = Preferences::standard().value(kDefaultTagKey);
    return tags && tags->is_object() ? *tags : Value::object();
}

}  // namespace

void JPushManager::defineDefaultTag() {
    if (Preferences::standard().contains(kDefaultTagKey)) return;
    Preferences::standard().setValue(kDefaultTagKey, Value{{"msg", "MSG_ON"}, {"alarm", "ALARM_ON"}, {"group", "GROUP_ON"}});
}

void JPushManager::registerJPushWithOptions(const Value& launchOptions) {
    auto& client = PushClient::shared();
    client.setupWithOption(launchOptions);
    client.registerForRemoteNotificationTypes(PushClient::Badge | PushClient::Sound | PushClient::Alert);
    if (auto endpoint = DeploymentProfile::current().pushEndpoint; !endpoint.empty()) client.connect(endpoint);
}

void JPushManager::updateTagAndAlias() {
    auto& preferences = Preferences::standard();
    auto tags = preferences.value("JpushSetting");
    auto alias = preferences.value("AccountID");
    if (!tags || !tags->is_array() || !alias || !alias->is_string()) {
        updateTagAndAlias("", "");  // the first launch: nothing registered yet
        return;
    }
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
    auto& preferences = Preferences::standard();
    if (!kind.empty() && !tag.empty()) {
        auto tags = storedTags();
        tags[kind] = tag;
        preferences.setValue(kDefaultTagKey, tags);
    }

    auto& accounts = UserAccountManager::sharedUserAccountManager();
    const bool member = accounts.didLogin();
    const auto accountId = accounts.account()->accountId();
    std::set<std::string> tagSet{member ? "MEMBER" : "GUEST"};
    for (const char* each : kTagKinds) {
        if (auto stored = getTag(each)) tagSet.insert(*stored);
    }
    std::string alias = member ? std::to_string(accountId) : std::string();
    PushClient::shared().setTags(tagSet, alias, member ? accounts.account()->token() : std::string());

    // Both in one write of the preferences.
    preferences.setValues({{"JpushSetting", Value(ValueArray(tagSet.begin(), tagSet.end()))},
                           {"AccountID", std::to_string(accountId)}});
}

std::optional<std::string> JPushManager::getTag(const std::string& kind) {
    if (kind.empty()) return std::nullopt;
    auto tags = storedTags();
    auto found = tags.find(kind);
    if (found == tags.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace zt
