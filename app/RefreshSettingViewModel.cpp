/*
 * Converts between the four rows of each network section and stored refresh intervals in seconds.
 * It keeps the last loaded preference dictionary so that save can write back only the keys it
 * owns. initialize resets the picked flags and reloads that dictionary, which save later updates
 * and writes back whole.
 */
#include "RefreshSettingViewModel.h"

#include "foundation/NotificationCenter.h"
#include "foundation/NumberValue.h"
#include "services/StandardUserDefaultsManager.h"

namespace zt {

namespace {

// Seconds stored for rows 0 to 3, in row order. The reverse switch in
// indexPathRowForUpdateTimeInterval must agree with this table.
constexpr long kRowSeconds[] = {32767, 6, 12, 30};

// True when the value's integer is one of the row intervals. A stored 20 is not known, so save
// leaves it in place unless the user picks a row.
bool isKnownInterval(const Value& seconds) {
    for (long known : kRowSeconds) {
        if (integerValue(seconds) == known) return true;
    }
    return false;
}

// A stored interval by its integer value: 12 and "12" alike.
long secondsOf(const Value& dictionary, const char* key) {
    auto found = dictionary.find(key);
    // A missing key counts as 0, which maps to row 0.
    return found != dictionary.end() ? static_cast<long>(integerValue(*found)) : 0;
}

}  // namespace

long RefreshSettingViewModel::updateTimeIntervalForIndexPathRow(int row) {
    return row >= 0 && row < 4 ? kRowSeconds[row] : 0;
}

int RefreshSettingViewModel::indexPathRowForUpdateTimeInterval(long seconds) {
    switch (seconds) {
        case 30: return 3;
        case 12: return 2;
        case 6: return 1;
        // Any unlisted value falls to row 0, so a custom stored interval shows the first row
        // checked.
        default: return 0;
    }
}

void RefreshSettingViewModel::initialize() {
    refreshInfoDictionary_ = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getDataUpdateTimeSettings();
    // A stored value that is not an object is replaced by an empty object, so find and contains
    // stay valid.
    if (!refreshInfoDictionary_.is_object()) refreshInfoDictionary_ = Value::object();
    pickedNoWifi_ = pickedWifi_ = false;
    // When nothing is stored, both paths are left unchanged, so on a first visit no row is
    // checked.
    if (refreshInfoDictionary_.empty()) return;
    noWifiIndexPath_.set(IndexPath{kNoWifiSection, indexPathRowForUpdateTimeInterval(secondsOf(refreshInfoDictionary_, "noWifi"))});
    wifiIndexPath_.set(IndexPath{kWifiSection, indexPathRowForUpdateTimeInterval(secondsOf(refreshInfoDictionary_, "wifi"))});
}

void RefreshSettingViewModel::selectRow(int section, int row) {
    if (section == kNoWifiSection) {
        pickedNoWifi_ = true;
        noWifiIndexPath_.set(IndexPath{section, row});
    } else {
        pickedWifi_ = true;
        wifiIndexPath_.set(IndexPath{section, row});
    }
}

void RefreshSettingViewModel::save() {
    auto& defaults = StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    // The interval in effect before writing, compared with the value after writing to decide
    // whether to notify.
    const long before = defaults.getDataUpdateTimeInterval();

    auto store = [this](const char* key, const std::optional<IndexPath>& path, bool picked) {
        // A stored value no row stands for is the user's own choice made elsewhere: keep it unless
        // the user picked a row here.
        if (!picked && refreshInfoDictionary_.contains(key) && !isKnownInterval(refreshInfoDictionary_[key])) return;
        // A section with no checked path stores row 0's interval.
        refreshInfoDictionary_[key] = updateTimeIntervalForIndexPathRow(path ? path->row : 0);
    };
    store("wifi", wifiIndexPath(), pickedWifi_);
    store("noWifi", noWifiIndexPath(), pickedNoWifi_);
    // Writes the whole dictionary, so any other loaded keys besides wifi and noWifi are kept.
    defaults.setUserData(refreshInfoDictionary_, "updateTimeInterval");

    // Posts only when the interval in effect actually changed, so saving an unchanged choice sends
    // nothing.
    if (defaults.getDataUpdateTimeInterval() != before) {
        NotificationCenter::defaultCenter().post(kRefreshTimeIntervalChangedNotification);
    }
}

}  // namespace zt
