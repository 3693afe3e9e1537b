// The detail page's table: the news, notices, reports and assessment of a plain stock, fetched
// once each when first shown, or the sortable list of an index's main indices or a sector's
// constituents, refreshed by the timer.

#include "GoodsDetailDataViewController.h"

#include "detail/DetailCells.h"
#include "foundation/StringTable.h"
#include "market/news/NewsCells.h"
#include "market/news/NewsDetailViewController.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

#include <charconv>

namespace zt {

namespace {

// updateHeaderView reads levels[9] and levels[12] only after checking the size against this, so a
// reply with 12 or fewer entries never reaches those reads.
constexpr std::size_t kLevelFields = 13;  // a score entry needs fields 9 and 12

// Height of the footer that holds the loading or no-data text. heightForFooter uses it only while
// a plain stock's shown list is empty.
double emptyFooterHeight() {
    switch (currentScreenClass()) {
        case ScreenClass::Large: return 110;
        case ScreenClass::Medium: return 91;
        default: return 80;
    }
}

}  // namespace

int GoodsDetailDataViewController::selectedInfoTab() const { return infoTypeControl->selectedSegmentIndex(); }

// One source per news tab (0 to 2), made on first use. A tab's list outlives switches, which is
// why handleInfoSegment asks again only while that tab's source is empty. Rows are keyed by
// contentUrl, with an empty key for a null entry.
const std::shared_ptr<ArrayDataSource<NewsModelPtr>>& GoodsDetailDataViewController::newsArrayDataSource(int tab) {
    auto& source = newsSources_.at(static_cast<std::size_t>(tab));
    if (!source) {
        source = std::make_shared<ArrayDataSource<NewsModelPtr>>("NewsInfoCell", [](TableViewCell& cell, const NewsModelPtr& news) {
            if (auto* row = dynamic_cast<NewsInfoCell*>(&cell); row && news) row->configureForNewsModel(*news);
        });
        source->setIdentityBlock([](const NewsModelPtr& news) { return news ? news->contentUrl() : std::string(); });
    }
    return source;
}

const std::shared_ptr<ArrayDataSource<AssessBeanModelPtr>>& GoodsDetailDataViewController::assessArrayDataSource() {
    if (!assessArrayDataSource_)
        assessArrayDataSource_ = std::make_shared<ArrayDataSource<AssessBeanModelPtr>>(
            "AssessStockCell", [](TableViewCell& cell, const AssessBeanModelPtr& item) {
                if (auto* row = dynamic_cast<AssessStockCell*>(&cell); row && item) row->configureForAssessBeanViewModel(*item);
            });
    return assessArrayDataSource_;
}

// The index or sector list keys rows with goodsIdentity, so a refresh or re-sort matches rows to
// the same securities.
const std::shared_ptr<ArrayDataSource<GoodsModelPtr>>& GoodsDetailDataViewController::bkArrayDataSource() {
    if (!bkArrayDataSource_) {
        bkArrayDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>("BKTableViewCell", [](TableViewCell& cell, const GoodsModelPtr& goods) {
            if (auto* row = dynamic_cast<BKTableViewCell*>(&cell)) row->configWithGoodsModel(goods);
        });
        bkArrayDataSource_->setIdentityBlock(goodsIdentity);
    }
    return bkArrayDataSource_;
}

// An index or sector page always shows the goods list, whatever the tab. For a plain stock, tab 3
// shows the assessment with rows not selectable, and tabs 0 to 2 show news with rows selectable.
// Any other tab keeps the source already set.
void GoodsDetailDataViewController::setupTableView() {
    auto& table = *tableView;
    table.setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self()));
    if (isBK_ || isZS_) {
        table.setDataSource(bkArrayDataSource());
        return;
    }
    const int tab = selectedInfoTab();
    if (tab == 3) {
        table.setEstimatedRowHeight(70);
        table.setDataSource(assessArrayDataSource());
        table.setAllowsSelection(false);
    } else if (tab >= 0 && tab <= 2) {
        table.setDataSource(newsArrayDataSource(tab));
        table.setAllowsSelection(true);
    }
}

void GoodsDetailDataViewController::handleInfoSegment(int index) {
    // The footer reads this flag only while the tab's list is empty, so it shows the loading text
    // until a reply handler clears it.
    isloading_ = true;
    auto& vm = *viewModel_;
    if (index >= 0 && index <= 2) {
        if (newsArrayDataSource(index)->items().empty()) {
            // infoIdx is set just before the ask because requestNewsInfo captures it as the
            // reply's tab. A reply therefore fills the tab it was asked for, even if the user has
            // switched tabs since.
            vm.setInfoIdx(index);
            vm.loadNewsInfoCommand().execute();
        }
    } else if (index == 3) {
        // The assessment is asked for only when neither sections nor score entries are kept, so a
        // reply with only score entries is not asked for again.
        if (assessArrayDataSource()->items().empty() && vm.levelArray().empty()) vm.loadAssessStockCommand().execute();
    }
    // The strip is added or removed for the new tab first, then the source is swapped and the
    // table reloaded.
    updateHeaderView();
    setupTableView();
    tableView->reloadData();
}

