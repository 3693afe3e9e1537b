/*
 * Runs the refresh-interval screen: two sections of four rows, one row checked per section, with
 * taps read by a gesture on the table instead of row selection. A tap clears the check on the
 * section's current row, then asks the view model to select the tapped row. The view model's two
 * index path properties are observed on the main thread, and the new path's cell gets its check
 * there. cellForRow redraws the check from the view model whenever a cell is built, so rows
 * scrolled back into view show the current state.
 */
#include "RefreshSettingViewController.h"

#include "screens/NavigationController.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "views/Gestures.h"
#include "views/Label.h"
#include "foundation/StringTable.h"

namespace zt {

RefreshSettingTableViewCell::RefreshSettingTableViewCell(std::string reuseIdentifier)
    : TableViewCell(std::move(reuseIdentifier)) {
    // The check is a single image view whose normal image means unchecked and whose highlighted
    // image means checked.
    checkImageView = std::make_shared<ImageView>(imageNamed("icon_check_normal"));
    checkImageView->setHighlightedImage(imageNamed("icon_check_selected"));
    contentView().addSubview(checkImageView);
    textLabel().setFont(S6Font());
    textLabel().setTextColor(T1Color());
}

// A reused cell starts unchecked, and cellForRow then sets the check again from the view model.
void RefreshSettingTableViewCell::prepareForReuse() { checkImageView->setHighlighted(false); }

void RefreshSettingTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double side = 22;
    auto bounds = contentView().bounds();
    // Places a 22-point square 15 points from the right edge, centred vertically. A 320x44 content
    // view puts it at (283, 11).
    checkImageView->setFrame({{bounds.size.width - side - 15, (bounds.size.height - side) / 2}, {side, side}});
}

RefreshSettingViewController::~RefreshSettingViewController() = default;

void RefreshSettingViewController::viewDidLoad() {
    BaseTableViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, localizedString("行情刷新"), "");
    auto& table = *BaseTableViewController::tableView();
    table.setTableFooterView(std::make_shared<View>());
    table.setBackgroundColor(B1Color());
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    // The view model is created here, so every use of refreshViewModel_ assumes viewDidLoad has
    // run.
    refreshViewModel_ = std::make_shared<RefreshSettingViewModel>();
    setViewModel(refreshViewModel_);

    auto self = std::static_pointer_cast<RefreshSettingViewController>(shared_from_this());
    // Registers the cell class before reloadData, so dequeue returns this class and the cast in
    // cellForRow holds.
    table.registerCell("RefreshSettingTableViewCell",
                       [](const std::string& id) { return std::make_shared<RefreshSettingTableViewCell>(id); });
    table.setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table.setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    table.reloadData();

    addTapGesture();

    std::weak_ptr<RefreshSettingViewController> weakSelf = self;
    // Only sets a check and ignores an empty path. Clearing the old check happens in tapped,
    // before the selection changes.
    auto show = [weakSelf](const std::optional<IndexPath>& path) {
        if (auto screen = weakSelf.lock(); screen && path) screen->highlight(path, true);
    };
    // Both sections share the handler because each path carries its own section.
    observations_ += observeValues(refreshViewModel_->noWifiIndexPathProperty()).deliverOnMain().subscribe(show);
    observations_ += observeValues(refreshViewModel_->wifiIndexPathProperty()).deliverOnMain().subscribe(show);

    // Loaded each time the screen has appeared, stored each time it has gone (not for the inactive
    // state a new view model starts in).
    observations_ += refreshViewModel_->didBecomeActiveSignal().subscribe([weakSelf](const Unit&) {
        if (auto screen = weakSelf.lock()) screen->refreshViewModel_->initialize();
    });
    observations_ += refreshViewModel_->didBecomeInactiveSignal().skip(1).subscribe([weakSelf](const Unit&) {
        auto screen = weakSelf.lock();
        if (screen && !screen->refreshViewModel_->active()) screen->refreshViewModel_->save();
    });
}

