/*
 * Builds and runs a two-part quote table: a title strip on top, a left table with one fixed
 * column, and a right table inside a horizontally paged scroll view, both fed the same goods list
 * through two array data sources. Setup must run in the order setup calls it, since the data
 * sources, refresh header and gestures all use the subviews that setupSubviews creates. Vertical
 * scrolling is kept in step through scrollViewDidScroll; in the standard variant a transparent
 * overlay scroll view drives it and carries the pull-to-refresh header. Sideways paging moves the
 * content scroll view and the title strip together, two quote columns at a time. A tap is matched
 * by goods id between touch-down and lift before the row is selected in both tables and reported
 * to the delegate.
 */
#include "ZTMultiSortTableView.h"

#include "market/ZTQuoteTableCells.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/LineViews.h"
#include "ui/ScreenClass.h"
#include "signals/PropertySignals.h"
#include "views/Button.h"

#include <algorithm>
#include <utility>

namespace zt {

namespace {

// Reuse identifiers for the left and right tables; each table registers a single cell class under
// its identifier, chosen by the variant.
constexpr const char* kFixedLeftCell = "FixedLeftCell";
constexpr const char* kRightContentCell = "RightContentCell";
// Shared timing for every part of a page change: the fixed title's move, the content scroll and
// the title strip scroll.
constexpr Duration kPageAnimation = std::chrono::milliseconds(200);

}  // namespace

// Sizes start from scaled base values and only the frame and resizing are set here; the subviews
// come from setup, which needs shared_from_this and so cannot run inside the constructor.
ZTMultiSortTableView::ZTMultiSortTableView(const Rect& frame)
    : View(frame),
      topHeight_(scaledSize(44)),
      rowHeight_(scaledSize(58)),
      leftFixedColumnWidth_(scaledSize(100)),
      sortItemWidth_(scaledSize(100)) {
    setAutoresizingMask(Autoresizing::FlexibleSize);
}

ZTMultiSortTableView::~ZTMultiSortTableView() {
    // Disposing ends the content-size subscription so that no further callbacks arrive for a view
    // that is being destroyed.
    if (contentSizeObservation_) contentSizeObservation_->dispose();
}

std::shared_ptr<ZTMultiSortTableView> ZTMultiSortTableView::init(const Rect& frame) {
    auto view = std::make_shared<ZTMultiSortTableView>(frame);
    // Plain creation gives the standard variant and leaves selectedGoodsArray_ unset.
    view->setup(false, false);
    return view;
}

std::shared_ptr<ZTMultiSortTableView> ZTMultiSortTableView::initWithCoder(const Rect& frame,
                                                                          const std::string& restorationIdentifier) {
    auto view = std::make_shared<ZTMultiSortTableView>(frame);
    // Only the exact identifier kEquipIdentifier selects the equipment variant; any other
    // identifier gives the standard one.
    view->setup(restorationIdentifier == kEquipIdentifier, true);
    return view;
}

void ZTMultiSortTableView::setup(bool equip, bool fromInterfaceFile) {
    equip_ = equip;
    // Only interface-file creation starts with an empty ticked list; without a list, equipment
    // fixed cells show nothing ticked until addArray creates one.
    if (fromInterfaceFile) selectedGoodsArray_.emplace();
    setupSubviews();
    setupTableViewDataSources();
    addRefreshHeader();
    addSwipeGestureRecognizers();
    addTapGestureRecognizers();
}

void ZTMultiSortTableView::setupSubviews() {
    // Frames are computed from the current bounds; the resizing masks then keep them in step with
    // later size changes.
    const double W = bounds().width(), H = bounds().height();
    auto self = std::static_pointer_cast<ZTMultiSortTableView>(shared_from_this());

    topSortScrollView_ = std::make_shared<ScrollView>(Rect{{0, 0}, {W, topHeight_}});
    topSortScrollView_->setTag(-2);
    // The strip never scrolls by dragging; it moves only when scrollToCurrentPage sets its offset.
    topSortScrollView_->setScrollEnabled(false);
    topSortScrollView_->setBounces(false);
    topSortScrollView_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    topSortScrollView_->setBackgroundColor(Color::white());
    addSubview(topSortScrollView_);

    // A half-point line along the bottom edge of the title strip.
    hairline_ = std::make_shared<LineView>(Rect{{0, topHeight_ - 0.5}, {W, 0.5}});
    hairline_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    hairline_->setBackgroundColor(B4Color());
    addSubview(hairline_);

    // The left table is one fixed column wide and runs from under the title strip to the bottom;
    // this view is its delegate for selection and scroll syncing.
    leftTable_ = std::make_shared<TableView>(Rect{{0, topHeight_}, {leftFixedColumnWidth_, H - topHeight_}});
    leftTable_->setAutoresizingMask(Autoresizing::FlexibleHeight);
    leftTable_->setTableDelegate(self);
    leftTable_->setSeparatorStyle(SeparatorStyle::None);
    leftTable_->setBackgroundColor(Color::white());
    addSubview(leftTable_);

    // The container of the right table takes the width remaining after the fixed column; scrolling
    // is off because only paging moves it.
    contentScrollView_ = std::make_shared<ScrollView>(
        Rect{{leftFixedColumnWidth_, topHeight_}, {W - leftFixedColumnWidth_, leftTable_->frame().height()}});
    contentScrollView_->setAutoresizingMask(Autoresizing::FlexibleSize);
    contentScrollView_->setScrollEnabled(false);
    contentScrollView_->setBounces(true);
    contentScrollView_->setBackgroundColor(Color::white());
    addSubview(contentScrollView_);

    // The right table starts as wide as its container; reloadTopSortScrollView widens it to all
    // quote columns so that the container can page across it.
    rightTable_ = std::make_shared<TableView>(contentScrollView_->bounds());
    rightTable_->setAutoresizingMask(Autoresizing::FlexibleHeight);
    rightTable_->setTableDelegate(self);
    rightTable_->setSeparatorStyle(SeparatorStyle::None);
    contentScrollView_->addSubview(rightTable_);

    // The equipment variant stops here, with no overlay and no refresh header, so its two tables
    // scroll and sync each other directly.
    if (equip_) return;
    // Transparent overlay, added last so it lies over both tables below the title strip; its
    // vertical drags reach scrollViewDidScroll, move both tables and carry the refresh header.
    refreshScrollView_ = std::make_shared<ScrollView>(Rect{{0, topHeight_}, {W, H - topHeight_}});
    refreshScrollView_->setBackgroundColor(Color::clear());
    refreshScrollView_->setAutoresizingMask(Autoresizing::FlexibleSize);
    refreshScrollView_->setDelegate(self);
    refreshScrollView_->setUserInteractionEnabled(true);
    refreshScrollView_->setAlwaysBounceVertical(true);
    addSubview(refreshScrollView_);
    // The overlay scrolls as far as the rows reach; its width stays.
    std::weak_ptr<ZTMultiSortTableView> weak = self;
    // The closure captures this view weakly so that the stored subscription does not keep it
    // alive; a callback after teardown, or while there is no overlay, does nothing.
    contentSizeObservation_ = observeValues(rightTable_->contentSizeProperty()).subscribe([weak](const Size& size) {
        auto me = weak.lock();
        if (!me || !me->refreshScrollView_) return;
        me->refreshScrollView_->setContentSize({me->refreshScrollView_->contentSize().width, size.height});
    });
}

void ZTMultiSortTableView::setupTableViewDataSources() {
    // Cell configuration closures capture the view weakly, because the data sources that hold them
    // are owned by this view.
    std::weak_ptr<ZTMultiSortTableView> weak = std::static_pointer_cast<ZTMultiSortTableView>(shared_from_this());
    if (equip_) {
        // Equipment rows: the fixed cell carries a check box, which is ticked when the row's goods
        // code is in the ticked list.
        leftTable_->registerCell(kFixedLeftCell, [](const std::string& id) { return std::make_shared<ZTEquipFixedTableViewCell>(id); });
        leftArrayDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>(
            kFixedLeftCell, [weak](TableViewCell& cell, const GoodsModelPtr& model) {
                auto* fixed = dynamic_cast<ZTEquipFixedTableViewCell*>(&cell);
                auto self = weak.lock();
                if (!fixed || !self) return;
                // Cleared first because cells are reused; otherwise a recycled cell would keep the
                // tick of its previous row.
                fixed->setIsSelected(false);
                if (self->selectedGoodsArray_ && model) {
                    const std::string code = model->getGoodsCodeString();
                    const auto& codes = *self->selectedGoodsArray_;
                    if (std::find(codes.begin(), codes.end(), code) != codes.end()) fixed->setIsSelected(true);
                }
                // The cell gets this view as its delegate, and this view's addArray and delArray
                // keep the ticked list.
                fixed->setDelegate(self);
                fixed->configWithGoodsModel(model);
            });
        rightTable_->registerCell(kRightContentCell, [](const std::string& id) { return std::make_shared<ZTEquipContentTableViewCell>(id); });
        contentArrayDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>(
            kRightContentCell, [](TableViewCell& cell, const GoodsModelPtr& model) {
                if (auto* content = dynamic_cast<ZTEquipContentTableViewCell*>(&cell)) content->configWithGoodsModelForEquip(model);
            });
    } else {
        leftTable_->registerCell(kFixedLeftCell, [](const std::string& id) { return std::make_shared<ZTFixedTableViewCell>(id); });
        leftArrayDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>(
            kFixedLeftCell, [](TableViewCell& cell, const GoodsModelPtr& model) {
                if (auto* fixed = dynamic_cast<ZTFixedTableViewCell*>(&cell)) fixed->configWithGoodsModel(model);
            });
        rightTable_->registerCell(kRightContentCell, [](const std::string& id) { return std::make_shared<ZTContentTableViewCell>(id); });
        contentArrayDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>(
            kRightContentCell, [weak](TableViewCell& cell, const GoodsModelPtr& model) {
                auto* content = dynamic_cast<ZTContentTableViewCell*>(&cell);
                auto self = weak.lock();
                if (!content || !self) return;
                // isChiCang_ is read at configuration time, so after setIsChiCang the rows change
                // only at the next reload, for example through setGoodsModels.
                if (self->isChiCang_) content->configWithGoodsModelForChiCang(model);
                else content->configWithGoodsModel(model);
            });
    }
    // Both data sources use the same identity block and receive the same list from setGoodsModels,
    // so row i of either table shows goodsModels_[i]; pressAt and liftAt rely on that.
    leftArrayDataSource_->setIdentityBlock(goodsIdentity);
    contentArrayDataSource_->setIdentityBlock(goodsIdentity);
    // Equal row heights keep the rows of the two tables aligned at the same offsets.
    leftTable_->setRowHeight(rowHeight_);
    rightTable_->setRowHeight(rowHeight_);
    leftTable_->setDataSource(leftArrayDataSource_);
    rightTable_->setDataSource(contentArrayDataSource_);
}

void ZTMultiSortTableView::addRefreshHeader() {
    // Without an overlay (the equipment variant) there is no refresh header.
    if (!refreshScrollView_) return;
    std::weak_ptr<ZTMultiSortTableView> weak = std::static_pointer_cast<ZTMultiSortTableView>(shared_from_this());
    // The delegate is asked only while both this view and its header still exist.
    refreshHeader_ = RefreshHeader::install(*refreshScrollView_, [weak] {
        auto self = weak.lock();
        if (!self || !self->refreshHeader_) return;
        if (auto delegate = self->delegate_.lock()) delegate->doRefreshData(*self->refreshHeader_);
    });
    // Header titles for the idle, pulling and refreshing states.
    refreshHeader_->setTitle("下拉更新", RefreshState::Idle);
    refreshHeader_->setTitle("松开立即更新", RefreshState::Pulling);
    refreshHeader_->setTitle("正在更新...", RefreshState::Refreshing);
    refreshHeader_->setTextFont(S7Font());
    refreshHeader_->setTextColor(T2Color());
}

void ZTMultiSortTableView::addSwipeGestureRecognizers() {
    std::weak_ptr<ZTMultiSortTableView> weak = std::static_pointer_cast<ZTMultiSortTableView>(shared_from_this());
    // Swipes act only once they are recognised; swipeLeft and swipeRight check the page bounds.
    auto left = std::make_shared<SwipeGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = weak.lock(); self && g.state() == GestureRecognizer::State::Recognized) self->swipeLeft();
    });
    left->setDirection(SwipeGestureRecognizer::Left);
    addGestureRecognizer(left);
    auto right = std::make_shared<SwipeGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = weak.lock(); self && g.state() == GestureRecognizer::State::Recognized) self->swipeRight();
    });
    right->setDirection(SwipeGestureRecognizer::Right);
    addGestureRecognizer(right);
}

