#pragma once
// The watchlist store: the one way to read or change the watchlist. It checks the arguments and
// hands every operation to its view model. Changes answer with a cold signal that sends one text to
// show and completes, or sends an error whose message is that text; rejected arguments give a
// signal that completes at once. Use it on the main thread.

#include "OptionalStockManagerViewModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class OptionalStockManager {
public:
    // The one store, created on first use and never released.
    static OptionalStockManager& sharedOptionalStockManager();

    OptionalStockManager();
    OptionalStockManager(const OptionalStockManager&) = delete;
    OptionalStockManager& operator=(const OptionalStockManager&) = delete;

    const std::shared_ptr<OptionalStockManagerViewModel>& viewModel() const { return viewModel_; }

    void loadOptionalStocks() { viewModel_->loadOptionalStocks(); }
    std::vector<std::string> getAllOptionalStockTypes() const { return viewModel_->getAllOptionalStockTypes(); }
    std::optional<GoodsModelList> getOptionalStocksByTypeName(const std::string& name) const {
        return viewModel_->getOptionalStocksByTypeName(name);
    }
    // 持仓 with the holdings changes still on their way applied: what a holdings editor shows.
    GoodsModelList getChiCangStocksAsEdited() const { return viewModel_->getChiCangStocksAsEdited(); }
    bool isExistInAllOptionalStocks(const GoodsModelPtr& stock, const std::string& type) const;
    // Whether the lists of the login in force are known (a member's not before its load answers).
    const Observable<bool>& optionalStocksKnown() const { return viewModel_->listsKnown(); }

    Signal<std::string> addOptionalStock(const GoodsModelPtr& stock);
    Signal<std::string> addOptionalStock(const GoodsModelPtr& stock, const std::string& type);
    Signal<std::string> addOptionalStocks(const GoodsModelList& stocks, const std::string& type);
    Signal<std::string> deleteOptionalStock(const GoodsModelPtr& stock);
    Signal<std::string> deleteOptionalStock(const GoodsModelPtr& stock, const std::string& type);
    Signal<std::string> deleteOptionalStocks(const GoodsModelList& stocks, const std::string& type);
    // operation: 1 add, 2 delete, 3 rename (to `newTypeName`).
    Signal<std::string> alterOptionalStockType(const std::string& type, int operation,
                                               const std::optional<std::string>& newTypeName);
    Signal<std::string> alterChiCangStocks(const GoodsModelList& stocks);
    Signal<std::string> reorderOptionalStock(const GoodsModelList& stocks, const std::string& type);

private:
    std::shared_ptr<OptionalStockManagerViewModel> viewModel_;
};

}  // namespace zt
