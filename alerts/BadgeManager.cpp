#include "BadgeManager.h"

#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"
#include "services/JSONParser.h"

#include <limits>

namespace zt {

namespace {

const char* const kKinds[] = {"alarm", "msg", "zuhe"};

// The id a reply gives a kind, as a 32-bit number ("maxid" is one); 0 when missing or not numeric.
std::int32_t replyId(const Value& dic, const char* kind) {
    if (!dic.is_object() || !dic.contains(kind)) return 0;
    std::int64_t id = integerValue(dic[kind]);
    if (id < 0 || id > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(id);
}

}  // namespace

Value BadgeManager::packBadgeParameters() const { return Value{{"types", {"msg", "alarm", "zuhe"}}}; }

Signal<Unit> BadgeManager::requestBadge() {
    auto request = sendJsonHttpRequest(7300, packBadgeParameters());
    return Signal<Unit>::create([this, request](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        return request.subscribe(
            [this, subscriber](const MessageCommon& reply) {
                try {
                    auto rep = JSONParser::parseBadge(reply.msgData());
                    dic_ = rep ? *rep : Value();
                    updateBadge();
                } catch (const std::exception&) {
                    subscriber->sendError(unknownReplyError());
                    return;
                }
                subscriber->sendNext(Unit{});
                subscriber->sendCompleted();
            },
            [subscriber](const Error& error) { subscriber->sendError(error); });
    });
}

void BadgeManager::updateBadge() {
    for (const char* kind : kKinds) {
        const std::int32_t id = replyId(dic_, kind);
        Preferences::standard().update(kind, [id](std::optional<Value> entry) {
            if (entry && entry->is_object()) {
                std::int64_t stored = entry->contains("maxid") ? integerValue((*entry)["maxid"]) : 0;
                if (stored >= id) return *entry;
            }
            return Value{{"maxid", id}, {"isviewed", id == 0 ? 1 : 0}};
        });
    }
}

void BadgeManager::markViewed(const std::string& kind) {
    Preferences::standard().update(kind, [](std::optional<Value> entry) {
        Value next = entry && entry->is_object() ? *entry : Value::object();
        next["isviewed"] = 1;
        return next;
    });
}

bool BadgeManager::judgeBadge() const {
    for (const char* kind : kKinds) {
        auto record = Preferences::standard().value(kind);
        if (!record || !record->is_object()) continue;
        auto viewed = record->find("isviewed");
        if (viewed != record->end() && viewed->is_number() && viewed->get<long>() == 0) return true;
    }
    return false;
}

}  // namespace zt
