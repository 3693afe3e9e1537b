#include "OptionalStockManager.h"

#include "account/UserAccountManager.h"
#include "signals/PropertySignals.h"

namespace zt {

OptionalStockManager& OptionalStockManager::sharedOptionalStockManager() {
    static auto* manager = new OptionalStockManager();
    return *manager;
}

OptionalStockManager::OptionalStockManager() {
    accountObservation_ = observeValues(UserAccountManager::sharedUserAccountManager().accountProperty())
                              .subscribe([this](const UserModelPtr& account) { accountChanged(account); });
}

OptionalStockManager::~OptionalStockManager() {
    if (accountObservation_) accountObservation_->dispose();
}

UserModelPtr OptionalStockManager::account() const {
    std::lock_guard lock(mutex_);
    return account_;
}

void OptionalStockManager::accountChanged(const UserModelPtr& account) {
    std::lock_guard lock(mutex_);
    account_ = account;
}

}  // namespace zt
