#pragma once
// The market's screens in the headless tour: the market tab once its tiles and hot spots have
// answered, the sector ranking, one sector's stocks and the stock ranking.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

void runMarketTour(AppDelegate& delegate, const std::function<void(const std::string& name)>& shoot);

}  // namespace zt
