#pragma once
// The state behind the edit list and the holdings editor: one category's records as the watchlist
// store holds them, the other categories a copy can go to, and the changes, each of which re-reads
// the category from the store before it answers.

#include "OptionalStockNames.h"

#include "foundation/Observable.h"
#include "services/BaseViewModel.h"

#include <string>
#include <vector>

namespace zt {

class OptionalStockManager;

class EditOptionalStockViewModel : public BaseViewModel, public std::enable_shared_from_this<EditOptionalStockViewModel> {
public:
    // Use make(): the observers need the view model as a shared object.
    static std::shared_ptr<EditOptionalStockViewModel> make();
    ~EditOptionalStockViewModel() override;

    // Setting it (on the main thread) reads the category again.
    const Observable<std::string>& editTypeNameProperty() const { return editTypeName_; }
    std::string editTypeName() const { return editTypeName_.value(); }
    void setEditTypeName(const std::string& name) { editTypeName_.set(name); }

    const Observable<GoodsModelList>& items() const { return items_; }
    // Every category but the edited one and 所有自选, in the store's order.
    const std::vector<std::string>& otherTypeList() const { return otherTypeList_; }
    OptionalStockManager& manager() const { return *manager_; }

    void update();
    // Whether any of the records is in a category of otherTypeList().
    bool isExistInOtherTypes(const GoodsModelList& records) const;

    // Each answers the store's text after the category has been read again.
    Signal<std::string> deleteOptionalStocks(const GoodsModelList& records);
    Signal<std::string> reorderOptionalStocks(const GoodsModelList& records);
    Signal<std::string> alterChiCangStocks(const GoodsModelList& records);
    // The store's own answer: the edited category does not change.
    Signal<std::string> addOptionalStocks(const GoodsModelList& records, const std::string& type);

private:
    EditOptionalStockViewModel();
    void start();
    Signal<std::string> thenUpdate(Signal<std::string> change);

    OptionalStockManager* manager_;
    Observable<std::string> editTypeName_;
    Observable<GoodsModelList> items_;
    std::vector<std::string> otherTypeList_;
    std::vector<DisposablePtr> observations_;
};

}  // namespace zt
