#pragma once
// Whether the device is on Wi-Fi, as the application sees it. The application delegate installs
// its own flag; until then the device's network conditions answer.

#include "foundation/Observable.h"
#include "signals/Signal.h"

#include <functional>
#include <memory>

namespace zt {

bool currentIsWifi();
// An empty provider restores the default (the device's network conditions).
void setIsWifiProvider(std::function<bool()> provider);

// The application delegate's flag, for screens that follow it (none: forget it).
void setIsWifiProperty(std::weak_ptr<ObservableCore<bool>> property);
// The flag's value at once and then every change, on the thread that sets it; without an installed
// flag, the current value (currentIsWifi) alone.
Signal<bool> isWifiValues();

}  // namespace zt
