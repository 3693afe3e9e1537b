// "OptionalStockMain": the watchlist's screens under the tab's interface file (the edit list, the
// holdings editor and the category manager), and stock search as what every search button opens.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "watchlist/EditChiCangViewController.h"
#include "watchlist/EditOptionalStockViewController.h"
#include "watchlist/OptionalStockTypeViewController.h"
#include "watchlist/SearchViewController.h"

namespace zt {

namespace {

constexpr const char* kWatchlistFile = "OptionalStockMain";
constexpr double kBottomBarHeight = 44;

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

class EditOptionalStockScreen : public EditOptionalStockViewController {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(B2Color());
        auto bar = std::make_shared<View>();
        tableView = tableAboveBar(root, bar);
        const Size barSize = bar->bounds().size;
        // Delete on the left, copy on the right; the delete button's width decides the split.
        addToOtherTypeBtn = barButton("添加到分类", C3Color());
        addToOtherTypeBtn->setFrame({{barSize.width / 2, 0}, {barSize.width / 2, barSize.height}});
        addToOtherTypeBtn->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleWidth);
        bar->addSubview(addToOtherTypeBtn);
        deleteBtn = barButton("删除", C1Color());
        deleteBtn->setFrame({{0, 0}, {barSize.width / 2, barSize.height}});
        bar->addSubview(deleteBtn);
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
        deleteBtn->setFrame({{0, 0}, footerView->bounds().size});
        deleteBtn->setAutoresizingMask(Autoresizing::FlexibleWidth);
        footerView->addSubview(deleteBtn);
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
    SearchViewController::installFactory();
    registerForEveryScreenClass(kWatchlistFile, "EditOptionalStockViewController", [] { return std::make_shared<EditOptionalStockScreen>(); });
    registerForEveryScreenClass(kWatchlistFile, "OptionalStockTypeViewController", [] { return std::make_shared<OptionalStockTypeScreen>(); });
    registerForEveryScreenClass(kWatchlistFile, "EditChiCangViewController", [] { return std::make_shared<EditChiCangScreen>(); });
}

}  // namespace zt
