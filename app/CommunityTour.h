#pragma once
// The community's part of the headless tour: the portfolio list under its cards, one portfolio's
// detail in each drawing mode and with its records, then, for the member the tour has logged in,
// a portfolio it has no relation to followed and praised.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

void runCommunityTour(AppDelegate& delegate, const std::function<void(const std::string& name)>& shoot,
                      const std::function<void()>& settle);

}  // namespace zt
