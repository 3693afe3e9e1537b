#include "OptionalStockTypeViewModel.h"

#include "OptionalStockManager.h"

#include "signals/NotificationSignal.h"

#include <algorithm>

namespace zt {

// Keeps the category names in types_, read from the shared store at construction, on becoming
// active and on each load notification. The add, delete and rename calls ask the store and, once
// it answers, apply the same change to the local names through thenChangeTypes(), so observers see
// the new list without another read.
std::shared_ptr<OptionalStockTypeViewModel> OptionalStockTypeViewModel::make() {
    std::shared_ptr<OptionalStockTypeViewModel> model(new OptionalStockTypeViewModel());
    std::weak_ptr<OptionalStockTypeViewModel> weakModel = model;
    // Observers hold the model weakly so they never keep it alive, and the destructor disposes
    // them.
    model->activeObservation_ = model->didBecomeActiveSignal().subscribe([weakModel](Unit) {
        if (auto self = weakModel.lock()) self->reloadTypes();
    });
    // A load shows at once: after a change whose answer was lost it is what the server holds.
    model->loadObservation_ = notificationSignal(kOptionalViewReFreshNotification).subscribe([weakModel](const Notification&) {
        runOnMain([weakModel] {
            auto self = weakModel.lock();
            if (!self) return;
            // The same names leave the panel as it is (a chip being typed into keeps its text).
            auto names = self->manager_->getAllOptionalStockTypes();
            // The comparison is by value and order counts, so a reordered list is also a change.
            if (names != self->types_.value()) self->types_.set(std::move(names));
        });
    });
    return model;
}

OptionalStockTypeViewModel::OptionalStockTypeViewModel() : manager_(&OptionalStockManager::sharedOptionalStockManager()) {
    types_.set(manager_->getAllOptionalStockTypes());
}

OptionalStockTypeViewModel::~OptionalStockTypeViewModel() {
    if (activeObservation_) activeObservation_->dispose();
    if (loadObservation_) loadObservation_->dispose();
}

void OptionalStockTypeViewModel::reloadTypes() { types_.set(manager_->getAllOptionalStockTypes()); }

bool OptionalStockTypeViewModel::validateTypeName(const std::string& name) const {
    const auto names = types_.value();
    // True when no category has exactly this name.
    return std::find(names.begin(), names.end(), name) == names.end();
}

bool OptionalStockTypeViewModel::isTypeExist(const std::string& name) const { return !name.empty() && !validateTypeName(name); }

Signal<std::string> OptionalStockTypeViewModel::thenChangeTypes(Signal<std::string> change,
                                                                std::function<void(std::vector<std::string>&)> apply) {
    std::weak_ptr<OptionalStockTypeViewModel> weakSelf = weak_from_this();
    // Only a value from the store runs `apply`; an error passes through untouched and leaves the
    // names as they were. The names are edited on a copy and set whole, so observers see a single
    // change.
    return change.deliverOnMain().map([weakSelf, apply](const std::string& answer) {
        if (auto self = weakSelf.lock()) {
            auto names = self->types_.value();
            apply(names);
            self->types_.set(names);
        }
        return answer;
    });
}

Signal<std::string> OptionalStockTypeViewModel::addOptinalStockType(const std::string& name) {
    // Empty and duplicate names are refused before the store is asked, as an immediate error
    // signal.
    if (name.empty()) return Signal<std::string>::error(errorWithCode(kOptionalStockTypeErrorCode, "分类名不能为空"));
    if (!validateTypeName(name)) return Signal<std::string>::error(errorWithCode(kOptionalStockTypeErrorCode, "分类已经存在"));
    return thenChangeTypes(manager_->alterOptionalStockType(name, kTypeOperationAdd, std::string()),
                           [name](std::vector<std::string>& names) { names.push_back(name); });
}

Signal<std::string> OptionalStockTypeViewModel::deleteOptinalStockType(const std::string& name) {
    return thenChangeTypes(manager_->alterOptionalStockType(name, kTypeOperationDelete, std::string()),
                           [name](std::vector<std::string>& names) { names.erase(std::remove(names.begin(), names.end(), name), names.end()); });
}

Signal<std::string> OptionalStockTypeViewModel::alterOptinalStockType(const std::string& name, const std::string& newName) {
    return thenChangeTypes(manager_->alterOptionalStockType(name, kTypeOperationRename, newName), [name, newName](std::vector<std::string>& names) {
        // Every entry equal to the old name is replaced in place, keeping its position.
        std::replace(names.begin(), names.end(), name, newName);
    });
}

}  // namespace zt