void ZTMultiSortTableView::addTapGestureRecognizers() {
    auto self = std::static_pointer_cast<ZTMultiSortTableView>(shared_from_this());
    std::weak_ptr<ZTMultiSortTableView> weak = self;
    // The lift of the tap selects the row; the touch-down half was recorded earlier in
    // shouldReceiveTouch, which this view answers as the tap's delegate.
    auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& g) {
        auto me = weak.lock();
        if (!me || g.state() != GestureRecognizer::State::Recognized) return;
        me->liftAt(g.locationInView(me.get()));
    });
    tap->setDelegate(std::weak_ptr<GestureRecognizerDelegate>(self));
    addGestureRecognizer(tap);
}

bool ZTMultiSortTableView::shouldReceiveTouch(GestureRecognizer&, const Touch& touch) {
    // Walks from the touched view up through its superviews to this view; a button anywhere on
    // that path keeps the touch for itself and the tap never begins.
    for (auto view = touch.view.lock(); view; view = view->superview() ? view->superview()->shared_from_this() : nullptr) {
        if (dynamic_cast<Button*>(view.get())) return false;
        if (view.get() == this) break;
    }
    // Records the goods under the finger at touch-down, so that liftAt can tell whether the row
    // changed before the lift.
    pressAt(touch.locationInView(this));
    return true;
}

