#pragma once
// The alert store: the alert settings of the account and the times of the last alerts.

#include "foundation/Value.h"

#include <mutex>

namespace zt {

class WarnSettingManager {
public:
    static WarnSettingManager& sharedManager();

    // The alert settings held in memory.
    ValueArray warnSettings() const;
    void setWarnSettings(ValueArray settings);

    // Empties the settings and the last-alert times and removes "WarnTimeKey"; sends nothing.
    void resetWarnData();

private:
    mutable std::mutex mutex_;
    ValueArray warnSettings_;
};

}  // namespace zt
