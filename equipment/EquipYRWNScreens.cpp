/*
 * Runs the good-news list, its pager and the detail page. The list screen wires its table to the
 * view model's data source and reacts to three commands: a finished full load or load-more starts
 * the dynamic load, refreshes the header count and reloads, while a finished dynamic load only
 * reloads. A tap hands the list and the row to the pager, which makes one detail page per model
 * from the interface file and pages round the list in both directions. The detail page lays out
 * its header by hand, sizes its single text row through a measuring cell, and adds or removes the
 * stock from the watchlist.
 */
#include "equipment/EquipScreens.h"

#include "detail/GoodsDetailDataViewController.h"
#include "equipment/EquipYRWNCells.h"
#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
#include "screens/InterfaceFiles.h"
#include "services/MarketDateTimeManager.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "watchlist/OptionalStockManager.h"

#include <cstdio>

namespace zt {

// ---- the list

void EquipYRWNViewController::loadView() {
    BaseViewController::loadView();
    // The builder connects the outlets that viewDidLoad and the rest of the screen use.
    if (nibBuilder) nibBuilder(*this);
}

void EquipYRWNViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, "Yarrowin", "");
    viewModel_ = std::make_shared<EquipYRWNViewModel>();
    setViewModel(viewModel_);
    auto& table = *tableViewOutlet;
    table.setDataSource(viewModel_->goodNewsArrayDataSourcePtr());
    auto self = std::static_pointer_cast<EquipYRWNViewController>(shared_from_this());
    table.setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));

    std::weak_ptr<EquipYRWNViewController> weak = self;
    // Shared by the full load and load-more: each finished list starts the dynamic load, then
    // refreshes the header count and the table. The weak capture lets these subscriptions outlive
    // the screen without holding it.
    auto afterList = [weak](const Unit&) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->viewModel_->loadDynamicCommand().execute(Unit{});
        screen->setupTitleLabel();
        screen->tableViewOutlet->reloadData();
    };
    observations_ += viewModel_->loadGoodNewsCommand().values().subscribe(afterList);
    observations_ += viewModel_->loadMoreGoodNewsCommand().values().subscribe(afterList);
    observations_ += viewModel_->loadDynamicCommand().values().subscribe([weak](const Unit&) {
        if (auto screen = weak.lock()) screen->tableViewOutlet->reloadData();
    });

    // Shown across the open, the list moves on to the new day as if opened then.
    viewModel_->followMarketDay([weak] {
        if (auto screen = weak.lock()) screen->loadTheDaysList();
    });
    // The first load runs at once; later ones come from the market-day callback.
    loadTheDaysList();
}

void EquipYRWNViewController::loadTheDaysList() {
    // On the archive path, load-more runs and the table reloads straight away, before the dynamic
    // load asks for items added since; otherwise only the full load runs and afterList does the
    // rest.
    if (viewModel_->showArchiveOfToday()) {
        viewModel_->loadMoreGoodNewsCommand().execute(Unit{});
        tableViewOutlet->reloadData();
        viewModel_->loadDynamicCommand().execute(Unit{});
    } else {
        viewModel_->loadGoodNewsCommand().execute(Unit{});
    }
}

void EquipYRWNViewController::setupTitleLabel() {
    const std::string count = std::to_string(viewModel_->items().size());
    const std::string text = "今天共有" + count + "条利好消息";
    AttributedString attributed(text, TextAttributes(S8Font(), T2Color()));
    // With 12 items the text reads "今天共有12条利好消息": the count gets the larger C3 style, and "利好消息"
    // is recoloured C1 while keeping the base font.
    attributed.addAttributes(attributed.find(count), count.size(), TextAttributes(S6Font(), C3Color()));
    const std::string good = "利好消息";
    attributed.addAttributes(attributed.find(good), good.size(), TextAttributes({}, C1Color()));
    titleLabelOutlet->setAttributedText(attributed);
}

void EquipYRWNViewController::didSelectRow(TableView& table, IndexPath path) {
    table.deselectRow(path, true);
    // The pager opens on the tapped row's item within the whole list.
    pushController(*this, EquipYRWNPageDetailViewController::initWithYRWNBeanViewModels(viewModel_->items(), path.row), true);
}

// ---- the pager

EquipYRWNPageDetailViewController::EquipYRWNPageDetailViewController() = default;

