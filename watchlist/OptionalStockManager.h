#pragma once
// The watchlist store. It follows the account manager's current account from its creation; for now
// it keeps no list: the watchlist of an account is loaded once the watchlist screens arrive.

#include "account/UserModel.h"
#include "signals/Disposable.h"

#include <mutex>

namespace zt {

class OptionalStockManager {
public:
    // The one store, created on first use.
    static OptionalStockManager& sharedOptionalStockManager();

    OptionalStockManager();
    ~OptionalStockManager();
    OptionalStockManager(const OptionalStockManager&) = delete;
    OptionalStockManager& operator=(const OptionalStockManager&) = delete;

    // The account whose watchlist the store holds.
    UserModelPtr account() const;

private:
    void accountChanged(const UserModelPtr& account);

    mutable std::mutex mutex_;
    UserModelPtr account_;
    DisposablePtr accountObservation_;
};

}  // namespace zt
