// The market's interface files: "MarketMain" (the market tab with its head of index tiles and the
// scenes of its three pager pages), "GoodsCellView", "GroupRankTableViewCell" and the ranking pages
// "GroupRankListViewController", "GoodsOfGroupRankListViewController" and
// "GoodsRankListViewController" with their column titles tagged by the field id they sort by.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "foundation/StringTable.h"
#include "market/GoodsCellView.h"
#include "market/GoodsOfGroupRankListViewController.h"
#include "market/GoodsRankPagerViewController.h"
#include "market/GroupRankPagerViewController.h"
#include "market/GroupRankTableViewCell.h"
#include "market/MarketFocusViewController.h"
#include "market/MarketViewController.h"
#include "market/news/MarketExplainViewController.h"
#include "market/news/MarketNewsViewController.h"
#include "market/QuoteFields.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ViewUtility.h"
#include "views/Gestures.h"

namespace zt {

namespace {

// The tab's pager pages are registered under this name with identifiers; the tab's root is built
// by makeMarketMainScreen and is not in the table.
constexpr const char* kMarketFile = "MarketMain";

// This is the whole screen's width, not a parent's: the cell makers below have no parent to
// measure when they run.
double screenWidth() { return screenSize().width; }

// ---- the market tab

void buildMarketMain(MarketViewController& screen) {
    auto& root = *screen.view();
    const Size size = root.bounds().size;
    // The head's height and margin come from MarketViewController's static functions, so the tiles
    // and the container below are laid out from them.
    const double H = MarketViewController::headHeight(), M = MarketViewController::headMargin();
    // Always bouncing lets the scroll view be dragged vertically even when its content is no
    // taller than it.
    screen.parentScrollView = std::make_shared<ScrollView>(Rect{{0, 0}, size});
    screen.parentScrollView->setAutoresizingMask(Autoresizing::FlexibleSize);
    screen.parentScrollView->setAlwaysBounceVertical(true);
    screen.parentScrollView->setBackgroundColor(B1Color());
    root.addSubview(screen.parentScrollView);

    screen.headView = std::make_shared<View>(Rect{{0, 0}, {size.width, H}});
    screen.headView->setAutoresizingMask(Autoresizing::FlexibleWidth);
    screen.parentScrollView->addSubview(screen.headView);
    // Two rows of two tiles, M apart and from the edges.
    const double tileWidth = (size.width - 3 * M) / 2, tileHeight = (H - 3 * M) / 2;
    // The tap handlers hold only a weak reference, because the screen owns the tiles and each tile
    // owns its recognizer.
    std::weak_ptr<ViewController> weakScreen = screen.weak_from_this();
    // i % 2 picks the column and i / 2 the row, so i = 3 lands at x = M + tileWidth + M in the
    // second row.
    for (int i = 0; i < 4; ++i) {
        auto tile = std::make_shared<StockIndexCellView>(
            Rect{{M + (i % 2) * (tileWidth + M), M + (i / 2) * (tileHeight + M)}, {tileWidth, tileHeight}});
        tile->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weakScreen](GestureRecognizer& tap) {
            auto owner = std::static_pointer_cast<MarketViewController>(weakScreen.lock());
            // The tapped tile itself is handed to onIndexStockTapped; nothing happens once the
            // screen is gone or before the tap is recognized.
            if (owner && tap.view() && tap.state() == GestureRecognizer::State::Recognized) owner->onIndexStockTapped(*tap.view());
        }));
        screen.headView->addSubview(tile);
        // indexCellViews holds the tiles in the order top-left, top-right, bottom-left,
        // bottom-right.
        screen.indexCellViews.push_back(tile);
    }
    // The container starts under the head; its height is clamped to zero when the root is shorter
    // than the head.
    screen.tabContainerView = std::make_shared<View>(Rect{{0, H}, {size.width, std::max(0.0, size.height - H)}});
    screen.tabContainerView->setBackgroundColor(Color::white());
    screen.parentScrollView->addSubview(screen.tabContainerView);
}

// ---- cells

