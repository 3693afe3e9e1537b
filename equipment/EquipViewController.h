#pragma once
// The equipment tab's root screen: the catalogue as a grid (the game as one wide entry, the six
// tools as square tiles below it) that opens the tapped equipment's screen. Everything but the
// game asks a guest to log in first. The grid is rebuilt each time the screen shows and after a
// logout ("EquipViewReFresh").

#include "equipment/EquipCatalogue.h"
#include "foundation/NotificationCenter.h"
#include "screens/AlertView.h"
#include "screens/CollectionView.h"
#include "ui/BaseScreens.h"

namespace zt {

class EquipViewController : public BaseCollectionViewController,
                            public CollectionViewDataSource,
                            public CollectionViewDelegate,
                            public AlertViewDelegate {
public:
    ~EquipViewController() override;
    // Run once the interface file has made the screen: sets the tab item.
    void awakeFromNib();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void refreshEquipRank();
    const std::shared_ptr<EquipMainViewModel>& equipViewModel() const { return viewModel_; }
    // How many times the screen has been shown since its view loaded.
    std::int32_t x() const { return x_; }
    // The game this screen presented last, while it is shown.
    std::shared_ptr<ViewController> presentedGame() const { return game_.lock(); }
    // The login prompt shown to a guest, while it is up.
    const std::shared_ptr<AlertView>& loginPrompt() const { return loginPrompt_; }

    // ---- CollectionViewDataSource
    int numberOfSections(CollectionView&) override;
    int numberOfItems(CollectionView&, int section) override;
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collection, IndexPath path) override;
    std::string identityForItem(CollectionView&, IndexPath path) override;
    std::shared_ptr<CollectionReusableView> viewForSupplementary(CollectionView& collection, SupplementaryKind kind,
                                                                 int section) override;
    // ---- CollectionViewDelegate
    std::optional<Size> sizeForItem(CollectionView&, FlowLayout&, IndexPath path) override;
    std::optional<double> minimumLineSpacing(CollectionView&, FlowLayout&, int) override { return 0.0; }
    std::optional<double> minimumInteritemSpacing(CollectionView&, FlowLayout&, int) override { return 0.0; }
    std::optional<Size> referenceSizeForHeader(CollectionView&, FlowLayout&, int section) override;
    void didSelectItem(CollectionView&, IndexPath path) override;
    // ---- AlertViewDelegate
    void clickedButtonAtIndex(AlertView& alert, int index) override;

private:
    EquipBeanPtr beanAt(IndexPath path) const;
    std::shared_ptr<EquipMainViewModel> viewModel_;
    std::int32_t x_ = 0;
    std::shared_ptr<AlertView> loginPrompt_;
    std::weak_ptr<ViewController> game_;
    NotificationCenter::ObserverId refreshObserver_{};
    bool observing_ = false;
};

// The security last shown on a detail page ("lastestGoods"), or 上证指数 (id 1) when none was.
GoodsModelPtr lastestGoodsModel();

}  // namespace zt
