#pragma once
// A vertical list of rows in sections. Only the rows on screen have cells: a row that scrolls out
// gives its cell back to the pool of its reuse identifier, and the data source takes cells from
// there (dequeueReusableCell) for the rows that scroll in.

#include "graphics/Font.h"
#include "graphics/Image.h"
#include "screens/IndexPath.h"
#include "screens/ReusePool.h"
#include "screens/ScrollView.h"
#include "screens/TableViewCell.h"
#include "screens/TemplateCellHeights.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace zt {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath) = 0;
    // The item a row shows, as the data source names it (a code, an id); empty: not named. A press
    // selects only the item it went down on, and a swiped-open row stays with its item, however a
    // reload meanwhile moves the rows; unnamed rows are taken by their place.
    virtual std::string identityForRow(TableView&, IndexPath) { return {}; }
};

// A button revealed by swiping a row to the left: its title in white (in `titleFont`, or the
// button's own font), with `image` before it when there is one.
struct RowAction {
    std::string title;
    Color color = Color::rgb255(255, 59, 48);
    std::function<void(IndexPath)> handler;
    std::shared_ptr<Image> image;
    std::optional<Font> titleFont;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // Heights; nothing means the table's own (rowHeight, sectionHeaderHeight, ...).
    virtual std::optional<double> heightForRow(TableView&, IndexPath) { return {}; }
    virtual std::optional<double> heightForHeader(TableView&, int /*section*/) { return {}; }
    virtual std::optional<double> heightForFooter(TableView&, int /*section*/) { return {}; }
    virtual std::shared_ptr<View> viewForHeader(TableView&, int /*section*/) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int /*section*/) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
    // The buttons a left swipe reveals on the row (none: the row does not swipe).
    virtual std::vector<RowAction> editActionsForRow(TableView&, IndexPath) { return {}; }
};

enum class SeparatorStyle { None, SingleLine };
enum class ScrollPosition { None, Top, Middle, Bottom };

class TableView : public ScrollView {
public:
    TableView();
    explicit TableView(const Rect& frame);

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    void setTableDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // ---- heights
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    // When set, rows the delegate sizes count with this height until they are first shown.
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height) { estimatedRowHeight_ = height; }
    void setSectionHeaderHeight(double height);
    void setSectionFooterHeight(double height);
    std::shared_ptr<View> tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<View> view);

    // ---- cells
    using CellFactory = ReusePool<TableViewCell>::Factory;
    void registerCell(const std::string& identifier, CellFactory factory);
    // A cell from the pool (made by the registered factory when the pool is empty); null when
    // nothing is registered under the identifier and the pool is empty.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
    // Rereads everything from the data source.
    void reloadData();
    // What the data source said at the last reload (or change).
    int numberOfSections();
    int numberOfRows(int section);
    // The cell of a row on screen (null for other rows).
    std::shared_ptr<TableViewCell> cellForRow(IndexPath path);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // Cells that exist (on screen and in the pools).
    std::size_t liveCellCount() const;
    Rect rectForRow(IndexPath path);
    std::optional<IndexPath> indexPathForRow(Point contentPoint);
    void scrollToRow(IndexPath path, ScrollPosition position, bool animated);

    // ---- fitting heights measured on a template cell of the identifier, at the table's width
    double heightForCell(const std::string& identifier, const TemplateCellHeights::Configure& configure);
    // The same, kept by index path until the next reload (or insert, delete or move of rows).
    double heightForCell(const std::string& identifier, IndexPath cacheKey,
                         const TemplateCellHeights::Configure& configure);

    // ---- changes the data source has already made
    void insertRows(const std::vector<IndexPath>& paths);
    void deleteRows(const std::vector<IndexPath>& paths);
    void moveRow(IndexPath from, IndexPath to);

    // ---- selection
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool on) { allowsMultiple_ = on; }
    // Programmatic selection tells the delegate nothing.
    void selectRow(IndexPath path, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectRow(IndexPath path, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

    // ---- separators
    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle style);
    const Color& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const Color& color);
    const EdgeInsets& separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const EdgeInsets& insets);

    // ---- swipe-revealed buttons
    std::optional<IndexPath> revealedRow() const { return revealed_; }
    void closeRevealedRow();
    static constexpr double kRowActionWidth = 74;

    void layoutSubviews() override;
    // A press selects the row it went down on, at the lift, if the row under the finger then still
    // shows the same item.
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet&) override {}
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

protected:
    bool panShouldBegin(Point translation) override;
    // Sideways too where a row can be swiped open (or shut).
    unsigned panAxes() override;
    void handlePan(PanGestureRecognizer& pan) override;
    void didChangeOffset() override { setNeedsLayout(); }

private:
    struct Section {
        double header = 0, footer = 0, top = 0;
        std::vector<double> heights;
        std::vector<bool> measured;
        std::vector<double> tops;  // row tops, from the section's top
    };
    void rebuildModel();
    void recomputeGeometry();
    double heightFor(IndexPath path, bool measure);
    double heightFor(IndexPath path, bool measure, TableViewDelegate* delegate);
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void recycleAll();
    void configureSeparator(TableViewCell& cell);
    void tapRow(IndexPath path);
    // What the data source names the row's item (empty: unnamed, or no such row).
    std::string identityOf(IndexPath path);
    // The row showing `item` now, if any.
    std::optional<IndexPath> rowShowing(const std::string& item);
    // After a reload: the swiped row moves to wherever its item now is, or closes without it.
    void followSwipedItem();
    void placeActionButtons(TableViewCell& cell);

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44, estimatedRowHeight_ = 0, sectionHeaderHeight_ = 0, sectionFooterHeight_ = 0;
    std::shared_ptr<View> tableHeader_, tableFooter_;
    std::vector<Section> sections_;
    bool geometryDirty_ = true, loaded_ = false;
    TemplateCellHeights templateHeights_;
    ReusePool<TableViewCell> cells_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> headerViews_, footerViews_;
    std::set<IndexPath> selected_;
    bool allowsSelection_ = true, allowsMultiple_ = false;
    // The finger on a row: the touch, and the item the row showed at its touch-down.
    struct Press {
        const Touch* touch;
        std::string item;
    };
    std::optional<Press> press_;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
    Color separatorColor_ = Color::rgb255(200, 199, 204);
    EdgeInsets separatorInset_{0, 15, 0, 0};
    // Swiping. The swiped (or revealed) row's item, when named, keeps the row across reloads.
    bool swiping_ = false, swipedRowMoved_ = false;
    std::optional<IndexPath> swipeRow_, revealed_;
    std::string swipeItem_;
    std::vector<RowAction> swipeActions_;
    std::vector<std::shared_ptr<View>> actionButtons_, retiredButtons_;
    double swipeStart_ = 0;
};

}  // namespace zt
