/*
 * Drives the watchlist screen. A view model supplies the rows, column titles and three totals,
 * which this controller shows in a sortable table with an empty-state prompt, a footer of totals
 * for the holdings category and a login strip when signed out. The title button opens the category
 * overlay, whose chosen name flows back through setTypeName() into the view model. Subscriptions
 * hold the controller or label weakly and hand their work to the main thread. A timer refreshes
 * prices while the screen is visible.
 */
#include "OptionalStockViewController.h"

#include "EditChiCangViewController.h"
#include "EditOptionalStockViewController.h"
#include "OptionalStockManager.h"
#include "SearchViewController.h"

#include "account/UserAccountManager.h"
#include "foundation/NumberValue.h"
#include "screens/NavigationController.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/StoryboardZentar.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

namespace zt {

namespace {

// Positive numbers take C1, negative ones C2 and zero T3, with the text read through
// doubleValue().
Color showColorByValue(const std::string& text) {
    const double value = doubleValue(text);
    return value > 0 ? C1Color() : value < 0 ? C2Color() : T3Color();
}

}  // namespace

std::shared_ptr<OptionalStockViewController> OptionalStockViewController::instantiate() {
    return std::dynamic_pointer_cast<OptionalStockViewController>(
        zentarStoryboardWithName("OptionalStockMain").instantiateViewController("OptionalStockViewController"));
}

void OptionalStockViewController::awakeFromNib() {
    configureTabBarItem(*this, "自选", "img_menuitem_optional_normal", "img_menuitem_optional_selected");
}

void OptionalStockViewController::viewDidLoad() {
    view()->setBackgroundColor(B2Color());
    connectViews();
    viewModel_ = OptionalStockViewModel::make();
    setViewModel(viewModel_);
    loginBtn_->setAttributedTitle(OptionalStockViewModel::getLoginAlertAttributedString());

    std::weak_ptr<OptionalStockViewController> weakSelf = std::static_pointer_cast<OptionalStockViewController>(shared_from_this());
    // Wraps a handler so it runs on the main thread with the controller, and not at all once the
    // controller is gone.
    auto onMain = [weakSelf](auto work) {
        return [weakSelf, work](const auto& value) {
            runOnMain([weakSelf, work, value] {
                if (auto self = weakSelf.lock()) work(*self, value);
            });
        };
    };
    observations_.push_back(observeValues(viewModel_->optionalStocks()).subscribe(onMain([](OptionalStockViewController& self, const GoodsModelList& rows) {
        // The table learns whether the holdings category is shown before it gets the rows.
        self.multiSortTableView_->setIsChiCang(self.viewModel_->isChiCang());
        self.multiSortTableView_->setGoodsModels(rows);
        self.updateEmptyState();
    })));
    observations_.push_back(observeValues(viewModel_->titles()).subscribe(onMain([](OptionalStockViewController& self, const std::vector<std::string>& titles) {
        // An empty title list is skipped; otherwise the sort labels are rebuilt for the new
        // headers.
        if (titles.empty()) return;
        self.multiSortTableView_->setTopTitles(titles);
        self.setupSortHelperLabels();
    })));
    // Binds one total to its label, held weakly; the two bindings passing true also colour the
    // text by its sign.
    auto bindTotal = [&](const Observable<std::string>& total, std::shared_ptr<Label> label, bool coloured) {
        std::weak_ptr<Label> weakLabel = label;
        observations_.push_back(observeValues(total).subscribe([weakLabel, coloured](const std::string& text) {
            runOnMain([weakLabel, coloured, text] {
                auto label = weakLabel.lock();
                if (!label) return;
                label->setText(text);
                if (coloured) label->setTextColor(showColorByValue(text));
            });
        }));
    };
    bindTotal(viewModel_->totalMarketValue(), totalShiZhi_, false);
    bindTotal(viewModel_->totalProfit(), totalYingKui_, true);
    bindTotal(viewModel_->totalProfitRatio(), totalYingKuiBi_, true);
    observations_.push_back(observeValues(UserAccountManager::sharedUserAccountManager().accountProperty())
                                .subscribe(onMain([](OptionalStockViewController& self, const UserModelPtr&) { self.accountChanged(); })));
    // Navigation items come before setTypeName(), because its title update needs the title button.
    setupNavigationItems();
    setTypeName(kAllOptionalStocksTypeName);
}

void OptionalStockViewController::connectViews() {
    multiSortTableView_->setDelegate(std::static_pointer_cast<ZTMultiSortTableViewDelegate>(
        std::static_pointer_cast<OptionalStockViewController>(shared_from_this())));
    std::weak_ptr<OptionalStockViewController> weakSelf = std::static_pointer_cast<OptionalStockViewController>(shared_from_this());
    addOptionBtn_->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) self->onSearchBtnPressed();
    });
    loginBtn_->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) self->onLoginBtnPressed();
    });
}

