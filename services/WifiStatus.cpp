#include "WifiStatus.h"

#include "network/Reachability.h"

#include <mutex>

namespace zt {

namespace {
std::mutex providerMutex;
std::function<bool()>& provider() {
    static std::function<bool()> current;
    return current;
}
}  // namespace

bool currentIsWifi() {
    std::function<bool()> current;
    {
        std::lock_guard lock(providerMutex);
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

}  // namespace zt
