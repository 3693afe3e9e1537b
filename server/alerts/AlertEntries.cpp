/*
 * Serves each account's key-value entries from the user_entry table. Both calls find the account
 * with requestAccount. A write of the alert-settings key takes extra steps. It is parsed and
 * priced before the store is held. Inside one store call it is then checked against the entry
 * limit, merged with the stored set by stampReferencePrices and stored. Only after that call
 * succeeds does settingsWritten_ receive the parsed settings. storedAlarmSettings reads every
 * account's alert entry back as thresholds.
 */
#include "AlertEntries.h"

#include "RequestAccount.h"
#include "services/JsonParameters.h"

namespace zt::server {

namespace {

using nlohmann::json;

// Every failure reply carries result 1 and a message; success replies carry result 0.
json failure(const char* message) { return json{{"result", 1}, {"message", message}}; }

// A value that is not an object with a "data" array gives an empty list, so such an entry means no
// alerts rather than an error.
std::vector<AlertThresholds> settingsOfValue(const json& parsed) {
    std::vector<AlertThresholds> list;
    if (parsed.is_object() && parsed.contains("data") && parsed["data"].is_array())
        for (const auto& item : parsed["data"]) list.push_back(AlertThresholds::fromItem(item));
    return list;
}

}  // namespace

AlertEntries::AlertEntries(StateStore& store, UserStore& users, PriceNow priceNow, SettingsWritten settingsWritten)
    : store_(store), users_(users), priceNow_(std::move(priceNow)), settingsWritten_(std::move(settingsWritten)) {
    store_.ensureSchema("CREATE TABLE IF NOT EXISTS user_entry (user_id INTEGER, key TEXT, value TEXT, PRIMARY KEY (user_id, key));");
}

json AlertEntries::readEntry(const json& parameters) {
    auto user = requestAccount(users_, parameters);
    if (!user) return failure("请先登录");
    std::string key = textParameter(parameters, "key");
    auto value = store_.read([&](StateStore::Connection& db) {
        return db.scalar("SELECT value FROM user_entry WHERE user_id = ? AND key = ?", {*user, key});
    });
    std::string text = value ? storeText(*value) : std::string();
    // An account that never stored alert settings reads an empty version-3 set instead of an empty
    // string.
    if (text.empty() && key == kAlarmsSettingKey) text = R"({"ver":3,"data":[]})";
    return json{{"result", 0}, {"value", text}};
}

json AlertEntries::writeEntry(const json& parameters) {
    auto user = requestAccount(users_, parameters);
    if (!user) return failure("请先登录");
    // Only op 3 writes; any other op is refused before the store is touched.
    if (integerParameter(parameters, "op", 0) != 3) return failure("不支持的操作");
    std::string key = textParameter(parameters, "key");
    auto valueField = parameters.find("value");
    if (key.empty() || valueField == parameters.end() || !valueField->is_string()) return failure("参数错误");
    std::string value = valueField->get<std::string>();
    if (value.size() > kMaxEntryBytes) return failure("设置过多");
    const bool alarms = key == kAlarmsSettingKey;
    json settings;
    std::map<uint32_t, std::optional<double>> pricesNow;
    if (alarms) {
        settings = parseClientJson(value);
        if (!settings.is_object() || !settings.contains("data") || !settings["data"].is_array()) return failure("参数错误");
        // Worked out before the store is held: the prices of the securities with a price alert.
        for (const auto& item : settings["data"]) {
            AlertThresholds each = AlertThresholds::fromItem(item);
            // Each security is priced once, however many of its items carry a price; without
            // priceNow_ its price is none.
            if (each.price && !pricesNow.contains(each.goodsId))
                pricesNow[each.goodsId] = priceNow_ ? priceNow_(each.goodsId) : std::nullopt;
        }
    }
    if (key.size() > kMaxEntryKeyBytes) return failure("参数错误");
    const bool stored = store_.with([&](StateStore::Connection& db) {
        // Only entries under other keys are counted, so the limit applies to new keys alone. With
        // 32 stored keys, rewriting one of them gives 31 others and is allowed, while a 33rd key
        // gives 32 and is refused.
        auto others = db.scalar("SELECT COUNT(*) FROM user_entry WHERE user_id = ? AND key <> ?", {*user, key});
        if (others && std::get<int64_t>(*others) >= static_cast<int64_t>(kMaxEntriesPerUser)) return false;
        if (alarms) {
            // Read and replaced in one transaction, so that two writes at once keep each reference.
            auto before = db.scalar("SELECT value FROM user_entry WHERE user_id = ? AND key = ?", {*user, key});
            // A missing or non-object stored entry leaves an empty prior set to stamp against.
            const json storedSet = before ? parseClientJson(storeText(*before)) : json();
            stampReferencePrices(settings["data"], storedSet.is_object() ? storedSet.value("data", json()) : json(),
                                 [&](uint32_t id) { return pricesNow[id]; });
            // What is stored is the re-serialized, stamped settings, not the text the client sent.
            value = jsonText(settings);
        }
        db.run("INSERT OR REPLACE INTO user_entry VALUES (?, ?, ?)", {*user, key, value});
        return true;
    });
    // The store call returns false only at the entry limit.
    if (!stored) return failure("设置过多");
    // The engine hears of the new settings only once the store holds them, and only for the alert
    // key.
    if (alarms && settingsWritten_) settingsWritten_(*user, settingsOfValue(settings));
    return json{{"result", 0}};
}

std::map<int64_t, std::vector<AlertThresholds>> AlertEntries::storedAlarmSettings() {
    auto rows = store_.with([&](StateStore::Connection& db) {
        return db.query("SELECT user_id, value FROM user_entry WHERE key = ?", {std::string(kAlarmsSettingKey)});
    });
    std::map<int64_t, std::vector<AlertThresholds>> settings;
    // Each row is parsed on its own, so one malformed entry empties only that account's list.
    for (const auto& row : rows) settings[storeInteger(row[0])] = settingsOfValue(parseClientJson(storeText(row[1])));
    return settings;
}

}  // namespace zt::server
