// "OptionalStockMain": the watchlist's screens under the tab's interface file (the tab's own screen,
// the edit list, the holdings editor and the category manager), and stock search as what every
// search button opens.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "watchlist/EditChiCangViewController.h"
#include "watchlist/EditOptionalStockViewController.h"
#include "watchlist/OptionalStockTypeViewController.h"
#include "watchlist/OptionalStockViewController.h"
#include "watchlist/SearchViewController.h"

namespace zt {

namespace {

// The interface file name under which every screen in registerWatchlistFiles is registered.
constexpr const char* kWatchlistFile = "OptionalStockMain";
// This is in base units; every use goes through scaledSize.
constexpr double kBottomBarHeight = 44;

// Disabled buttons show their title in T4Color, so the bars' buttons look inactive when they are
// disabled.
std::shared_ptr<Button> barButton(const std::string& title, const Color& background) {
    auto button = std::make_shared<Button>();
    button->setTitle(title);
    button->setTitleFont(S6Font());
    button->setTitleColor(T6Color());
    button->setTitleColor(T4Color(), ControlState::Disabled);
    button->setBackgroundColor(background);
    return button;
}

// The table over a bottom bar.
std::shared_ptr<TableView> tableAboveBar(View& root, const std::shared_ptr<View>& bar) {
    const Size size = root.bounds().size;
    const double barHeight = scaledSize(kBottomBarHeight);
    auto table = std::make_shared<TableView>(Rect{{0, 0}, {size.width, size.height - barHeight}});
    table->setAutoresizingMask(Autoresizing::FlexibleSize);
    table->setBackgroundColor(B2Color());
    root.addSubview(table);
    bar->setFrame({{0, size.height - barHeight}, {size.width, barHeight}});
    bar->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    bar->setBackgroundColor(B1Color());
    root.addSubview(bar);
    return table;
}

// The watchlist tab: the quote table over the bottom area (the guest's login invitation or the
// holdings totals), with the empty-list prompt and its add button; the screen lays them out.
class OptionalStockScreen : public OptionalStockViewController {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        const Rect bounds = root.bounds();
        // The sort table fills the bounds. The fixed left column and each sort item are a third of
        // the width, so 375 wide gives 125.
        multiSortTableView_ = ZTMultiSortTableView::init(bounds);
        multiSortTableView_->setBackgroundColor(Color::clear());
        multiSortTableView_->setRowHeight(scaledSize(58));
        multiSortTableView_->setSortItemWidth(bounds.width() / 3);
        multiSortTableView_->setLeftFixedColumnWidth(bounds.width() / 3);
        root.addSubview(multiSortTableView_);

        // Both empty-list views start hidden and with no frame.
        addOptionLB_ = makeLabel({}, "还没有添加自选股", S8Font(), T3Color(), TextAlignment::Center);
        addOptionLB_->setHidden(true);
        root.addSubview(addOptionLB_);
        addOptionBtn_ = std::make_shared<Button>();
        addOptionBtn_->setTitle("添加自选股");
        addOptionBtn_->setTitleFont(S6Font());
        addOptionBtn_->setTitleColor(C3Color());
        addOptionBtn_->setBorderWidth(1);
        addOptionBtn_->setBorderColor(C3Color());
        addOptionBtn_->setCornerRadius(4);
        addOptionBtn_->setHidden(true);
        root.addSubview(addOptionBtn_);

        loginBtn_ = std::make_shared<Button>();
        loginBtn_->setBackgroundColor(B2Color());
        root.addSubview(loginBtn_);

