// The screens of the interface file "EquipMain" besides the tab's root: the trading game, the
// stock-pick list, the good-news list and a good-news page, and the good-news rows. The game's views
// come from here, laid out in landscape with the base class's sizes scaled; the rows are laid out
// at the base row width, their views following the row's width and height.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "equipment/EquipLabel.h"
#include "equipment/EquipScreens.h"
#include "equipment/EquipYRWNCells.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"

#include <algorithm>

namespace zt {

namespace {

constexpr const char* kEquipFile = "EquipMain";

// The game's stage: the statistics row with the close and ranking buttons above the chart, the
// round's return, the two play buttons and the round's security in a column at the right.
void buildGame(EquipOrvantisViewController& screen) {
    auto& root = *screen.view();
    const Rect portrait = root.bounds();
    const double width = std::max(portrait.width(), portrait.height()), height = std::min(portrait.width(), portrait.height());
    auto stage = makeView<View>(Rect{0, 0, width, height});
    stage->setBackgroundColor(B2Color());
    root.addSubview(stage);
    screen.stageView = stage;

    const double margin = scaledSize(10), bar = scaledSize(30), side = scaledSize(100);
    const double close = scaledSize(24), rank = scaledSize(60);
    screen.closeBtnOutlet = makeView<Button>(Rect{margin, (bar - close) / 2 + margin / 2, close, close});
    screen.closeBtnOutlet->setImage(imageNamed("icon_equip_close"));
    screen.rankBtnOutlet = makeView<Button>(Rect{width - margin - rank, margin / 2 + (bar - close) / 2, rank, close});

    // The four statistics between the two buttons.
    screen.totalValueLBOutlet = equipLabel(S8Font(), T2ColorNew());
    screen.maxValueLBOutlet = equipLabel(S8Font(), T2ColorNew());
    screen.totalAssetLBOutlet = equipLabel(S8Font(), T2ColorNew());
    screen.ratioLBOutlet = equipLabel(S8Font(), T2ColorNew());
    const double infoX = screen.closeBtnOutlet->frame().maxX() + margin;
    const double infoWidth = (screen.rankBtnOutlet->frame().minX() - margin - infoX) / 4;
    const double infoHeight = screen.totalValueLBOutlet->font().metrics().lineHeight();
    const double infoY = margin / 2 + (bar - infoHeight) / 2;
    Label* infos[] = {screen.totalValueLBOutlet.get(), screen.maxValueLBOutlet.get(), screen.totalAssetLBOutlet.get(),
                      screen.ratioLBOutlet.get()};
    for (int i = 0; i < 4; ++i) infos[i]->setFrame({infoX + infoWidth * i, infoY, infoWidth, infoHeight});

    // The chart spans the landscape width but the button column at the right.
    const double chartTop = bar + margin;
    screen.kLineViewOutlet = makeView<CandleStickKLineView>(Rect{0, chartTop, width - side, height - chartTop});
    screen.kLineViewOutlet->setLandscapeInsets(0, side);

    const double columnX = width - side;
    screen.valueLBOutlet = equipLabel(S9Font(), T2Color());
    const double valueHeight = screen.valueLBOutlet->font().metrics().lineHeight() * 2;
    screen.valueLBOutlet->setFrame({columnX, chartTop, side - margin / 2, valueHeight});
    screen.valueLBOutlet->setNumberOfLines(2);
    const double button = scaledSize(56);
    const double buttonsTop = chartTop + valueHeight + margin;
    screen.buyOrSellBtnOutlet = makeView<Button>(Rect{columnX + (side - button) / 2, buttonsTop, button, button});
    screen.watchBtnOutlet = makeView<Button>(Rect{columnX + (side - button) / 2, buttonsTop + button + margin, button, button});
    screen.remainsLBOutlet = equipLabel(S9Font(), T2ColorNew(), TextAlignment::Center);
    const double small = screen.remainsLBOutlet->font().metrics().lineHeight();
    screen.remainsLBOutlet->setFrame({columnX, screen.watchBtnOutlet->frame().maxY() + margin / 2, side, small});
    screen.goodsOutlet = equipLabel(S9Font(), C3ColorNew(), TextAlignment::Center);
    screen.goodsOutlet->setFrame({columnX, height - margin - 2 * small, side, small});
    screen.startTimeOutlet = equipLabel(S9Font(), T2ColorNew(), TextAlignment::Center);
    screen.startTimeOutlet->setFrame({columnX, height - margin - small, side, small});
    // Shown at the round's end only.
    screen.goodsOutlet->setHidden(true);
    screen.startTimeOutlet->setHidden(true);
    screen.remainsLBOutlet->setHidden(true);

    for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
             screen.kLineViewOutlet, screen.buyOrSellBtnOutlet, screen.watchBtnOutlet, screen.rankBtnOutlet,
             screen.closeBtnOutlet, screen.valueLBOutlet, screen.remainsLBOutlet, screen.totalValueLBOutlet,
             screen.maxValueLBOutlet, screen.totalAssetLBOutlet, screen.ratioLBOutlet, screen.goodsOutlet,
             screen.startTimeOutlet})
        stage->addSubview(view);
}

