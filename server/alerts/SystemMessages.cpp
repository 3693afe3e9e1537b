/*
 * Derives the system messages from the trading calendar alone. Each trading day from the first one
 * of kFirstMessageYear has one message per stream, id 2×index+1 for guests and 2×index+2 for
 * members. systemMessageOf inverts that numbering. Titles, summaries and articles are built from
 * the day and stream, so nothing is stored.
 */
#include "SystemMessages.h"

#include "services/JsonParameters.h"

#include <algorithm>
#include <cstdio>

namespace zt::server {

namespace {

constexpr int kFirstMessageYear = 2026;
constexpr size_t kMaxMessagesPerReply = 25;

std::string dateText(Days day) {
    // Formats a day as yyyy-mm-dd.
    std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

// The messages come on trading days, numbered by the trading days since the first one.
int64_t firstMessageOrdinal() {
    // Worked out once: the first trading day on or after the first of January of that year.
    static const int64_t first = [] {
        Days day{std::chrono::year{kFirstMessageYear} / 1 / 1};
        while (!isTradingDay(day)) day += std::chrono::days(1);
        return tradingOrdinal(day);
    }();
    return first;
}

}  // namespace

std::vector<SystemMessage> systemMessagesUpTo(Days today, bool member) {
    std::vector<SystemMessage> messages;
    for (int64_t ordinal = firstMessageOrdinal(); dayOfOrdinal(ordinal) <= today; ++ordinal) {
        const int64_t index = ordinal - firstMessageOrdinal();
        // The third trading day, index 2, gives guest id 5 and member id 6.
        messages.push_back({index * 2 + (member ? 2 : 1), dayOfOrdinal(ordinal), member});
    }
    return messages;
}

std::optional<SystemMessage> systemMessageOf(int64_t id, Days today) {
    constexpr int64_t kMostTradingDays = 1'000'000;
    // Ids at or below zero, or beyond a million trading days, have no message.
    if (id <= 0 || id / 2 > kMostTradingDays) return std::nullopt;
    // Even ids are members'. Id 6 gives (6 - 2) / 2 = 2, the third trading day.
    const bool member = id % 2 == 0;
    const Days day = dayOfOrdinal(firstMessageOrdinal() + (id - (member ? 2 : 1)) / 2);
    // A message dated after today does not exist yet.
    if (day > today) return std::nullopt;
    return SystemMessage{id, day, member};
}

std::string systemMessageTitle(const SystemMessage& message) {
    return (message.member ? "会员通知 " : "系统公告 ") + dateText(message.day);
}

std::string systemMessageSummary(const SystemMessage& message) {
    return message.member ? "今日盘前要点与您关注的个股提示已更新，请查看详情。" : "今日市场概览已发布，登录后可设置个股预警。";
}

std::string systemMessageArticle(const SystemMessage& message) {
    // The body of the article: the viewer sets it in its own page, under the title it shows.
    return "<p><strong>" + systemMessageTitle(message) + "</strong></p><p>" + systemMessageSummary(message) + "</p>";
}

nlohmann::json systemMessagesReply(const nlohmann::json& parameters, Days today, const std::string& articleBase,
                                   bool fromMember) {
    bool member = false;
    if (auto type = parameters.find("type"); type != parameters.end())
        member = type->is_boolean() ? type->get<bool>() : integerParameter(parameters, "type", 0) != 0;
    // A non-member asking for the members' stream gets an empty list, not an error.
    if (member && !fromMember) return nlohmann::json::array();
    int64_t from = std::max<int64_t>(0, integerParameter(parameters, "from", 0));
    // size defaults to 25 and is held to 0..25; 0 gives an empty list.
    size_t size = static_cast<size_t>(std::clamp<int64_t>(integerParameter(parameters, "size", 25), 0, kMaxMessagesPerReply));
    auto messages = systemMessagesUpTo(today, member);
    std::vector<SystemMessage> chosen;
    if (from == 0) {
        // A first request gets the newest.
        for (auto it = messages.rbegin(); it != messages.rend() && chosen.size() < size; ++it) chosen.push_back(*it);
    } else {
        // Later requests get the oldest after what the client holds, so a client that is far behind
        // catches up page by page instead of skipping what lies between.
        for (const auto& message : messages) {
            // The page starts at from, inclusive, and is reversed so that it lists newest first.
            // With guest ids 1, 3, 5, 7, 9, from 5 and size 2 take 5 and 7 and reply 7, 5.
            if (message.id >= from && chosen.size() < size) chosen.push_back(message);
        }
        std::reverse(chosen.begin(), chosen.end());
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto& message : chosen) {
        // Each message is stamped 09:00 of its day; the fourth field stays empty.
        list.push_back(nlohmann::json::array({message.id, systemMessageTitle(message), dateText(message.day) + " 09:00:00.000", "",
                                              systemMessageSummary(message),
                                              articleBase + "/messages/" + std::to_string(message.id) + ".html"}));
    }
    return list;
}

}  // namespace zt::server