void ZTMultiSortTableView::tapAt(Point point) {
    // A tap made in code: press and lift at the same point, so it selects whenever a row with
    // goods lies there.
    pressAt(point);
    liftAt(point);
}

std::optional<IndexPath> ZTMultiSortTableView::rowAt(Point point) {
    // Points in the title strip lie on no row.
    if (point.y < topHeight_) return {};
    // The right table is asked first, after converting the point into its coordinates; if it finds
    // no row, the left table is asked.
    if (auto path = rightTable_->indexPathForRow(rightTable_->convertPointFrom(point, this))) return path;
    return leftTable_->indexPathForRow(leftTable_->convertPointFrom(point, this));
}

void ZTMultiSortTableView::pressAt(Point point) {
    // Any earlier press is dropped first, so a touch on no row leaves nothing for liftAt to
    // select.
    pressedGoodsId_.reset();
    auto path = rowAt(point);
    // The row must index into goodsModels_ and hold a model; the id is kept rather than the row
    // because a refresh may reorder the rows before the lift.
    if (path && path->row >= 0 && static_cast<std::size_t>(path->row) < goodsModels_.size() && goodsModels_[path->row])
        pressedGoodsId_ = goodsModels_[path->row]->goodsId();
}

void ZTMultiSortTableView::liftAt(Point point) {
    // The press is used up whatever follows, so one touch-down selects at most once.
    const auto pressed = std::exchange(pressedGoodsId_, std::nullopt);
    auto path = rowAt(point);
    if (!pressed || !path || path->row < 0 || static_cast<std::size_t>(path->row) >= goodsModels_.size()) return;
    const auto& shown = goodsModels_[path->row];
    // Example: the press lands on row 3 while it shows id 600, and a refresh puts id 700 there
    // before the lift, so nothing is selected.
    if (!shown || shown->goodsId() != *pressed) return;
    // Reported as a right-table selection, so the left table is the other one in didSelectRow.
    didSelectRow(*rightTable_, *path);
}