// The stock-pick list: the quote table (restoration identifier "equipIdentifier": the equipment
// rows, no pull-to-refresh) above a footer with the add-to-watchlist button, disabled at first.
void buildPickList(EquipGoodsViewController& screen) {
    auto& root = *screen.view();
    root.setBackgroundColor(B2Color());
    const Rect bounds = root.bounds();
    const double footer = scaledSize(50), margin = scaledSize(8);
    screen.multiSortTableViewOutlet =
        ZTMultiSortTableView::initWithCoder({0, 0, bounds.width(), std::max(0.0, bounds.height() - footer)}, kEquipIdentifier);
    screen.multiSortTableViewOutlet->setAutoresizingMask(Autoresizing::FlexibleSize);
    screen.footerOutlet = makeView<View>(Rect{0, bounds.height() - footer, bounds.width(), footer});
    screen.footerOutlet->setBackgroundColor(B1Color());
    screen.footerOutlet->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    auto button = makeView<Button>(Rect{margin, margin, bounds.width() - 2 * margin, footer - 2 * margin});
    button->setTitle("添加到自选");
    button->setTitleColor(T6Color());
    button->setTitleFont(S6Font());
    button->setBackgroundColor(C3Color());
    button->setEnabled(false);
    button->setAutoresizingMask(Autoresizing::FlexibleWidth);
    screen.addToOptionBtnOutlet = button;
    screen.footerOutlet->addSubview(button);
    root.addSubview(screen.multiSortTableViewOutlet);
    root.addSubview(screen.footerOutlet);
}

// A good-news row, 90 high: the coloured block with the security's name, code and change in its
// middle at the left, the item's title and two lines of its summary beside it.
std::shared_ptr<View> buildGoodNewsRow() {
    auto cell = makeRowCell<EquipYRWNTableViewCell>(90);
    auto& content = cell->contentView();
    const double margin = 10, block = 80;
    cell->leftView = makeView<View>(scaledRect(margin, margin, block, 90 - 2 * margin));
    cell->leftView->setAutoresizingMask(Autoresizing::FlexibleHeight);
    const double name = S7Font().lineHeight(), code = S9Font().lineHeight(), change = S5Font().lineHeight();
    double y = (cell->leftView->bounds().height() - name - code - change) / 2;
    const double inner = cell->leftView->bounds().width() - 4;
    for (auto [outlet, height] : {std::pair{&cell->goodsName, name}, {&cell->goodsId, code}, {&cell->goodsZDF, change}}) {
        *outlet = makeLabel({2, y, inner, height}, "", S7Font(), T6Color(), TextAlignment::Center);
        (*outlet)->setAutoresizingMask(Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin);
        cell->leftView->addSubview(*outlet);
        y += height;
    }
    const double x = margin + block + margin, title = S6BoldFont().lineHeight();
    cell->titleLB = makeLabel({scaledSize(x), scaledSize(margin), scaledSize(kRowWidth - x - margin), title}, "", S6BoldFont(), T1Color());
    cell->titleLB->setLineBreakMode(LineBreakMode::TruncateTail);
    cell->titleLB->setAutoresizingMask(Autoresizing::FlexibleWidth);
    const double summaryTop = scaledSize(margin + 4) + title;
    cell->summaryLB = makeLabel({scaledSize(x), summaryTop, scaledSize(kRowWidth - x - margin), cell->bounds().height() - summaryTop - scaledSize(margin)},
                                "", S7Font(), T2Color());
    cell->summaryLB->setNumberOfLines(2);
    cell->summaryLB->setLineBreakMode(LineBreakMode::TruncateTail);
    cell->summaryLB->setAutoresizingMask(Autoresizing::FlexibleSize);
    content.addSubview(cell->leftView);
    content.addSubview(cell->titleLB);
    content.addSubview(cell->summaryLB);
    cell->awakeFromNib();
    return cell;
}

