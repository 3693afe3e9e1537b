/*
 * The list screen of an indicator's stock picks. viewDidLoad creates the view model, binds its
 * rows to the multi-sort table, wires the header labels to a SortHelper, and retitles the screen
 * with the pool count after each load. Sort taps come back through doSortTitle and row ticks
 * through addOrDelGoods, which keeps the view model's selection and the add button's enabled state
 * in step. The add button opens a lazily built popover of watchlist categories. Picking one sends
 * the ticked rows to addToType, and the server's reply or error is shown in an alert.
 */
#include "equipment/EquipScreens.h"

#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

#include <algorithm>

namespace zt {

// ---- the list screen

void EquipGoodsViewController::loadView() {
    BaseViewController::loadView();
    // The optional builder fills the outlets. viewDidLoad dereferences them without checks, so
    // they must be set by then.
    if (nibBuilder) nibBuilder(*this);
}

void EquipGoodsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Until the first load completes, the title has no count.
    const std::string title = model_ ? model_->equipTitle() : std::string();
    configTitleViewForNavigationBar(*this, title, "");

    auto self = std::static_pointer_cast<EquipGoodsViewController>(shared_from_this());
    std::weak_ptr<EquipGoodsViewController> weak = self;
    // Each closure here holds the screen weakly, so the subscriptions stored in observations_ do
    // not keep it alive.
    addToOptionBtnOutlet->onTap([weak] {
        if (auto screen = weak.lock()) screen->onAddToOtherTypeBtnPressed();
    });
    auto& table = *multiSortTableViewOutlet;
    // The fixed left column and each sort column are one third of the view's width.
    const double width = view()->bounds().width();
    table.setDelegate(std::static_pointer_cast<ZTMultiSortTableViewDelegate>(self));
    table.setRowHeight(scaledSize(58));
    table.setSortItemWidth(width / 3);
    table.setLeftFixedColumnWidth(width / 3);

    // The view model is created here from model_, so model_ has to be set before the view loads.
    viewModel_ = EquipGoodsViewModel::initWithModel(model_);
    setViewModel(viewModel_);
    observations_ += observeValues(viewModel_->goodsStocksProperty()).deliverOnMain().subscribe([weak](const auto& rows) {
        // Rows arrive on the main thread. The initial nullopt, before any quote reply, is ignored.
        if (auto screen = weak.lock(); screen && rows) screen->multiSortTableViewOutlet->setGoodsModels(*rows);
    });
    table.setTopTitles(viewModel_->titles());
    setupSortHelperLabels();
    observations_ += viewModel_->loadGoodsCommand().values().subscribe([weak](const Unit&) {
        // The count in the title comes from the pool's codes, not from the rows shown.
        if (auto screen = weak.lock()) screen->updateTitle();
    });
}

void EquipGoodsViewController::updateTitle() {
    // The buffer is 256 bytes, and snprintf truncates any longer title. For example, it gives
    // "Quillon(37)" for a pool of 37 codes.
    char title[256];
    std::snprintf(title, sizeof title, "%s(%ld)", model_ ? model_->equipTitle().c_str() : "",
                  static_cast<long>(viewModel_->clStocks().size()));
    configTitleViewForNavigationBar(*this, title, "");
}

void EquipGoodsViewController::setupSortHelperLabels() {
    sortHelper_ = std::make_shared<SortHelper>();
    sortHelper_->setDefaultColor(T2Color());
    sortHelper_->setSelectedColor(C3Color());
    sortHelper_->setDelegate(std::static_pointer_cast<SortHelperDelegate>(
        std::static_pointer_cast<EquipGoodsViewController>(shared_from_this())));
    sortHelper_->setSortHelperType(2);
    const auto& tags = viewModel_->tagDic();
    // Scans the eight header labels from kFirstQuoteTitleTag. A label whose text, with the arrows
    // stripped, matches a title gets that title's quote field id as its tag, so doSortTitle
    // receives a field id. Labels with no match take no part in sorting.
    for (std::int64_t tag = kFirstQuoteTitleTag; tag < kFirstQuoteTitleTag + 8; ++tag) {
        auto label = multiSortTableViewOutlet->getSortLabel(tag);
        if (!label) continue;
        auto found = tags.find(removeSortArrows(label->text()));
        if (found == tags.end()) continue;
        label->setTag(found->second);
        sortHelper_->addSortItem(label, false, false);
    }
}