void ZTMultiSortTableView::didSelectRow(TableView& table, IndexPath path) {
    // Both tables show the same rows, so one index path names the same goods in either table.
    TableView& other = &table == leftTable_.get() ? *rightTable_ : *leftTable_;
    table.deselectRow(path, true);
    // Selecting and then deselecting with animation gives the other table the same brief highlight
    // as the tapped one.
    other.selectRow(path, false, ScrollPosition::None);
    other.deselectRow(path, true);
    if (auto delegate = delegate_.lock()) delegate->didSelectGoods(path.row);
}

void ZTMultiSortTableView::scrollViewDidScroll(ScrollView& scrollView) {
    // Setting the other views' offsets can report back here; the flag drops those nested calls so
    // that each scroll is mirrored only once.
    if (syncing_) return;
    syncing_ = true;
    const Point offset = scrollView.contentOffset();
    // A scroll in one table moves the other by the same offset; an overlay scroll moves both
    // tables.
    if (&scrollView == leftTable_.get()) rightTable_->setContentOffset(offset);
    else if (&scrollView == rightTable_.get()) leftTable_->setContentOffset(offset);
    else if (&scrollView == refreshScrollView_.get()) {
        rightTable_->setContentOffset(offset);
        leftTable_->setContentOffset(offset);
    }
    // After a table has scrolled, the overlay follows vertically and keeps its own x.
    if (&scrollView != refreshScrollView_.get() && refreshScrollView_)
        refreshScrollView_->setContentOffset({refreshScrollView_->contentOffset().x, offset.y});
    syncing_ = false;
}

