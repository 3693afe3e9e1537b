#include "BadgeManager.h"

#include "foundation/Preferences.h"

namespace zt {

Signal<Unit> BadgeManager::requestBadge() {
    return Signal<Unit>::just(Unit{});
}

bool BadgeManager::judgeBadge() const {
    for (const char* kind : {"alarm", "msg", "zuhe"}) {
        auto record = Preferences::standard().value(kind);
        if (!record || !record->is_object()) continue;
        auto viewed = record->find("isViewed");
        if (viewed != record->end() && viewed->is_boolean() && !viewed->get<bool>()) return true;
    }
    return false;
}

}  // namespace zt