std::shared_ptr<View> makeGoodsCellView() {
    // The row is 57 scaled points high and as wide as the screen; the name and code take 40% of
    // the width and the price starts at 42%.
    const double W = screenWidth(), h = scaledSize(57), side = scaledSize(12);
    auto view = std::make_shared<GoodsCellView>(Rect{{0, 0}, {W, h}});
    view->setAutoresizingMask(Autoresizing::FlexibleSize);
    view->goodsNameLabel = std::make_shared<Label>(Rect{{side, scaledSize(8)}, {W * 0.4, scaledSize(22)}});
    view->goodsIdLabel = std::make_shared<Label>(Rect{{side, scaledSize(31)}, {W * 0.4, scaledSize(18)}});
    view->priceLabel = std::make_shared<Label>(Rect{{W * 0.42, 0}, {W * 0.25, h}});
    view->priceLabel->setTextAlignment(TextAlignment::Right);
    view->priceLabel->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin);
    const Size badge{scaledSize(80), scaledSize(28)};
    // The badge is right-aligned inside the side margin and centred vertically: (57 − 28) / 2
    // scaled points from the top.
    view->rangeLabel = std::make_shared<Label>(Rect{{W - side - badge.width, (h - badge.height) / 2}, badge});
    view->rangeLabel->setTextAlignment(TextAlignment::Center);
    view->rangeLabel->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    for (auto* label : {&view->goodsNameLabel, &view->goodsIdLabel, &view->priceLabel, &view->rangeLabel}) view->addSubview(*label);
    // awakeFromNib runs only after every outlet is set and added.
    view->awakeFromNib();
    return view;
}

std::shared_ptr<View> makeGroupRankCell() {
    // Three equal columns share the width left between the side margins and the button; at a 320
    // width with unit scaling that is (320 − 24 − 44) / 3 = 84.
    const double W = screenWidth(), h = scaledSize(58), side = scaledSize(12), button = scaledSize(44);
    auto cell = std::make_shared<GroupRankTableViewCell>();
    cell->setFrame({{0, 0}, {W, h}});
    auto& content = cell->contentView();
    const double column = (W - 2 * side - button) / 3;
    cell->groupNameLabel = std::make_shared<Label>(Rect{{side, 0}, {column, h}});
    cell->ZDFLabel = std::make_shared<Label>(Rect{{side + column, 0}, {column, h}});
    cell->ZDFLabel->setTextAlignment(TextAlignment::Center);
    // The third column holds either the leader's name over its change, or emptyLabel's "--" in the
    // same place.
    cell->riseGoodsNameLabel = std::make_shared<Label>(Rect{{side + 2 * column, scaledSize(10)}, {column, scaledSize(20)}});
    cell->riseGoodsNameLabel->setTextAlignment(TextAlignment::Center);
    cell->riseGoodsZDFLabel = std::make_shared<Label>(Rect{{side + 2 * column, scaledSize(30)}, {column, scaledSize(18)}});
    cell->riseGoodsZDFLabel->setTextAlignment(TextAlignment::Center);
    cell->emptyLabel = std::make_shared<Label>(Rect{{side + 2 * column, 0}, {column, h}});
    cell->emptyLabel->setTextAlignment(TextAlignment::Center);
    cell->emptyLabel->setText(localizedString("--"));
    // Clear, over the cell's white: the dashed separator along the row's foot runs on under it.
    cell->explainButton = std::make_shared<Button>(Rect{{W - side - button, (h - button) / 2}, {button, button}});
    cell->explainButton->setImage(imageNamed("icon_explain_normal"));
    // The selected state has its own image, so the button shows whether the explanation is open.
    cell->explainButton->setImage(imageNamed("icon_explain_selected"), ControlState::Selected);
    for (std::shared_ptr<View> view : std::initializer_list<std::shared_ptr<View>>{
             cell->groupNameLabel, cell->ZDFLabel, cell->riseGoodsNameLabel, cell->riseGoodsZDFLabel, cell->emptyLabel, cell->explainButton})
        content.addSubview(view);
    cell->awakeFromNib();
    return cell;
}

// ---- ranking pages: a row of column titles over the table

struct Title {
    const char* text;
    // Set as the title label's tag, so a tapped title gives the quote field it sorts by.
    std::int32_t tag;
    // The share applies to the width inside the two 12-point side margins, not to the full row.
    double share;  // of the row's width
};