        // Three columns (tags 100 to 102), each a caption (tag 1) over its value (tag 2).
        chiCangFooterView_ = std::make_shared<View>();
        chiCangFooterView_->setBackgroundColor(B1Color());
        chiCangFooterView_->setHidden(true);
        const char* captions[] = {"总盈亏", "总盈亏比", "总市值"};
        // These are pointers to the three value fields, so the loop can create each value label
        // and store it straight into its own field.
        std::shared_ptr<Label>* values[] = {&totalYingKui_, &totalYingKuiBi_, &totalShiZhi_};
        for (int i = 0; i < 3; ++i) {
            auto column = std::make_shared<View>();
            column->setTag(100 + i);
            auto caption = makeLabel({}, captions[i], S9Font(), T2Color(), TextAlignment::Center);
            caption->setTag(1);
            *values[i] = makeLabel({}, "", S7Font(), T1Color(), TextAlignment::Center);
            (*values[i])->setTag(2);
            column->addSubview(caption);
            column->addSubview(*values[i]);
            chiCangFooterView_->addSubview(column);
        }
        root.addSubview(chiCangFooterView_);
    }
};

class EditOptionalStockScreen : public EditOptionalStockViewController {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(B2Color());
        auto bar = std::make_shared<View>();
        tableView = tableAboveBar(root, bar);
        // The bar's size is read only after tableAboveBar has set its frame; before that call the
        // bar has an empty rect.
        const Size barSize = bar->bounds().size;
        // Delete on the left, copy on the right; the delete button's width decides the split.
        addToOtherTypeBtn = barButton("添加到分类", C3Color());
        // For example, with a bar 320 wide, the delete button spans 0 to 160 and this button spans
        // 160 to 320. Its flexible left margin and width let it take up whatever width the delete
        // button leaves.
        addToOtherTypeBtn->setFrame({{barSize.width / 2, 0}, {barSize.width / 2, barSize.height}});
        addToOtherTypeBtn->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleWidth);
        bar->addSubview(addToOtherTypeBtn);
        deleteBtn = barButton("删除", C1Color());
        deleteBtn->setFrame({{0, 0}, {barSize.width / 2, barSize.height}});
        bar->addSubview(deleteBtn);
        // The delete width constraint starts at half the bar's width, matching the frame set just
        // above.
        deleteBtnWidthConstraint = LayoutConstraint::make(deleteBtn, LayoutConstraint::Attribute::Width, barSize.width / 2);
    }
};

class EditChiCangScreen : public EditChiCangViewController {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(B2Color());
        footerView = std::make_shared<View>();
        tableView = tableAboveBar(root, footerView);
        deleteBtn = barButton("删除", C1Color());
        // The delete button fills the whole footer, which tableAboveBar has already sized.
        deleteBtn->setFrame({{0, 0}, footerView->bounds().size});
        deleteBtn->setAutoresizingMask(Autoresizing::FlexibleWidth);
        footerView->addSubview(deleteBtn);
        // The footer's bottom constraint is stored with the value 0.
        footerViewBottomContraint = LayoutConstraint::make(footerView, LayoutConstraint::Attribute::Bottom, 0);
    }
};

// The category manager: the dimmed overlay with the chip panel 30 points below its top.
class OptionalStockTypeScreen : public OptionalStockTypeViewController {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        const double width = root.bounds().width();
        // The frame puts the panel at y 0 with a height of 80; the two constraints below store a
        // top of 30 and a height of 80, both scaled.
        collectionView = std::make_shared<CollectionView>(Rect{{0, 0}, {width, scaledSize(80)}});
        collectionView->setAutoresizingMask(Autoresizing::FlexibleWidth);
        collectionView->setBackgroundColor(B2Color());
        root.addSubview(collectionView);
        topMarginConstraint = LayoutConstraint::make(collectionView, LayoutConstraint::Attribute::Top, scaledSize(30));
        heightConstraint = LayoutConstraint::make(collectionView, LayoutConstraint::Attribute::Height, scaledSize(80));
    }
};

}  // namespace

void registerWatchlistFiles() {
    // Installs the factory that stock search is created from, before the watchlist screens are
    // registered.
    SearchViewController::installFactory();
    // Each name maps to a screen class from this file, all under the same interface file.
    registerForEveryScreenClass(kWatchlistFile, "OptionalStockViewController", [] { return std::make_shared<OptionalStockScreen>(); });
    registerForEveryScreenClass(kWatchlistFile, "EditOptionalStockViewController", [] { return std::make_shared<EditOptionalStockScreen>(); });
    registerForEveryScreenClass(kWatchlistFile, "OptionalStockTypeViewController", [] { return std::make_shared<OptionalStockTypeScreen>(); });
    registerForEveryScreenClass(kWatchlistFile, "EditChiCangViewController", [] { return std::make_shared<EditChiCangScreen>(); });
}

}  // namespace zt