std::shared_ptr<EquipYRWNPageDetailViewController> EquipYRWNPageDetailViewController::initWithYRWNBeanViewModels(
    GoodNewsList models, long index) {
    auto pager = std::make_shared<EquipYRWNPageDetailViewController>();
    pager->equipModels_ = std::move(models);
    // The pager is its own data source and delegate; the first page is set only when the index
    // yields a model, so an empty list opens with no page.
    pager->setDataSource(std::static_pointer_cast<PageViewControllerDataSource>(pager));
    pager->setDelegate(std::static_pointer_cast<PageViewControllerDelegate>(pager));
    if (auto first = pager->controllerAtIndex(index)) pager->setViewControllers({first}, PageDirection::Forward, false);
    return pager;
}

void EquipYRWNPageDetailViewController::viewDidLoad() {
    PageViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, "Yarrowin", "");
}

EquipYRWNModelPtr EquipYRWNPageDetailViewController::getModelAtIndex(long index) const {
    if (equipModels_.empty()) return nullptr;
    // Indices wrap: -1 gives the last item and the size gives the first, so paging past either end
    // carries on from the other; with 3 items, the page before item 0 is item 2.
    if (index < 0) return equipModels_.back();
    if (index < static_cast<long>(equipModels_.size())) return equipModels_[static_cast<std::size_t>(index)];
    return equipModels_.front();
}

std::shared_ptr<EquipYRWNDetailViewController> EquipYRWNPageDetailViewController::controllerAtIndex(long index) const {
    auto model = getModelAtIndex(index);
    return model ? EquipYRWNDetailViewController::initWithEquipModel(model) : nullptr;
}

long EquipYRWNPageDetailViewController::indexOf(ViewController& page) const {
    // Pages are matched to the list by model pointer; a page that is not a detail page, or whose
    // model is not found, counts as index 0.
    auto* detail = dynamic_cast<EquipYRWNDetailViewController*>(&page);
    if (!detail) return 0;
    for (std::size_t i = 0; i < equipModels_.size(); ++i)
        if (equipModels_[i] == detail->model()) return static_cast<long>(i);
    return 0;
}

ViewControllerPtr EquipYRWNPageDetailViewController::viewControllerBefore(PageViewController&, ViewController& current) {
    return controllerAtIndex(indexOf(current) - 1);
}

ViewControllerPtr EquipYRWNPageDetailViewController::viewControllerAfter(PageViewController&, ViewController& current) {
    return controllerAtIndex(indexOf(current) + 1);
}

// ---- the detail page

std::shared_ptr<EquipYRWNDetailViewController> EquipYRWNDetailViewController::initWithEquipModel(EquipYRWNModelPtr model) {
    // Null when the interface file does not make this type; the model is set here, before the view
    // loads, so setupUI can read it.
    auto page = std::dynamic_pointer_cast<EquipYRWNDetailViewController>(
        InterfaceFiles::instantiate("EquipMain", "EquipYRWNDetailViewController"));
    if (page) page->setModel(std::move(model));
    return page;
}

std::string EquipYRWNDetailViewController::dayText(const std::string& day) {
    // Any length other than eight passes through unchanged; an eight-character text is split 4-2-2
    // with hyphens, without checking that it is digits.
    if (day.size() != 8) return day;
    return day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2);
}

void EquipYRWNDetailViewController::loadView() {
    BaseViewController::loadView();
    if (nibBuilder) nibBuilder(*this);
}

void EquipYRWNDetailViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<EquipYRWNDetailViewController>(shared_from_this());
    tableViewOutlet->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    tableViewOutlet->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    std::weak_ptr<EquipYRWNDetailViewController> weak = self;
    // The buttons reach the page through weak captures, so they do not keep it alive.
    addOptionButtonOutlet->onTap([weak] {
        if (auto page = weak.lock()) page->onAddOptionButton();
    });
    watchKLineButtonOutlet->onTap([weak] {
        if (auto page = weak.lock()) page->onWatchKLineButton();
    });
    setupUI();
}

void EquipYRWNDetailViewController::setupUI() {
    // Without a model, goods_ stays null and the K-line button does nothing.
    if (!model_) return;
    titleLabelOutlet->setText(model_->title());
    titleLabelOutlet->setFont(S3Font());
    titleLabelOutlet->setTextColor(T1Color());
    dataLabelOutlet->setText(dayText(model_->day()));
    dataLabelOutlet->setTextColor(T1Color());
    dataLabelOutlet->setFont(S9Font());
    for (auto& button : {watchKLineButtonOutlet, addOptionButtonOutlet}) {
        button->setTitleColor(C3Color());
        button->setTitleFont(S8Font());
    }
    // goods_ is the security both buttons act on; its watch state is read against the localized
    // "所有自选" list.
    goods_ = std::make_shared<GoodsModel>();
    goods_->setGoodsName(model_->stockName());
    goods_->setGoodsId(static_cast<std::uint32_t>(integerValue(model_->stockId())));
    showWatchState(OptionalStockManager::sharedOptionalStockManager().isExistInAllOptionalStocks(
        goods_, localizedString("所有自选")));
}