void ZTMultiSortTableView::setTopTitles(std::vector<std::string> titles) {
    topTitles_ = std::move(titles);
    if (!topTitles_.empty()) reloadTopSortScrollView();
}

void ZTMultiSortTableView::reloadTopSortScrollView() {
    // n counts all titles: the first heads the fixed column and the other n - 1 head quote
    // columns.
    const auto n = static_cast<std::int64_t>(topTitles_.size());
    // Each rebuild returns paging to page 0.
    if (currentPage_ != 0) setCurrentPage(0);
    // Example: 6 titles give 5 quote columns and 6 / 2 = 3 pages; 5 titles give 4 columns and 2
    // pages.
    totalPages_ = n / 2;  // (n - 1) / 2 rounded up
    // Example: with a sortItemWidth_ of 100 and 5 quote columns, the content area and the right
    // table become 500 wide.
    const double quoteWidth = sortItemWidth_ * static_cast<double>(n - 1);
    contentScrollView_->setContentSize({quoteWidth, contentScrollView_->contentSize().height});
    Rect right = rightTable_->frame();
    right.size.width = quoteWidth;
    rightTable_->setFrame(right);

    // Iterates over a copy, since removeFromSuperview changes the strip's subview list.
    for (auto& subview : std::vector<std::shared_ptr<View>>(topSortScrollView_->subviews())) subview->removeFromSuperview();
    topSortScrollView_->setContentOffset({0, 0});
    double x = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // Labels sit side by side, the first at x 0 and as wide as the fixed column, so each quote
        // title lines up above its column in the content area.
        const double width = i == 0 ? leftFixedColumnWidth_ : sortItemWidth_;
        auto label = makeView<Label>(Rect{{x, 0}, {width, topHeight_}});
        label->setBackgroundColor(B2Color());
        label->setFont(S7Font());
        label->setTextColor(T2Color());
        label->setNumberOfLines(1);
        label->setTextAlignment(TextAlignment::Center);
        label->setUserInteractionEnabled(true);
        // Tags run kFixedTitleTag + i: -101 for the fixed title, -100 for quote column 0, -99 for
        // quote column 1, and so on.
        label->setTag(kFixedTitleTag + static_cast<long>(i));
        label->setText(topTitles_[static_cast<std::size_t>(i)]);
        topSortScrollView_->addSubview(label);
        x += width;
    }
    // The strip's content is the fixed column plus all quote columns, wide enough to scroll by the
    // same x as the content.
    topSortScrollView_->setContentSize({x, topSortScrollView_->contentSize().height});
}

std::shared_ptr<Label> ZTMultiSortTableView::getSortLabel(std::int64_t tag) {
    View* view = topSortScrollView_->viewWithTag(static_cast<long>(tag));
    // viewWithTag can return the strip itself when the strip's own tag (-2) is asked for; that,
    // and any tagged view that is not a label, gives null.
    if (!view || view == topSortScrollView_.get()) return nullptr;
    return std::dynamic_pointer_cast<Label>(view->shared_from_this());
}

void ZTMultiSortTableView::setCurrentPage(std::int64_t page) {
    // Only swipeLeft and swipeRight bound the page; an unchanged page skips the animation.
    if (page == currentPage_) return;
    currentPage_ = page;
    scrollToCurrentPage();
}

void ZTMultiSortTableView::swipeLeft() {
    // Example: with 3 pages a left swipe can reach pages 1 and 2; at page 2, or with 0 or 1 pages,
    // it does nothing.
    if (currentPage_ >= totalPages_ - 1) return;
    setCurrentPage(currentPage_ + 1);
}

void ZTMultiSortTableView::swipeRight() {
    if (currentPage_ <= 0) return;
    setCurrentPage(currentPage_ - 1);
}

