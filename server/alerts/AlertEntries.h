#pragma once
// Each account's key-value entries, kept in the user store (table user_entry): 4800 reads one,
// 4700 writes one ("op" 3). The entry "key_alarms_setting" holds the alert settings
// ({"ver", "data": [...]}); a write of it stores the settings with the reference price of each
// price alert (stampReferencePrices) and hands them on (to the alert engine).

#include "AlertConditions.h"
#include "store/StateStore.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zt::server {

inline constexpr const char* kAlarmsSettingKey = "key_alarms_setting";
inline constexpr size_t kMaxEntryBytes = 64 * 1024;
inline constexpr size_t kMaxEntryKeyBytes = 64;
inline constexpr size_t kMaxEntriesPerUser = 32;

class AlertEntries {
public:
    using SettingsWritten = std::function<void(int64_t user, std::vector<AlertThresholds> settings)>;
    // The latest price of a security now, in yuan; none for one without a price.
    using PriceNow = std::function<std::optional<double>(uint32_t goodsId)>;

    AlertEntries(StateStore& store, UserStore& users, PriceNow priceNow, SettingsWritten settingsWritten);

    nlohmann::json readEntry(const nlohmann::json& parameters);   // 4800
    nlohmann::json writeEntry(const nlohmann::json& parameters);  // 4700

    // The stored alert settings of every account that has some.
    std::map<int64_t, std::vector<AlertThresholds>> storedAlarmSettings();

private:
    StateStore& store_;
    UserStore& users_;
    PriceNow priceNow_;
    SettingsWritten settingsWritten_;
};

}  // namespace zt::server
