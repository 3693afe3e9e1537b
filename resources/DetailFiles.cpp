// "GoodsDetailData": the detail page (the initial screen), the landscape chart screen
// "KLineDetailViewController" and the list rows "AssessStockCell" and "BKTableViewCell"; one variant
// per screen class, with the base class's sizes scaled. Registering it makes every list of
// securities open the detail pager.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "charts/CandleGeometry.h"
#include "detail/DetailCells.h"
#include "detail/GoodsDetailPageViewController.h"
#include "detail/KLineDetailViewController.h"
#include "market/news/NewsCells.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ViewUtility.h"
#include "views/Gestures.h"

namespace zt {

namespace {

constexpr const char* kDetailFile = "GoodsDetailData";

std::shared_ptr<View> buildAssessStockCell() {
    auto cell = makeRowCell<AssessStockCell>(70);
    auto& content = cell->contentView();
    cell->icon = makeView<ImageView>(scaledRect(12, 10, 18, 18));
    cell->titleLabel = makeLabel(scaledRect(38, 9, kRowWidth - 50, 20), "", S8Font(), T1Color());
    cell->titleLabel->setAutoresizingMask(Autoresizing::FlexibleWidth);
    cell->infoLabel = makeLabel(scaledRect(12, 34, kRowWidth - 24, 20), "", S8Font(), T2Color());
    cell->infoLabel->setAutoresizingMask(Autoresizing::FlexibleWidth);
    content.addSubview(cell->icon);
    content.addSubview(cell->titleLabel);
    content.addSubview(cell->infoLabel);
    cell->bottomMargin = scaledSize(10);
    cell->awakeFromNib();
    return cell;
}

std::shared_ptr<View> buildBKTableViewCell() {
    auto cell = makeRowCell<BKTableViewCell>(54);
    auto& content = cell->contentView();
    cell->goodsName = makeLabel(scaledRect(12, 8, 130, 22), "", S6Font(), T1Color());
    cell->goodsID = makeLabel(scaledRect(12, 30, 130, 16), "", S8Font(), T3Color());
    cell->goodsPrice = makeLabel(scaledRect(kRowWidth / 2 - 45, 0, 90, 54), "", S6Font(), T1Color(), TextAlignment::Center);
    cell->goodsPrice->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin);
    cell->goodsRatio = makeLabel(scaledRect(kRowWidth - 92, 0, 80, 54), "", S6Font(), T1Color(), TextAlignment::Right);
    cell->goodsRatio->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    for (auto& label : {cell->goodsName, cell->goodsID, cell->goodsPrice, cell->goodsRatio}) content.addSubview(label);
    cell->awakeFromNib();
    return cell;
}

// The page: a table filling the page above the bottom bar, whose header holds the quote header,
// the chart tabs, the two charts and the information tabs.
void buildDetailPage(GoodsDetailDataViewController& page) {
    auto& root = *page.view();
    root.setBackgroundColor(B2Color());
    const Rect bounds = root.bounds();
    const double width = bounds.width(), margin = 10, gap = scaledSize(4);
    const double bar = scaledSize(44);
    page.tableView = makeView<TableView>(Rect{0, 0, width, bounds.height() - bar});
    page.tableView->setAutoresizingMask(Autoresizing::FlexibleSize);
    page.tableView->setBackgroundColor(B2Color());
    page.tableView->registerCell("NewsInfoCell", [](const std::string&) -> std::shared_ptr<TableViewCell> { return makeNewsInfoCell(); });
    page.tableView->registerCell("AssessStockCell", rowsOfFile(kDetailFile));
    page.tableView->registerCell("BKTableViewCell", rowsOfFile(kDetailFile));
    root.addSubview(page.tableView);

    double y = 0;
    page.headerView = makeView<View>(Rect{0, 0, width, 0});
    page.headerView->setBackgroundColor(B2Color());
    // Four rows of values: 15 above, 7 between, room below.
    const double quoteHeight = scaledSize(15) + 4 * S9Font().lineHeight() + 3 * scaledSize(7) + scaledSize(12);
    page.stockView = makeView<StockDataView>(Rect{0, y, width, quoteHeight});
    page.headerView->addSubview(page.stockView);
    y += page.stockView->frame().height() + gap;

    const double tabHeight = scaledSize(28);
    page.kLineTypeControl = makeView<SegmentedControl>(std::vector<std::string>{"分时", "日K", "周K", "月K", "分钟▽"});
    page.kLineTypeControl->setFrame({margin, y, width - 2 * margin, tabHeight});
    page.headerView->addSubview(page.kLineTypeControl);
    y += tabHeight + gap;

    // No value bars in the page: its charts' layout has no value labels, and the tabs stay in
    // sight while a crosshair shows.
    const double chartHeight = candleBands(1, currentScreenClass()).sum();
    const Rect chartFrame{margin, y, width - 2 * margin, chartHeight};
    page.candleView = makeView<CandleStickKLineView>(chartFrame);
    page.candleView->setBackgroundColor(Color::white());
    page.candleView->setNormalInset(margin);
    page.candleView->attachGestureRecognizers();
    page.minuteView = makeView<MiniKLineView>(chartFrame);
    page.minuteView->setBackgroundColor(Color::white());
    page.minuteView->setLeftConstraint(margin);
    page.minuteView->attachGestureRecognizers();
    page.headerView->addSubview(page.candleView);
    page.headerView->addSubview(page.minuteView);
    y += chartHeight + scaledSize(16) + gap;

    page.infoTypeControl = makeView<SegmentedControl>(std::vector<std::string>{"新闻", "公告", "研报", "诊股"});
    page.infoTypeControl->setFrame({margin, y, width - 2 * margin, tabHeight});
    page.headerView->addSubview(page.infoTypeControl);
    y += tabHeight + gap;
    page.headerView->setFrame({0, 0, width, y});
    page.tableView->setTableHeaderView(page.headerView);
    page.presentLandscape = [](GoodsDetailDataViewController& from, const ViewControllerPtr& landscape) {
        from.present(landscape, true);
    };
    // The segue: a tap on either chart opens the landscape chart.
    std::weak_ptr<GoodsDetailDataViewController> weak = std::static_pointer_cast<GoodsDetailDataViewController>(page.shared_from_this());
    for (View* chart : {static_cast<View*>(page.candleView.get()), static_cast<View*>(page.minuteView.get())}) {
        chart->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
            auto owner = weak.lock();
            if (owner && tap.state() == GestureRecognizer::State::Recognized) owner->showLandscape();
        }));
    }
}

