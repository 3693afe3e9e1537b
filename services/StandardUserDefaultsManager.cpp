/*
 * Reads and writes typed settings through a Preferences object, and each getter falls back to a
 * fixed default when the preferences are absent or the stored value has the wrong shape. Plain
 * setters replace a key. The viewed-goods, viewed-news and praised-portfolio setters read the
 * stored list, put the new items in front and append older ones not yet present up to a limit. The
 * push-message setter replaces the member or guest entry inside a stored dictionary. Each
 * read-change-write runs under mutex_, as do single-key writes, and the praised list and
 * push-message choice follow the account manager's login state.
 */
#include "StandardUserDefaultsManager.h"

#include "StringUtility.h"
#include "WifiStatus.h"

#include "account/UserAccountManager.h"
#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"

#include <algorithm>

namespace zt {

namespace {

constexpr const char* kBrowerServerKey = "bs";
constexpr const char* kLastLBServerKey = "lastLBServer";
constexpr const char* kUpdateTimeIntervalKey = "updateTimeInterval";
constexpr const char* kIsFirstKey = "isFirst";
constexpr const char* kAccountKey = "account";
constexpr const char* kLocalOptionalStocksKey = "localOptionalStocks";
constexpr const char* kHistoryGoodsIdsKey = "historyGoodsIds";
constexpr const char* kNewsKey = "news";
constexpr const char* kPushMessagesKey = "pushMessages";
constexpr const char* kMemberPushMessagesKey = "memberPushMessages";
constexpr const char* kGuestPushMessagesKey = "guestPushMessages";
constexpr const char* kPlayNumbersKey = "PlayOrvantisNumber";
constexpr const char* kPlayDicKey = "kOrvantis";
constexpr const char* kPraisedGroupIdsKeyPrefix = "praisedGroupIds:";

constexpr long kDefaultUpdateTimeInterval = 30;
constexpr std::size_t kMaxViewedGoodsIds = 20;
constexpr std::size_t kMaxViewedNews = 100;


bool contains(const ValueArray& list, const Value& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// `fresh` followed by the items of `stored` not yet in it, while the list holds fewer than `limit`.
ValueArray merged(ValueArray fresh, const std::optional<Value>& stored, std::size_t limit) {
    // For example, fresh [5], stored [3, 5, 7] and limit 20 give [5, 3, 7]. Twenty-five fresh
    // items with limit 20 stay 25 long and gain nothing, since the limit only stops additions.
    if (!stored || !stored->is_array()) return fresh;
    for (const auto& item : *stored) {
        if (fresh.size() >= limit) break;
        if (!contains(fresh, item)) fresh.push_back(item);
    }
    return fresh;
}

}  // namespace

StandardUserDefaultsManager& StandardUserDefaultsManager::sharedStandardUserDefaultsManager() {
    // A function-local static is built once, on the first call, and its initialization is
    // thread-safe.
    static StandardUserDefaultsManager store(&Preferences::standard(), UserAccountManager::sharedUserAccountManager());
    return store;
}

StandardUserDefaultsManager::StandardUserDefaultsManager(Preferences* userSettings, UserAccountManager& accounts)
    : userSettings_(userSettings), accounts_(accounts) {}

std::optional<Value> StandardUserDefaultsManager::read(const std::string& key) const {
    if (!userSettings_) return std::nullopt;
    return userSettings_->value(key);
}

bool StandardUserDefaultsManager::write(const std::optional<Value>& value, const std::string& key) {
    if (!userSettings_) return false;
    // A missing or null value removes the key instead of storing null.
    if (!value || value->is_null()) return userSettings_->removeValue(key);
    return userSettings_->setValue(key, *value);
}

bool StandardUserDefaultsManager::setUserData(const std::optional<Value>& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    return write(value, key);
}

bool StandardUserDefaultsManager::setUserData(const std::vector<std::pair<std::string, std::optional<Value>>>& entries) {
    if (!userSettings_) return false;
    std::vector<std::pair<std::string, Value>> values;
    values.reserve(entries.size());
    // Missing values are passed on as null Values in one setValues() call; the lock is held only
    // for that call.
    for (const auto& [key, value] : entries) values.emplace_back(key, value ? *value : Value(nullptr));
    std::lock_guard lock(mutex_);
    return userSettings_->setValues(values);
}

std::optional<Value> StandardUserDefaultsManager::getBrowerServer() const { return read(kBrowerServerKey); }
std::optional<Value> StandardUserDefaultsManager::getLastLBServer() const { return read(kLastLBServerKey); }
std::optional<Value> StandardUserDefaultsManager::getViewedGoodsIds() const { return read(kHistoryGoodsIdsKey); }
std::optional<Value> StandardUserDefaultsManager::getViewedNews() const { return read(kNewsKey); }
std::optional<Value> StandardUserDefaultsManager::getLocalPushMessages() const { return read(kPushMessagesKey); }
std::optional<Value> StandardUserDefaultsManager::getLocalOptionalStocks() const { return read(kLocalOptionalStocksKey); }
std::optional<Value> StandardUserDefaultsManager::getPlayNumbers() const { return read(kPlayNumbersKey); }
std::optional<Value> StandardUserDefaultsManager::getPlayDic() const { return read(kPlayDicKey); }

std::optional<std::string> StandardUserDefaultsManager::getLoginAccount() const {
    auto value = read(kAccountKey);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

bool StandardUserDefaultsManager::getIsAppFirstLoaded() const {
    auto value = read(kIsFirstKey);
    // Only an absent key means first load; a stored value counts as true when its integer is
    // nonzero.
    if (!value) return true;
    return integerValue(*value) != 0;
}

long StandardUserDefaultsManager::getDataUpdateTimeInterval() const {
    if (!userSettings_) return kDefaultUpdateTimeInterval;
    auto settings = read(kUpdateTimeIntervalKey);
    if (!settings || !settings->is_object()) return kDefaultUpdateTimeInterval;
    // The "wifi" entry is used only on Wi-Fi, otherwise "noWifi"; for example, {"wifi": 12} off
    // Wi-Fi falls through to the default 30.
    if (currentIsWifi() && settings->contains("wifi")) return integerValue((*settings)["wifi"]);
    if (settings->contains("noWifi")) return integerValue((*settings)["noWifi"]);
    return kDefaultUpdateTimeInterval;
}

Value StandardUserDefaultsManager::getDataUpdateTimeSettings() const {
    if (auto stored = read(kUpdateTimeIntervalKey)) return *stored;
    return Value{{"wifi", 12}, {"noWifi", 30}};
}

std::optional<Value> StandardUserDefaultsManager::getMaxRecordId(const std::string& key) const {
    // Only without preferences does "0" come back; with them, a missing key yields nullopt.
    if (!userSettings_) return Value("0");
    return read(key);
}

std::string StandardUserDefaultsManager::praisedGroupIdsKey() const {
    // Keyed by who the account is, not by its token: a renewed token keeps the list, and the token
    // itself is never written out.
    if (!accounts_.didLogin()) return std::string(kPraisedGroupIdsKeyPrefix) + "guest";
    // For example, account id 42 gives "praisedGroupIds:42".
    return kPraisedGroupIdsKeyPrefix + std::to_string(accounts_.account()->accountId());
}

ValueArray StandardUserDefaultsManager::getPraisedGroupIds() const {
    auto stored = read(praisedGroupIdsKey());
    if (!stored || !stored->is_array()) return {};
    return stored->get<ValueArray>();
}

std::optional<Value> StandardUserDefaultsManager::getLocalPushMessagesForUser() const {
    auto stored = read(kPushMessagesKey);
    if (!stored || !stored->is_object()) return std::nullopt;
    auto entry = stored->find(accounts_.didLogin() ? kMemberPushMessagesKey : kGuestPushMessagesKey);
    if (entry == stored->end()) return std::nullopt;
    return *entry;
}

bool StandardUserDefaultsManager::isNewsViewed(std::string_view key) const {
    if (key.empty()) return false;
    auto stored = read(kNewsKey);
    if (!stored || !stored->is_array()) return false;
    // Stored entries are digests, so the key is hashed the same way setViewedNews() hashes a
    // string key before comparing.
    return contains(stored->get_ref<const ValueArray&>(), Value(MD5(key)));
}

void StandardUserDefaultsManager::setViewedGoodsIds(const std::optional<ValueArray>& ids) {
    if (!ids) return;
    std::lock_guard lock(mutex_);
    write(Value(merged(*ids, read(kHistoryGoodsIdsKey), kMaxViewedGoodsIds)), kHistoryGoodsIdsKey);
}

void StandardUserDefaultsManager::setViewedNews(const std::optional<ValueArray>& keys) {
    if (!keys) return;
    ValueArray digests;
    digests.reserve(keys->size());
    // Non-string keys are hashed from their JSON text, so only string keys can later match
    // isNewsViewed().
    for (const auto& key : *keys) digests.push_back(MD5(key.is_string() ? key.get<std::string>() : key.dump()));
    std::lock_guard lock(mutex_);
    write(Value(merged(std::move(digests), read(kNewsKey), kMaxViewedNews)), kNewsKey);
}

void StandardUserDefaultsManager::setPraiseGroupIds(const std::optional<ValueArray>& ids) {
    if (!ids) return;
    std::lock_guard lock(mutex_);
    auto key = praisedGroupIdsKey();
    // SIZE_MAX lets the praised list grow without limit.
    write(Value(merged(*ids, read(key), SIZE_MAX)), key);
}

void StandardUserDefaultsManager::setPushMessages(const std::optional<ValueArray>& messages, bool isMember) {
    std::lock_guard lock(mutex_);
    auto stored = read(kPushMessagesKey);
    // A stored value that is not a dictionary is replaced, and the other user kind's entry is
    // kept; no messages stores an empty array.
    Value dictionary = stored && stored->is_object() ? *stored : Value::object();
    dictionary[isMember ? kMemberPushMessagesKey : kGuestPushMessagesKey] = messages.value_or(ValueArray{});
    write(dictionary, kPushMessagesKey);
}

}  // namespace zt
