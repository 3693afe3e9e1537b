#pragma once
// The equipment's part of the headless tour: the tab's grid, a guest's round of the trading game
// (mid-round and over), then as a member (asTourMember) the Quillon pick list, the good news and
// one of its pages.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

void tourEquipment(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot,
                   const std::function<void()>& settle);

}  // namespace zt