void OptionalStockViewController::viewDidLayoutSubviews() {
    const Rect bounds = view()->bounds();
    // The table takes what the bottom strip leaves, and the login strip and holdings footer are
    // both given that same strip.
    const double tableHeight = bounds.height() - footerHeight_;
    multiSortTableView_->setFrame({0, 0, bounds.width(), tableHeight});
    const Rect bottom{0, tableHeight, bounds.width(), footerHeight_};
    loginBtn_->setFrame(bottom);
    chiCangFooterView_->setFrame(bottom);
    const double third = bounds.width() / 3;
    for (int i = 0; i < 3; ++i) {
        // The holdings footer has three equal columns, each with two labels stacked at 8%–50% and
        // 50%–92% of the strip. At a 44 strip they sit at y 3.52 and 22, each 18.48 tall. at()
        // throws if a column or label is missing.
        auto column = chiCangFooterView_->subviews().at(i);
        column->setFrame({third * i, 0, third, footerHeight_});
        column->subviews().at(0)->setFrame({0, footerHeight_ * 0.08, third, footerHeight_ * 0.42});
        column->subviews().at(1)->setFrame({0, footerHeight_ * 0.5, third, footerHeight_ * 0.42});
    }
    // The empty prompt sits 40 above the table's middle, and its button 36 below the prompt's top.
    const double promptY = tableHeight / 2 - scaledSize(40);
    addOptionLB_->setFrame({0, promptY, bounds.width(), scaledSize(24)});
    const double buttonWidth = scaledSize(120);
    addOptionBtn_->setFrame({(bounds.width() - buttonWidth) / 2, promptY + scaledSize(36), buttonWidth, scaledSize(36)});
}

void OptionalStockViewController::setTypeName(const std::string& name) {
    // Stores the name, tells the view model, retitles, and shows the holdings footer only for
    // kChiCangTypeName; the footer change can resize the bottom strip.
    typeName_ = name;
    viewModel_->setTypeName(name);
    changeNavigationBarTitle();
    const bool chiCang = name == kChiCangTypeName;
    chiCangFooterView_->setHidden(!chiCang);
    multiSortTableView_->setIsChiCang(chiCang);
    updateBottomArea();
}

void OptionalStockViewController::setupNavigationItems() {
    // Rebuilt in full each time: onTapTypeBtn() clears the bar buttons while the overlay is open,
    // and typeManagerClosed() calls this to restore them.
    const double side = scaledSize(44);
    left_ = std::make_shared<Button>(Rect{0, 0, side, side});
    left_->setImage(originalImageNamed("icon_more"));
    left_->setImage(originalImageNamed("icon_more_selected"), ControlState::Highlighted);
    std::weak_ptr<OptionalStockViewController> weakSelf = std::static_pointer_cast<OptionalStockViewController>(shared_from_this());
    left_->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) self->onEditBtnPressed();
    });
    navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(left_));
    // The edit button is hidden while the list is empty.
    left_->setHidden(multiSortTableView_->goodsModels().empty());
    // The search button of every screen, acting here on the category shown.
    auto search = std::make_shared<Button>(Rect{0, 0, side, side});
    search->setImage(imageNamed("icon_search"));
    search->setImage(imageNamed("icon_search_selected"), ControlState::Highlighted);
    search->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) self->onSearchBtnPressed();
    });
    navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(search));
    titleBtn_ = std::make_shared<Button>(Rect{0, 0, scaledSize(100), side});
    titleBtn_->setTitleColor(T6Color());
    titleBtn_->setTitleFont(S5Font());
    titleBtn_->setImage(originalImageNamed("icon_optional_down_arrow"));
    titleBtn_->setImage(originalImageNamed("icon_optional_up_arrow"), ControlState::Selected);
    titleBtn_->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) self->onTapTypeBtn();
    });
    changeNavigationBarTitle();
    navigationItem().setTitleView(titleBtn_);
}

void OptionalStockViewController::changeNavigationBarTitle() {
    if (!titleBtn_) return;
    titleBtn_->setTitle(typeName_);
    // The arrow stands right of the name: the name moves left by the image's width and the image
    // right by the name's (the button shifts its image by the whole difference of its insets).
    const double imageWidth = titleBtn_->currentImage() ? titleBtn_->currentImage()->size().width : 0;
    const double titleWidth = titleBtn_->titleRect().width();
    // With a 12-wide arrow and a 60-wide name, the title insets are {0, -12, 0, 12} and the image
    // insets {0, 30, 0, -30}.
    titleBtn_->setTitleEdgeInsets({0, -imageWidth, 0, imageWidth});
    titleBtn_->setImageEdgeInsets({0, titleWidth / 2, 0, -titleWidth / 2});
}