// A good-news page's text row: the summary 15 in from the sides and the top, 15 room below.
std::shared_ptr<View> buildGoodNewsTextRow() {
    auto cell = makeRowCell<EquipYRWNDetailCell>(50);
    cell->contentLabel = makeLabel(scaledRect(15, 15, kRowWidth - 30, 20), "", S6Font(), T1Color());
    cell->contentLabel->setAutoresizingMask(Autoresizing::FlexibleWidth);
    cell->contentView().addSubview(cell->contentLabel);
    cell->bottomMargin = scaledSize(15);
    cell->awakeFromNib();
    return cell;
}

// The good-news list: the header line over the table of the day's items.
void buildGoodNewsList(EquipYRWNViewController& screen) {
    auto& root = *screen.view();
    root.setBackgroundColor(B2Color());
    const Rect bounds = root.bounds();
    const double header = scaledSize(30);
    screen.titleLabelOutlet = makeLabel({scaledSize(10), 0, bounds.width() - scaledSize(20), header}, "今天的利好消息", S8Font(), T2Color());
    screen.titleLabelOutlet->setBackgroundColor(B1Color());
    screen.titleLabelOutlet->setAutoresizingMask(Autoresizing::FlexibleWidth);
    screen.tableViewOutlet = makeView<TableView>(Rect{0, header, bounds.width(), std::max(0.0, bounds.height() - header)});
    screen.tableViewOutlet->setSeparatorStyle(SeparatorStyle::None);
    screen.tableViewOutlet->setAutoresizingMask(Autoresizing::FlexibleSize);
    screen.tableViewOutlet->setRowHeight(scaledSize(90));
    screen.tableViewOutlet->registerCell("EquipYRWNTableViewCell", rowsOfFile(kEquipFile));
    root.addSubview(screen.titleLabelOutlet);
    root.addSubview(screen.tableViewOutlet);
}

// A good-news page: the header (title, date, the chart and watchlist buttons) above a one-row
// table of the text. The title wraps; the page places what lies below it.
void buildGoodNewsPage(EquipYRWNDetailViewController& screen) {
    auto& root = *screen.view();
    root.setBackgroundColor(B2Color());
    screen.headerViewOutlet = makeView<View>();
    screen.titleLabelOutlet = makeView<Label>();
    screen.titleLabelOutlet->setNumberOfLines(0);
    screen.titleLabelOutlet->setLineBreakMode(LineBreakMode::WordWrap);
    screen.dataLabelOutlet = makeView<Label>();
    screen.watchKLineButtonOutlet = makeView<Button>();
    screen.watchKLineButtonOutlet->setTitle("查看K线");
    screen.addOptionButtonOutlet = makeView<Button>();
    for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
             screen.titleLabelOutlet, screen.dataLabelOutlet, screen.watchKLineButtonOutlet, screen.addOptionButtonOutlet})
        screen.headerViewOutlet->addSubview(view);
    screen.tableViewOutlet = makeView<TableView>();
    screen.tableViewOutlet->setSeparatorStyle(SeparatorStyle::None);
    screen.tableViewOutlet->registerCell("EquipYRWNDetailCell", rowsOfFile(kEquipFile));
    root.addSubview(screen.headerViewOutlet);
    root.addSubview(screen.tableViewOutlet);
}

}  // namespace

void registerEquipFiles() {
    registerForEveryScreenClass(kEquipFile, "EquipOrvantisViewController", [] {
        auto game = std::make_shared<EquipOrvantisViewController>();
        game->nibBuilder = buildGame;
        return game;
    });
    registerForEveryScreenClass(kEquipFile, "EquipGoodsViewController", [] {
        auto list = std::make_shared<EquipGoodsViewController>();
        list->nibBuilder = buildPickList;
        return list;
    });
    registerForEveryScreenClass(kEquipFile, "EquipYRWNViewController", [] {
        auto list = std::make_shared<EquipYRWNViewController>();
        list->nibBuilder = buildGoodNewsList;
        return list;
    });
    registerForEveryScreenClass(kEquipFile, "EquipYRWNDetailViewController", [] {
        auto page = std::make_shared<EquipYRWNDetailViewController>();
        page->nibBuilder = buildGoodNewsPage;
        return page;
    });
    registerForEveryScreenClass(kEquipFile, "EquipYRWNTableViewCell", [] { return std::make_shared<ViewEntryScreen>(buildGoodNewsRow); });
    registerForEveryScreenClass(kEquipFile, "EquipYRWNDetailCell", [] { return std::make_shared<ViewEntryScreen>(buildGoodNewsTextRow); });
}

}  // namespace zt