// The tab comes from the command's value ("0", "1" or "2"). A string that does not parse leaves
// -1, and no source is filled. For example, a reply for "1" fills the notices source even while
// tab 0 is shown.
void GoodsDetailDataViewController::handleNewsResult(const std::string& tab) {
    int index = -1;
    std::from_chars(tab.data(), tab.data() + tab.size(), index);
    if (index >= 0 && index <= 2) newsArrayDataSource(index)->setItems(viewModel_->newsArray());
    isloading_ = false;
    tableView->reloadData();
}

// The strip is redone after the items are set, because it needs the score entries this reply has
// just filled in.
void GoodsDetailDataViewController::handleAssessResult() {
    assessArrayDataSource()->setItems(viewModel_->assessArray());
    updateHeaderView();
    isloading_ = false;
    tableView->reloadData();
}

void GoodsDetailDataViewController::handleStockTableResult() {
    bkArrayDataSource()->setItems(viewModel_->goodsArray());
    tableView->reloadData();
    // addTableTitle gives up without three titles, so it is tried again on each list reply until
    // the header exists.
    if (!sortHeader_) addTableTitle();
    endRefreshing();
}

// ---- the sort header of the index or sector list

void GoodsDetailDataViewController::addTableTitle() {
    // Built once, over the segmented control's frame in the header. Each label's tag is the sort
    // id that doSortTitle passes on as sortTag. The change column's -140 matches the view model's
    // initial sortTag.
    if (sortHeader_ || titleArray_.size() < 3) return;
    sortHeader_ = std::make_shared<View>(infoTypeControl->frame());
    sortHeader_->setBackgroundColor(B1Color());
    sortHeader_->setUserInteractionEnabled(true);
    headerView->addSubview(sortHeader_);
    sortHelper_ = std::make_shared<SortHelper>();
    sortHelper_->setSelectedColor(C3Color());
    sortHelper_->setDefaultColor(T1Color());
    sortHelper_->setDelegate(std::static_pointer_cast<SortHelperDelegate>(self()));
    const double width = sortHeader_->bounds().width(), height = sortHeader_->bounds().height();
    auto label = [&](const std::string& text, long tag, const Rect& frame, TextAlignment alignment) {
        auto l = std::make_shared<Label>(frame);
        l->setText(text);
        l->setTag(tag);
        l->setFont(S8Font());
        l->setTextColor(T1Color());
        l->setBackgroundColor(Color::clear());
        l->setTextAlignment(alignment);
        l->setUserInteractionEnabled(true);
        sortHeader_->addSubview(l);
        return l;
    };
    const double nameWidth = scaledSize(80), valueWidth = scaledSize(60);
    auto name = label(titleArray_[0], -2, {scaledSize(10), 0, nameWidth, height}, TextAlignment::Left);
    auto price = label(titleArray_[1], 4, {(width - valueWidth) / 2, 0, valueWidth, height}, TextAlignment::Center);
    auto change = label(titleArray_[2], -140, {width - valueWidth, 0, valueWidth, height}, TextAlignment::Left);
    sortHelper_->addSortItem(name, false, false);
    sortHelper_->addSortItem(price, false, false);
    sortHelper_->addSortItem(change, true, false);
}

void GoodsDetailDataViewController::doSortTitle(std::int64_t tag, std::int64_t sortType) {
    // A sortType of 1 sets isRaise false and 2 sets it true; any other value keeps the previous
    // direction.
    if (sortType == 1) viewModel_->setIsRaise(false);
    else if (sortType == 2) viewModel_->setIsRaise(true);
    // The tag is narrowed to 32 bits and reinterpreted, so -140 becomes the same unsigned value
    // the view model starts with. The list is then asked for again under the new order.
    viewModel_->setSortTag(static_cast<std::uint32_t>(static_cast<std::int32_t>(tag)));
    viewModel_->loadStockTableDataCommand().execute();
}

// ---- the assessment strip