void ZTMultiSortTableView::scrollToCurrentPage() {
    // Each page advances two quote columns, so page 1 starts at twice sortItemWidth_.
    double x = static_cast<double>(currentPage_) * 2 * sortItemWidth_;
    if (contentScrollView_->contentOffset().x == x) return;
    // The last page ends flush with the last column; never before the first column, though (with a
    // single quote column that would scroll the columns away).
    if (x + 2 * sortItemWidth_ > contentScrollView_->contentSize().width) x = std::max(0.0, x - sortItemWidth_);
    // Example, width 100: 5 quote columns make 500; page 2 gives x 400, and since 400 + 200 > 500,
    // x becomes 300 and columns 3 and 4 show.
    const Point contentOffset{x, contentScrollView_->contentOffset().y};
    // The fixed title moves to x inside the strip, so that after the strip scrolls by x it still
    // sits over the fixed column; bringing it to the front keeps it above the quote titles that
    // slide beneath it.
    View* fixedTitle = topSortScrollView_->viewWithTag(kFixedTitleTag);
    if (fixedTitle && fixedTitle != topSortScrollView_.get()) {
        auto title = fixedTitle->shared_from_this();
        View::animate(kPageAnimation, [&] { title->setFrame({{x, 0}, {leftFixedColumnWidth_, topHeight_}}); }, {},
                      View::Curve::Linear);
        topSortScrollView_->bringSubviewToFront(title.get());
    }
    // Content and strip scroll by the same x with the same timing, which keeps every title over
    // its column.
    contentScrollView_->setContentOffset(contentOffset, kPageAnimation, View::Curve::Linear);
    topSortScrollView_->setContentOffset({x, topSortScrollView_->contentOffset().y}, kPageAnimation, View::Curve::Linear);
}

void ZTMultiSortTableView::setGoodsModels(std::vector<GoodsModelPtr> models) {
    // A refresh hands over the same models with new values: the lists stay as they are.
    if (models != goodsModels_) {
        goodsModels_ = std::move(models);
        leftArrayDataSource_->setItems(goodsModels_);
        contentArrayDataSource_->setItems(goodsModels_);
    }
    // The tables reload in either case, so visible cells reread the new values of models that did
    // not change.
    reloadTables();
}

void ZTMultiSortTableView::reloadTables() {
    // Separators are switched off again before each reload.
    leftTable_->setSeparatorStyle(SeparatorStyle::None);
    rightTable_->setSeparatorStyle(SeparatorStyle::None);
    leftTable_->reloadData();
    rightTable_->reloadData();
}

void ZTMultiSortTableView::setRowHeight(double height) {
    rowHeight_ = height;
    leftTable_->setRowHeight(height);
    rightTable_->setRowHeight(height);
    reloadTables();
}

void ZTMultiSortTableView::setLeftFixedColumnWidth(double width) {
    leftFixedColumnWidth_ = width;
    const double W = bounds().width(), H = bounds().height();
    leftTable_->setFrame({{0, topHeight_}, {width, H - topHeight_}});
    // The content area begins where the fixed column ends and takes the remaining width.
    contentScrollView_->setFrame({{width, topHeight_}, {W - width, H - topHeight_}});
    setNeedsLayout();
}

void ZTMultiSortTableView::setSortItemWidth(double width) {
    sortItemWidth_ = width;
    // Column width drives the right table's width and the paging, so the strip is rebuilt, which
    // also returns to page 0.
    if (!topTitles_.empty()) reloadTopSortScrollView();
}

void ZTMultiSortTableView::setTopHeight(double height) {
    topHeight_ = height;
    topSortScrollView_->setFrame({{0, 0}, {bounds().width(), height}});
    setNeedsLayout();
}

void ZTMultiSortTableView::addArray(const std::string& code) {
    // A ticked box creates the list if the view was made without one.
    if (!selectedGoodsArray_) selectedGoodsArray_.emplace();
    // Appended without a duplicate check; delArray removes every copy of the code.
    selectedGoodsArray_->push_back(code);
    if (auto delegate = delegate_.lock()) delegate->addOrDelGoods(code, true);
}

void ZTMultiSortTableView::delArray(const std::string& code) {
    if (selectedGoodsArray_) {
        auto& codes = *selectedGoodsArray_;
        codes.erase(std::remove(codes.begin(), codes.end(), code), codes.end());
    }
    // The delegate hears of the untick even when there was no list to remove it from.
    if (auto delegate = delegate_.lock()) delegate->addOrDelGoods(code, false);
}

}  // namespace zt
