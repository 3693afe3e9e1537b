#include "BuyCombineDataManager.h"

namespace zt {

BuyCombineDataManager& BuyCombineDataManager::sharedBuyCombineDataManager() {
    static auto* manager = new BuyCombineDataManager;
    return *manager;
}

ValueObject BuyCombineDataManager::networkLoadingDic() const {
    std::lock_guard lock(mutex_);
    return networkLoadingDic_;
}

std::optional<std::string> BuyCombineDataManager::networkLoading() const {
    std::lock_guard lock(mutex_);
    auto found = networkLoadingDic_.find(kNetworkLoadingKey);
    if (found == networkLoadingDic_.end() || !found->second.is_string()) return std::nullopt;
    return found->second.get<std::string>();
}

void BuyCombineDataManager::setNetworkLoading(const std::optional<std::string>& state) {
    std::lock_guard lock(mutex_);
    if (state) networkLoadingDic_[kNetworkLoadingKey] = *state;
    else networkLoadingDic_.erase(kNetworkLoadingKey);
}

}  // namespace zt
