// The community's interface file "CorvessaMain" beyond the tab itself: the portfolio detail page
// "CorvessaCombineDetailViewController" with its header area, drawing, segmented controls, column
// titles, table, bottom bar and (hidden) comment input bar.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "foundation/StringTable.h"
#include "ui/ImageUtility.h"
#include "ui/ColorCustom.h"

namespace zt {

namespace {

// Each title is localized; the first segment starts selected, and the width flexes with the
// header.
std::shared_ptr<SegmentedControl> makeSegment(const std::vector<const char*>& titles, const Rect& frame) {
    std::vector<std::string> items;
    for (const char* title : titles) items.push_back(localizedString(title));
    auto segment = std::make_shared<SegmentedControl>(items);
    segment->setFrame(frame);
    segment->setAutoresizingMask(Autoresizing::FlexibleWidth);
    segment->setSelectedSegmentIndex(0);
    return segment;
}

void buildDetail(CorvessaCombineDetailViewController& screen) {
    auto& root = *screen.view();
    root.setBackgroundColor(B3Color());
    const Size size = root.bounds().size;
    const double W = size.width, bar = scaledSize(44), side = scaledSize(15);

    // The table stops a bar's height above the bottom, so its last rows are not hidden under the
    // bottom bar.
    screen.tableView = std::make_shared<TableView>(Rect{{0, 0}, {W, size.height - bar}});
    screen.tableView->setAutoresizingMask(Autoresizing::FlexibleSize);
    screen.tableView->setBackgroundColor(B3Color());
    screen.tableView->setSeparatorStyle(SeparatorStyle::None);
    root.addSubview(screen.tableView);

    // ---- the table's header: returns, drawing, positions / records switch, column titles
    const double headHeight = scaledSize(96), segmentHeight = scaledSize(28), drawingHeight = scaledSize(200);
    // The header starts with no height; its frame is set once every part below has been stacked.
    auto header = std::make_shared<View>(Rect{{0, 0}, {W, 0}});
    header->setBackgroundColor(B2Color());
    header->setAutoresizingMask(Autoresizing::FlexibleWidth);

    screen.headView = std::make_shared<View>(Rect{{0, 0}, {W, headHeight}});
    screen.headView->setAutoresizingMask(Autoresizing::FlexibleWidth);
    header->addSubview(screen.headView);
    const Size follow{scaledSize(60), scaledSize(26)}, gold{scaledSize(40), scaledSize(18)};
    // The total's width leaves the follow button plus one more margin. Example at scale 1 with W
    // 320: 320 - 45 - 60 = 215, ending at 230, 15 before the button at 245.
    screen.totalLabel = std::make_shared<Label>(Rect{{side, scaledSize(10)}, {W - 3 * side - follow.width, scaledSize(46)}});
    screen.detailInfoLabel = std::make_shared<Label>(Rect{{side, scaledSize(60)}, {W - 2 * side, scaledSize(24)}});
    screen.focusBtn = std::make_shared<Button>(Rect{{W - side - follow.width, scaledSize(20)}, follow});
    screen.focusBtn->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    // The gold badge shares the follow button's right edge and starts hidden.
    screen.goldenView = std::make_shared<ImageView>(Rect{{W - side - gold.width, scaledSize(24)}, gold});
    screen.goldenView->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    screen.goldenView->setImage(imageNamed("icon_corvessa_gold01"));
    screen.goldenView->setHidden(true);
    for (std::shared_ptr<View> view : std::initializer_list<std::shared_ptr<View>>{screen.totalLabel, screen.detailInfoLabel,
                                                                                 screen.focusBtn, screen.goldenView})
        screen.headView->addSubview(view);

    // y runs down the header. At scale 1: segment at 106, drawing at 140, table switch at 348,
    // column titles at 384, total height 414.
    double y = headHeight + scaledSize(10);
    screen.combineContentSegment = makeSegment({"收益走势", "行业分布", "投资理念"}, {{side, y}, {W - 2 * side, segmentHeight}});
    header->addSubview(screen.combineContentSegment);
    y += segmentHeight + scaledSize(6);
    screen.headerView = std::make_shared<BuyCombineDetailHeaderView>(Rect{{0, y}, {W, drawingHeight}});
    screen.headerView->setBackgroundColor(B2Color());
    screen.headerView->setAutoresizingMask(Autoresizing::FlexibleWidth);
    header->addSubview(screen.headerView);
    y += drawingHeight + scaledSize(8);
    // leftPad is set to the same margin the header uses.
    screen.leftPad = side;
    screen.tableContentSegment = makeSegment({"当前持仓", "调仓记录"}, {{side, y}, {W - 2 * side, segmentHeight}});
    header->addSubview(screen.tableContentSegment);
    y += segmentHeight + scaledSize(8);
    screen.tbheadView = std::make_shared<View>(Rect{{0, y}, {W, scaledSize(30)}});
    screen.tbheadView->setAutoresizingMask(Autoresizing::FlexibleWidth);
    header->addSubview(screen.tbheadView);
    y += scaledSize(30);
    // The frame is set before the header goes to the table, so the table takes its final height.
    header->setFrame({{0, 0}, {W, y}});
    screen.tableView->setTableHeaderView(header);

    // ---- bottom bar: praise and comment
    auto bottom = std::make_shared<View>(Rect{{0, size.height - bar}, {W, bar}});
    // The flexible top margin keeps the bar at the bottom as the height changes.
    bottom->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    bottom->setBackgroundColor(B2Color());
    bottom->setBorderWidth(0.5);
    bottom->setBorderColor(B4Color());
    // The two halves split the bar; each flexes its width and its outer margin, so they stay side
    // by side.
    screen.praiseBtn = std::make_shared<Button>(Rect{{0, 0}, {W / 2, bar}});
    screen.praiseBtn->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleRightMargin);
    screen.commentBtn = std::make_shared<Button>(Rect{{W / 2, 0}, {W / 2, bar}});
    screen.commentBtn->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleLeftMargin);
    // A half-point line centered on the middle (W / 2 - 0.25), inset 10 at top and bottom: 44 - 20
    // = 24 tall at scale 1.
    auto divider = std::make_shared<View>(Rect{{W / 2 - 0.25, scaledSize(10)}, {0.5, bar - 2 * scaledSize(10)}});
    divider->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin);
    divider->setBackgroundColor(B4Color());
    bottom->addSubview(screen.praiseBtn);
    bottom->addSubview(screen.commentBtn);
    bottom->addSubview(divider);
    root.addSubview(bottom);

    // ---- the comment input bar over the bottom bar, shown while a comment is written
    screen.keyboardView = makeView<CorvessaKeyboardView>(Rect{{0, size.height - bar}, {W, bar}});
    // It has the bottom bar's frame and is added after it, so when shown it covers the bar.
    screen.keyboardView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    screen.keyboardView->setHidden(true);
    root.addSubview(screen.keyboardView);
}

}  // namespace

void registerCommunityFiles() {
    // buildDetail is handed to the screen to build its views, not run here; it reads the root
    // view's size.
    registerForEveryScreenClass("CorvessaMain", "CorvessaCombineDetailViewController", [] {
        auto screen = std::make_shared<CorvessaCombineDetailViewController>();
        screen->setNibBuilder(buildDetail);
        return screen;
    });
}

}  // namespace zt