// The labels are laid left to right, each usable × share wide; only the first is left-aligned. At
// W = 320 with unit scaling, kStockTitles gives widths 124.32, 74 and 97.68 from x = 12. The
// labels are returned in the order of the titles.
std::vector<std::shared_ptr<Label>> addTitleRow(View& root, const std::vector<Title>& titles) {
    const double W = root.bounds().width(), h = scaledSize(30);
    auto row = std::make_shared<View>(Rect{{0, 0}, {W, h}});
    row->setBackgroundColor(B3Color());
    row->setAutoresizingMask(Autoresizing::FlexibleWidth);
    root.addSubview(row);
    std::vector<std::shared_ptr<Label>> labels;
    double x = scaledSize(12);
    const double usable = W - 2 * scaledSize(12);
    for (const auto& title : titles) {
        auto label = makeLabel({{x, 0}, {usable * title.share, h}}, localizedString(title.text), S8Font(), B5Color(),
                               labels.empty() ? TextAlignment::Left : TextAlignment::Center);
        label->setTag(title.tag);
        label->setUserInteractionEnabled(true);
        row->addSubview(label);
        labels.push_back(label);
        x += usable * title.share;
    }
    return labels;
}

// The table's top of 30 scaled points has to match the title row's height in addTitleRow; its
// height is clamped to zero.
std::shared_ptr<TableView> addTable(View& root) {
    const double top = scaledSize(30);
    auto table = std::make_shared<TableView>(Rect{{0, top}, {root.bounds().width(), std::max(0.0, root.bounds().height() - top)}});
    table->setAutoresizingMask(Autoresizing::FlexibleSize);
    root.addSubview(table);
    return table;
}

// These are shared by the two stock ranking pages; their shares add up to 1, so they fill the
// usable width.
const std::vector<Title> kStockTitles = {
    {"股票名称", QuoteField::kName, 0.42}, {"最新价", QuoteField::kPrice, 0.25}, {"涨跌幅", QuoteField::kZDF, 0.33}};

}  // namespace

// The tab's root is built here with buildMarketMain as its nib builder, apart from the file table.
std::shared_ptr<MarketViewController> makeMarketMainScreen() {
    auto screen = std::make_shared<MarketViewController>();
    screen->setNibBuilder(buildMarketMain);
    return screen;
}

void registerMarketFiles() {
    // The three pager pages get no builder here; the factories only create the controllers.
    registerForEveryScreenClass(kMarketFile, "MarketFocusViewController", [] { return std::make_shared<MarketFocusViewController>(); });
    registerForEveryScreenClass(kMarketFile, "MarketNewsViewController", [] { return std::make_shared<MarketNewsViewController>(); });
    registerForEveryScreenClass(kMarketFile, "MarketExplainViewController", [] { return std::make_shared<MarketExplainViewController>(); });
    registerViewFile("GoodsCellView", makeGoodsCellView);
    registerViewFile("GroupRankTableViewCell", makeGroupRankCell);

    registerForEveryScreenClass("GroupRankListViewController", "", [] {
        auto screen = std::make_shared<GroupRankListViewController>();
        screen->setNibBuilder([](GroupRankListViewController& page) {
            auto labels = addTitleRow(*page.view(), {{"板块名称", QuoteField::kName, 0.3},
                                                     {"涨跌幅", QuoteField::kZDF, 0.3},
                                                     {"领涨股", QuoteField::kLeaderZDF, 0.4}});
            // labels[1] is the "涨跌幅" title, so reordering the three titles changes which label
            // becomes the sort label.
            page.sortLabel = labels[1];
            page.tableView = addTable(*page.view());
        });
        return screen;
    });
    registerForEveryScreenClass("GoodsOfGroupRankListViewController", "", [] {
        auto screen = std::make_shared<GoodsOfGroupRankListViewController>();
        screen->setNibBuilder([](GoodsOfGroupRankListViewController& page) {
            // Of the ranking pages, only this one sets a background colour on its root.
            page.view()->setBackgroundColor(B2Color());
            page.sortLabels = addTitleRow(*page.view(), kStockTitles);
            page.tableView = addTable(*page.view());
        });
        return screen;
    });
    registerForEveryScreenClass("GoodsRankListViewController", "", [] {
        auto screen = std::make_shared<GoodsRankListViewController>();
        screen->setNibBuilder([](GoodsRankListViewController& page) {
            page.sortLabels = addTitleRow(*page.view(), kStockTitles);
            page.tableView = addTable(*page.view());
        });
        return screen;
    });
}

}  // namespace zt
