/*
 * Implements the process-wide portfolio cache as a never-destroyed singleton whose every access
 * takes the one mutex. addCombineBean keeps combineDate_ and byId_ in step: a bean enters both
 * only the first time its id is seen, and later beans with that id are merged into the cached one.
 * Pointers handed out earlier therefore stay the ones every screen shares. Getters return copies
 * made under the lock, never references into the guarded containers.
 */
#include "BuyCombineDataManager.h"

namespace zt {

BuyCombineDataManager& BuyCombineDataManager::sharedBuyCombineDataManager() {
    // Allocated once and never deleted, so the reference stays usable even during static
    // destruction at exit. Function-local static initialisation happens once even under concurrent
    // first calls.
    static auto* manager = new BuyCombineDataManager;
    return *manager;
}

std::vector<CombineBeanPtr> BuyCombineDataManager::combineDate() const {
    std::lock_guard lock(mutex_);
    return combineDate_;
}

CombineBeanPtr BuyCombineDataManager::addCombineBean(const CombineBeanPtr& bean) {
    if (!bean) return nullptr;
    std::lock_guard lock(mutex_);
    // emplace inserts only when the id is absent, and `added` tells which case holds. Example:
    // adding two beans with id 7 returns the first bean both times, the second call copies its
    // values into the first, and combineDate_ keeps a single entry.
    auto [found, added] = byId_.emplace(bean->groupId(), bean);
    if (added) {
        combineDate_.push_back(bean);
        return bean;
    }
    found->second->refreshFrom(*bean);
    return found->second;
}

CombineBeanPtr BuyCombineDataManager::combineBeanWithGroupId(std::uint32_t groupId) const {
    std::lock_guard lock(mutex_);
    auto found = byId_.find(groupId);
    return found == byId_.end() ? nullptr : found->second;
}

std::map<std::string, std::string> BuyCombineDataManager::mineTypeDic() const {
    std::lock_guard lock(mutex_);
    return mineTypeDic_;
}

std::optional<std::string> BuyCombineDataManager::mineType(std::uint32_t groupId) const {
    std::lock_guard lock(mutex_);
    // Keys are decimal text, so id 42 is looked up as "42", the same form setMineType writes.
    auto found = mineTypeDic_.find(std::to_string(groupId));
    if (found == mineTypeDic_.end()) return std::nullopt;
    return found->second;
}

void BuyCombineDataManager::setMineType(std::uint32_t groupId, const std::string& code) {
    std::lock_guard lock(mutex_);
    mineTypeDic_[std::to_string(groupId)] = code;
}

void BuyCombineDataManager::clearMineTypes() {
    std::lock_guard lock(mutex_);
    mineTypeDic_.clear();
}

ValueObject BuyCombineDataManager::networkLoadingDic() const {
    std::lock_guard lock(mutex_);
    return networkLoadingDic_;
}

std::optional<std::string> BuyCombineDataManager::networkLoading() const {
    std::lock_guard lock(mutex_);
    auto found = networkLoadingDic_.find(kNetworkLoadingKey);
    // An entry that is present but not a string reads as none, like a missing one.
    if (found == networkLoadingDic_.end() || !found->second.is_string()) return std::nullopt;
    return found->second.get<std::string>();
}

void BuyCombineDataManager::setNetworkLoading(const std::optional<std::string>& state) {
    std::lock_guard lock(mutex_);
    if (state) networkLoadingDic_[kNetworkLoadingKey] = *state;
    else networkLoadingDic_.erase(kNetworkLoadingKey);
}

void BuyCombineDataManager::reset() {
    std::lock_guard lock(mutex_);
    combineDate_.clear();
    byId_.clear();
    mineTypeDic_.clear();
    // Assigning a fresh ValueObject empties the dictionary, so networkLoading() reads none
    // afterwards, as before the first request.
    networkLoadingDic_ = ValueObject();
}

}  // namespace zt
