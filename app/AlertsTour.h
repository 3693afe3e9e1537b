#pragma once
// The alerts part of the headless tour, as a member (asTourMember): it sets a rise and a fall of 0%
// in the alert editor on a stock without alert settings; the alert comes back over the push channel
// as a toast; then the message centre's three pages and the alert list.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

// `shoot(name)` writes the window under the name; `settle()` lets animations and replies end.
void tourAlerts(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot, const std::function<void()>& settle);

}  // namespace zt