void OptionalStockViewController::setupSortHelperLabels() {
    sortHelper_ = std::make_shared<SortHelper>();
    sortHelper_->setDefaultColor(T2Color());
    sortHelper_->setSelectedColor(C3Color());
    sortHelper_->setDelegate(std::static_pointer_cast<SortHelperDelegate>(std::static_pointer_cast<OptionalStockViewController>(shared_from_this())));
    sortHelper_->setSortHelperType(2);
    // There are seven sort labels, tagged -100 to -94, and missing labels are skipped.
    for (std::int64_t tag = -100; tag <= -94; ++tag)
        if (auto label = multiSortTableView_->getSortLabel(tag)) sortHelper_->addSortItem(label, false, false);
}

void OptionalStockViewController::doSortTitle(std::int64_t tag, std::int64_t sortType) {
    // Tag -100 maps to index 0, so tag -97 picks sortProperties()[3]. sortType 0, or a tag past
    // the properties, returns to the default order; otherwise the flag passed is true only for
    // sortType 1.
    const auto index = static_cast<std::size_t>(tag + 100);
    const auto& properties = viewModel_->sortProperties();
    if (sortType == 0 || index >= properties.size()) viewModel_->sortDefault();
    else viewModel_->sort(properties[index], sortType == 1);
}

void OptionalStockViewController::doRefreshData(RefreshHeader& header) {
    // The header is held weakly and stops refreshing in the completion handler, while values and
    // errors are ignored.
    std::weak_ptr<View> weakHeader = std::static_pointer_cast<View>(header.shared_from_this());
    viewModel_->refreshDynamicStockData().deliverOnMain().subscribe([](Unit) {}, [](const Error&) {}, [weakHeader] {
        if (auto h = std::dynamic_pointer_cast<RefreshHeader>(weakHeader.lock())) h->endRefreshing();
    });
}

void OptionalStockViewController::didSelectGoods(std::int64_t row) {
    showGoodsDetail(*this, multiSortTableView_->goodsModels(), row);
}

void OptionalStockViewController::onSearchBtnPressed() {
    // A search screen already in the stack is popped back to rather than pushing a second one; a
    // new one gets the shown category.
    if (auto* navigation = navigationController())
        for (const auto& existing : navigation->viewControllers())
            if (dynamic_cast<SearchViewController*>(existing.get())) {
                navigation->popTo(existing.get(), true);
                return;
            }
    auto search = std::make_shared<SearchViewController>();
    search->setType(typeName_);
    pushController(*this, search, true);
}

const std::shared_ptr<OptionalStockTypeViewController>& OptionalStockViewController::typeViewController() {
    // Made on first use, sized to this view and seeded with the shown category. Its subscriptions
    // live in observations_, as long as this screen does.
    if (!typeViewController_) {
        typeViewController_ = OptionalStockTypeViewController::init();
        typeViewController_->setTypeName(typeName_);
        typeViewController_->view()->setFrame(view()->bounds());
        std::weak_ptr<OptionalStockViewController> weakSelf = std::static_pointer_cast<OptionalStockViewController>(shared_from_this());
        // Every choice, the category shown included, reaches the screen and its view model.
        observations_.push_back(observeChanges(typeViewController_->typeNameProperty()).subscribe([weakSelf](const std::string& name) {
            runOnMain([weakSelf, name] {
                // Empty names are ignored.
                if (auto self = weakSelf.lock(); self && !name.empty()) self->setTypeName(name);
            });
        }));
        observations_.push_back(typeViewController_->didCloseSignal().subscribe([weakSelf](Unit) {
            runOnMain([weakSelf] {
                if (auto self = weakSelf.lock()) self->typeManagerClosed();
            });
        }));
    }
    return typeViewController_;
}

void OptionalStockViewController::onTapTypeBtn() {
    // When signed out the overlay does not open, and the hint alert is shown instead.
    if (!UserAccountManager::sharedUserAccountManager().didLogin()) {
        alertMessageOnWindow(kLoginHintText);
        return;
    }
    // The title button's selected state marks the overlay as open, so a second tap closes it.
    if (titleBtn_->isSelected()) {
        closeTypeManager(true);
        return;
    }
    // The bar buttons are removed while the overlay covers the screen, and typeManagerClosed()
    // rebuilds them.
    navigationItem().setLeftBarButtonItem(nullptr);
    navigationItem().setRightBarButtonItem(nullptr);
    auto& manager = *typeViewController();
    if (!manager.isOpen()) {
        const Rect bounds = view()->bounds();
        // Starts one screen height above and slides down to fill the view in 300 ms.
        manager.view()->setFrame({0, -bounds.height(), bounds.width(), bounds.height()});
        manager.openOver(*view());
        std::weak_ptr<View> weakView = manager.view();
        View::animate(std::chrono::milliseconds(300), [weakView, bounds] {
            if (auto v = weakView.lock()) v->setFrame(bounds);
        });
    }
    titleBtn_->setSelected(true);
}

