#pragma once
// Whether the device is on Wi-Fi, as the application sees it. The application delegate installs
// its own flag; until then the device's network conditions answer.

#include <functional>

namespace zt {

bool currentIsWifi();
// An empty provider restores the default (the device's network conditions).
void setIsWifiProvider(std::function<bool()> provider);

}  // namespace zt