// The landscape screen, laid out for the turned content area (the screen's long side across).
void buildLandscape(KLineDetailViewController& screen) {
    auto& root = *screen.view();
    const Size portrait = root.bounds().size;
    const double W = std::max(portrait.width, portrait.height), H = std::min(portrait.width, portrait.height);
    const double margin = 8, top = scaledSize(32), tabHeight = scaledSize(26), dateRoom = scaledSize(16);
    // The root's order, bottom to top: the header row, the tabs and the close button, the charts,
    // then the value bars, which cover the header row while a finger is down on a chart.
    screen.headerRow = makeView<View>(Rect{0, 0, W, top});
    screen.headerRow->setUserInteractionEnabled(false);
    root.addSubview(screen.headerRow);
    screen.kLineTypeControl = makeView<SegmentedControl>(
        std::vector<std::string>{"分时", "日K", "周K", "月K", "60分", "30分", "15分"});
    screen.kLineTypeControl->setFrame({margin, top, W - 2 * margin - scaledSize(44), tabHeight});
    root.addSubview(screen.kLineTypeControl);
    screen.closeButton = makeView<Button>(Rect{W - scaledSize(44), top - scaledSize(9), scaledSize(44), scaledSize(44)});
    screen.closeButton->setImage(imageNamed("icon_kline_close"));
    root.addSubview(screen.closeButton);

    const double chartTop = top + tabHeight + scaledSize(6), chartHeight = H - chartTop - dateRoom;
    // As high as the header row down to just above the tabs: it covers the row's labels whole.
    auto bar = [&] {
        auto v = makeView<View>(Rect{margin, 0, W - 2 * margin, top - scaledSize(2)});
        v->setBackgroundColor(B2ColorNew());
        v->setHidden(true);
        return v;
    };
    const double column = scaledSize(11) + scaledSize(71) + scaledSize(6);
    const Rect candleFrame{margin, chartTop, W - margin - column, chartHeight};
    screen.candleDetailView = makeView<CandleStickKLineView>(candleFrame);
    screen.candleDetailView->setBackgroundColor(Color::white());
    // The plot spans the view: the insets are what lies beside it, the indicator column included.
    screen.candleDetailView->setLandscapeInsets(candleFrame.minX(), W - candleFrame.maxX());
    screen.candleDetailView->attachGestureRecognizers();
    // The intraday layout's labels stand on its grid when the view is as high as its two panels.
    const double minuteHeight = scaledSize(175) + scaledSize(65);
    screen.minuteDetailView = makeView<MiniKLineView>(Rect{0, chartTop, W - scaledSize(24), minuteHeight});
    screen.minuteDetailView->setBackgroundColor(Color::white());
    screen.minuteDetailView->attachGestureRecognizers();
    root.addSubview(screen.candleDetailView);
    root.addSubview(screen.minuteDetailView);
    auto candleBar = bar(), minuteBar = bar();
    root.addSubview(candleBar);
    root.addSubview(minuteBar);
    screen.candleDetailView->setValueBarView(candleBar);
    screen.minuteDetailView->setValueBarView(minuteBar);
}

}  // namespace

void registerDetailFiles() {
    registerForEveryScreenClass(kDetailFile, "", [] {
        auto page = std::make_shared<GoodsDetailDataViewController>();
        page->nibBuilder = buildDetailPage;
        return page;
    });
    registerForEveryScreenClass(kDetailFile, "KLineDetailViewController", [] {
        auto screen = std::make_shared<KLineDetailViewController>();
        screen->nibBuilder = buildLandscape;
        return screen;
    });
    registerForEveryScreenClass(kDetailFile, "AssessStockCell",
                                [] { return std::make_shared<ViewEntryScreen>(buildAssessStockCell); });
    registerForEveryScreenClass(kDetailFile, "BKTableViewCell",
                                [] { return std::make_shared<ViewEntryScreen>(buildBKTableViewCell); });
    GoodsDetailPageViewController::installFactory();
}

}  // namespace zt