void GoodsDetailDataViewController::updateHeaderView() {
    // The header grows by this amount once, for tab 3 with enough score entries;
    // isLongHeaderViewHeight_ keeps it from growing twice. Leaving tab 3 shrinks it by the same
    // amount and removes the oval and the label.
    const double extra = scaledSize(70);
    const auto& levels = viewModel_->levelArray();
    // A score entry without fields 9 and 12 shows no strip.
    if (selectedInfoTab() == 3 && levels.size() >= kLevelFields && !isLongHeaderViewHeight_) {
        Rect frame = headerView->frame();
        frame.size.height += extra;
        headerView->setFrame(frame);
        const double width = tableView->bounds().width();
        // The oval takes the left half of the added band and the label starts at the right half.
        oView_ = std::make_shared<Oval>(Rect{scaledSize(43), frame.height() - extra, width / 2, extra});
        oView_->setBackgroundColor(Color::clear());
        oView_->setLabel(levels[9]);
        headerView->addSubview(oView_);
        std::string text = localizedString("超过了%@的股票");
        text.replace(text.find("%@"), 2, levels[12]);
        // Within the header, on the narrow screens too.
        const double labelWidth = std::min(scaledSize(200), width / 2 - scaledSize(8));
        levellb_ = std::make_shared<Label>(Rect{width / 2, frame.height() - extra, labelWidth, S7Font().lineHeight()});
        levellb_->setText(text);
        levellb_->setTextColor(T2Color());
        levellb_->setFont(S7Font());
        headerView->addSubview(levellb_);
        isLongHeaderViewHeight_ = true;
        // Setting the header again makes the table lay out at the new height.
        tableView->setTableHeaderView(headerView);
    } else if (isLongHeaderViewHeight_ && selectedInfoTab() != 3) {
        Rect frame = headerView->frame();
        frame.size.height -= extra;
        headerView->setFrame(frame);
        isLongHeaderViewHeight_ = false;
        if (oView_) oView_->removeFromSuperview();
        if (levellb_) levellb_->removeFromSuperview();
        oView_.reset();
        levellb_.reset();
        tableView->setTableHeaderView(headerView);
    }
}

// ---- rows, footer and taps

bool GoodsDetailDataViewController::currentListIsEmpty() {
    if (isBK_ || isZS_) return bkArrayDataSource()->items().empty();
    const int tab = selectedInfoTab();
    if (tab == 3) return assessArrayDataSource()->items().empty() && viewModel_->levelArray().empty();
    return tab < 0 || tab > 2 || newsArrayDataSource(tab)->items().empty();
}

// List rows are a fixed 54 and news rows a fixed 36. Assessment rows are measured on a configured
// cell, with no height for a row past the items.
std::optional<double> GoodsDetailDataViewController::heightForRow(TableView& table, IndexPath path) {
    if (isBK_ || isZS_) return scaledSize(54);
    if (selectedInfoTab() == 3 && assessArrayDataSource_) {
        const auto& items = assessArrayDataSource_->items();
        if (path.row < 0 || static_cast<std::size_t>(path.row) >= items.size()) return std::nullopt;
        const auto item = items[static_cast<std::size_t>(path.row)];
        return table.heightForCell("AssessStockCell", path, [item](TableViewCell& cell) {
            if (auto* row = dynamic_cast<AssessStockCell*>(&cell); row && item) row->configureForAssessBeanViewModel(*item);
        });
    }
    return scaledSize(36);
}

std::string GoodsDetailDataViewController::footerText() {
    // Index and sector pages never show footer text.
    if (isBK_ || isZS_ || !currentListIsEmpty()) return {};
    return localizedString(isloading_ ? "正在努力加载数据" : "没有数据");
}

std::shared_ptr<View> GoodsDetailDataViewController::viewForFooter(TableView& table, int) {
    if (!footerLabel_) {
        footerLabel_ = std::make_shared<Label>();
        footerLabel_->setTextColor(T3Color());
        footerLabel_->setTextAlignment(TextAlignment::Center);
        footerLabel_->setFont(S6Font());
    }
    footerLabel_->setFrame({0, 0, table.bounds().width(), scaledSize(44)});
    footerLabel_->setText(footerText());
    return footerLabel_;
}

std::optional<double> GoodsDetailDataViewController::heightForFooter(TableView&, int) {
    // A near-zero height hides the footer whenever it has no text.
    if (isBK_ || isZS_ || !currentListIsEmpty()) return 0.1;
    return emptyFooterHeight();
}

void GoodsDetailDataViewController::didSelectRow(TableView& table, IndexPath path) {
    table.deselectRow(path, true);
    if (isBK_ || isZS_) {
        const auto& items = bkArrayDataSource()->items();
        if (path.row < 0 || static_cast<std::size_t>(path.row) >= items.size()) return;
        // A tapped security opens its own detail page on chart type 0 and news type 0.
        pushController(*this, GoodsDetailDataViewController::initWithNewsBeans(items[static_cast<std::size_t>(path.row)], 0, 0), true);
        return;
    }
    const int tab = selectedInfoTab();
    if (tab < 0 || tab > 2) return;
    const auto& items = newsArrayDataSource(tab)->items();
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= items.size()) return;
    // The tab's whole list is kept and passed on with the tapped row, so the news pages can move
    // through that list.
    newsArray_ = items;
    pushController(*this, NewsDetailPageViewController::initWithNewsModels(newsArray_, path.row), true);
}

}  // namespace zt
