#pragma once
// The quote refresh setting: the checked row of each network section, loaded from and stored to
// "updateTimeInterval" ({"wifi": seconds, "noWifi": seconds}). Storing posts
// "refreshTimeIntervalChanged" when the interval in effect for the current network changed.

#include "foundation/Observable.h"
#include "foundation/Value.h"
#include "screens/IndexPath.h"
#include "services/BaseViewModel.h"
#include "services/StandardUserDefaultsManager.h"

#include <optional>

namespace zt {

class RefreshSettingViewModel : public BaseViewModel {
public:
    // Section 0 is the mobile network ("noWifi"), section 1 Wi-Fi ("wifi").
    static constexpr int kNoWifiSection = 0;
    static constexpr int kWifiSection = 1;

    // Rows 0..3 store 32767, 6, 12 and 30 seconds; a row beyond gives 0.
    static long updateTimeIntervalForIndexPathRow(int row);
    // 30 -> 3, 12 -> 2, 6 -> 1, anything else -> 0.
    static int indexPathRowForUpdateTimeInterval(long seconds);

    // Loads the checked rows from the preferences.
    void initialize();
    // Stores the checked rows and posts the notification when the interval in effect changed.
    // A section whose stored value no row stands for keeps that value unless the user picked a row.
    void save();
    // The user picked `row` in `section`.
    void selectRow(int section, int row);

    std::optional<IndexPath> noWifiIndexPath() const { return noWifiIndexPath_.value(); }
    std::optional<IndexPath> wifiIndexPath() const { return wifiIndexPath_.value(); }
    const Observable<std::optional<IndexPath>>& noWifiIndexPathProperty() const { return noWifiIndexPath_; }
    const Observable<std::optional<IndexPath>>& wifiIndexPathProperty() const { return wifiIndexPath_; }
    const Value& refreshInfoDictionary() const { return refreshInfoDictionary_; }

private:
    Observable<std::optional<IndexPath>> noWifiIndexPath_;
    Observable<std::optional<IndexPath>> wifiIndexPath_;
    Value refreshInfoDictionary_ = Value::object();
    bool pickedNoWifi_ = false;
    bool pickedWifi_ = false;
};

}  // namespace zt
