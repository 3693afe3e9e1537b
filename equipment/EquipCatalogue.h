#pragma once
// The built-in catalogue of equipment (the trading game and the indicator tools) and the tab's
// arrangement of it: section 0 the game, section 1 the six tools in display order.

#include "services/BaseViewModel.h"
#include "services/records/EquipRecords.h"

#include <string_view>
#include <vector>

namespace zt {

// The catalogue as JSON text: equipment id -> [title, subtitle, image id, badge, notice point,
// notice flag]. It names four more tools that are neither read nor shown.
std::string_view equipCatalogueText();

using EquipSections = std::vector<std::vector<EquipBeanPtr>>;

class EquipSupportHelper {
public:
    // New beans on every call: [[game], [1201002, 1301002, 1101001, 1201009, 1201003, 1201008]].
    static EquipSections getEquipArray();
};

class EquipMainViewModel : public BaseViewModel {
public:
    EquipMainViewModel() : items_(EquipSupportHelper::getEquipArray()) {}
    // Rebuilds the arrangement (the tab does so before every reload).
    void getEquips() { items_ = EquipSupportHelper::getEquipArray(); }
    const EquipSections& items() const { return items_; }
    void setItems(EquipSections items) { items_ = std::move(items); }

private:
    EquipSections items_;
};

}  // namespace zt