void OptionalStockViewController::closeTypeManager(bool animated) {
    // With nothing open, only the button state is reset.
    if (!typeViewController_ || !typeViewController_->isOpen()) {
        titleBtn_->setSelected(false);
        return;
    }
    std::weak_ptr<OptionalStockTypeViewController> weakManager = typeViewController_;
    const Rect bounds = view()->bounds();
    // Removal happens after the slide-up. close() ends in the overlay's didCloseSignal(), which
    // brings typeManagerClosed() to restore the bar and the button.
    auto finish = [weakManager](bool) {
        if (auto manager = weakManager.lock()) manager->close();
    };
    // Without animation the overlay is removed at once.
    if (!animated) return finish(true);
    View::animate(
        std::chrono::milliseconds(300),
        [weakManager, bounds] {
            if (auto manager = weakManager.lock()) manager->view()->setFrame({0, -bounds.height(), bounds.width(), bounds.height()});
        },
        finish);
}

void OptionalStockViewController::typeManagerClosed() {
    // Runs on every close, including closes the overlay starts from its own taps, so the bar is
    // restored however it closed.
    setupNavigationItems();
    titleBtn_->setSelected(false);
    left_->setHidden(multiSortTableView_->goodsModels().empty());
}

void OptionalStockViewController::onEditBtnPressed() {
    if (!UserAccountManager::sharedUserAccountManager().didLogin()) {
        alertMessageOnWindow(kLoginHintText);
        return;
    }
    // The holdings category has its own editor; every other category opens the general editor for
    // that name.
    if (typeName_ == kChiCangTypeName) {
        pushController(*this, EditChiCangViewController::init(), true);
        return;
    }
    auto edit = EditOptionalStockViewController::init();
    edit->setEditTypeName(typeName_);
    pushController(*this, edit, true);
}

void OptionalStockViewController::onLoginBtnPressed() {
    // The login screen comes from the account's interface files.
    try {
        pushController(*this, InterfaceFiles::instantiate("Menu", "LoginViewController"), true);
    } catch (const InterfaceFileError&) {
    }
}

void OptionalStockViewController::updateEmptyState() {
    const bool empty = multiSortTableView_->goodsModels().empty();
    multiSortTableView_->setHidden(empty);
    // left_ is null until setupNavigationItems() has run.
    if (left_) left_->setHidden(empty);
    addOptionLB_->setHidden(!empty);
    addOptionBtn_->setHidden(!empty);
}

void OptionalStockViewController::updateBottomArea() {
    const bool bothHidden = chiCangFooterView_->isHidden() && loginBtn_->isHidden();
    // The strip collapses to 0 when both the holdings footer and the login strip are hidden, and
    // is 44 scaled otherwise; the relayout applies it in viewDidLayoutSubviews().
    footerHeight_ = bothHidden ? 0 : scaledSize(44);
    view()->setNeedsLayout();
}

void OptionalStockViewController::accountChanged() {
    // Signing out resets the overlay to kAllOptionalStocksTypeName and shuts it without animation.
    // It also returns the screen to that category, shows the login strip and hides the holdings
    // footer.
    if (UserAccountManager::sharedUserAccountManager().didLogin()) {
        loginBtn_->setHidden(true);
    } else {
        if (typeViewController_) {
            typeViewController_->setTypeName(kAllOptionalStocksTypeName);
            closeTypeManager(false);
        }
        // This is done here as well, because the overlay's choice reaches setTypeName() only later
        // on the main thread, and not at all if the overlay was never made.
        if (typeName_ != kAllOptionalStocksTypeName) setTypeName(kAllOptionalStocksTypeName);
        loginBtn_->setHidden(false);
        chiCangFooterView_->setHidden(true);
    }
    updateBottomArea();
}

void OptionalStockViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    std::weak_ptr<OptionalStockViewController> weakSelf = std::static_pointer_cast<OptionalStockViewController>(shared_from_this());
    // Set up each time the screen appears and invalidated when it disappears, so prices refresh
    // only while it is visible; each refresh's result is discarded.
    timer_.setup([weakSelf] {
        if (auto self = weakSelf.lock()) self->viewModel_->refreshDynamicStockData().subscribe([](Unit) {});
    });
}

void OptionalStockViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    timer_.invalidate();
}

}  // namespace zt
