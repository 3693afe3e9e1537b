#pragma once
// The system messages: one a trading day from the first message day on, in two streams, guests'
// (odd ids) and members' (even ids), numbered by the trading days. A day's message is listed from
// the start of its day in Shanghai; a day without trading has none.
// 7001 pages them; "/messages/<id>.html" is a message's article, in the form the article viewer
// reads ({"data":[{"content": page}]}). The members' stream and its articles go to a request
// with a member's valid login token only.

#include "market/MarketCalendar.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zt::server {

struct SystemMessage {
    int64_t id = 0;
    Days day{};
    bool member = false;
};

// The messages of one stream up to `today`, oldest first.
std::vector<SystemMessage> systemMessagesUpTo(Days today, bool member);
// The message of `id`, or none when there is no such message by `today`.
std::optional<SystemMessage> systemMessageOf(int64_t id, Days today);

std::string systemMessageTitle(const SystemMessage& message);
std::string systemMessageSummary(const SystemMessage& message);
std::string systemMessageArticle(const SystemMessage& message);

// The 7001 reply: a list of [id, title, time, "", summary, article address]; for "type" true the
// members' stream, which is empty unless the request comes from a member.
nlohmann::json systemMessagesReply(const nlohmann::json& parameters, Days today, const std::string& articleBase,
                                   bool fromMember);

}  // namespace zt::server
