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
        auto viewed = record->find("isviewed");
        if (viewed != record->end() && viewed->is_number() && viewed->get<long>() == 0) return true;
    }
    return false;
}

}  // namespace zt