void EquipYRWNDetailViewController::showWatchState(bool inList) {
    // The tag records the state: 1 means in the watchlist, and onAddOptionButton reads it to
    // choose delete or add.
    addOptionButtonOutlet->setTag(inList ? 1 : 0);
    addOptionButtonOutlet->setTitle(inList ? "  删除自选" : "  添加自选");
    addOptionButtonOutlet->setImage(imageNamed(inList ? "icon_deleteoption" : "icon_addoption"));
}

void EquipYRWNDetailViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    const Rect b = view()->bounds();
    const double margin = scaledSize(15);
    const double width = b.width() - 2 * margin;
    const double titleHeight = titleLabelOutlet->sizeThatFits({width, 0}).height;
    titleLabelOutlet->setFrame({margin, margin, width, titleHeight});
    // The header is the title's fitted height plus 100 scaled points; the date sits 8 below the
    // title and the buttons 12 below the date, which fits: 15 + 8 + 24 + 12 + 30 = 89 beyond the
    // title.
    const double headerHeight = titleHeight + scaledSize(100);
    headerViewOutlet->setFrame({0, 0, b.width(), headerHeight});
    const double row = scaledSize(24);
    dataLabelOutlet->setFrame({margin, titleLabelOutlet->frame().maxY() + scaledSize(8), width, row});
    const double buttonsTop = dataLabelOutlet->frame().maxY() + scaledSize(12);
    watchKLineButtonOutlet->setFrame({margin, buttonsTop, scaledSize(100), scaledSize(30)});
    addOptionButtonOutlet->setFrame({b.width() - margin - scaledSize(110), buttonsTop, scaledSize(110), scaledSize(30)});
    // The table fills whatever the header leaves, never taking a negative height.
    tableViewOutlet->setFrame({0, headerHeight, b.width(), std::max(0.0, b.height() - headerHeight)});
}

std::shared_ptr<TableViewCell> EquipYRWNDetailViewController::cellForRow(TableView& table, IndexPath) {
    auto cell = std::dynamic_pointer_cast<EquipYRWNDetailCell>(table.dequeueReusableCell("EquipYRWNDetailCell"));
    if (!cell) cell = std::make_shared<EquipYRWNDetailCell>();
    // Both this and heightForRow configure from the same summary, so the measured height matches
    // the shown cell.
    cell->configureForGoodNewsViewModel(model_ ? model_->summary() : std::string());
    return cell;
}

std::optional<double> EquipYRWNDetailViewController::heightForRow(TableView& table, IndexPath) {
    const std::string summary = model_ ? model_->summary() : std::string();
    // The table measures a cell set up by this closure; with no model an empty summary is
    // measured.
    return table.heightForCell("EquipYRWNDetailCell", [&summary](TableViewCell& cell) {
        if (auto* row = dynamic_cast<EquipYRWNDetailCell*>(&cell)) row->configureForGoodNewsViewModel(summary);
    });
}

void EquipYRWNDetailViewController::onAddOptionButton() {
    // The button stays disabled until the request succeeds, so further taps cannot send another
    // request meanwhile.
    addOptionButtonOutlet->setEnabled(false);
    auto& manager = OptionalStockManager::sharedOptionalStockManager();
    const bool remove = addOptionButtonOutlet->tag() == 1;
    std::weak_ptr<EquipYRWNDetailViewController> weak =
        std::static_pointer_cast<EquipYRWNDetailViewController>(shared_from_this());
    auto signal = remove ? manager.deleteOptionalStock(goods_) : manager.addOptionalStock(goods_);
    observations_ += signal.deliverOnMain().subscribe(
        [weak, remove](const std::string&) {
            auto page = weak.lock();
            if (!page) return;
            // On success the state flips to the opposite of what was sent; an error only shows its
            // message.
            page->showWatchState(!remove);
            page->addOptionButtonOutlet->setEnabled(true);
            alertMessageOnWindow(remove ? "删除自选成功" : "添加自选成功");
        },
        [](const Error& error) { alertMessageOnWindow(error.message()); });
}

void EquipYRWNDetailViewController::onWatchKLineButton() {
    if (!goods_) return;
    // Opens the detail page for the item's security.
    pushController(*this, GoodsDetailDataViewController::initWithNewsBeans(goods_, 0, 0), true);
}

}  // namespace zt
