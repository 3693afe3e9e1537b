/*
 * Gatekeeper of the watchlist store: checks the arguments and hands each call to the shared view
 * model. One-stock calls are wrapped into one-element lists, and calls without a type use
 * kAllOptionalStocksTypeName. Empty lists, empty type names and lists holding a null record get an
 * empty signal before the view model sees them.
 */
#include "OptionalStockManager.h"

#include <algorithm>

namespace zt {

namespace {
// The view model reads fields of every record, so lists with a null record are stopped here.
bool hasNull(const GoodsModelList& stocks) {
    return std::any_of(stocks.begin(), stocks.end(), [](const GoodsModelPtr& s) { return !s; });
}
}  // namespace

OptionalStockManager& OptionalStockManager::sharedOptionalStockManager() {
    // Allocated and never deleted, so the store is not destroyed at exit; a function-local static
    // is created once, even when first reached from several threads.
    static auto* manager = new OptionalStockManager();
    return *manager;
}

// start() uses weak_from_this, so the view model must already be owned by a shared_ptr, which
// make_shared gives.
OptionalStockManager::OptionalStockManager() : viewModel_(std::make_shared<OptionalStockManagerViewModel>()) {
    viewModel_->start();
}

bool OptionalStockManager::isExistInAllOptionalStocks(const GoodsModelPtr& stock, const std::string& type) const {
    if (!stock) return false;
    auto list = getOptionalStocksByTypeName(type);
    // A null stock or an unknown type gives false; records match by goodsId, not by pointer.
    return list && std::any_of(list->begin(), list->end(), [&](const GoodsModelPtr& r) { return r->goodsId() == stock->goodsId(); });
}

Signal<std::string> OptionalStockManager::addOptionalStock(const GoodsModelPtr& stock) {
    return addOptionalStock(stock, kAllOptionalStocksTypeName);
}

Signal<std::string> OptionalStockManager::addOptionalStock(const GoodsModelPtr& stock, const std::string& type) {
    if (!stock) return Signal<std::string>::empty();
    return addOptionalStocks({stock}, type);
}

Signal<std::string> OptionalStockManager::addOptionalStocks(const GoodsModelList& stocks, const std::string& type) {
    if (stocks.empty() || type.empty() || hasNull(stocks)) return Signal<std::string>::empty();
    return viewModel_->addOptionalStocks(stocks, type);
}

Signal<std::string> OptionalStockManager::deleteOptionalStock(const GoodsModelPtr& stock) {
    return deleteOptionalStock(stock, kAllOptionalStocksTypeName);
}

Signal<std::string> OptionalStockManager::deleteOptionalStock(const GoodsModelPtr& stock, const std::string& type) {
    if (!stock) return Signal<std::string>::empty();
    return deleteOptionalStocks({stock}, type);
}

Signal<std::string> OptionalStockManager::deleteOptionalStocks(const GoodsModelList& stocks, const std::string& type) {
    if (stocks.empty() || type.empty() || hasNull(stocks)) return Signal<std::string>::empty();
    return viewModel_->deleteOptionalStocks(stocks, type);
}

Signal<std::string> OptionalStockManager::alterOptionalStockType(const std::string& type, int operation,
                                                                 const std::optional<std::string>& newTypeName) {
    // There are no checks here: the view model validates names in turn and answers a guest with
    // its login hint.
    return viewModel_->requestOperationForOptionalStockType(type, operation, newTypeName);
}

Signal<std::string> OptionalStockManager::alterChiCangStocks(const GoodsModelList& stocks) {
    if (stocks.empty() || hasNull(stocks)) return Signal<std::string>::empty();
    return viewModel_->alterChiCangStocks(stocks);
}

// The list's order is the new order; the view model sends each stock's index as its position.
Signal<std::string> OptionalStockManager::reorderOptionalStock(const GoodsModelList& stocks, const std::string& type) {
    if (stocks.empty() || type.empty() || hasNull(stocks)) return Signal<std::string>::empty();
    return viewModel_->reorderOptionalStocks(stocks, type);
}

}  // namespace zt
