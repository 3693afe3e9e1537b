#pragma once
// The one access point to the application's preferences for the settings and small caches of the
// whole system. Each key has a typed getter; writes go through setUserData(), which stores at once,
// except for the four lists that have merging setters of their own.

#include "foundation/Value.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zt {

// Posted when a stored refresh setting changes the interval in effect for the current network.
inline constexpr const char* kRefreshTimeIntervalChangedNotification = "refreshTimeIntervalChanged";

class Preferences;
class UserAccountManager;

class StandardUserDefaultsManager {
public:
    // The one store, over the standard preferences and the shared account manager.
    static StandardUserDefaultsManager& sharedStandardUserDefaultsManager();

    // A store over `userSettings` (none: every getter answers its default and nothing is written).
    StandardUserDefaultsManager(Preferences* userSettings, UserAccountManager& accounts);
    StandardUserDefaultsManager(const StandardUserDefaultsManager&) = delete;
    StandardUserDefaultsManager& operator=(const StandardUserDefaultsManager&) = delete;

    Preferences* userSettings() const { return userSettings_; }

    // Stores `value` under `key` and writes it to disk at once; no value (or null) removes the key.
    // False when there are no preferences or the write failed.
    bool setUserData(const std::optional<Value>& value, const std::string& key);
    // Stores several keys (no value removes its key) with one write of the file: all or none.
    bool setUserData(const std::vector<std::pair<std::string, std::optional<Value>>>& entries);

    std::optional<Value> getBrowerServer() const;       // "bs": {"ip", "port"}
    std::optional<Value> getLastLBServer() const;       // "lastLBServer": {"host", "port"}
    std::optional<std::string> getLoginAccount() const;  // "account": the account's JSON text
    std::optional<Value> getViewedGoodsIds() const;     // "historyGoodsIds"
    std::optional<Value> getViewedNews() const;         // "news": MD5 digests of article keys
    std::optional<Value> getLocalPushMessages() const;  // "pushMessages"
    std::optional<Value> getLocalOptionalStocks() const;  // "localOptionalStocks"
    std::optional<Value> getPlayNumbers() const;        // "PlayOrvantisNumber"
    std::optional<Value> getPlayDic() const;            // "kOrvantis"

    // "isFirst"; true when absent.
    bool getIsAppFirstLoaded() const;
    // The refresh interval in seconds for the network the device is on now.
    long getDataUpdateTimeInterval() const;
    // The stored "updateTimeInterval", or {"wifi": 12, "noWifi": 30}.
    Value getDataUpdateTimeSettings() const;
    // The value under a portfolio's key; without preferences the text "0".
    std::optional<Value> getMaxRecordId(const std::string& key) const;
    // The portfolio ids the current account has praised; empty when none.
    ValueArray getPraisedGroupIds() const;
    // The cached system messages of a member when one is logged in, else those of a guest.
    std::optional<Value> getLocalPushMessagesForUser() const;
    // Whether the article `key` has been viewed; false for an empty key.
    bool isNewsViewed(std::string_view key) const;

    // Merges into the viewed-stocks history: newest first, at most 20 unless more are given.
    void setViewedGoodsIds(const std::optional<ValueArray>& ids);
    // Merges the digests of `keys` into the viewed news: newest first, at most 100.
    void setViewedNews(const std::optional<ValueArray>& keys);
    // Merges into the current account's praised portfolios.
    void setPraiseGroupIds(const std::optional<ValueArray>& ids);
    // Replaces the member's (or the guest's) cached system messages; none stands for an empty list.
    void setPushMessages(const std::optional<ValueArray>& messages, bool isMember);

    // The key of the current account's praised portfolios.
    std::string praisedGroupIdsKey() const;

private:
    std::optional<Value> read(const std::string& key) const;
    bool write(const std::optional<Value>& value, const std::string& key);  // mutex_ held

    Preferences* userSettings_;
    UserAccountManager& accounts_;
    // Merges read, change and write a key; they are made whole under this lock, and plain writes
    // take it too so that none lands in the middle of a merge.
    mutable std::mutex mutex_;
};

}  // namespace zt
