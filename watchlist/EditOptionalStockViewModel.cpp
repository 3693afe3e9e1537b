#include "EditOptionalStockViewModel.h"

#include "OptionalStockManager.h"

#include "signals/NotificationSignal.h"
#include "signals/PropertySignals.h"

#include <algorithm>

namespace zt {

std::shared_ptr<EditOptionalStockViewModel> EditOptionalStockViewModel::make() {
    std::shared_ptr<EditOptionalStockViewModel> model(new EditOptionalStockViewModel());
    model->start();
    return model;
}

EditOptionalStockViewModel::EditOptionalStockViewModel() : manager_(&OptionalStockManager::sharedOptionalStockManager()) {}

EditOptionalStockViewModel::~EditOptionalStockViewModel() {
    for (auto& observation : observations_) observation->dispose();
}

void EditOptionalStockViewModel::start() {
    std::weak_ptr<EditOptionalStockViewModel> weakSelf = weak_from_this();
    observations_.push_back(observeChanges(editTypeName_).subscribe([weakSelf](const std::string&) {
        runOnMain([weakSelf] {
            if (auto self = weakSelf.lock()) self->update();
        });
    }));
    observations_.push_back(didBecomeActiveSignal().subscribe([weakSelf](Unit) {
        auto self = weakSelf.lock();
        if (self && !self->editTypeName().empty()) self->update();
    }));
    // A load shows at once: after a change whose answer was lost it is what the server holds. The
    // holdings editor keeps the rows being typed into; it reads the store when it opens.
    observations_.push_back(notificationSignal(kOptionalViewReFreshNotification).subscribe([weakSelf](const Notification&) {
        runOnMain([weakSelf] {
            auto self = weakSelf.lock();
            if (self && !self->editTypeName().empty() && self->editTypeName() != kChiCangTypeName) self->update();
        });
    }));
}

void EditOptionalStockViewModel::update() {
    const std::string name = editTypeName();
    otherTypeList_.clear();
    for (const auto& type : manager_->getAllOptionalStockTypes())
        if (type != name && type != kAllOptionalStocksTypeName) otherTypeList_.push_back(type);
    // Holdings are edited on what the last holdings change made of them, answered or not, so that an
    // editor opened again at once shows, and sends back, the values just saved rather than older ones.
    if (name == kChiCangTypeName && manager_->viewModel()->optionalStockTypes().contains(name))
        items_.set(manager_->getChiCangStocksAsEdited());
    else
        items_.set(manager_->getOptionalStocksByTypeName(name).value_or(GoodsModelList{}));
}

bool EditOptionalStockViewModel::isExistInOtherTypes(const GoodsModelList& records) const {
    for (const auto& type : otherTypeList_) {
        const auto list = manager_->getOptionalStocksByTypeName(type);
        if (!list) continue;
        for (const auto& record : records)
            if (std::any_of(list->begin(), list->end(), [&](const GoodsModelPtr& r) { return r->goodsId() == record->goodsId(); }))
                return true;
    }
    return false;
}

Signal<std::string> EditOptionalStockViewModel::thenUpdate(Signal<std::string> change) {
    std::weak_ptr<EditOptionalStockViewModel> weakSelf = weak_from_this();
    return change.deliverOnMain().map([weakSelf](const std::string& answer) {
        if (auto self = weakSelf.lock()) self->update();
        return answer;
    });
}

Signal<std::string> EditOptionalStockViewModel::deleteOptionalStocks(const GoodsModelList& records) {
    return thenUpdate(manager_->deleteOptionalStocks(records, editTypeName()));
}

Signal<std::string> EditOptionalStockViewModel::reorderOptionalStocks(const GoodsModelList& records) {
    return thenUpdate(manager_->reorderOptionalStock(records, editTypeName()));
}

Signal<std::string> EditOptionalStockViewModel::alterChiCangStocks(const GoodsModelList& records) {
    return thenUpdate(manager_->alterChiCangStocks(records));
}

Signal<std::string> EditOptionalStockViewModel::addOptionalStocks(const GoodsModelList& records, const std::string& type) {
    return manager_->addOptionalStocks(records, type);
}

}  // namespace zt
