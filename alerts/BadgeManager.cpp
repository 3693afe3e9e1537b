#include "BadgeManager.h"

#include "foundation/Preferences.h"

namespace zt {

Signal<Unit> BadgeManager::requestBadge() {
    return Signal<Unit>::just(Unit{});
}

void BadgeManager::markViewed(const std::string& kind) {
    Preferences::standard().update(kind, [](std::optional<Value> entry) {
        Value next = entry && entry->is_object() ? *entry : Value::object();
        next["isviewed"] = 1;
        return next;
    });
}

bool BadgeManager::judgeBadge() const {
    for (const char* kind : {"alarm", "msg", "zuhe"}) {
        auto record = Preferences::standard().value(kind);
        if (!record || !record->is_object()) continue;
        auto viewed = record->find("isviewed");
        if (viewed != record->end() && viewed->is_number() && viewed->get<long>() == 0) return true;
    }
    return false;
}

}  // namespace zt