void EquipGoodsViewController::doSortTitle(std::int64_t tag, std::int64_t sortType) {
    // Type 0 reloads the whole pool in the default order. Type 1 sorts ascending, and any other
    // value sorts descending.
    if (sortType == 0) viewModel_->sortDefault();
    else viewModel_->sort(static_cast<std::int32_t>(tag), sortType == 1);
}

void EquipGoodsViewController::addOrDelGoods(const std::string& code, bool add) {
    auto& selected = viewModel_->selectedGoodsArray();
    if (add) {
        const auto rows = viewModel_->goodsStocks().value_or(GoodsModelList{});
        // Every row with the code is added, and the add button is enabled as soon as one match is
        // found. If no row matches, nothing changes.
        for (const auto& row : rows) {
            if (row->getGoodsCodeString() != code) continue;
            addToOptionBtnOutlet->setEnabled(true);
            if (!selected) selected.emplace();
            selected->push_back(row);
        }
        return;
    }
    // By code: the rows of a later reload are other objects of the same stocks.
    if (!selected) return;
    selected->erase(std::remove_if(selected->begin(), selected->end(),
                                   [&](const GoodsModelPtr& row) { return row->getGoodsCodeString() == code; }),
                    selected->end());
    // The add button is disabled once the last tick is removed.
    if (selected->empty()) addToOptionBtnOutlet->setEnabled(false);
}

void EquipGoodsViewController::didSelectGoods(std::int64_t row) {
    // The detail screen gets the whole list and the tapped index, so it can page through the other
    // rows.
    showGoodsDetail(*this, multiSortTableViewOutlet->goodsModels(), static_cast<long>(row));
}

void EquipGoodsViewController::onAddToOtherTypeBtnPressed() {
    // Built once. The selection signal is subscribed only here, so one pick never triggers
    // addToType twice.
    if (!typeList_) {
        typeList_ = std::make_shared<OptionalStockTypePopoverViewController>();
        std::weak_ptr<EquipGoodsViewController> weak = std::static_pointer_cast<EquipGoodsViewController>(shared_from_this());
        observations_ += typeList_->didSelectRowSignal().subscribe([weak](IndexPath path) {
            if (auto screen = weak.lock()) screen->addToType(path.row);
        });
    }
    if (!popover_) {
        popover_ = std::make_shared<Popover>(typeList_);
        // This popover's own look; the other screens' popovers keep theirs.
        popover_->setTheme(OptionalStockTypePopoverViewController::popoverTheme());
    }
    // The categories are refreshed on every press. The popover is 44 scaled points per category,
    // for example 132 for three.
    typeList_->setTypes(viewModel_->allTypeList());
    popover_->setContentSize({scaledSize(100), scaledSize(44) * static_cast<double>(viewModel_->allTypeList().size())});
    popover_->presentFromRect(addToOptionBtnOutlet->frame(), *footerOutlet, PopoverArrow::Down, true);
}

void EquipGoodsViewController::addToType(int row) {
    const auto& types = viewModel_->allTypeList();
    // A row outside the current category list is ignored.
    if (row < 0 || row >= static_cast<int>(types.size())) return;
    // A copy of the ticks, taken now. With nothing ticked, an empty list is sent.
    const auto selected = viewModel_->selectedGoodsArray().value_or(GoodsModelList{});
    std::weak_ptr<EquipGoodsViewController> weak = std::static_pointer_cast<EquipGoodsViewController>(shared_from_this());
    observations_ += viewModel_->addOptionalStocks(selected, types[static_cast<std::size_t>(row)])
                         .deliverOnMain()
                         .subscribe(
                             [weak](const std::string& message) {
                                 // The popover is dismissed on success and on failure alike. The
                                 // alert is shown even if the screen has gone.
                                 if (auto screen = weak.lock()) screen->popover_->dismiss(true);
                                 alertMessageOnWindow(message);
                             },
                             [weak](const Error& error) {
                                 if (auto screen = weak.lock()) screen->popover_->dismiss(true);
                                 alertMessageOnWindow(error.message());
                             });
}

}  // namespace zt
