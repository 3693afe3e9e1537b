#pragma once
// A list of securities as a table with a fixed left column (name and code) and a block of quote
// columns on the right that pages sideways two columns at a time, under a row of column titles.
// Vertical scrolling moves both parts together; a tap on a row selects it in both; a pull-down asks
// the owner to refresh. The owner gives the titles and the rows and attaches a SortHelper to the
// title labels (getSortLabel(-100 + k) for quote column k).
//
// The equipment variant (restoration identifier "equipIdentifier") uses the equipment rows with a
// check box, has no pull-to-refresh and reports ticked securities to the owner.

#include "equipment/ZTEquipTableViewCells.h"
#include "screens/RefreshControl.h"
#include "screens/TableView.h"
#include "services/GoodsModel.h"
#include "signals/Disposable.h"
#include "ui/ArrayDataSource.h"
#include "views/Gestures.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class ZTMultiSortTableViewDelegate {
public:
    virtual ~ZTMultiSortTableViewDelegate() = default;
    // The user pulled to refresh; the owner reloads and ends the header's refreshing.
    virtual void doRefreshData(RefreshHeader& /*header*/) {}
    // Equipment variant: a row's check box was ticked (true) or cleared.
    virtual void addOrDelGoods(const std::string& /*code*/, bool /*add*/) {}
    // A row was selected (in either part).
    virtual void didSelectGoods(std::int64_t /*row*/) {}
};

inline constexpr const char* kEquipIdentifier = "equipIdentifier";
inline constexpr long kFixedTitleTag = -101;
inline constexpr long kFirstQuoteTitleTag = -100;

class ZTMultiSortTableView : public View,
                             public TableViewDelegate,
                             public GestureRecognizerDelegate,
                             public ZTEquipFixedTableViewCellDelegate {
public:
    // The plain initialiser: the standard variant, no selectedGoodsArray.
    static std::shared_ptr<ZTMultiSortTableView> init(const Rect& frame);
    // The interface-file initialiser: the variant follows the restoration identifier, and the
    // ticked codes start as an empty list.
    static std::shared_ptr<ZTMultiSortTableView> initWithCoder(const Rect& frame, const std::string& restorationIdentifier);

    bool isEquipVariant() const { return equip_; }
    void setDelegate(std::weak_ptr<ZTMultiSortTableViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<std::string>& topTitles() const { return topTitles_; }
    // Rebuilds the title row when there is at least one title (an empty list keeps the old row).
    void setTopTitles(std::vector<std::string> titles);
    const std::vector<GoodsModelPtr>& goodsModels() const { return goodsModels_; }
    // Both tables take the rows and reload.
    void setGoodsModels(std::vector<GoodsModelPtr> models);
    bool isChiCang() const { return isChiCang_; }
    void setIsChiCang(bool holdings) { isChiCang_ = holdings; }
    const std::optional<std::vector<std::string>>& selectedGoodsArray() const { return selectedGoodsArray_; }
    void setSelectedGoodsArray(std::optional<std::vector<std::string>> codes) { selectedGoodsArray_ = std::move(codes); }

    double topHeight() const { return topHeight_; }
    void setTopHeight(double height);
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double leftFixedColumnWidth() const { return leftFixedColumnWidth_; }
    void setLeftFixedColumnWidth(double width);
    double sortItemWidth() const { return sortItemWidth_; }
    void setSortItemWidth(double width);

    std::int64_t currentPage() const { return currentPage_; }
    // Moves the quote columns to the page (0.2 s, linear).
    void setCurrentPage(std::int64_t page);
    std::int64_t totalPages() const { return totalPages_; }
    // One page sideways: left shows the next page, right the previous one.
    void swipeLeft();
    void swipeRight();

    // The title label with the tag, or none.
    std::shared_ptr<Label> getSortLabel(std::int64_t tag);

    ScrollView& topSortScrollView() { return *topSortScrollView_; }
    TableView& leftFixedHeaderTableView() { return *leftTable_; }
    ScrollView& contentScrollView() { return *contentScrollView_; }
    TableView& rightContentTableView() { return *rightTable_; }
    // Standard variant only.
    ScrollView* refreshScrollView() { return refreshScrollView_.get(); }
    RefreshHeader* refreshHeader() { return refreshHeader_.get(); }

    // A tap at a point of the view: selects the row under it in both tables.
    void tapAt(Point point);

    // ---- TableViewDelegate / ScrollViewDelegate
    void didSelectRow(TableView& table, IndexPath path) override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    // ---- GestureRecognizerDelegate: touches on buttons are left to the buttons; the tap's
    // touch-down takes the security under it as the one its lift may open.
    bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override;
    // ---- ZTEquipFixedTableViewCellDelegate
    void addArray(const std::string& code) override;
    void delArray(const std::string& code) override;

    explicit ZTMultiSortTableView(const Rect& frame);
    ~ZTMultiSortTableView() override;

private:
    void setup(bool equip, bool fromInterfaceFile);
    void setupSubviews();
    void setupTableViewDataSources();
    void addRefreshHeader();
    void addSwipeGestureRecognizers();
    void addTapGestureRecognizers();
    void reloadTopSortScrollView();
    void scrollToCurrentPage();
    void reloadTables();
    // The row under a point of the view, in either table.
    std::optional<IndexPath> rowAt(Point point);
    // A finger down at the point: the security under it is the one a tap there means.
    void pressAt(Point point);
    // The finger lifted at the point: selects the row under it if that still shows the security
    // pressed (a refresh meanwhile may have put another one there).
    void liftAt(Point point);

    bool equip_ = false;
    std::weak_ptr<ZTMultiSortTableViewDelegate> delegate_;
    std::vector<std::string> topTitles_;
    std::vector<GoodsModelPtr> goodsModels_;
    bool isChiCang_ = false;
    std::optional<std::vector<std::string>> selectedGoodsArray_;
    double topHeight_, rowHeight_, leftFixedColumnWidth_, sortItemWidth_;
    std::int64_t currentPage_ = 0, totalPages_ = 0;

    std::shared_ptr<ScrollView> topSortScrollView_, contentScrollView_, refreshScrollView_;
    std::shared_ptr<TableView> leftTable_, rightTable_;
    std::shared_ptr<View> hairline_;
    std::shared_ptr<RefreshHeader> refreshHeader_;
    std::shared_ptr<ArrayDataSource<GoodsModelPtr>> leftArrayDataSource_, contentArrayDataSource_;
    bool syncing_ = false;
    std::optional<std::uint32_t> pressedGoodsId_;
    DisposablePtr contentSizeObservation_;
};

}  // namespace zt