void RefreshSettingViewController::addTapGesture() {
    auto table = BaseTableViewController::tableView();
    std::weak_ptr<RefreshSettingViewController> weakSelf =
        std::static_pointer_cast<RefreshSettingViewController>(shared_from_this());
    std::weak_ptr<TableView> weakTable = table;
    // The recognizer holds weak pointers to the screen and the table, so it keeps neither alive.
    // The location is taken in the table's coordinates so indexPathForRow can use it.
    auto tap = std::make_shared<TapGestureRecognizer>([weakSelf, weakTable](GestureRecognizer& recognizer) {
        auto screen = weakSelf.lock();
        auto tableView = weakTable.lock();
        if (screen && tableView) screen->tapped(recognizer.locationInView(tableView.get()));
    });
    table->addGestureRecognizer(tap);
}

void RefreshSettingViewController::tapped(Point location) {
    auto& table = *BaseTableViewController::tableView();
    // A tap outside any row gives no path and changes nothing.
    auto path = table.indexPathForRow(location);
    if (!path) return;
    const bool noWifi = path->section == RefreshSettingViewModel::kNoWifiSection;
    // Unchecks the section's current row first, because the observer only ever sets checks.
    highlight(noWifi ? refreshViewModel_->noWifiIndexPath() : refreshViewModel_->wifiIndexPath(), false);
    refreshViewModel_->selectRow(path->section, path->row);
}

void RefreshSettingViewController::highlight(const std::optional<IndexPath>& path, bool on) {
    if (!path) return;
    // Only a cell the table currently has is changed. Other rows get their state from cellForRow
    // when they are built.
    auto cell = std::dynamic_pointer_cast<RefreshSettingTableViewCell>(BaseTableViewController::tableView()->cellForRow(*path));
    if (cell) cell->checkImageView->setHighlighted(on);
}

std::shared_ptr<TableViewCell> RefreshSettingViewController::cellForRow(TableView& table, IndexPath path) {
    auto cell = std::dynamic_pointer_cast<RefreshSettingTableViewCell>(table.dequeueReusableCell("RefreshSettingTableViewCell"));
    // Called here as well as on reuse, so a newly made cell also starts unchecked before its check
    // is decided.
    cell->prepareForReuse();
    // Both sections use the same titles. A row past the end of rowTitles gets no title from here.
    if (path.row < static_cast<int>(rowTitles.size())) cell->textLabel().setText(localizedString(rowTitles[path.row]));
    if (refreshViewModel_) {
        auto checked = path.section == RefreshSettingViewModel::kNoWifiSection ? refreshViewModel_->noWifiIndexPath()
                                                                               : refreshViewModel_->wifiIndexPath();
        // A row is checked only when its section's stored path equals this path, so an unset path
        // leaves every row unchecked.
        cell->checkImageView->setHighlighted(checked && *checked == path);
    }
    return cell;
}

// Both sections use the same scaled header height of 38.
std::optional<double> RefreshSettingViewController::heightForHeader(TableView&, int) { return scaledSize(38); }

// Builds the header returned by viewForHeader. Section 0 is labelled as mobile networks and any
// other section as Wi-Fi.
std::shared_ptr<View> RefreshSettingViewController::tableView(TableView&, int section) {
    auto header = std::make_shared<View>();
    header->setBackgroundColor(Color::clear());
    auto label = std::make_shared<Label>(Rect{{scaledSize(16), scaledSize(18)}, {scaledSize(200), scaledSize(12)}});
    label->setFont(S8Font());
    label->setTextColor(T2Color());
    label->setText(section == RefreshSettingViewModel::kNoWifiSection ? localizedString("2G/3G/4G网络") : localizedString("Wifi网络"));
    // The frame is the design's own, a little lower than the S8Font glyphs: the label draws them
    // whole, centred on it.
    label->setAllowsOverflow(true);
    header->addSubview(label);
    return header;
}

}  // namespace zt
