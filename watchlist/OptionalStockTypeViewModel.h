#pragma once
// The category names behind the category manager, in the store's order (所有自选, 持仓, then the
// user's), and the three changes of a category through the watchlist store. Each change answers
// the store's text and updates the names once the store has accepted it.

#include "OptionalStockNames.h"

#include "foundation/Observable.h"
#include "services/BaseViewModel.h"

#include <string>
#include <vector>

namespace zt {

class OptionalStockManager;

class OptionalStockTypeViewModel : public BaseViewModel, public std::enable_shared_from_this<OptionalStockTypeViewModel> {
public:
    // Use make(): becoming active, and every load of the store, read the names again.
    static std::shared_ptr<OptionalStockTypeViewModel> make();
    ~OptionalStockTypeViewModel() override;

    const Observable<std::vector<std::string>>& types() const { return types_; }
    void reloadTypes();

    Signal<std::string> addOptinalStockType(const std::string& name);
    Signal<std::string> deleteOptinalStockType(const std::string& name);
    Signal<std::string> alterOptinalStockType(const std::string& name, const std::string& newName);

    // NO when the name is one of types() (exact comparison).
    bool validateTypeName(const std::string& name) const;
    // YES when the name is not empty and one of types().
    bool isTypeExist(const std::string& name) const;

private:
    OptionalStockTypeViewModel();
    // The store's answer, with `apply` run on the names (on the main thread) before it is passed on.
    Signal<std::string> thenChangeTypes(Signal<std::string> change, std::function<void(std::vector<std::string>&)> apply);

    OptionalStockManager* manager_;
    Observable<std::vector<std::string>> types_;
    DisposablePtr activeObservation_, loadObservation_;
};

}  // namespace zt
