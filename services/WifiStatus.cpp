/*
 * Answers whether the device is on Wi-Fi through an installed provider, falling back to the
 * network conditions, and turns an installed observable flag into a signal; one mutex guards both
 * installed values.
 */
#include "WifiStatus.h"

#include "network/Reachability.h"
#include "signals/PropertySignals.h"

#include <mutex>

namespace zt {

namespace {
std::mutex providerMutex;
std::function<bool()>& provider() {
    static std::function<bool()> current;
    return current;
}
std::weak_ptr<ObservableCore<bool>>& property() {
    static std::weak_ptr<ObservableCore<bool>> current;
    return current;
}
}  // namespace

bool currentIsWifi() {
    std::function<bool()> current;
    {
        std::lock_guard lock(providerMutex);
        // Copied under the lock and called after releasing it, so the provider never runs while
        // the mutex is held.
        current = provider();
    }
    if (current) return current();
    auto& network = NetworkConditions::shared();
    return network.reachable() && network.wifi();
}

void setIsWifiProvider(std::function<bool()> newProvider) {
    std::lock_guard lock(providerMutex);
    provider() = std::move(newProvider);
}

void setIsWifiProperty(std::weak_ptr<ObservableCore<bool>> newProperty) {
    std::lock_guard lock(providerMutex);
    property() = std::move(newProperty);
}

Signal<bool> isWifiValues() {
    std::weak_ptr<ObservableCore<bool>> current;
    {
        std::lock_guard lock(providerMutex);
        current = property();
    }
    // A flag that has already gone counts as none installed.
    if (current.lock()) return detail::observeProperty<bool>(current, true);
    return Signal<bool>::just(currentIsWifi());
}

}  // namespace zt
