#pragma once
// The category manager: a dimmed overlay that the watchlist slides down over itself, with a panel
// of category chips three to a line, the current category highlighted and an add chip at the end.
// A tap on a chip chooses that category and closes the overlay; a long press opens a user
// category's name for editing with its delete button; the add chip opens a new chip for a name.
// At most seven categories exist, the two fixed ones included.

#include "OptionalStockTypeViewModel.h"

#include "foundation/NotificationCenter.h"
#include "screens/LayoutConstraint.h"
#include "signals/Subject.h"
#include "ui/BaseScreens.h"

#include <memory>
#include <optional>
#include <string>

namespace zt {

class OptionalStockTypeCollectionViewCell;

class OptionalStockTypeViewController : public BaseViewController, public CollectionViewDataSource, public CollectionViewDelegate {
public:
    static constexpr int kMaxTypeCount = 7;

    // The screen of the interface file "OptionalStockMain".
    static std::shared_ptr<OptionalStockTypeViewController> init();
    ~OptionalStockTypeViewController() override;

    // The chosen category; setting it stores only a different value.
    const Observable<std::string>& typeNameProperty() const { return typeName_; }
    std::string typeName() const { return typeName_.value(); }
    void setTypeName(const std::string& name);

    const std::shared_ptr<OptionalStockTypeViewModel>& typeViewModel() const { return viewModel_; }
    int itemCount() const { return itemCount_; }
    std::optional<int> currentEditIndexPath() const { return currentEditIndexPath_; }
    // Each time the overlay has closed (also when it closes itself).
    Signal<Unit> didCloseSignal() const { return didClose_.signal(); }

    // Adds the overlay to `host`'s view (the owner animates it in) and removes it again.
    void openOver(View& host);
    void close();
    bool isOpen();

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    // The panel's gestures, at a point of the collection view (long press) or the overlay (tap).
    void longPressAt(Point point);
    void tapAt(Point point);
    // The add chip's button.
    void onAddBtnPressed();
    // Commits the chip being edited.
    void toSavePreOperationForOptionalStockType();
    void addOptionalStockType(const std::string& name);
    void deleteOptionalStockType(const std::string& name);
    void alterOptionalStockType(const std::string& name, const std::string& newName);
    void updateCollectionViewHeight();

    int numberOfItems(CollectionView&, int section) override;
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collection, IndexPath path) override;
    bool shouldSelectItem(CollectionView&, IndexPath) override { return false; }

    // Made by the interface file.
    std::shared_ptr<CollectionView> collectionView;
    LayoutConstraintPtr heightConstraint, topMarginConstraint;

private:
    void setupCollectionView();
    void reloadPanel();
    void showTypeNameSelected();
    std::shared_ptr<OptionalStockTypeCollectionViewCell> chipAt(int position);
    int typeCount() const { return static_cast<int>(viewModel_->types().value().size()); }
    void keyboardWillShow(const Value& info);
    void keyboardWillHide(const Value& info);

    std::shared_ptr<OptionalStockTypeViewModel> viewModel_;
    Observable<std::string> typeName_;
    int itemCount_ = 0;
    std::optional<int> currentEditIndexPath_;
    Subject<Unit> didClose_;
    std::vector<DisposablePtr> observations_;
    std::vector<NotificationCenter::ObserverId> keyboardObservers_;
};

}  // namespace zt
