#include "WarnSettingManager.h"

#include "foundation/Preferences.h"

namespace zt {

WarnSettingManager& WarnSettingManager::sharedManager() {
    static WarnSettingManager manager;
    return manager;
}

ValueArray WarnSettingManager::warnSettings() const {
    std::lock_guard lock(mutex_);
    return warnSettings_;
}

void WarnSettingManager::setWarnSettings(ValueArray settings) {
    std::lock_guard lock(mutex_);
    warnSettings_ = std::move(settings);
}

void WarnSettingManager::resetWarnData() {
    {
        std::lock_guard lock(mutex_);
        warnSettings_.clear();
    }
    Preferences::standard().removeValue("WarnTimeKey");
}

}  // namespace zt
