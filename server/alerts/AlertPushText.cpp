/*
 * Builds the push payloads of fired alerts, system messages and hints. All three go through
 * payload, which fixes the "aps" shape and the type tag, and each adds the id of what it
 * announces.
 */
#include "AlertPushText.h"

#include <cstdio>
#include <string>

namespace zt::server {

namespace {

using nlohmann::json;

// "浦发银行(600000)": the name and the code as the application shows them.
std::string stockText(const std::string& name, uint32_t id) {
    char code[16];
    // The code is zero-padded to six digits, so id 1 shows as 000001.
    std::snprintf(code, sizeof code, "%06u", id % kShenzhenOffset);
    return name + "(" + code + ")";
}

json payload(const std::string& alert, int badge, const char* type) {
    return json{{"aps", {{"alert", alert}, {"badge", badge}, {"sound", "default"}}}, {"type", type}};
}

}  // namespace

json alarmPayload(const json& item, int badge) {
    const uint32_t id = item["stock"].get<uint32_t>();
    std::string condition = item["name"].get<std::string>();
    // Condition 32 shows its threshold as a price with two decimals. Conditions below 32 hold a
    // fraction shown as a percent, so a param of 0.05 reads " 5.00%". Higher conditions show the
    // name alone.
    if (item["cond"] == 32) {
        char price[32];
        std::snprintf(price, sizeof price, " %.2f", item["param"].get<double>());
        condition += price;
    } else if (item["cond"].get<int>() < 32) {
        char percent[32];
        std::snprintf(percent, sizeof percent, " %.2f%%", item["param"].get<double>() * 100);
        condition += percent;
    }
    json result = payload(stockText(item["stock_name"].get<std::string>(), id) + " " + condition, badge, "alarm");
    result["stock"] = id;
    return result;
}

json systemMessagePayload(const SystemMessage& message) {
    // Title and summary are joined by a full-width colon, with a badge of 1.
    json result = payload(systemMessageTitle(message) + "：" + systemMessageSummary(message), 1, "msg");
    result["id"] = message.id;
    return result;
}

json hintPayload(const Hint& hint) {
    // As the hint's row reads: the portfolio, then the trade and the position before and after.
    const std::string alert = std::string(hint.group) + " 组合 " + hint.trade + " " + stockText(hint.stock->name, hint.stock->id) +
                              "，仓位：" + std::to_string(hint.from / 100) + "%->" + std::to_string(hint.to / 100) + "%";
    // The badge is the hint's place in the day, 1 for its first.
    json result = payload(alert, hint.placeInDay, "zuhe");
    result["id"] = hint.id;
    result["stock"] = hint.stock->id;
    return result;
}

}  // namespace zt::server
